// The player's choice of language on the command line: --lang=en (or
// -lang=en, /lang:en, /lang=en) with a language's code, as a locale name
// gives it ("ru", "en", "en-GB").
#pragma once

#include "platform/platform.h"

// The game's own language, which it speaks where the system names none (a
// C or POSIX locale, or no locale at all).
constexpr LANGID kGameLanguage = MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT);

// The language the command line asks for; false when it asks for none, or
// for a code that names no language.
bool ParseLanguageSwitch(const char* commandLine, LANGID& language);
// Every text loaded afterwards comes in `language` where the resources
// have it, by the same rules as the player's own language.
void ForceLanguage(LANGID language);
