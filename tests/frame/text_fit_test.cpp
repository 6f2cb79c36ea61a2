// Every text of every language fits where the game's own Russian text
// fits, at every screen size the golden frames use: each state's message
// (its lines, centred, no wider and no more than the Russian ones), the
// ready button's label and the parts counter at its widest, measured as
// the frame draws them (each run of text with its cell and the room its
// italic letters may lean into on the right).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/language.h"
#include "game_fixture.h"
#include "opponent/opponent.h"

namespace {

struct Size {
  int width, height;
};
const Size kSizes[] = {{640, 480},   {800, 600},   {1024, 768},  {1280, 1024}, {1366, 768},
                       {1440, 900},  {1600, 900},  {1920, 1080}, {2560, 1440}, {3840, 2160}};

// The languages of the script beside the game's own.
const LANGID kTranslations[] = {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)};

std::vector<RECT> runsSeen;
void OnText(const layer::Image565&, const RECT& box) { runsSeen.push_back(box); }

// The text of one frame in `state`, in `language`, split by where it stands.
struct Texts {
  std::vector<RECT> message;  // a run a line, top to bottom
  RECT label{}, counter{};
};

// computer: the skill of a computer playing player 2, or -1 for two players.
Texts FrameTexts(const Size& size, LANGID language, uint8_t state, int computer = -1) {
  ResetGame(size.width, size.height);
  ForceLanguage(language);
  opponentPlays = false;
  if (computer >= 0) StartOpponent(static_cast<OpponentSkill>(computer), RightSide, 1);
  HWND hwnd = StartGameWindow();
  EXPECT_NE(hwnd, nullptr);
  GameState = state;
  partsUsed = partsBudget;  // the counter's widest: 20/20
  headless::SetPointer(size.width / 2, size.height / 2);
  runsSeen.clear();
  layer::WatchText(OnText);
  TickFrame(hwnd);
  layer::WatchText(nullptr);
  opponentPlays = false;
  Texts texts;
  bool labelSeen = false;
  for (const RECT& run : runsSeen) {
    if (run.left == ReadyButton.x + 5 && run.top == ReadyButton.y + 5) {
      texts.label = run;
      labelSeen = true;
    } else if (!labelSeen) {
      texts.message.push_back(run);
    } else {
      texts.counter = run;
    }
  }
  EXPECT_TRUE(labelSeen);
  return texts;
}

// The box all of a message's lines take.
RECT Union(const std::vector<RECT>& runs) {
  RECT all = {1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
  for (const RECT& r : runs) {
    if (r.right <= r.left) continue;  // an empty line draws nothing
    all = {std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
           std::max(all.bottom, r.bottom)};
  }
  return all;
}

bool Within(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

std::string Describe(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
         ", " + std::to_string(r.bottom) + ")";
}

TEST(TextFit, EveryTranslatedTextFitsWhereTheRussianFitsAtEveryGoldenSize) {
  // The least room a message leaves on the right, for the output.
  int tightest = 1 << 30;
  std::string where;
  for (const Size& size : kSizes) {
    for (LANGID language : kTranslations) {
      for (uint8_t state = Intro; state <= Player2Won; ++state) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " state " << int(state)
                                        << " language " << std::hex << language);
        const Texts ru = FrameTexts(size, kGameLanguage, state);
        const Texts other = FrameTexts(size, language, state);
        ASSERT_FALSE(ru.message.empty());
        EXPECT_LE(other.message.size(), ru.message.size()) << "more lines than the Russian";
        const RECT ruBox = Union(ru.message), otherBox = Union(other.message);
        EXPECT_TRUE(Within(otherBox, ruBox))
            << "the message takes " << Describe(otherBox) << ", the Russian " << Describe(ruBox);
        if (ruBox.right - otherBox.right < tightest) {
          tightest = ruBox.right - otherBox.right;
          where = std::to_string(size.width) + "x" + std::to_string(size.height) + ", state " +
                  std::to_string(state) + " (" + std::to_string(otherBox.right - otherBox.left) + " of " +
                  std::to_string(ruBox.right - ruBox.left) + " pixels)";
        }
        EXPECT_LE(other.label.right, ru.label.right) << "the ready button's label";
        if (state == Player1Builds || state == Player2Builds) {
          EXPECT_TRUE(Within(other.counter, ru.counter))
              << "the counter takes " << Describe(other.counter) << ", the Russian " << Describe(ru.counter);
        }
      }
    }
  }
  std::printf("the tightest message: %d pixels to spare on each side at %s\n", tightest, where.c_str());
}

// Against the computer its turns' messages name it and its skill: the
// translated ones fit where the Russian ones do, at every skill.
TEST(TextFit, TheComputersMessagesFitAsTheRussianOnesDo) {
  for (const Size& size : kSizes) {
    for (LANGID language : kTranslations) {
      for (uint8_t state : {Player2Builds, Player2Shoots, Player2Won}) {
        for (int skill : {Easy, Normal, Hard}) {
          SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " state " << int(state)
                                          << " skill " << skill);
          const RECT ru = Union(FrameTexts(size, kGameLanguage, state, skill).message);
          const RECT other = Union(FrameTexts(size, language, state, skill).message);
          EXPECT_TRUE(Within(other, ru)) << "takes " << Describe(other) << ", the Russian " << Describe(ru);
        }
      }
    }
  }
}

}  // namespace
