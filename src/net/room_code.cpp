/*
 * Packs random bytes into room codes, brings typed codes to that same uppercase form, and groups
 * them for display.
 */
#include "net/room_code.h"

namespace net {

namespace {
const char kSymbols[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
}

void RoomCodeFromBytes(const uint8_t bytes[9], char code[kRoomCodeText]) {
  // Five bits a symbol, from the first byte's top bit on.
  for (int i = 0; i < kRoomCodeLength; ++i) {
    int value = 0;
    for (int b = 0; b < 5; ++b) {
      const int bit = i * 5 + b;
      // Symbol 1 takes bits 5 to 9: the low three of byte 0, then the top two of byte 1. Of byte 8
      // only the top bit is used.
      value = (value << 1) | ((bytes[bit / 8] >> (7 - bit % 8)) & 1);
    }
    code[i] = kSymbols[value];
  }
  code[kRoomCodeLength] = '\0';
}

bool NormaliseRoomCode(const char* typed, char code[kRoomCodeText]) {
  if (typed == nullptr) return false;
  int n = 0;
  for (const char* p = typed; *p != '\0'; ++p) {
    char c = *p;
    if (c == '-' || c == ' ') continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == 'O') c = '0';
    if (c == 'I' || c == 'L') c = '1';
    bool known = false;
    for (const char* s = kSymbols; *s != '\0'; ++s) known = known || *s == c;
    // Testing n before the store keeps a fourteenth symbol out of the terminator's place; on
    // failure code may be partly written, without a terminator.
    if (!known || n == kRoomCodeLength) return false;
    code[n++] = c;
  }
  if (n != kRoomCodeLength) return false;
  code[n] = '\0';
  return true;
}

void ShowRoomCode(const char* code, char shown[kShownCodeText]) {
  int n = 0;
  for (int i = 0; i < kRoomCodeLength && code[i] != '\0'; ++i) {
    if (i == 4 || i == 8) shown[n++] = '-';
    shown[n++] = code[i];
  }
  shown[n] = '\0';
}

}  // namespace net
