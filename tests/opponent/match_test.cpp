// The computer player in whole matches: a scripted person against the
// computer through the game's own window and message loop, and the switch
// that asks for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/firing.h"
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

bool BallIsAtRest() { return BallAtRest(projectile, GetSystemMetrics(SM_CYSCREEN)); }

// The two players' states and castles, seen from the computer's side.
struct Sides {
  OpponentSide side;
  uint8_t computerBuilds, computerShoots, personBuilds, personShoots;
  Castle& ComputersCastle() const { return side == LeftSide ? castle1 : castle2; }
  Castle& PersonsCastle() const { return side == LeftSide ? castle2 : castle1; }
  int PersonShooter() const { return side == LeftSide ? 2 : 1; }
  bool ComputersTurn(uint8_t state) const { return state == computerBuilds || state == computerShoots; }
};

Sides SidesOf(OpponentSide side) {
  return side == LeftSide ? Sides{side, Player1Builds, Player1Shoots, Player2Builds, Player2Shoots}
                          : Sides{side, Player2Builds, Player2Shoots, Player1Builds, Player1Shoots};
}

// When the person fires in their shooting turns.
enum Timing : uint8_t {
  Polite,          // once the computer's ball has come to rest
  RightAfter,      // the moment the computer's press is taken from the queue, or as Polite
  NextTick,        // at the first tick after the computer's shot, or as Polite
  EveryTick,       // a click every tick (20 a second) through both shooting turns
  EveryOtherTick,  // a click every other tick (10 a second)
  Late,            // seventy ticks (3.5 s) into their turn
};

// What happened in the matches, as the loop below saw it.
struct MatchLog {
  uint8_t end = Intro;          // how the last match ended
  int victories = 0;
  int computerClicks = 0;       // presses dispatched in the computer's turns
  int computerShots = 0;        // its turns that its own shot ended
  int personShots = 0;
  int strayClicks = 0;          // presses the person did not make, in the person's turns
  int mostParts = 0;            // the most parts the computer's castle ever held
  int tickChanges = 0;          // times a tick changed the computer's castle or fired for it
  bool computersCastleSound = true;  // every part of its castle stands on another or the ground
  int ticks = 0;
  int shotsOverAFlyingBall = 0;  // the computer's shots made while the other ball still flew
  int partsKnockedOut[2] = {};   // of the person's castle and of the computer's
  // The first building turn of the computer's: the ticks and points of its
  // presses, and where the pointer stood after each tick.
  std::vector<int> buildPressTicks;
  std::vector<POINT> buildPresses;
  std::vector<POINT> pointerAfterTick;
};

// The person: clicks the ready button, builds a wall of twenty parts, and in
// each of their shooting turns puts the pointer where a shot strikes and
// clicks, when `timing` says. In the computer's building turn the person
// also clicks on the computer's castle and its ready button, which must do
// nothing; in rapid timings they click through the computer's shooting
// turns too, where the pointer stands.
struct Person {
  Sides sides = SidesOf(RightSide);
  Timing timing = Polite;
  bool meddles = true;  // clicks in the computer's building turn
  uint8_t seen = 0xFF;
  int ticksInState = 0;
  int clicksPushed = 0;
  bool firedThisTurn = false;
  bool answerNow = false;  // the computer has just fired
  OpponentRandom random;

  void Click(int x, int y) {
    headless::PushClick(x, y);
    ++clicksPushed;
  }

  void ClickWhereThePointerIs() {
    const POINT p = headless::Pointer();
    headless::PushPointer(layer::InputEvent::LeftDown, p.x, p.y);
    headless::PushPointer(layer::InputEvent::LeftUp, p.x, p.y);
  }

  void Fire() {
    AimSearch search;
    BeginAim(search, sides.PersonShooter(), random);
    while (!AimStep(search, 1 << 30, Hard, random)) {
    }
    const POINT p = search.found ? search.best.at : search.target;
    Click(p.x, p.y);
    firedThisTurn = true;
  }

  void Tick() {
    if (GameState != seen) {
      seen = GameState;
      ticksInState = 0;
      firedThisTurn = false;
    }
    ++ticksInState;
    Castle& own = sides.PersonsCastle();
    if (ticksInState == 3 && (GameState == Intro || GameState == Player1Won || GameState == Player2Won))
      Click(ReadyButton.x + 50, ReadyButton.y + 12);
    if (ticksInState == 3 && GameState == sides.personBuilds) {
      Click(Palette.x + 32 * Wall + 16, Palette.y + 16);
      for (int i = 0; i < 20; ++i) Click(own.x + 32 * (i / 4) + 16, own.y + 32 * (4 + i % 4) + 16);
      Click(ReadyButton.x + 50, ReadyButton.y + 12);
    }
    if (meddles && ticksInState == 5 && GameState == sides.computerBuilds) {
      const Castle& other = sides.ComputersCastle();
      headless::PushClick(other.x + 16, other.y + 16);  // not the person's turn
      headless::PushClick(ReadyButton.x + 50, ReadyButton.y + 12);
    }
    const bool shooting = GameState == sides.personShoots || GameState == sides.computerShoots;
    const bool rapid = timing == EveryTick || (timing == EveryOtherTick && ticksInState % 2 == 0);
    if (rapid && shooting) {
      if (GameState == sides.personShoots) Fire();
      else ClickWhereThePointerIs();
      return;
    }
    if (GameState != sides.personShoots || firedThisTurn) return;
    // The first shot of a match answers nothing: it is made as Polite makes it.
    if (timing == Late) {
      if (ticksInState == 70) Fire();
    } else if ((ticksInState >= 3 && BallIsAtRest()) || (timing == NextTick && answerNow)) {
      Fire();
    }
    answerNow = false;
  }

  // A press has just been taken from the queue in `state`: in the
  // computer's shooting turn, the computer's own.
  void PressTaken(uint8_t state) {
    if (state != sides.computerShoots) return;
    if (timing == RightAfter) Fire();  // queued before the computer's shot is handled
    if (timing == NextTick) answerNow = true;
  }
};

// Runs the game's window with the computer as one player for `matches`
// matches (or `maxTicks`), the person playing the other as above and
// acknowledging each victory. Each message goes through the window
// procedure, as WinMain's loop sends it.
MatchLog PlayMatches(OpponentSkill skill, OpponentSide side, Timing timing, uint32_t seed,
                     int matches, int maxTicks, bool personMeddles = true) {
  ResetGame(W, H);
  StartOpponent(skill, side, seed);
  HWND hwnd = StartGameWindow();
  EXPECT_NE(hwnd, nullptr);
  SetTimer(hwnd, 1, 50, NULL);
  const Sides sides = SidesOf(side);
  Person person;
  person.sides = sides;
  person.timing = timing;
  person.meddles = personMeddles;
  person.random.state = seed * 7 + 1;
  MatchLog log;
  int personPresses = 0;
  MSG msg;
  while (log.ticks < maxTicks && GetMessageA(&msg, NULL, 0, 0)) {
    const uint8_t state = GameState;
    const Castle before = sides.ComputersCastle();
    const int usedBefore = partsUsed;
    const int partsBefore[2] = {Parts(sides.PersonsCastle()), Parts(sides.ComputersCastle())};
    const bool flying = !BallIsAtRest();
    if (msg.message == WM_LBUTTONDOWN) {
      if (sides.ComputersTurn(state)) ++log.computerClicks;
      else ++personPresses;
      person.PressTaken(state);
      if (state == sides.computerBuilds && log.victories == 0) {
        log.buildPressTicks.push_back(log.ticks);
        log.buildPresses.push_back(POINT{LOWORD(msg.lParam), HIWORD(msg.lParam)});
      }
    }
    DispatchMessageA(&msg);
    if (msg.message == WM_TIMER && (state == Player1Shoots || state == Player2Shoots)) {
      log.partsKnockedOut[0] += std::max(0, partsBefore[0] - Parts(sides.PersonsCastle()));
      log.partsKnockedOut[1] += std::max(0, partsBefore[1] - Parts(sides.ComputersCastle()));
    }
    if (msg.message == WM_LBUTTONDOWN && state == sides.computerShoots && GameState != state && flying)
      ++log.shotsOverAFlyingBall;
    if (msg.message == WM_TIMER && state == sides.computerBuilds && log.victories == 0) {
      log.pointerAfterTick.resize(log.ticks + 2);
      log.pointerAfterTick[log.ticks + 1] = headless::Pointer();
    }
    const Castle& castle = sides.ComputersCastle();
    log.mostParts = std::max(log.mostParts, Parts(castle));
    if (msg.message == WM_LBUTTONDOWN && state != GameState) {
      if (state == sides.computerShoots) ++log.computerShots;
      if (state == sides.personShoots) ++log.personShots;
    }
    if (msg.message == WM_TIMER) {
      ++log.ticks;
      // A tick may knock out a cell with the ball, but never adds a part or
      // fires: the computer's moves reach the game only as clicks.
      if ((state == sides.computerBuilds && (Parts(castle) > Parts(before) || partsUsed != usedBefore)) ||
          (state == sides.computerShoots && GameState == sides.personShoots))
        ++log.tickChanges;
      person.Tick();
    }
    if ((GameState == Player1Won || GameState == Player2Won) && state != GameState) {
      log.end = GameState;
      if (++log.victories == matches) break;
    }
    if (state == sides.computerBuilds && GameState != state) {
      for (int i = 0; i < 64; ++i) {
        const int row = i % 8;
        if (castle.cells[i] != Empty && row < 7 && castle.cells[i + 1] == Empty)
          log.computersCastleSound = false;
      }
    }
  }
  // Presses the person pushed in the person's turns are theirs; the others
  // in the person's turns would be the computer's.
  log.strayClicks = std::max(0, personPresses - person.clicksPushed);
  DestroyWindow(hwnd);
  return log;
}

const char* const skillNames[3] = {"easy", "normal", "hard"};

TEST(ComputerMatch, MatchesEndInVictoriesWithTheComputerPlayingByTheRules) {
  for (const OpponentSide side : {RightSide, LeftSide}) {
    for (const OpponentSkill skill : {Easy, Normal, Hard}) {
      // Two matches: a new match keeps the computer.
      const MatchLog log = PlayMatches(skill, side, Polite, 1234, 2, 80000);
      SCOPED_TRACE(std::string(skillNames[skill]) + (side == LeftSide ? ", left" : ", right"));
      EXPECT_EQ(log.victories, 2) << "state " << int(GameState);
      EXPECT_EQ(log.mostParts, 20) << "the computer's castle is not twenty parts";
      EXPECT_TRUE(log.computersCastleSound) << "a part of the computer's castle stands on nothing";
      EXPECT_GT(log.computerClicks, 20);
      EXPECT_GT(log.computerShots, 5);
      EXPECT_EQ(log.strayClicks, 0) << "a press reached the game in the person's turn";
      EXPECT_EQ(log.tickChanges, 0) << "the computer played without a click";
    }
  }
}

// A person who fires the moment the computer has, or clicks ten or twenty
// times a second through the shooting turns: the computer goes on shooting
// in each of its turns, and the match ends in a victory.
TEST(ComputerMatch, GoesOnWhateverTurnsPassBetweenTwoTicks) {
  const struct {
    Timing timing;
    const char* name;
  } timings[] = {{RightAfter, "right after its shot"},
                 {NextTick, "at the next tick"},
                 {EveryTick, "20 clicks a second"},
                 {EveryOtherTick, "10 clicks a second"}};
  for (const auto& t : timings) {
    for (const OpponentSide side : {RightSide, LeftSide}) {
      SCOPED_TRACE(std::string(t.name) + (side == LeftSide ? ", left" : ", right"));
      const MatchLog log = PlayMatches(Normal, side, t.timing, 77, 1, 20000);
      EXPECT_EQ(log.victories, 1) << "state " << int(GameState) << " after " << log.ticks << " ticks";
      EXPECT_GT(log.computerShots, 3);
      // Every shot of the person's but the last is answered.
      EXPECT_GE(log.computerShots, log.personShots - 1) << "the computer stopped shooting";
      EXPECT_EQ(log.tickChanges, 0);
    }
  }
}

// The computer builds at a click every three ticks (150 ms): a pick on the
// palette, a part or the ready button; between two clicks the pointer is
// on its way from the one to the other, never jumping there.
TEST(ComputerMatch, BuildsAClickEveryThreeTicksWithThePointerGliding) {
  for (const OpponentSide side : {RightSide, LeftSide}) {
    SCOPED_TRACE(side == LeftSide ? "left" : "right");
    const MatchLog log = PlayMatches(Normal, side, Polite, 4321, 1, 80000, false);
    const size_t presses = log.buildPresses.size();
    ASSERT_GT(presses, 20u);
    for (size_t i = 1; i < presses; ++i) {
      EXPECT_EQ(log.buildPressTicks[i] - log.buildPressTicks[i - 1], 3) << "press " << i;
      const POINT from = log.buildPresses[i - 1], to = log.buildPresses[i];
      if (from.x == to.x && from.y == to.y) continue;
      // After the tick of the press before, and the one after it.
      for (int t = 1; t <= 2; ++t) {
        const POINT p = log.pointerAfterTick[log.buildPressTicks[i - 1] + t];
        const bool between = std::min(from.x, to.x) <= p.x && p.x <= std::max(from.x, to.x) &&
                             std::min(from.y, to.y) <= p.y && p.y <= std::max(from.y, to.y);
        EXPECT_TRUE(between && !(p.x == to.x && p.y == to.y) && !(p.x == from.x && p.y == from.y))
            << "press " << i << ", tick " << t << ": the pointer at (" << p.x << ", " << p.y << ") on the way from ("
            << from.x << ", " << from.y << ") to (" << to.x << ", " << to.y << ")";
      }
    }
  }
}

// A person who takes the computer's ball away with a shot of their own:
// the hard computer answers in kind, its next shot not waiting for the
// person's ball to come to rest; the normal one waits. Against a person who
// fires 3.5 s into each turn, the hard computer still strikes and the match
// ends.
TEST(ComputerMatch, HardAnswersAShotThatTookItsBallAway) {
  const struct {
    OpponentSkill skill;
    Timing timing;
    bool answers;
    const char* name;
  } cases[] = {{Hard, NextTick, true, "hard, the person firing at the next tick"},
               {Normal, NextTick, false, "normal, the person firing at the next tick"},
               {Hard, RightAfter, true, "hard, the person firing right after its shot"},
               {Hard, Polite, false, "hard, the person waiting for its ball"}};
  for (const auto& c : cases) {
    for (const OpponentSide side : {RightSide, LeftSide}) {
      SCOPED_TRACE(std::string(c.name) + (side == LeftSide ? ", left" : ", right"));
      const MatchLog log = PlayMatches(c.skill, side, c.timing, 55, 1, 4000);
      std::printf("%s%s: %d shots, %d over a flying ball, parts knocked out %d of the person's, %d of its own\n",
                  c.name, side == LeftSide ? ", left" : ", right", log.computerShots, log.shotsOverAFlyingBall,
                  log.partsKnockedOut[0], log.partsKnockedOut[1]);
      ASSERT_GT(log.computerShots, 4);
      if (c.answers) {
        EXPECT_GE(log.shotsOverAFlyingBall * 2, log.computerShots) << "the computer waited for the ball";
      } else {
        EXPECT_EQ(log.shotsOverAFlyingBall, 0);
      }
    }
  }
  for (const OpponentSide side : {RightSide, LeftSide}) {
    const MatchLog log = PlayMatches(Hard, side, Late, 56, 1, 20000);
    std::printf("hard, the person firing 3.5 s into each turn%s: %d shots, victory %d after %d ticks, parts "
                "knocked out %d of the person's, %d of its own\n",
                side == LeftSide ? ", left" : ", right", log.computerShots, log.end, log.ticks,
                log.partsKnockedOut[0], log.partsKnockedOut[1]);
    EXPECT_EQ(log.victories, 1);
    EXPECT_GT(log.partsKnockedOut[0], 5) << "the hard computer hardly struck";
  }
}

// A computer's shooting turn set up directly: the screen, the castles as
// given (the computer's whole, the person's with only `standing` cells),
// the person's ball at rest below the screen and the pointer where the
// person's shot left it; then the game's own message loop.
struct ShootingTurn {
  Sides sides;
  HWND hwnd = nullptr;
  int width, height;

  ShootingTurn(OpponentSkill skill, OpponentSide side, int w, int h, std::initializer_list<int> standing,
               uint32_t seed)
      : sides(SidesOf(side)), width(w), height(h) {
    ResetGame(w, h);
    StartOpponent(skill, side, seed);
    hwnd = StartGameWindow();
    EXPECT_NE(hwnd, nullptr);
    SetTimer(hwnd, 1, 50, NULL);
    SetLayout(w, h);
    OpponentRandom random;
    random.state = seed;
    const CastlePlan plan = PlanCastle(20, random);
    for (int i = 0; i < plan.count; ++i) sides.ComputersCastle().cells[plan.parts[i].cell] = plan.parts[i].kind;
    for (int cell : standing) sides.PersonsCastle().cells[cell] = Wall;
    hitPoints1 = side == LeftSide ? 20 : static_cast<int>(standing.size());
    hitPoints2 = side == LeftSide ? static_cast<int>(standing.size()) : 20;
    GameState = sides.computerShoots;
    projectile = {w / 2, h + 10, 0, 0};
    aimMargin = AimMarginFor(w);
    const RECT area = side == LeftSide ? Player1AimArea() : Player2AimArea();
    SetCursorPos(w / 2, h);
    ClipCursor(&area);
  }
  ~ShootingTurn() { DestroyWindow(hwnd); }

  // Runs the loop until the computer's shot (or `maxTicks`); `onTick` sees
  // each tick's number after the tick, `onPress` each of the computer's
  // presses before it is handled. Returns the ticks taken, or -1.
  template <typename OnTick, typename OnPress>
  int RunToTheShot(int maxTicks, OnTick onTick, OnPress onPress) {
    MSG msg;
    for (int ticks = 0; ticks < maxTicks && GetMessageA(&msg, NULL, 0, 0);) {
      if (msg.message == WM_LBUTTONDOWN) onPress(msg.lParam);
      DispatchMessageA(&msg);
      if (GameState != sides.computerShoots) return ticks;
      if (msg.message == WM_TIMER) onTick(++ticks);
    }
    return -1;
  }
};

// However large the screen, however few parts stand and however little
// work a tick may do, the computer's pointer sets off within a second of
// the ball coming to rest and is never still for a second until the shot.
TEST(ComputerShot, PointerNeverStandsStillForASecond) {
  const struct {
    int width, height;
    std::initializer_list<int> standing;
    const char* name;
  } cases[] = {
      {2560, 1440, {7}, "2560 x 1440, the bottom-left cell"},
      {2560, 1440, {56}, "2560 x 1440, the top-right cell"},
      {2560, 1440, {63}, "2560 x 1440, the bottom-right cell"},
      {2560, 1440, {28}, "2560 x 1440, a middle cell"},
      {3840, 2160, {7}, "3840 x 2160, one cell"},
      {1920, 1080, {5}, "1920 x 1080, one cell"},
      {1024, 768, {0, 63}, "1024 x 768, two corners"},
      {640, 480, {31}, "640 x 480, one cell"},
  };
  const int64_t budget = opponentBudget;
  int slowestStart = 0, mostStill = 0, slowestShot = 0;
  for (const auto& c : cases) {
    for (const OpponentSide side : {RightSide, LeftSide}) {
      for (uint32_t seed = 1; seed <= 4; ++seed) {
        // A tick of a twentieth of the work, as on a machine twenty times
        // slower: the search still ends in time.
        opponentBudget = seed == 4 ? budget / 20 : budget;
        SCOPED_TRACE(std::string(c.name) + (side == LeftSide ? ", left" : ", right") + ", seed " +
                     std::to_string(seed));
        ShootingTurn turn(Hard, side, c.width, c.height, c.standing, seed);
        POINT last = headless::Pointer();
        int lastMove = 0, longestStill = 0, firstMove = -1;
        const int shot = turn.RunToTheShot(
            400,
            [&](int tick) {
              const POINT p = headless::Pointer();
              if (p.x == last.x && p.y == last.y) return;
              if (firstMove < 0) firstMove = tick;
              longestStill = std::max(longestStill, tick - lastMove);
              lastMove = tick;
              last = p;
            },
            [](LPARAM) {});
        ASSERT_GT(shot, 0) << "no shot in 400 ticks";
        slowestStart = std::max(slowestStart, firstMove);
        mostStill = std::max(mostStill, std::max(longestStill, shot - lastMove));
        slowestShot = std::max(slowestShot, shot);
        EXPECT_GE(firstMove, 1);
        EXPECT_LE(firstMove, 20) << "the pointer stood still for over a second first";
        EXPECT_LE(longestStill, 20);
        EXPECT_LE(shot - lastMove, 20) << "the pointer stood still before the click";
      }
    }
  }
  opponentBudget = budget;
  std::printf("the pointer set off at most %d ticks after the ball came to rest, stood still at most %d "
              "ticks, and the shot came at most %d ticks after it\n",
              slowestStart, mostStill, slowestShot);
}

// A backend whose pointer warps land only when the layer next polls it for
// input, as a display server shows a warp a round trip later; while it is
// installed it stands in front of the headless one.
class LateWarpBackend final : public layer::Backend {
 public:
  LateWarpBackend() : inner_(layer::CurrentBackend()) { layer::InstallBackend(this); }
  ~LateWarpBackend() override { layer::InstallBackend(&inner_); }
  bool HasDisplay() override { return inner_.HasDisplay(); }
  int ScreenWidth() override { return inner_.ScreenWidth(); }
  int ScreenHeight() override { return inner_.ScreenHeight(); }
  bool OpenWindow(const char* title, const layer::IconImage* icon, bool topmost) override {
    return inner_.OpenWindow(title, icon, topmost);
  }
  void CloseWindow() override { inner_.CloseWindow(); }
  bool PollEvent(layer::InputEvent& event) override {
    if (pending_) inner_.WarpPointer(to_.x, to_.y);
    pending_ = false;
    return inner_.PollEvent(event);
  }
  void WaitForEvent(uint32_t timeoutMs) override { inner_.WaitForEvent(timeoutMs); }
  uint64_t MonotonicMs() override { return inner_.MonotonicMs(); }
  std::time_t WallSeconds() override { return inner_.WallSeconds(); }
  void Present(const layer::Image565& frame, const uint8_t* changedRows,
               const layer::ChangedSpan* changedSpans) override {
    inner_.Present(frame, changedRows, changedSpans);
  }
  POINT PointerPosition() override { return inner_.PointerPosition(); }
  void WarpPointer(int x, int y) override {
    pending_ = true;
    to_ = POINT{x, y};
  }
  void ShowCursorImage(const layer::IconImage* cursor) override { inner_.ShowCursorImage(cursor); }
  void HideCursor() override { inner_.HideCursor(); }
  void ConfinePointer(const RECT* rect) override { inner_.ConfinePointer(rect); }
  void ShowMessageBox(const char* text, const char* caption, bool error) override {
    inner_.ShowMessageBox(text, caption, error);
  }
  void PlaySound(const char* file) override { inner_.PlaySound(file); }
  void StopSound(const char* file) override { inner_.StopSound(file); }
  void RecordMessageBox(const char* text, const char* caption, unsigned type) override {
    inner_.RecordMessageBox(text, caption, type);
  }

 private:
  layer::Backend& inner_;
  bool pending_ = false;
  POINT to_ = {};
};

// The shot leaves towards the pointer as the game reads it when the press
// is handled. Where a warp shows only a poll later, the computer still
// clicks only once the pointer is seen on its aim, so its ball leaves
// towards the very point it pressed at.
TEST(ComputerShot, ClicksOnlyOnceThePointerIsOnItsAim) {
  for (const OpponentSide side : {RightSide, LeftSide}) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(std::string(side == LeftSide ? "left" : "right") + ", seed " + std::to_string(seed));
      ShootingTurn turn(seed % 2 ? Hard : Easy, side, 1024, 768, {7, 15, 23, 14, 22, 30}, seed);
      LateWarpBackend late;
      POINT pressed = {-1, -1};
      const Castle& own = turn.sides.ComputersCastle();
      const ScreenPoint at = side == LeftSide ? LeftMuzzle(own) : RightMuzzle(own);
      const POINT muzzle = {at.x, at.y};
      ASSERT_GT(turn.RunToTheShot(400, [](int) {}, [&](LPARAM at) { pressed = {LOWORD(at), HIWORD(at)}; }), 0);
      EXPECT_EQ(projectile.vx, pressed.x - muzzle.x);
      EXPECT_EQ(projectile.vy, pressed.y - muzzle.y);
    }
  }
}

// The computer's press belongs to the turn it was made for: should the turn
// have passed before the press is handled, the press is nobody's, and the
// person's presses in the computer's turn are nobody's either.
TEST(ComputerShot, ItsPressActsOnlyInItsOwnTurn) {
  for (const OpponentSide side : {RightSide, LeftSide}) {
    SCOPED_TRACE(side == LeftSide ? "left" : "right");
    ShootingTurn turn(Normal, side, 1024, 768, {7, 15}, 3);
    MSG msg;
    bool pressed = false;
    for (int ticks = 0; ticks < 400 && !pressed && GetMessageA(&msg, NULL, 0, 0);) {
      ticks += msg.message == WM_TIMER;
      if (msg.message == WM_LBUTTONDOWN) {
        pressed = true;
        GameState = turn.sides.personShoots;  // the turn has passed meanwhile
        const Projectile ball = projectile;
        DispatchMessageA(&msg);
        EXPECT_EQ(GameState, turn.sides.personShoots) << "the computer's press fired the person's shot";
        EXPECT_EQ(projectile.vx, ball.vx);
        continue;
      }
      DispatchMessageA(&msg);
    }
    ASSERT_TRUE(pressed);
    // The person's own press in their turn fires as ever.
    headless::PushClick(500, 600);
    while (GetMessageA(&msg, NULL, 0, 0) && msg.message != WM_LBUTTONDOWN) DispatchMessageA(&msg);
    DispatchMessageA(&msg);
    EXPECT_EQ(GameState, turn.sides.computerShoots);
    // And in the computer's turn it is nobody's.
    headless::PushClick(500, 600);
    while (GetMessageA(&msg, NULL, 0, 0) && msg.message != WM_LBUTTONDOWN) DispatchMessageA(&msg);
    DispatchMessageA(&msg);
    EXPECT_EQ(GameState, turn.sides.computerShoots);
  }
}

// The About box's loop goes on dispatching the ticks to the window: the
// computer neither moves the pointer nor clicks while it is open, and plays
// on once it is closed.
TEST(ComputerMatch, WaitsWhileTheAboutBoxIsOpen) {
  ResetGame(W, H);
  StartOpponent(Hard, RightSide, 5);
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


// The switch's value alone, as any reader of the command line hands it
// over: the skill, then the side after a colon; anything else is refused
// and changes nothing.
TEST(ComputerSwitch, ValueNamesASkillAndASide) {
  const struct {
    const char* value;
    bool known;
    OpponentSkill skill;
    OpponentSide side;
  } cases[] = {
      {"", true, Normal, RightSide},
      {"easy", true, Easy, RightSide},
      {"normal", true, Normal, RightSide},
      {"hard", true, Hard, RightSide},
      {"HARD", true, Hard, RightSide},
      {"hard:left", true, Hard, LeftSide},
      {"easy:right", true, Easy, RightSide},
      {"normal:LEFT", true, Normal, LeftSide},
      {":left", true, Normal, LeftSide},
      {":right", true, Normal, RightSide},
      {"hard:", false, Normal, RightSide},       // a colon names a side
      {"hard:left:right", false, Normal, RightSide},
      {"har", false, Normal, RightSide},
      {"hardy", false, Normal, RightSide},
      {"left", false, Normal, RightSide},        // a side only after the skill's colon
      {"hard left", false, Normal, RightSide},
      {"hard:lef", false, Normal, RightSide},
      {"hard:lefty", false, Normal, RightSide},
  };
  for (const auto& c : cases) {
    OpponentSkill skill = Easy;
    OpponentSide side = LeftSide;
    EXPECT_EQ(ParseComputerValue(c.value, std::strlen(c.value), skill, side), c.known) << c.value;
    EXPECT_EQ(skill, c.known ? c.skill : Easy) << c.value;
    EXPECT_EQ(side, c.known ? c.side : LeftSide) << c.value;
  }
  // Only `length` bytes are read: the rest of a command line is not the value.
  OpponentSkill skill = Normal;
  OpponentSide side = RightSide;
  EXPECT_TRUE(ParseComputerValue("hard:left --other", 9, skill, side));
  EXPECT_EQ(skill, Hard);
  EXPECT_EQ(side, LeftSide);
  EXPECT_TRUE(ParseComputerValue("easy:rightmost", 4, skill, side));
  EXPECT_EQ(skill, Easy);
  EXPECT_EQ(side, RightSide);
}

}  // namespace
