// The user's and the thread's language, and how a locale's name becomes a
// LANGID. The names come from the C library's variables (language_COUNTRY
// with a code set or modifier after it) or a page's language tags
// (language-Script-COUNTRY); both start with an ISO 639 code, which the
// table below turns into Windows' primary language, and may give a country,
// which picks the sublanguage where Windows has one for it.
#include "layer/user/language.h"

#include <cctype>
#include <cstring>

#include "layer/core/backend.h"

namespace layer {
namespace {

struct Language {
  const char* code;  // ISO 639
  BYTE primary;      // LANG_*
};
const Language kLanguages[] = {
    {"af", 0x36}, {"ar", 0x01}, {"az", 0x2C}, {"be", 0x23}, {"bg", 0x02}, {"bn", 0x45},
    {"ca", 0x03}, {"cs", 0x05}, {"cy", 0x52}, {"da", 0x06}, {"de", 0x07}, {"el", 0x08},
    {"en", 0x09}, {"es", 0x0A}, {"et", 0x25}, {"eu", 0x2D}, {"fa", 0x29}, {"fi", 0x0B},
    {"fr", 0x0C}, {"ga", 0x3C}, {"gl", 0x56}, {"gu", 0x47}, {"he", 0x0D}, {"hi", 0x39},
    {"hr", 0x1A}, {"hu", 0x0E}, {"hy", 0x2B}, {"id", 0x21}, {"is", 0x0F}, {"it", 0x10},
    {"ja", 0x11}, {"ka", 0x37}, {"kk", 0x3F}, {"ko", 0x12}, {"ky", 0x40}, {"lt", 0x27},
    {"lv", 0x26}, {"mk", 0x2F}, {"mn", 0x50}, {"ms", 0x3E}, {"mt", 0x3A}, {"nb", 0x14},
    {"nl", 0x13}, {"nn", 0x14}, {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18},
    {"ru", 0x19}, {"sk", 0x1B}, {"sl", 0x24}, {"sq", 0x1C}, {"sv", 0x1D}, {"sw", 0x41},
    {"ta", 0x49}, {"th", 0x1E}, {"tr", 0x1F}, {"tt", 0x44}, {"uk", 0x22}, {"ur", 0x20},
    {"uz", 0x43}, {"vi", 0x2A}, {"zh", 0x04},
};

// The countries with a sublanguage of their own; every other country, and
// none, is the language's default (SUBLANG_DEFAULT).
struct Country {
  BYTE primary;
  const char* country;
  BYTE sublanguage;
};
const Country kCountries[] = {
    {0x09, "US", 1}, {0x09, "GB", 2}, {0x09, "AU", 3}, {0x09, "CA", 4}, {0x09, "NZ", 5},
    {0x09, "IE", 6}, {0x09, "ZA", 7}, {0x07, "CH", 2}, {0x07, "AT", 3}, {0x07, "LU", 4},
    {0x0C, "BE", 2}, {0x0C, "CA", 3}, {0x0C, "CH", 4}, {0x0C, "LU", 5}, {0x16, "BR", 1},
    {0x16, "PT", 2}, {0x04, "TW", 1}, {0x04, "CN", 2}, {0x04, "HK", 3}, {0x04, "SG", 4},
    {0x14, "NO", 1}, {0x0A, "ES", 3}, {0x0A, "MX", 2},
};

bool IsLetters(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!std::isalpha(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

bool SameLetters(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return std::strlen(b) == n;
}

// The language the program set for the thread (0: none).
LANGID threadLanguage = 0;

}  // namespace

LANGID LanguageOfLocaleName(const char* name) {
  if (name == nullptr) return 0;
  // The name ends at its code set or modifier.
  size_t end = 0;
  while (name[end] != '\0' && name[end] != '.' && name[end] != '@') ++end;
  size_t length = 0;
  while (length < end && name[length] != '_' && name[length] != '-') ++length;
  if ((length != 2 && length != 3) || !IsLetters(name, length)) return 0;
  BYTE primary = 0;
  for (const Language& language : kLanguages)
    if (SameLetters(name, language.code, length)) primary = language.primary;
  if (primary == 0) return 0;

  // Then the subtags: a script of four letters, a country of two letters or
  // three digits; the first country counts.
  BYTE sublanguage = SUBLANG_DEFAULT;
  bool countrySeen = false;
  for (size_t at = length; at < end;) {
    const size_t start = at + 1;
    size_t stop = start;
    while (stop < end && name[stop] != '_' && name[stop] != '-') ++stop;
    const size_t n = stop - start;
    if (n == 0) return 0;
    for (size_t i = start; i < stop; ++i)
      if (!std::isalnum(static_cast<unsigned char>(name[i]))) return 0;
    if (n == 2 && IsLetters(name + start, 2) && !countrySeen) {
      countrySeen = true;
      for (const Country& c : kCountries)
        if (c.primary == primary && SameLetters(name + start, c.country, 2)) sublanguage = c.sublanguage;
    }
    at = stop;
  }
  return MAKELANGID(primary, sublanguage);
}

LANGID LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* name : {lcAll, lcMessages, lang})
    if (name != nullptr && name[0] != '\0') return LanguageOfLocaleName(name);
  return 0;
}

LANGID LanguageOfBrowser(const char* languages) {
  if (languages == nullptr) return 0;
  char tag[64];
  for (const char* p = languages; *p != '\0';) {
    const char* comma = std::strchr(p, ',');
    const size_t n = comma != nullptr ? static_cast<size_t>(comma - p) : std::strlen(p);
    if (n < sizeof tag) {
      std::memcpy(tag, p, n);
      tag[n] = '\0';
      size_t length = n;
      while (length > 0 && tag[length - 1] == ' ') tag[--length] = '\0';
      const char* trimmed = tag;
      while (*trimmed == ' ') ++trimmed;
      if (const LANGID language = LanguageOfLocaleName(trimmed)) return language;
    }
    if (comma == nullptr) break;
    p = comma + 1;
  }
  return 0;
}

LANGID ResourceLanguage() {
  return threadLanguage != 0 ? threadLanguage : CurrentBackend().UserLanguage();
}

void ResetLanguageState() { threadLanguage = 0; }

}  // namespace layer

LANGID WINAPI GetUserDefaultUILanguage() { return layer::CurrentBackend().UserLanguage(); }

LANGID WINAPI GetThreadUILanguage() { return layer::ResourceLanguage(); }

// As on Windows: 0 asks for the user's language again; the result is the
// language the thread now has.
LANGID WINAPI SetThreadUILanguage(LANGID language) {
  layer::threadLanguage = language;
  return layer::ResourceLanguage();
}

// The layer loads resources in the UI language, as Windows since Vista
// does; the thread's locale changes nothing else the layer does.
BOOL WINAPI SetThreadLocale(LCID /*locale*/) { return TRUE; }

LCID WINAPI LocaleNameToLCID(LPCWSTR name, DWORD /*flags*/) {
  if (name == nullptr) return 0;
  char ascii[32];
  size_t n = 0;
  for (; name[n] != 0; ++n) {
    if (n + 1 >= sizeof ascii || name[n] > 0x7F) return 0;
    ascii[n] = static_cast<char>(name[n]);
  }
  ascii[n] = '\0';
  return MAKELCID(layer::LanguageOfLocaleName(ascii), SORT_DEFAULT);
}
