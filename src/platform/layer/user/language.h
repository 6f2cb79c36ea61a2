// The player's language as Windows knows it: the user's interface language,
// which the backend reads from the system (the locale's variables natively,
// the browser's list of languages in a page), and the thread's, which a
// program may set. Resources are loaded in the thread's language by the
// rules of resources.h.
//
// A language is a LANGID. No setting at all, the C and POSIX locales and a
// name the layer cannot read give 0, no language: GetThreadUILanguage says
// so, a program may then choose one of its own, and resources asked for
// with none come in the module's first language.
#pragma once

#include "layer/core/win32.h"

namespace layer {

// A locale's name as the system spells it, "ru_RU.UTF-8", "en_GB",
// "de_DE@euro", or as a page does, "en-GB", "zh-Hant-TW": its language and
// country as a LANGID; 0 for "C", "POSIX", an empty or malformed name, or a
// language the layer does not know.
LANGID LanguageOfLocaleName(const char* name);
// The locale's language for messages as the C library reads it: LC_ALL if
// set and not empty, else LC_MESSAGES, else LANG (each may be null).
LANGID LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);
// A browser's languages, most wanted first, separated by commas
// ("de-DE,de,en"): the first the layer knows.
LANGID LanguageOfBrowser(const char* languages);

// The language resources are loaded in: the thread's, if the program set
// one, else the user's.
LANGID ResourceLanguage();
// Forgets a language the program set (a new test's clean state).
void ResetLanguageState();

}  // namespace layer
