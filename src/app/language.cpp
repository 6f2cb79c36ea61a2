// The language the game speaks.
#include "app/language.h"

#include <cctype>

bool LanguageOfCode(const std::string& code, LANGID& language) {
  // The system knows the codes of the languages: "en" is English (US),
  // "en-GB" British English, and no code of its own is a language.
  WCHAR localeName[16];
  if (code.empty() || code.size() >= 16) return false;
  for (size_t i = 0; i < code.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(code[i]);
    if (!std::isalnum(c) && c != '-' && c != '_') return false;
    localeName[i] = static_cast<WCHAR>(c == '_' ? '-' : c);
  }
  localeName[code.size()] = 0;
  const LANGID found = LANGIDFROMLCID(LocaleNameToLCID(localeName, 0));
  if (PRIMARYLANGID(found) == LANG_NEUTRAL) return false;
  language = found;
  return true;
}

void ForceLanguage(LANGID language) {
  // Windows since Vista loads resources in the thread's UI language; Wine
  // (and Windows before it) in the thread's locale. Both are set.
  SetThreadUILanguage(language);
  SetThreadLocale(MAKELCID(language, SORT_DEFAULT));
}
