/*
 * Checks the conversion between INI text and signed 32-bit integers in both directions. The table
 * feeds accepted and refused forms to parseIniInteger, and a separate test covers
 * formatIniInteger.
 */
#include "settings/text/IniInteger.h"
#include "settings/text/Utf.h"

#include <gtest/gtest.h>

#include <climits>

using settings::formatIniInteger;
using settings::parseIniInteger;

namespace {

// An empty value means that the text must be refused, which differs from reading it as 0.
struct IntegerCase {
  std::u16string_view text;
  std::optional<std::int32_t> value;
};

void PrintTo(const IntegerCase& testCase, std::ostream* out) {
  *out << settings::utf16ToUtf8(testCase.text);
}

class IniIntegerRead : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IniIntegerRead, Converts) {
  EXPECT_EQ(parseIniInteger(GetParam().text), GetParam().value)
      << settings::utf16ToUtf8(GetParam().text);
}

// Hexadecimal fills the 32-bit pattern, so 0xFFFFFFFF reads as -1, while 0x100000000 needs a 33rd
// bit and is refused; leading zeros don't count. Decimal must fit the signed range. Spaces may
// lead but not trail, and a sign goes before the prefix: "-$10" is -16, "$-2" is refused. The last
// row is a full-width digit two.
INSTANTIATE_TEST_SUITE_P(
    Forms, IniIntegerRead,
    ::testing::Values(
        IntegerCase{u"2", 2}, IntegerCase{u"+2", 2}, IntegerCase{u"-2", -2},
        IntegerCase{u"007", 7}, IntegerCase{u"  5", 5},
        IntegerCase{u"0x2", 2}, IntegerCase{u"0X2", 2}, IntegerCase{u"$2", 2},
        IntegerCase{u"x2", 2}, IntegerCase{u"X2", 2}, IntegerCase{u"-0x2", -2},
        IntegerCase{u"+$a", 10}, IntegerCase{u"-$10", -16}, IntegerCase{u" 0x1F", 31},
        IntegerCase{u"0xFFFFFFFF", -1}, IntegerCase{u"$80000000", INT_MIN},
        IntegerCase{u"0x0000000000000001", 1}, IntegerCase{u"0x100000000", std::nullopt},
        IntegerCase{u"2147483647", INT_MAX}, IntegerCase{u"-2147483648", INT_MIN},
        IntegerCase{u"2147483648", std::nullopt}, IntegerCase{u"-2147483649", std::nullopt},
        IntegerCase{u"99999999999999999999", std::nullopt},
        IntegerCase{u"", std::nullopt}, IntegerCase{u"-", std::nullopt},
        IntegerCase{u"+", std::nullopt}, IntegerCase{u"$", std::nullopt},
        IntegerCase{u"0x", std::nullopt}, IntegerCase{u"x", std::nullopt},
        IntegerCase{u"-0x", std::nullopt}, IntegerCase{u"2a", std::nullopt},
        IntegerCase{u"2 ", std::nullopt}, IntegerCase{u"0x2g", std::nullopt},
        IntegerCase{u"two", std::nullopt}, IntegerCase{u"--2", std::nullopt},
        IntegerCase{u"$-2", std::nullopt}, IntegerCase{u"1.5", std::nullopt},
        IntegerCase{u"\uFF12", std::nullopt}));

TEST(IniIntegerWrite, DecimalWithMinusWhenNegative) {
  EXPECT_EQ(formatIniInteger(1), u"1");
  EXPECT_EQ(formatIniInteger(-1), u"-1");
  // INT_MIN has no positive counterpart in 32 bits, so negating it as an int before formatting
  // would overflow.
  EXPECT_EQ(formatIniInteger(INT_MIN), u"-2147483648");
}

}  // namespace
