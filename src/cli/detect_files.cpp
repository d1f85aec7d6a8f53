// Reading the series and etalons files of `mirokel-cli detect`.
#include "cli/detect_files.h"

#include "model/series_header.h"
#include "platform/window.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

namespace mirokel::cli {

namespace {

// The whole file, or the refusal. Directories, unreadable and oversized files are refused
// before anything large is read.
std::string readWholeFile(const std::string& path, std::string& bytes)
{
    // status is taken with an error_code, so a missing path gives a message instead of an
    // exception. The file is read in 64 KiB blocks and its size is checked after each block, so an
    // oversized file stops at the first block that takes it past mostInputFileBytes.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) return path + ": no such file";
    if (std::filesystem::is_directory(status)) return path + ": is a directory, not a file";
    std::ifstream in(path, std::ios::binary);
    if (!in) return path + ": cannot be read: " + std::strerror(errno);
    bytes.clear();
    char block[65536];
    // read fails on a short last block, but that block's bytes are still counted through gcount.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        bytes.append(block, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > mostInputFileBytes)
            return formatText("%s: larger than %ju bytes", path.c_str(), static_cast<std::uintmax_t>(mostInputFileBytes));
    }
    // bad() tells a read error apart from the ordinary end of the file.
    if (in.bad()) return path + ": cannot be read";
    return {};
}

std::string at(const std::string& path, std::size_t line, std::size_t column, const std::string& what)
{
    return formatText("%s:%zu:%zu: %s", path.c_str(), line, column, what.c_str());
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// One field of a line: its text without the blanks around it, and the column (1-based)
// where that text starts.
struct Field {
    std::string_view text;
    std::size_t column;
};

// The column is counted after the leading blanks are skipped. For "  12 " over the whole line, the
// text is "12" and the column is 3.
Field trimmedField(std::string_view line, std::size_t begin, std::size_t end)
{
    while (begin < end && isBlank(line[begin])) ++begin;
    while (end > begin && isBlank(line[end - 1])) --end;
    return {line.substr(begin, end - begin), begin + 1};
}

// The field as a message quotes it: cut after 40 characters.
std::string quoted(std::string_view text)
{
    std::string out(1, '"');
    out.append(text.substr(0, 40));
    if (text.size() > 40) out.append("...");
    out.push_back('"');
    return out;
}

// What is wrong with a field that should hold a 16-bit sample, or nothing.
std::optional<std::string> sampleFault(std::string_view text, std::int16_t& value)
{
    if (text.empty()) return "a number is missing";
    std::string_view digits = text;
    if (digits.front() == '+') digits.remove_prefix(1);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    const bool whole = error == std::errc() && end == digits.data() + digits.size() && !digits.empty();
    const bool tooLarge = error == std::errc::result_out_of_range && end == digits.data() + digits.size();
    if (!whole && !tooLarge) return quoted(text).append(" is not a whole number");
    if (tooLarge || number < INT16_MIN || number > INT16_MAX)
        return quoted(text).append(" does not fit a 16-bit sample (-32768 … 32767)");
    value = static_cast<std::int16_t>(number);
    return std::nullopt;
}

// Calls `onLine(line, number)` for each line that is not blank or a comment.
template <class OnLine>
std::string forEachDataLine(const std::string& bytes, OnLine onLine)
{
    std::size_t number = 0;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        const std::string_view line(bytes.data() + start, end - start);
        ++number;
        start = end + 1;
        const Field whole = trimmedField(line, 0, line.size());
        if (whole.text.empty() || whole.text.front() == '#') continue;
        std::string fault = onLine(line, number);
        if (!fault.empty()) return fault;
    }
    return {};
}

// Takes one number per line. Only the first data line may be a heading, and only when it fails to
// parse and does not start with a sign or a digit. So "value" is skipped, but "12a" on the first
// line is an error.
std::string readTextSeries(const std::string& path, const std::string& bytes, std::vector<std::int16_t>& samples)
{
    bool headingAllowed = true;
    return forEachDataLine(bytes, [&](std::string_view line, std::size_t number) -> std::string {
        std::size_t end = line.size();
        while (end > 0 && isBlank(line[end - 1])) --end;
        if (end > 0 && line[end - 1] == ',') --end; // a CSV column may end its rows with a separator
        const Field field = trimmedField(line, 0, end);
        // The reported column is the field's column plus the offset of the comma inside the field.
        if (field.text.find(',') != std::string_view::npos)
            return at(path, number, field.column + field.text.find(','),
                      "one number per line expected (a CSV of one column)");
        std::int16_t value = 0;
        const std::optional<std::string> fault = sampleFault(field.text, value);
        const bool heading = headingAllowed && fault && !field.text.empty() &&
                             std::strchr("+-0123456789", field.text.front()) == nullptr;
        headingAllowed = false;
        if (heading) return {};
        if (fault) return at(path, number, field.column, *fault);
        if (samples.size() >= static_cast<std::size_t>(maxSeriesLength))
            return at(path, number, field.column,
                      formatText("more than %d samples: a series holds at most %d", maxSeriesLength, maxSeriesLength));
        samples.push_back(value);
        return {};
    });
}

// Joins `width` bytes, lowest first. The bytes 0x10 0x27 with width 2 give 0x2710 = 10000.
std::uint32_t littleEndian(const std::string& bytes, std::size_t offset, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return value;
}

std::string atByte(const std::string& path, std::size_t offset, const std::string& what)
{
    return formatText("%s: byte %zu: %s", path.c_str(), offset, what.c_str());
}

// The caller has already seen "RIFF". This function requires "WAVE" at byte 8, then walks 8-byte
// chunk headers. Chunks other than "fmt " and "data" are skipped. The format must be PCM, one
// channel and 16 bits per sample, and the data chunk must come after it.
std::string readWaveSeries(const std::string& path, const std::string& bytes, std::vector<std::int16_t>& samples)
{
    constexpr std::size_t riffHeader = 12, chunkHeader = 8, pcmFormatBytes = 16;
    if (bytes.size() < riffHeader || bytes.compare(8, 4, "WAVE") != 0)
        return atByte(path, 8, "a RIFF file that is not WAVE");
    bool formatSeen = false;
    for (std::size_t offset = riffHeader; offset + chunkHeader <= bytes.size();) {
        const std::string id = bytes.substr(offset, 4);
        const std::uint32_t size = littleEndian(bytes, offset + 4, 4);
        const std::size_t body = offset + chunkHeader;
        // The size is compared with the bytes left rather than adding body + size, which cannot
        // overflow because the loop keeps body within the file.
        if (size > bytes.size() - body)
            return atByte(path, offset + 4, formatText("the chunk \"%s\" runs past the end of the file", id.c_str()));
        if (id == "fmt ") {
            if (size < pcmFormatBytes) return atByte(path, offset + 4, "the format chunk is too short");
            if (littleEndian(bytes, body, 2) != 1) return atByte(path, body, "not PCM (format 1)");
            if (littleEndian(bytes, body + 2, 2) != 1)
                return atByte(path, body + 2, formatText("%u channels: a mono file is needed", littleEndian(bytes, body + 2, 2)));
            if (littleEndian(bytes, body + 14, 2) != 16)
                return atByte(path, body + 14,
                              formatText("%u bits per sample: 16 are needed", littleEndian(bytes, body + 14, 2)));
            formatSeen = true;
        } else if (id == "data") {
            if (!formatSeen) return atByte(path, offset, "the data chunk comes before the format chunk");
            // An odd trailing byte in the data chunk is ignored.
            const std::size_t count = size / 2;
            if (count > static_cast<std::size_t>(maxSeriesLength))
                return atByte(path, offset + 4,
                              formatText("%zu samples: a series holds at most %d", count, maxSeriesLength));
            samples.resize(count);
            for (std::size_t i = 0; i < count; ++i)
                samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(littleEndian(bytes, body + 2 * i, 2)));
            return {};
        }
        offset = body + size + (size & 1u); // chunks are padded to an even size
    }
    return atByte(path, bytes.size(), formatSeen ? "no data chunk" : "no format chunk");
}

} // namespace

std::string readSeriesFile(const std::string& path, std::vector<std::int16_t>& samples)
{
    samples.clear();
    std::string bytes;
    if (std::string fault = readWholeFile(path, bytes); !fault.empty()) return fault;
    // A file that starts with "RIFF" is read as WAVE, and any other file as text.
    if (bytes.compare(0, 4, "RIFF") == 0) return readWaveSeries(path, bytes, samples);
    return readTextSeries(path, bytes, samples);
}

// Reads one etalon per data line, with comma-separated values. An empty field is refused: in "1,
// 2,,3" the empty field at column 6 is "a number is missing". Each row must have the first row's
// length, and there may be at most alphabetSlots rows.
std::string readEtalonsFile(const std::string& path, std::vector<std::vector<std::int16_t>>& etalons)
{
    etalons.clear();
    std::string bytes;
    if (std::string fault = readWholeFile(path, bytes); !fault.empty()) return fault;
    return forEachDataLine(bytes, [&](std::string_view line, std::size_t number) -> std::string {
        std::vector<std::int16_t> row;
        for (std::size_t begin = 0;;) {
            const std::size_t comma = line.find(',', begin);
            const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
            const Field field = trimmedField(line, begin, end);
            std::int16_t value = 0;
            if (const std::optional<std::string> fault = sampleFault(field.text, value))
                return at(path, number, field.column, *fault);
            if (row.size() >= static_cast<std::size_t>(maxSeriesLength))
                return at(path, number, field.column, formatText("an etalon holds at most %d samples", maxSeriesLength));
            row.push_back(value);
            if (comma == std::string_view::npos) break;
            begin = comma + 1;
        }
        // The length check comes before the count check, so a row that is both too many and of the
        // wrong length reports its length.
        if (!etalons.empty() && row.size() != etalons.front().size())
            return at(path, number, 1,
                      formatText("%zu values, but the first etalon has %zu: all etalons must be of one length",
                                 row.size(), etalons.front().size()));
        if (etalons.size() >= static_cast<std::size_t>(alphabetSlots))
            return at(path, number, 1, formatText("more than %u etalons", static_cast<unsigned>(alphabetSlots)));
        etalons.push_back(std::move(row));
        return {};
    });
}

} // namespace mirokel::cli
