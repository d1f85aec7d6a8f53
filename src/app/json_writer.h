// Compact JSON text written as it goes, the same bytes as the JSON library's compact dump
// of the same values (numbers and strings are formatted by the library). The results are
// written this way rather than built as a tree of values: destroying a tree allocates, and
// a failure there would end the program, where a failure while writing a string only
// stops the command.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirokel {

class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out(out) {}

    JsonWriter& beginObject() { return open('{'); }
    JsonWriter& endObject() { return close('}'); }
    JsonWriter& beginArray() { return open('['); }
    JsonWriter& endArray() { return close(']'); }

    // The name of the next member of an object.
    JsonWriter& key(std::string_view name);

    JsonWriter& number(std::int64_t value);
    JsonWriter& number(double value);
    // A string (bytes that are not UTF-8 replaced), or null for a null pointer.
    JsonWriter& text(const char* value);
    JsonWriter& null();

    // The first `count` values, never more than `capacity`; an empty array for null.
    template <class T>
    JsonWriter& array(const T* values, std::int64_t count, std::int64_t capacity)
    {
        beginArray();
        if (values != nullptr)
            for (std::int64_t i = 0; i < count && i < capacity; ++i) number(static_cast<std::int64_t>(values[i]));
        return endArray();
    }

    template <class T>
    JsonWriter& member(std::string_view name, T value)
    {
        return key(name).number(static_cast<std::int64_t>(value));
    }

private:
    JsonWriter& open(char bracket);
    JsonWriter& close(char bracket);
    void separate();

    std::string& out;
    std::array<bool, 16> firstInLevel{}; // no member written yet at this depth
    std::size_t depth = 0;
    bool afterKey = false;
};

} // namespace mirokel
