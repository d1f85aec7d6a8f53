// The JSON writer; scalars go through the JSON library's own formatting.
#include "app/json_writer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace mirokel {

void JsonWriter::separate()
{
    // A value right after a key takes no comma, because the key has already written its own
    // separator and the colon.
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (depth == 0) return;
    // Depths beyond the array's size share its last flag.
    const std::size_t level = std::min(depth, firstInLevel.size()) - 1;
    // The first member or element at a level gets no comma, and every later one is preceded by
    // one.
    if (!firstInLevel[level]) out += ',';
    firstInLevel[level] = false;
}

JsonWriter& JsonWriter::open(char bracket)
{
    separate();
    out += bracket;
    // The new level starts with no member written.
    if (depth < firstInLevel.size()) firstInLevel[depth] = true;
    ++depth;
    return *this;
}

JsonWriter& JsonWriter::close(char bracket)
{
    out += bracket;
    // depth never drops below 0, so a surplus close only appends its bracket.
    if (depth > 0) --depth;
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name)
{
    separate();
    out += nlohmann::json(name).dump();
    out += ':';
    afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::number(std::int64_t value)
{
    separate();
    char digits[24];
    // 24 bytes hold any 64-bit integer in decimal with its sign, which is at most 20 characters.
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
    return *this;
}

JsonWriter& JsonWriter::number(double value)
{
    separate();
    out += nlohmann::json(value).dump();
    return *this;
}

JsonWriter& JsonWriter::text(const char* value)
{
    if (value == nullptr) return null();
    separate();
    // Bytes that are not valid UTF-8 become replacement characters, where dump would otherwise
    // throw on them.
    out += nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return *this;
}

JsonWriter& JsonWriter::null()
{
    separate();
    out += "null";
    return *this;
}

} // namespace mirokel
