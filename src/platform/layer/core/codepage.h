// Code page 1251, the one the game's texts are written in.
#pragma once

#include <cstddef>
#include <cstdint>

namespace layer {

// The Unicode character of a code page 1251 byte.
uint16_t Cp1251ToUnicode(unsigned char byte);
// The code page 1251 byte of a Unicode character; '?' for one it lacks.
char Cp1251FromUnicode(uint16_t unicode);
// cp1251 to UTF-8, for message boxes and window titles.
void Cp1251ToUtf8(const char* text, char* out, size_t outSize);

// Whether two names are the same as Windows compares the names of window
// classes and faces: ASCII letters in either case.
bool SameName(const char* a, const char* b);

}  // namespace layer
