// Tests of the readers of typed text: which texts are whole numbers and decimal fractions,
// their values at the limits, and how a refusal quotes what was typed.
#include "app/input_checks.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace mirokel {
namespace {

// Each case pairs a typed text with what readWholeNumber must return, or nullopt for a refusal.
// Blanks and tabs may surround the digits, but a leading newline, a NUL byte inside the text, an
// inner space, a comma, two signs, hex or exponent notation and bytes that are not digits are all
// refused.
TEST(TypedTextTest, AWholeNumberIsASignAndDigitsWithBlanksAroundThem)
{
    // The 150 nines read as +far and the 30 nines after a minus read as -far, so an overlong
    // number gives a capped value, not a refusal. The eleven nines stay below far and read
    // exactly.
    constexpr std::int64_t far = 1'000'000'000'000'000; // where the reading saturates
    const struct {
        std::string text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"42", 42},           {"+7", 7},
        {"-15", -15},         {"007", 7},
        {"-0", 0},            {" \t40\t ", 40},
        {"99999999999", 99999999999}, {std::string(150, '9'), far},
        {"-" + std::string(30, '9'), -far},
        {"", std::nullopt},   {"   ", std::nullopt},
        {"+", std::nullopt},  {"-", std::nullopt},
        {"+-1", std::nullopt}, {"12a", std::nullopt},
        {"0.25x", std::nullopt}, {"1e3", std::nullopt},
        {"0x10", std::nullopt}, {"4 0", std::nullopt},
        {"1,2", std::nullopt}, {"\n40", std::nullopt},
        {std::string("4\0" "0", 3), std::nullopt}, {"\xd0\x96", std::nullopt},
    };
    // The text is printed between quotes on failure so blanks at its ends stay visible.
    for (const auto& c : cases) EXPECT_EQ(readWholeNumber(c.text), c.value) << '"' << c.text << '"';
}

// A lone point and a lone sign are refused, as are an exponent, a hex float, "inf" and "nan". A 1
// with 400 zeros reads as infinity and 400 zeros after the point read as 0.0, so neither is
// refused here.
TEST(TypedTextTest, ADecimalFractionHasDigitsAndAtMostOnePointButNoExponent)
{
    const struct {
        std::string text;
        std::optional<double> value;
    } cases[] = {
        {"0.25", 0.25}, {" 0.25 ", 0.25}, {".5", 0.5},   {"3.", 3.0},   {"2", 2.0},  {"+0.5", 0.5},
        {"-1.5", -1.5}, {"0.001", 0.001}, {"007.50", 7.5},
        {"1" + std::string(400, '0'), std::numeric_limits<double>::infinity()},
        {"0." + std::string(400, '0') + "1", 0.0},
        {"", std::nullopt},  {" ", std::nullopt},     {".", std::nullopt},    {"+", std::nullopt},
        {"0.25x", std::nullopt}, {"1e3", std::nullopt}, {"1E-2", std::nullopt}, {"0x1p3", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt},  {"1.2.3", std::nullopt}, {"0,5", std::nullopt},
        {"+-0.5", std::nullopt}, {"- 1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(readDecimalFraction(c.text), c.value) << '"' << c.text << '"';
}

// quotedTyped drops the blanks around the text and keeps at most 40 bytes, adding "..." when it
// cuts.
TEST(TypedTextTest, ARefusalQuotesTheTextWithoutItsBlanksAndCutsLongText)
{
    EXPECT_EQ(quotedTyped("  12a\t"), "12a");
    EXPECT_EQ(quotedTyped(std::string(40, 'a')), std::string(40, 'a'));
    // 41 bytes: the first 40 are kept and "..." is added.
    EXPECT_EQ(quotedTyped(std::string(41, 'a')), std::string(40, 'a') + "...");
    // Never inside a character of two bytes: "Ж" is 0xD0 0x96, its second byte would be the 41st.
    EXPECT_EQ(quotedTyped(std::string(39, 'a') + "\xd0\x96" + "b"), std::string(39, 'a') + "...");

    // checkTypedNumber returns the message to show, or an empty string when the text is accepted.
    // Text that is no whole number is quoted trimmed, in quotes.
    EXPECT_EQ(checkTypedNumber("The noise level", " xyz ", 0, 10922),
              "The noise level must be a whole number, not \"xyz\".");
    // A number out of range is shown in brackets exactly as typed, even past 32 bits, and the
    // range follows it.
    EXPECT_EQ(checkTypedNumber("Tmin", "99999999999", 1, 65535), "Tmin (99999999999) must lie between 1 and 65535.");
    // The upper limit itself is accepted.
    EXPECT_EQ(checkTypedNumber("Tmin", "65535", 1, 65535), "");
}

} // namespace
} // namespace mirokel
