// The user's language as the layer reads it from the system, and the
// resources it then serves: a language is a block of the script, found by
// the loader's rules with nothing else told.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "layer/headless/headless.h"
#include "layer/user/language.h"
#include "layer/user/resources.h"

namespace layer {
// Declared by hand, so type and name must match the definition that is linked in.
extern const unsigned char kSampleResources[];
extern const size_t kSampleResourcesSize;
}  // namespace layer

namespace {

// A LANGID holds the primary language in its low ten bits and the sublanguage above them: 0x0809
// is language 0x09 with sublanguage 2, 0x0409 the same language with sublanguage 1.
constexpr LANGID kRussian = 0x0419, kUkrainian = 0x0422, kEnglishUs = 0x0409, kEnglishUk = 0x0809,
                 kGerman = 0x0407, kAustrian = 0x0C07, kFrench = 0x040C, kChineseTaiwan = 0x0404,
                 kDutch = 0x0413, kNone = 0;

// An unset (null) or empty variable passes the choice on to the next one. One that is set decides
// even when it gives no language: LC_ALL "english" yields 0 although LANG is en_US.UTF-8.
TEST(Language, TheLocalesVariablesNameTheLanguageForMessages) {
  struct Case {
    const char* what;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    LANGID expected;
  };
  // Two rows differ only by what the country adds: de_AT has a sublanguage and gives 0x0C07, while
  // ru_UA has none and falls back to plain Russian, 0x0419.
  const Case cases[] = {
      {"Russian", nullptr, nullptr, "ru_RU.UTF-8", kRussian},
      {"British English", nullptr, nullptr, "en_GB.UTF-8", kEnglishUk},
      {"American English", nullptr, nullptr, "en_US.UTF-8", kEnglishUs},
      {"a language alone", nullptr, nullptr, "en", kEnglishUs},
      {"a country without a sublanguage of its own", nullptr, nullptr, "ru_UA.UTF-8", kRussian},
      {"Ukrainian", nullptr, nullptr, "uk_UA.UTF-8", kUkrainian},
      {"a modifier", nullptr, nullptr, "de_DE@euro", kGerman},
      {"another country, another code set", nullptr, nullptr, "de_AT.ISO-8859-1", kAustrian},
      {"letters in any case", nullptr, nullptr, "EN_gb.utf8", kEnglishUk},
      {"C", nullptr, nullptr, "C", kNone},
      {"C with a code set", nullptr, nullptr, "C.UTF-8", kNone},
      {"POSIX", nullptr, nullptr, "POSIX", kNone},
      {"empty", nullptr, nullptr, "", kNone},
      {"nothing set", nullptr, nullptr, nullptr, kNone},
      {"an unknown language", nullptr, nullptr, "xx_YY.UTF-8", kNone},
      {"an unknown three-letter code", nullptr, nullptr, "tlh", kNone},
      {"malformed: a word", nullptr, nullptr, "english", kNone},
      {"malformed: one letter", nullptr, nullptr, "r_RU", kNone},
      {"malformed: no language", nullptr, nullptr, "_RU.UTF-8", kNone},
      {"malformed: an empty country", nullptr, nullptr, "ru_.UTF-8", kNone},
      {"malformed: a doubled separator", nullptr, nullptr, "ru__RU", kNone},
      {"malformed: a space", nullptr, nullptr, "ru RU", kNone},
      {"malformed: a sign", nullptr, nullptr, "ru_R!", kNone},
      {"LC_ALL over the others", "en_GB.UTF-8", "ru_RU.UTF-8", "ru_RU.UTF-8", kEnglishUk},
      {"LC_ALL C over LANG", "C", nullptr, "en_GB.UTF-8", kNone},
      {"an empty LC_ALL is not set", "", "en_US.UTF-8", "ru_RU.UTF-8", kEnglishUs},
      {"LC_MESSAGES over LANG", nullptr, "ru_RU.UTF-8", "en_US.UTF-8", kRussian},
      {"LC_MESSAGES POSIX over LANG", nullptr, "POSIX", "en_US.UTF-8", kNone},
      {"an empty LC_MESSAGES is not set", nullptr, "", "en_GB.UTF-8", kEnglishUk},
      {"a malformed LC_ALL hides LANG", "english", nullptr, "en_US.UTF-8", kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(layer::LanguageOfLocale(c.lcAll, c.lcMessages, c.lang), c.expected) << c.what;
}

// Unlike a locale variable, an unusable entry does not end the search: "xx,en-US" skips xx and
// gives 0x0409. The result is 0 only when the list runs out or is null.
TEST(Language, TheBrowsersFirstLanguageItKnowsCounts) {
  struct Case {
    const char* languages;
    LANGID expected;
  };
  const Case cases[] = {
      {"ru-RU,ru,en-US,en", kRussian},
      {"ru", kRussian},
      {"en-GB,en", kEnglishUk},
      {"en-US", kEnglishUs},
      {"de-DE,de,en", kGerman},
      {"zh-Hant-TW,zh", kChineseTaiwan},
      {"xx,en-US", kEnglishUs},       // one it does not know is passed over
      {"*,ru", kRussian},
      {"en-,ru", kRussian},           // a malformed one too
      {" en-GB , ru", kEnglishUk},
      {"", kNone},
      {",,", kNone},
      {"xx-YY", kNone},
      {nullptr, kNone},
  };
  // The message tests for null because streaming a null char pointer is undefined.
  for (const Case& c : cases)
    EXPECT_EQ(layer::LanguageOfBrowser(c.languages), c.expected) << (c.languages ? c.languages : "null");
}

// The sample script's strings: 17 neutral and German, 40 German and French,
// 80 German and English. Whatever language the user has, the layer serves
// its block, with nothing else told of it.
HINSTANCE Sample() {
  // Opened on the first call and kept for the whole run, so the same handle is used across later
  // calls of headless::Install.
  static const HINSTANCE module =
      layer::OpenResourceModule(layer::kSampleResources, layer::kSampleResourcesSize);
  return module;
}

std::string String(UINT id) {
  char buffer[64];
  LoadStringA(Sample(), id, buffer, sizeof buffer);
  return buffer;
}

// Austrian finds the German 17 through its primary language, and French gets the neutral one.
// String 80 has no neutral text: a Dutch or Russian user gets English, but with no language at all
// the German comes. String 40 has no English either, so a British user gets the German.
TEST(Language, EveryStringComesInTheUsersLanguageOrAsTheLoaderFallsBack) {
  struct Case {
    LANGID user;
    UINT id;
    const char* expected;
  };
  const Case cases[] = {
      {kGerman, 17, "Siebzehn"},  {kAustrian, 17, "Siebzehn"}, {kFrench, 17, "Seventeen"},
      {kNone, 17, "Seventeen"},   {kFrench, 40, "Quarante"},   {kGerman, 40, "Vierzig"},
      {kEnglishUk, 40, "Vierzig"}, {kEnglishUk, 80, "Eighty"},  {kGerman, 80, "Achtzig"},
      {kDutch, 80, "Eighty"},     {kRussian, 80, "Eighty"},    {kNone, 80, "Achtzig"},
  };
  for (const Case& c : cases) {
    // Install must come first: it forgets the user's language along with the thread's, so a
    // language set before it would be lost.
    headless::Install(640, 480);
    headless::SetUserLanguage(c.user);
    EXPECT_EQ(GetUserDefaultUILanguage(), c.user);
    // std::hex comes after the id, so the id prints in decimal and only the language in
    // hexadecimal.
    EXPECT_EQ(String(c.id), c.expected) << c.id << " for " << std::hex << c.user;
  }
}

// Strings 40 and 17 show that the loader follows the thread's language: French has its own 40, but
// for 17 only the neutral text fits, though the user is German.
TEST(Language, TheThreadsLanguageComesBeforeTheUsersUntilItIsCleared) {
  headless::Install(640, 480);
  headless::SetUserLanguage(kGerman);
  EXPECT_EQ(GetThreadUILanguage(), kGerman);
  EXPECT_EQ(SetThreadUILanguage(kFrench), kFrench);
  EXPECT_EQ(GetThreadUILanguage(), kFrench);
  EXPECT_EQ(GetUserDefaultUILanguage(), kGerman) << "the user's stays";
  EXPECT_EQ(String(40), "Quarante");
  EXPECT_EQ(String(17), "Seventeen");
  // Clearing returns the language now in force, German, not the 0 passed in.
  EXPECT_EQ(SetThreadUILanguage(0), kGerman) << "0: the user's again";
  EXPECT_EQ(String(40), "Vierzig");
  SetThreadUILanguage(kFrench);
  // The user's German has to go as well as the thread's French, or the getter would fall back to
  // German instead of 0.
  headless::Install(640, 480);
  EXPECT_EQ(GetThreadUILanguage(), kNone) << "a fresh layer forgets it";
}

// A bare language gets its default sublanguage, so "en" gives 0x0409. Case does not matter, and an
// underscore separates as well as a hyphen. Unknown, empty and null names give 0.
TEST(Language, LocaleNamesBecomeLocaleIds) {
  struct Case {
    const char* name;
    LCID expected;
  };
  const Case cases[] = {{"en", 0x0409}, {"ru", 0x0419}, {"en-GB", 0x0809}, {"DE", 0x0407},
                        {"xx", 0},      {"", 0},        {"ru-RU", 0x0419}, {"en_GB", 0x0809}};
  for (const Case& c : cases) {
    // Zero-filled, so the widened name stays terminated; a name added to the table may have at
    // most 15 characters.
    WCHAR wide[16] = {};
    for (size_t i = 0; c.name[i] != '\0'; ++i) wide[i] = static_cast<WCHAR>(c.name[i]);
    EXPECT_EQ(LocaleNameToLCID(wide, 0), c.expected) << c.name;
  }
  // Two letters, as a language code has, but Cyrillic ones: they must be refused like an unknown
  // name.
  const WCHAR cyrillic[] = {0x0440, 0x0443, 0};
  EXPECT_EQ(LocaleNameToLCID(cyrillic, 0), 0u);
  EXPECT_EQ(LocaleNameToLCID(nullptr, 0), 0u);
}

}  // namespace
