// The language the game speaks: the player's own, or one the command line
// names by its code, as a locale name gives it ("ru", "en", "en-GB").
#pragma once

#include <string>

#include "platform/platform.h"

// The game's own language, which it speaks where the system names none (a
// C or POSIX locale, or no locale at all).
constexpr LANGID kGameLanguage = MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT);

// The language of a code such as "en" or "en-GB" ("en_GB" too), as the
// system knows it; false for a code that names no language.
bool LanguageOfCode(const std::string& code, LANGID& language);
// Every text loaded afterwards comes in `language` where the resources
// have it, by the same rules as the player's own language.
void ForceLanguage(LANGID language);
