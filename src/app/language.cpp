// The language switch of the command line.
#include "app/language.h"

#include <cctype>
#include <cstring>

namespace {

// Whether `text` starts with `word`, ignoring case.
bool StartsWith(const char* text, const char* word) {
  for (; *word != '\0'; ++text, ++word)
    if (std::tolower(static_cast<unsigned char>(*text)) != *word) return false;
  return true;
}

}  // namespace

bool ParseLanguageSwitch(const char* commandLine, LANGID& language) {
  if (commandLine == nullptr) return false;
  const char* p = commandLine;
  while (*p != '\0') {
    while (*p == ' ' || *p == '\t') ++p;
    const char* word = p;
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
    const char* name = word;
    if (StartsWith(name, "--")) name += 2;
    else if (*name == '/' || *name == '-') name += 1;
    else continue;
    if (!StartsWith(name, "lang")) continue;
    const char* value = name + std::strlen("lang");
    if (value == p || (*value != '=' && *value != ':')) continue;  // another word
    ++value;
    // The system knows the codes of the languages: "en" is English (US),
    // "en-GB" British English, and no code of its own is a language.
    WCHAR localeName[16];
    const size_t length = static_cast<size_t>(p - value);
    if (length == 0 || length >= 16) return false;
    for (size_t i = 0; i < length; ++i) {
      const unsigned char c = static_cast<unsigned char>(value[i]);
      if (!std::isalnum(c) && c != '-' && c != '_') return false;
      localeName[i] = static_cast<WCHAR>(c == '_' ? '-' : c);
    }
    localeName[length] = 0;
    const LANGID found = LANGIDFROMLCID(LocaleNameToLCID(localeName, 0));
    if (PRIMARYLANGID(found) == LANG_NEUTRAL) return false;
    language = found;
    return true;
  }
  return false;
}

void ForceLanguage(LANGID language) {
  // Windows since Vista loads resources in the thread's UI language; Wine
  // (and Windows before it) in the thread's locale. Both are set.
  SetThreadUILanguage(language);
  SetThreadLocale(MAKELCID(language, SORT_DEFAULT));
}
