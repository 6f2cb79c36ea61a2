// The game speaks the player's language: the system's setting, or the one
// the command line names, else its own Russian; every text it draws and
// every box it shows follow.
#include <string>

#include "app/language.h"
#include "game_fixture.h"
#include "opponent/opponent.h"
#include "resource.h"

namespace {

using LanguageTest = GameTest;

// A LANGID keeps the primary language in its low ten bits and the country above them, so 0x0409
// and 0x0809 are both language 0x09 with different countries. kNone, 0, stands for a player
// without a setting.
constexpr LANGID kRussian = 0x0419, kEnglishUs = 0x0409, kEnglishUk = 0x0809, kGerman = 0x0407,
                 kUkrainian = 0x0422, kNone = 0;

// WinMain with this command line, on a display that cannot be taken, with
// the tree's icon missing: the texts are loaded and both kinds of box are
// shown.
int RunFailingStart(const char* commandLine) {
  // The two failures are arranged before WinMain runs: the hidden icon gives the first box, the
  // refused display mode the second.
  headless::HideResource(IDI_TREE);
  headless::Faults()[layer::Call::SetDisplayMode] = true;
  // WinMain takes a writable char*, so the text is copied; &line[0] is valid even for an empty
  // string, where it points at the terminator.
  std::string line = commandLine;
  return WinMain(reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)), NULL, &line[0],
                 SW_SHOWNORMAL);
}

// Each case is a whole start through RunFailingStart, after which the global texts are still
// loaded and can be compared.
TEST_F(LanguageTest, TheSystemsSettingOrTheSwitchChoosesEveryText) {
  // Only two sets of texts exist, so a flag is enough to say which one a case expects.
  struct Case {
    const char* what;
    LANGID user;
    const char* commandLine;
    bool english;
  };
  const Case cases[] = {
      {"no setting: the game's own", kNone, "", false},
      {"Russian", kRussian, "", false},
      {"British English", kEnglishUk, "", true},
      {"American English", kEnglishUs, "", true},
      {"German: English, as the loader falls back", kGerman, "", true},
      {"Ukrainian: English too", kUkrainian, "", true},
      {"--lang=en over no setting", kNone, "--lang=en", true},
      {"--lang=ru over English", kEnglishUk, "--lang=ru", false},
      {"/lang:en, as on Windows", kRussian, "/lang:en", true},
      {"-LANG=EN in capitals", kRussian, "-LANG=EN", true},
      {"a country: --lang=en-GB", kNone, "--lang=en-GB", true},
      {"among other switches", kNone, "--computer=hard --lang=en", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture's SetUp covers only the first case; the others need the hidden icon and the
    // refused mode of the previous start undone. The language is set after this and before WinMain
    // loads the texts.
    ResetGame(W, H);
    headless::SetUserLanguage(c.user);
    EXPECT_EQ(RunFailingStart(c.commandLine), 1);
    EXPECT_EQ(std::string(readyLabel), c.english ? "READY" : "\xC3\xCE\xD2\xCE\xC2\xCE");
    // The length is in bytes without the terminator: five for READY, six for the six escapes of
    // the Russian label.
    EXPECT_EQ(readyLabelLength, c.english ? 5 : 6);
    EXPECT_EQ(std::string(partsCounterFormat),
              c.english ? "Parts used: %i/%i"
                        : "\xC8\xF1\xEF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xED\xEE \xE4\xE5\xF2\xE0\xEB\xE5\xE9: %i/%i");
    // The literal is broken between \xEA and the digit 1 because a hex escape takes every hex
    // digit that follows; joined, they would read as one escape.
    EXPECT_EQ(std::string(stateMessages[Player1Shoots]),
              c.english ? "Player1. Your turn to shoot."
                        : "\xC8\xE3\xF0\xEE\xEA" "1. \xC2\xE0\xF8\xE0 \xEE\xF7\xE5\xF0\xE5\xE4\xFC "
                          "\xF1\xF2\xF0\xE5\xEB\xFF\xF2\xFC.");
    EXPECT_EQ(std::string(windowTitle), "Vardholm") << "the title reads the same";
    const auto& boxes = headless::MessageBoxes();
    // This has to be an ASSERT: the lines below index both boxes, and with fewer there would be
    // nothing to read.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, c.english ? "Error" : "\xCE\xF8\xE8\xE1\xEA\xE0") << "the tree's box";
    EXPECT_EQ(boxes[1].text, "Error of initialization") << "the same in every language";
    EXPECT_EQ(boxes[1].caption, "ERROE");
  }
}

TEST_F(LanguageTest, EveryStateHasItsMessageInEveryLanguage) {
  for (LANGID language : {kRussian, kEnglishUs}) {
    ResetGame(W, H);
    // The texts are loaded directly here, with no window and no command line, so the language is
    // forced first.
    ForceLanguage(language);
    LoadGameTexts(reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)));
    // The states serve as indexes into stateMessages, so a state added between these two is
    // checked too.
    for (int state = Intro; state <= Player2Won; ++state) {
      const std::string message = stateMessages[state];
      EXPECT_GT(message.size(), 20u) << state << " in " << std::hex << language;
      // A message of exactly kMessageSize - 1 characters would just fill a buffer of kMessageSize
      // with its terminator, so it counts as cut.
      EXPECT_LT(message.size(), static_cast<size_t>(kMessageSize - 1)) << "cut short";
      EXPECT_EQ(message.find('\r'), std::string::npos);
    }
    // The counter's format takes the two numbers and nothing else.
    const std::string format = partsCounterFormat;
    // Each search starts past the two characters of the match before. In "Parts used: %i/%i" first
    // is 12 and second 15.
    const size_t first = format.find("%i"), second = format.find("%i", first + 2);
    // This also covers a format with no "%i" at all: npos + 2 wraps to 1, and the second search
    // finds nothing either.
    EXPECT_NE(second, std::string::npos) << language;
    EXPECT_EQ(format.find('%', second + 2), std::string::npos) << language;
    // The next percent sign after the first number must be the second number's, so no other
    // conversion can stand between them.
    EXPECT_EQ(format.find('%', first + 2), second) << language;
  }
}

// Against the computer, player 2's messages name it and its skill, in the
// player's language; player 1's stay.
TEST_F(LanguageTest, TheComputersTurnsNameItAndItsSkill) {
  struct Case {
    LANGID language;
    OpponentSkill skill;
    const char* builds;
    const char* shoots;
    const char* won;
  };
  const Case cases[] = {
      {kEnglishUs, Easy, "Computer (novice). Now it builds its castle.", "Computer (novice). Its turn to shoot.",
       "Computer (novice) won a splendid victory."},
      {kEnglishUk, Hard, "Computer (master). Now it builds its castle.", "Computer (master). Its turn to shoot.",
       "Computer (master) won a splendid victory."},
      // "Компьютер (бывалый). Теперь он строит свой замок." and so on.
      {kRussian, Normal,
       "\xCA\xEE\xEC\xEF\xFC\xFE\xF2\xE5\xF0 (\xE1\xFB\xE2\xE0\xEB\xFB\xE9). \xD2\xE5\xEF\xE5\xF0\xFC "
       "\xEE\xED \xF1\xF2\xF0\xEE\xE8\xF2 \xF1\xE2\xEE\xE9 \xE7\xE0\xEC\xEE\xEA.",
       "\xCA\xEE\xEC\xEF\xFC\xFE\xF2\xE5\xF0 (\xE1\xFB\xE2\xE0\xEB\xFB\xE9). \xC5\xE3\xEE "
       "\xEE\xF7\xE5\xF0\xE5\xE4\xFC \xF1\xF2\xF0\xE5\xEB\xFF\xF2\xFC.",
       "\xCA\xEE\xEC\xEF\xFC\xFE\xF2\xE5\xF0 (\xE1\xFB\xE2\xE0\xEB\xFB\xE9) \xEE\xE4\xE5\xF0\xE6\xE0\xEB "
       "\xE2\xE5\xEB\xE8\xEA\xEE\xEB\xE5\xEF\xED\xF3\xFE \xEF\xEE\xE1\xE5\xE4\xF3."},
  };
  for (const Case& c : cases) {
    ResetGame(W, H);
    headless::SetUserLanguage(c.language);
    // The opponent is chosen before the window starts, since the messages loaded by that start
    // have to name it.
    StartOpponent(c.skill, RightSide, 1);
    ASSERT_NE(StartGameWindow(), nullptr);
    EXPECT_EQ(std::string(stateMessages[Player2Builds]), c.builds);
    EXPECT_EQ(std::string(stateMessages[Player2Shoots]), c.shoots);
    EXPECT_EQ(std::string(stateMessages[Player2Won]), c.won);
    // Seven bytes cover either prefix: "Player1", or five Russian letters followed by "1.".
    EXPECT_EQ(std::string(stateMessages[Player1Shoots]).substr(0, 7),
              c.language == kRussian ? "\xC8\xE3\xF0\xEE\xEA" "1." : "Player1");
  }
  // On the left the computer is player 1, and player 1's messages name it.
  ResetGame(W, H);
  headless::SetUserLanguage(kEnglishUs);
  StartOpponent(Hard, LeftSide, 1);
  ASSERT_NE(StartGameWindow(), nullptr);
  EXPECT_EQ(std::string(stateMessages[Player1Shoots]), "Computer (master). Its turn to shoot.");
  EXPECT_EQ(std::string(stateMessages[Player1Won]), "Computer (master) won a splendid victory.");
  EXPECT_EQ(std::string(stateMessages[Player2Shoots]).substr(0, 7), "Player2");
  // The opponent is switched off before the new start, which then has to give player 2 the
  // ordinary messages, in Russian as no language is set.
  opponentPlays = false;
  ResetGame(W, H);
  ASSERT_NE(StartGameWindow(), nullptr);
  EXPECT_EQ(std::string(stateMessages[Player2Shoots]).substr(0, 7), "\xC8\xE3\xF0\xEE\xEA" "2.")
      << "two players: player 2 is a player";
}

}  // namespace
