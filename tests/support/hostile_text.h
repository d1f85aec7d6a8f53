// Text for the fuzz tests of typed input: a table of hostile texts, seeded random ones,
// how many random ones to try (MIROKEL_FUZZ_RUNS), and the number a text starts with, in
// full, to compare what a field kept with what was typed.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace mirokel::test {

// Texts a user may type or paste: empty, blanks and signs alone, the limits of every
// field and of 16, 32 and 64 bits and beyond, separators, fractions, non-ASCII and
// broken UTF-8, long runs.
inline std::vector<std::string> hostileTexts()
{
    std::vector<std::string> texts = {
        "", " ", "\t", "-", "+", "+-1", "--1", "-+1", "0", "-0", "+0", "1", "-1", "+7", "007", "6", "19", "20",
        "21", "30", "31", "40", "100", "101", "181", "182", "461", "462", "10000", "10922", "10923", "32767",
        "32768", "40000", "65535", "65536", "65537", "65538", "65542", "65556", "65576", "65717", "70000",
        "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967296", "4294967336",
        "9223372036854775807", "9223372036854775808", "-9223372036854775809", "18446744073709551656",
        "99999999999999999999999999999", std::string(150, '9'), "-" + std::string(150, '9'), " 40", "40 ",
        "4 0", "\t40", "40\t", "\n40", "1,2,3", "1,,2", ",", ",,,", " , ", "1 2 3", "1, 2", "3,3,3", "0,0,0",
        "21,22", "65537,65538", "-1,-2", "1;2", "\xd0\x96", "\xd0\x96\xd0\xb6", "40\xd0\x96", "\xd0\x96" "40",
        "\xff\xfe", "\xc3", "\xe6\x97\xa5", "0x28", "4e1", "40.0", "0.0009", "0.001", "0.5", "+0.5", "+-0.5",
        " 0.25", "0,5", "1e308", "1e309", "-1e308", "1e-320", "inf", "-inf", "INFINITY", "nan", "NAN", "%s%n",
        std::string(120, 'a'), std::string("4\0" "0", 3), std::string(98, ' ') + "35"};
    std::string many; // 60 members, past the 99 characters a list is read from
    for (int i = 0; i < 60; ++i) many += std::to_string(i % 23) + ",";
    texts.push_back(many);
    return texts;
}

// A short choice of them for the slower tests that run whole commands: the limits of the
// fields and of 16 and 32 bits, beyond 64 bits, lists with empty, repeated and foreign
// members, and no number at all.
inline std::vector<std::string> boundaryTexts()
{
    return {"", "-", "0", "1", "-1", "6", "19", "20", "21", "30", "31", "40", "100", "101", "181", "182", "10922",
            "10923", "32767", "32768", "65535", "65536", "65537", "65576", "2147483648", std::string(150, '9'),
            "1,,2", "3,3,3", "1 2 3", "21,22", "65537,65538", "\xd0\x96", "\xff\xfe", " 40"};
}

// Up to about 120 bytes of digits, signs, blanks, separators, letters, multibyte and
// broken UTF-8 and NULs, now and then a long run of one of them, or a plain number.
inline std::string randomText(std::mt19937_64& random)
{
    static const std::vector<std::string> pieces = {
        "0", "1", "2", "5", "9", "20", "65535", "-", "+", " ", "\t", ",", ".", "e", "x", "a", "Z", "\xd0\x96",
        "\xe6\x97\xa5", "\xff", "\x80", "\xc3", std::string(1, '\0'), "%", "\n"};
    const auto below = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    if (below(5) == 0) return std::to_string(std::uniform_int_distribution<std::int64_t>(-70000, 70000)(random));
    std::string text;
    for (std::size_t parts = below(14); parts > 0 && text.size() < 120; --parts) {
        const std::string& piece = pieces[below(pieces.size())];
        for (std::size_t times = below(10) == 0 ? 1 + below(60) : 1; times > 0; --times) text += piece;
    }
    return text;
}

// How many random texts a fuzz test tries: MIROKEL_FUZZ_RUNS when it is set, else `usual`.
inline int fuzzRuns(int usual)
{
    const char* runs = std::getenv("MIROKEL_FUZZ_RUNS");
    const int n = runs != nullptr ? std::atoi(runs) : 0;
    return n > 0 ? n : usual;
}

// The number typed at the start of a text, in full: its sign and its digits, 0 without
// any. Far beyond 64 bits it is no longer exact, but still beyond every field.
inline long double typedNumber(const std::string& text)
{
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++at;
    long double value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) value = value * 10 + (text[at] - '0');
    return negative ? -value : value;
}

} // namespace mirokel::test
