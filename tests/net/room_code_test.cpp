// Room codes: sixty-five random bits in thirteen symbols that read aloud
// without doubt, and the codes as players type them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "net/room_code.h"

namespace {

// Turns nine bytes into a code and checks the symbols, then checks how typed codes are normalised
// and how a code is shown. Thirteen symbols of five bits use 65 of the 72 bits: eight whole bytes
// and the top bit of the ninth. CodeOf serves the tests that start from bytes; the typing test
// starts from text.
std::string CodeOf(const uint8_t bytes[9]) {
  char code[net::kRoomCodeText];
  net::RoomCodeFromBytes(bytes, code);
  return code;
}

TEST(RoomCode, EverySymbolCarriesFiveBitsAndEachOfTheSixtyFiveBitsCounts) {
  const uint8_t zero[9] = {};
  EXPECT_EQ(CodeOf(zero), "0000000000000");
  const uint8_t ones[9] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(CodeOf(ones), "ZZZZZZZZZZZZZ");
  // 0x08 0x86 ... : 00001 00010 00011 ...
  const uint8_t counting[9] = {0x08, 0x86, 0x42, 0x98, 0xE8, 0x4A, 0x96, 0xC6, 0x80};
  EXPECT_EQ(CodeOf(counting), "123456789ABCD");
  std::set<std::string> codes;
  // Sets one bit at a time from the top of byte 0; bit 64 is 0x80 in byte 8. Sixty-five different
  // codes show that no bit is dropped.
  for (int bit = 0; bit < 65; ++bit) {
    uint8_t bytes[9] = {};
    bytes[bit / 8] = static_cast<uint8_t>(0x80 >> (bit % 8));
    codes.insert(CodeOf(bytes));
  }
  EXPECT_EQ(codes.size(), 65u);
  EXPECT_EQ(codes.count("0000000000000"), 0u);
}

TEST(RoomCode, NoSymbolIsILOOrU) {
  for (int value = 0; value < 256; ++value) {
    uint8_t bytes[9];
    // As 37 is odd, the 256 values give every byte value once, so the first symbol, taken from the
    // top five bits, runs through all 32.
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(value * 37 + 11);
    const std::string code = CodeOf(bytes);
    EXPECT_EQ(code.find_first_of("ILOU"), std::string::npos) << code;
  }
}

TEST(RoomCode, TypedCodesAreReadAsPlayersTypeThem) {
  struct Case {
    const char* typed;
    const char* code;  // nullptr: refused
  } cases[] = {
      {"123456789ABCD", "123456789ABCD"},
      {"1234-5678-9ABCD", "123456789ABCD"},
      {"1234 5678 9abcd", "123456789ABCD"},
      {"o1il-0000-00000", "0111000000000"},
      {"123456789ABC", nullptr},     // twelve
      {"123456789ABCDE", nullptr},   // fourteen
      {"123456789ABCU", nullptr},    // no U
      {"123456789AB!D", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    char code[net::kRoomCodeText];
    const bool read = net::NormaliseRoomCode(c.typed, code);
    EXPECT_EQ(read, c.code != nullptr) << c.typed;
    // A wrongly accepted code has already failed above; this keeps a null from being compared as
    // text.
    if (read && c.code != nullptr) {
      EXPECT_STREQ(code, c.code) << c.typed;
    }
  }
  char shown[net::kShownCodeText];
  net::ShowRoomCode("123456789ABCD", shown);
  EXPECT_STREQ(shown, "1234-5678-9ABCD");
}

}  // namespace
