// The one hexadecimal reader against the C library's rules, case by case.

#include "platform/hex_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace qdbupd {
namespace {

TEST(HexNumberTest, ReadsAsTheCLibraryDoes) {
  const struct {
    const char* text;
    uint32_t asUnsigned32;   // strtoul, 32-bit unsigned long
    int32_t asInt32Clamped;  // strtoll, clamped to 32 bits
  } kCases[] = {
      {"", 0, 0},
      {"xyz", 0, 0},
      {"0", 0, 0},
      {"1a", 0x1A, 0x1A},
      {"1A", 0x1A, 0x1A},
      {" \t\n\v\f\r1a", 0x1A, 0x1A},  // the "C" locale's white space
      {"+1a", 0x1A, 0x1A},
      {"-1", 0xFFFFFFFFu, -1},
      {"0x1a", 0x1A, 0x1A},
      {"0X1a", 0x1A, 0x1A},
      {"-0x10", 0xFFFFFFF0u, -16},
      {"0x", 0, 0},
      {"0xg", 0, 0},
      {"12AB3501", 0x12AB3501, 0x12AB3501},
      {"12ab35-01", 0x12AB35, 0x12AB35},  // stops at the first non-digit
      {"FFFFFFFF", 0xFFFFFFFFu, INT32_MAX},
      {"7FFFFFFF", 0x7FFFFFFF, INT32_MAX},
      {"-80000000", 0x80000000u, INT32_MIN},
      {"-80000001", 0x7FFFFFFF, INT32_MIN},
      {"100000000", 0xFFFFFFFFu, INT32_MAX},             // past 32 bits
      {"-100000000", 1, INT32_MIN},                      // negated 0xFFFFFFFF
      {"FFFFFFFFFFFFFFFFFFFF", 0xFFFFFFFFu, INT32_MAX},  // past 64 bits
      {"+-1", 0, 0},
      {"- 1", 0, 0},
      {"\xA0"
       "1",
       0, 0},  // no white space beyond ASCII
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HexToUnsigned32(c.text), c.asUnsigned32);
    EXPECT_EQ(HexToInt32Clamped(c.text), c.asInt32Clamped);
  }
}

TEST(HexNumberTest, AReadStopsAtTheEndOfItsText) {
  // The trailers' pairs are read two characters at a time.
  EXPECT_EQ(HexToUnsigned32(std::string_view("1234", 2)), 0x12u);
  EXPECT_EQ(HexToUnsigned32(std::string_view("-f00", 2)), 0xFFFFFFF1u);
  EXPECT_EQ(HexToUnsigned32(std::string_view("0x12", 2)), 0u);
}

TEST(HexNumberTest, DigitRunsAreCountedAndSaturate) {
  uint64_t value = 7;
  EXPECT_EQ(ScanHexDigits(std::string_view("00ff,"), &value), 4u);
  EXPECT_EQ(value, 0xFFu);
  EXPECT_EQ(ScanHexDigits(std::u16string_view(u"dead;"), &value), 4u);
  EXPECT_EQ(value, 0xDEADu);
  EXPECT_EQ(ScanHexDigits(std::string_view(",1"), &value), 0u);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(ScanHexDigits(std::string_view("1FFFFFFFFFFFFFFFF"), &value), 17u);
  EXPECT_EQ(value, UINT64_MAX);
}

}  // namespace
}  // namespace qdbupd
