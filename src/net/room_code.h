// Room codes: 65 random bits in thirteen letters and digits of Crockford's
// base 32 (no I, L, O or U, which read aloud like 1, 1, 0 and V), shown in
// groups of four, four and five.
#pragma once

#include <cstddef>
#include <cstdint>

namespace net {

constexpr int kRoomCodeLength = 13;
constexpr size_t kRoomCodeText = kRoomCodeLength + 1;  // with its terminating zero
constexpr size_t kShownCodeText = kRoomCodeLength + 3;  // two dashes too

// The code of nine random bytes (65 of their bits).
void RoomCodeFromBytes(const uint8_t bytes[9], char code[kRoomCodeText]);
// A code as a player types it: any case, dashes and spaces anywhere, O for
// 0 and I or L for 1. False when it is not thirteen symbols of the code.
bool NormaliseRoomCode(const char* typed, char code[kRoomCodeText]);
// "ABCD-EFGH-JKMNP".
void ShowRoomCode(const char* code, char shown[kShownCodeText]);

}  // namespace net
