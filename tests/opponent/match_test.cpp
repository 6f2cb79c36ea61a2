// The computer player in whole matches: a scripted person against the
// computer through the game's own window and message loop, and the switch
// that asks for it.
#include <gtest/gtest.h>

#include "game/flow.h"
#include "game_setup.h"
#include "opponent/builder.h"
#include "opponent/opponent.h"
#include "resource.h"

namespace {

constexpr int W = 1024;
constexpr int H = 768;

int Parts(const Castle& castle) {
  int count = 0;
  for (PartKind cell : castle.cells) count += cell != Empty;
  return count;
}

bool BallAtRest() { return projectile.y >= H + 10 && projectile.vy >= 0; }

// What happened in one match, as the loop below saw it.
struct MatchLog {
  uint8_t end = Intro;          // how the last match ended
  int victories = 0;
  int computerClicks = 0;       // presses dispatched in the computer's turns
  int strayClicks = 0;          // presses dispatched in the person's turns beyond the person's own
  int mostParts = 0;            // the most parts castle 2 ever held
  int tickChanges = 0;          // times a tick changed the computer's castle or fired for it
  bool castle2Sound = true;     // every part of the finished castle stands on another or the ground
};

// The person: clicks the ready button, builds a wall of twenty parts, and in
// each of their shooting turns, once the ball has come to rest, puts the
// pointer where a shot strikes and clicks. In the computer's building turn
// the person also clicks on the computer's castle, which must do nothing.
struct Person {
  uint8_t seen = 0xFF;
  int ticksInState = 0;
  int clicksPushed = 0;
  OpponentRandom random;

  void Click(int x, int y) {
    headless::PushClick(x, y);
    ++clicksPushed;
  }

  void Act() {
    if (GameState != seen) {
      seen = GameState;
      ticksInState = 0;
    }
    ++ticksInState;
    if (ticksInState == 3 && (GameState == Intro || GameState == Player1Won || GameState == Player2Won))
      Click(ReadyButton.x + 50, ReadyButton.y + 12);
    if (ticksInState == 3 && GameState == Player1Builds) {
      Click(Palette.x + 32 * Wall + 16, Palette.y + 16);
      for (int i = 0; i < 20; ++i)
        Click(castle1.x + 32 * (i / 4) + 16, castle1.y + 32 * (4 + i % 4) + 16);
      Click(ReadyButton.x + 50, ReadyButton.y + 12);
    }
    if (ticksInState == 5 && GameState == Player2Builds) {
      headless::PushClick(castle2.x + 16, castle2.y + 16);  // not the person's turn
      headless::PushClick(ReadyButton.x + 50, ReadyButton.y + 12);
    }
    if (GameState == Player1Shoots && ticksInState >= 3 && BallAtRest()) {
      AimSearch search;
      BeginAim(search, 1, random);
      while (!AimStep(search, 1 << 30, Hard, random)) {
      }
      const POINT p = search.found ? search.best : search.target;
      Click(p.x, p.y);
      ticksInState = -1000;  // one shot a turn
    }
  }
};

// Runs the game's window with the computer as player 2 for `matches` matches
// (or `maxTicks`), the person playing as above and acknowledging each
// victory. Each message goes through the
// window procedure, as WinMain's loop sends it.
MatchLog PlayMatches(OpponentSkill skill, uint32_t seed, int matches, int maxTicks) {
  ResetGame(W, H);
  StartOpponent(skill, seed);
  HWND hwnd = StartGameWindow();
  EXPECT_NE(hwnd, nullptr);
  SetTimer(hwnd, 1, 50, NULL);
  Person person;
  person.random.state = seed * 7 + 1;
  MatchLog log;
  int personPresses = 0;
  MSG msg;
  for (int ticks = 0; ticks < maxTicks && GetMessageA(&msg, NULL, 0, 0);) {
    const uint8_t state = GameState;
    const Castle before = castle2;
    const int usedBefore = partsUsed;
    if (msg.message == WM_LBUTTONDOWN) {
      if (state == Player2Builds || state == Player2Shoots) ++log.computerClicks;
      else ++personPresses;
    }
    DispatchMessageA(&msg);
    log.mostParts = std::max(log.mostParts, Parts(castle2));
    if (msg.message == WM_TIMER) {
      ++ticks;
      // A tick may knock out a cell with the ball, but never adds a part or
      // fires: the computer's moves reach the game only as clicks.
      if ((state == Player2Builds && (Parts(castle2) > Parts(before) || partsUsed != usedBefore)) ||
          (state == Player2Shoots && GameState == Player1Shoots))
        ++log.tickChanges;
      person.Act();
    }
    if ((GameState == Player1Won || GameState == Player2Won) && state != GameState) {
      log.end = GameState;
      if (++log.victories == matches) break;
    }
    if (state == Player2Builds && GameState == Player1Shoots) {
      for (int i = 0; i < 64; ++i) {
        const int row = i % 8;
        if (castle2.cells[i] != Empty && row < 7 && castle2.cells[i + 1] == Empty)
          log.castle2Sound = false;
      }
    }
  }
  log.strayClicks = personPresses - person.clicksPushed;
  DestroyWindow(hwnd);
  return log;
}

TEST(ComputerMatch, MatchesEndInVictoriesWithTheComputerPlayingByTheRules) {
  const struct {
    OpponentSkill skill;
    const char* name;
  } skills[] = {{Easy, "easy"}, {Normal, "normal"}, {Hard, "hard"}};
  for (const auto& s : skills) {
    // Two matches: a new match keeps the computer as player 2.
    const MatchLog log = PlayMatches(s.skill, 1234, 2, 80000);
    SCOPED_TRACE(s.name);
    EXPECT_EQ(log.victories, 2) << "state " << int(GameState);
    EXPECT_EQ(log.mostParts, 20) << "the computer's castle is not twenty parts";
    EXPECT_TRUE(log.castle2Sound) << "a part of the computer's castle stands on nothing";
    EXPECT_GT(log.computerClicks, 20);
    EXPECT_EQ(log.strayClicks, 0) << "a press reached the game in the person's turn";
    EXPECT_EQ(log.tickChanges, 0) << "the computer played without a click";
  }
}

// The About box's loop goes on dispatching the ticks to the window: the
// computer neither moves the pointer nor clicks while it is open, and plays
// on once it is closed.
TEST(ComputerMatch, WaitsWhileTheAboutBoxIsOpen) {
  ResetGame(W, H);
  StartOpponent(Hard, 5);
  HWND hwnd = StartGameWindow();
  ASSERT_NE(hwnd, nullptr);
  SetTimer(hwnd, 1, 50, NULL);
  SetLayout(W, H);
  GameState = Player2Builds;
  for (int i = 0; i < 2; ++i) MainWindowProc(hwnd, WM_TIMER, 1, 0);  // its turn has begun
  headless::SetPointer(500, 300);
  const int presentsBefore = headless::PresentCount();
  headless::OnPresent([&] {
    if (headless::PresentCount() == presentsBefore + 60) headless::PushKey(VK_ESCAPE);  // closes the box
  });
  MainWindowProc(hwnd, WM_COMMAND, IDM_ABOUT, 0);
  headless::OnPresent(nullptr);
  EXPECT_GE(headless::PresentCount(), presentsBefore + 60) << "the ticks stopped with the box";
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 500);
  EXPECT_EQ(p.y, 300);
  EXPECT_EQ(Parts(castle2), 0);

  // Once the box is gone, the computer builds.
  MSG msg;
  int presses = 0;
  for (int ticks = 0; ticks < 40 && GetMessageA(&msg, NULL, 0, 0);) {
    ticks += msg.message == WM_TIMER;
    presses += msg.message == WM_LBUTTONDOWN;
    DispatchMessageA(&msg);
  }
  EXPECT_GT(presses, 5);
  EXPECT_GT(Parts(castle2), 5);
  DestroyWindow(hwnd);
}

TEST(ComputerMatch, NoPlayerTwoWithoutTheSwitch) {
  ResetGame(W, H);
  opponentPlays = false;
  HWND hwnd = StartGameWindow();
  ASSERT_NE(hwnd, nullptr);
  GameState = Player2Builds;
  for (int i = 0; i < 100; ++i) MainWindowProc(hwnd, WM_TIMER, 1, 0);
  MSG msg;
  headless::PushKey(VK_ESCAPE);
  int presses = 0;
  while (GetMessageA(&msg, NULL, 0, 0) && msg.message != WM_KEYDOWN)
    presses += msg.message == WM_LBUTTONDOWN;
  EXPECT_EQ(presses, 0);
  EXPECT_EQ(Parts(castle2), 0);
  DestroyWindow(hwnd);
}

TEST(ComputerSwitch, IsReadFromTheCommandLineInEachSystemsManner) {
  const struct {
    const char* line;
    bool asked;
    OpponentSkill skill;
  } cases[] = {
      {"", false, Normal},
      {"--computer", true, Normal},
      {"--computer=easy", true, Easy},
      {"--computer=hard", true, Hard},
      {"--computer=normal", true, Normal},
      {"/computer", true, Normal},
      {"/computer:hard", true, Hard},
      {"/COMPUTER=Easy", true, Easy},
      {"-x --computer=hard", true, Hard},
      {"?computer=hard", false, Normal},    // not a switch
      {"--computers", false, Normal},       // another word
      {"--computer=hardest", true, Normal}, // an unknown skill is normal
      {"computer", false, Normal},
  };
  for (const auto& c : cases) {
    OpponentSkill skill = Normal;
    EXPECT_EQ(ParseComputerSwitch(c.line, skill), c.asked) << c.line;
    if (c.asked) {
      EXPECT_EQ(skill, c.skill) << c.line;
    }
  }
}

}  // namespace
