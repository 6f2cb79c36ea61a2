// The computer player's turns. It knows its turn from the game's state as
// it stands at each tick, never from a change since the last one: whatever
// turns pass between two ticks, a tick in its building or shooting state
// finds it building or shooting, and only its own press, once handled, ends
// its part in a turn.
//
// Building: a click every three ticks (150 ms), the pointer gliding to it
// over those ticks: the part on the palette first when it is not the
// selected one, then its cell, and last the ready button. Shooting: it
// waits until the ball in flight has come to rest (a new shot would take it
// away), then searches for a shot over at most `aimSearchTicks` ticks while
// the pointer already glides towards the best point found so far, reaching
// its aim ten ticks (half a second) after it set off, and clicks there once
// the pointer is seen on it. At hard, when the other player's shot took its
// ball away before it struck, it answers in kind: its next shot does not
// wait for the other ball to come to rest.
//
// A click is the pointer put at the point and a press and release posted to
// the window. Posted messages are handed out before input and before the
// timer's, so the first press the window handles after the post is the
// computer's own, and none is left over at the next tick.
#include "opponent/opponent.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "game/game_state.h"
#include "game/layout.h"
#include "opponent/builder.h"

bool opponentPlays = false;
OpponentSkill opponentSkill = Normal;
OpponentSide opponentSide = RightSide;
int64_t opponentBudget = 60000;

namespace {

constexpr int kTicksPerClick = 3;    // building: a click every 150 ms
constexpr int kGlideTicks = 10;      // shooting: the pointer's way to its aim
constexpr int kMostSettleTicks = 5;  // ticks a click waits for the pointer to be shown on its aim
constexpr int kLeastWaitTicks = 6;   // a pause before the search, as a person would take
constexpr int kMostWaitTicks = 200;  // a ball still flying after ten seconds is not waited for
constexpr POINT kReadyPoint = {50, 12};  // the middle of the ready button

enum Phase : uint8_t { Idle, Building, Waiting, Aiming };

struct OpponentState {
  OpponentRandom random;
  Phase phase = Idle;
  int waited = 0;
  CastlePlan plan;
  AimSearch search;
  bool answerAtOnce = false;
  // The pointer's glide: the point it was last put at, and the ticks so far.
  POINT pointer = {};
  int glideTick = 0;
  int settleTicks = 0;
  // Building: the click the pointer glides to.
  bool clickChosen = false;
  POINT clickAt = {};
  bool clickEndsTurn = false;
  // Its own press, posted and not handled yet, and the state it was for.
  bool pressPosted = false;
  uint8_t pressState = 0;
  bool pressEndsTurn = false;
  // Its last shot, meant to strike: the other player's hit points then,
  // and whether the other player's shot took that ball away first.
  bool shotStrikes = false;
  int32_t enemyHitPoints = 0;
  bool cancelled = false;
};

OpponentState opponent;

uint8_t OwnBuildState() { return opponentSide == LeftSide ? Player1Builds : Player2Builds; }
uint8_t OwnShootState() { return opponentSide == LeftSide ? Player1Shoots : Player2Shoots; }
uint8_t EnemyShootState() { return opponentSide == LeftSide ? Player2Shoots : Player1Shoots; }
int OwnShooter() { return opponentSide == LeftSide ? 1 : 2; }
const Castle& OwnCastle() { return opponentSide == LeftSide ? castle1 : castle2; }
int32_t EnemyHitPoints() { return opponentSide == LeftSide ? hitPoints2 : hitPoints1; }

bool ComputersTurn(uint8_t state) { return state == OwnBuildState() || state == OwnShootState(); }

bool BallIsAtRest() { return BallAtRest(projectile, GetSystemMetrics(SM_CYSCREEN)); }

void Click(HWND hwnd, POINT at, bool endsTurn) {
  SetCursorPos(at.x, at.y);
  opponent.pointer = at;
  if (PostMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y))) {
    opponent.pressPosted = true;
    opponent.pressState = GameState;
    opponent.pressEndsTurn = endsTurn;
  }
  PostMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

// One tick of the pointer's way to `to`, arriving when `ticksLeft` is 1.
void GlideTowards(POINT to, int ticksLeft) {
  opponent.pointer.x += (to.x - opponent.pointer.x) / ticksLeft;
  opponent.pointer.y += (to.y - opponent.pointer.y) / ticksLeft;
  SetCursorPos(opponent.pointer.x, opponent.pointer.y);
}

POINT CurrentPointer() {
  POINT p;
  GetCursorPos(&p);
  return p;
}

// The first planned part the castle does not hold yet, or nullptr.
const PlannedPart* NextPart() {
  for (int i = 0; i < opponent.plan.count; ++i) {
    const PlannedPart& part = opponent.plan.parts[i];
    if (OwnCastle().cells[part.cell] != part.kind) return &part;
  }
  return nullptr;
}

void BeginBuilding() {
  opponent.plan = PlanCastle(partsBudget, opponent.random);
  opponent.shotStrikes = false;  // a new match
  opponent.clickChosen = false;
  opponent.phase = Building;
}

// The next click of the building turn: the part's kind on the palette, its
// cell, or the ready button once every part stands.
void ChooseBuildingClick() {
  const PlannedPart* part = partsUsed < partsBudget ? NextPart() : nullptr;
  opponent.clickEndsTurn = part == nullptr;
  if (part == nullptr) {
    opponent.clickAt = POINT{ReadyButton.x + kReadyPoint.x, ReadyButton.y + kReadyPoint.y};
  } else if (selectedPart != part->kind) {
    opponent.clickAt = POINT{Palette.x + kCellSize * part->kind + kCellSize / 2, Palette.y + kCellSize / 2};
  } else {
    opponent.clickAt = POINT{OwnCastle().x + kCellSize * (part->cell / kGridCells) + kCellSize / 2,
                             OwnCastle().y + kCellSize * (part->cell % kGridCells) + kCellSize / 2};
  }
  opponent.clickChosen = true;
  opponent.glideTick = 0;
  opponent.pointer = CurrentPointer();
}

void Build(HWND hwnd) {
  if (!opponent.clickChosen) ChooseBuildingClick();
  if (++opponent.glideTick < kTicksPerClick) {
    GlideTowards(opponent.clickAt, kTicksPerClick - opponent.glideTick + 1);
    return;
  }
  Click(hwnd, opponent.clickAt, opponent.clickEndsTurn);
  opponent.clickChosen = false;
}

void BeginShooting() {
  opponent.answerAtOnce = opponentSkill == Hard && opponent.cancelled;
  opponent.cancelled = false;
  opponent.waited = 0;
  opponent.phase = Waiting;
}

void BeginAiming() {
  BeginAim(opponent.search, OwnShooter(), opponent.random);
  opponent.pointer = CurrentPointer();
  opponent.glideTick = 0;
  opponent.settleTicks = 0;
  opponent.phase = Aiming;
}

void Aim(HWND hwnd) {
  AimSearch& search = opponent.search;
  if (!search.done) AimStep(search, opponentBudget, opponentSkill, opponent.random);
  const POINT to = search.done ? search.target : AimGuess(search);
  if (opponent.pointer.x != to.x || opponent.pointer.y != to.y) {
    // While the search goes on the glide keeps two ticks in hand, and a
    // point chosen after the glide's time is reached over a few more
    // ticks, so that the pointer glides there rather than jumps.
    const bool distant =
        std::abs(to.x - opponent.pointer.x) > kCellSize || std::abs(to.y - opponent.pointer.y) > kCellSize;
    const int least = !search.done ? 2 : distant ? 3 : 1;
    GlideTowards(to, std::max(least, kGlideTicks - opponent.glideTick++));
    return;
  }
  if (!search.done) return;
  // The shot leaves towards the pointer as the game reads it when the
  // click is handled: a display may take a moment to show a move, so the
  // click waits (a few ticks at most) until the pointer is seen there.
  const POINT at = CurrentPointer();
  if ((at.x != to.x || at.y != to.y) && opponent.settleTicks++ < kMostSettleTicks) {
    SetCursorPos(to.x, to.y);
    return;
  }
  opponent.shotStrikes = search.found && search.meantToStrike;
  opponent.enemyHitPoints = EnemyHitPoints();
  Click(hwnd, to, true);
}

void Shoot(HWND hwnd) {
  if (opponent.phase == Waiting) {
    ++opponent.waited;
    if (!opponent.answerAtOnce) {
      if (opponent.waited < kLeastWaitTicks) return;
      if (!BallIsAtRest() && opponent.waited < kMostWaitTicks) return;
    }
    BeginAiming();
  }
  Aim(hwnd);
}

// Whether `text` starts with `word`, ignoring case.
bool StartsWith(const char* text, size_t length, const char* word) {
  const size_t n = std::strlen(word);
  if (length < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return true;
}

bool Is(const char* text, size_t length, const char* word) {
  return length == std::strlen(word) && StartsWith(text, length, word);
}

// A seed's bits spread over the whole state, so that seeds a second apart
// begin unrelated sequences.
uint32_t Mix(uint32_t seed) {
  seed ^= seed >> 16;
  seed *= 0x85EBCA6Bu;
  seed ^= seed >> 13;
  seed *= 0xC2B2AE35u;
  seed ^= seed >> 16;
  return seed;
}

}  // namespace

bool ParseComputerValue(const char* value, size_t length, OpponentSkill& skill, OpponentSide& side) {
  if (value == nullptr) length = 0;
  size_t skillLength = 0;
  while (skillLength < length && value[skillLength] != ':') ++skillLength;
  OpponentSkill s = Normal;
  if (Is(value, skillLength, "easy")) s = Easy;
  else if (Is(value, skillLength, "hard")) s = Hard;
  else if (skillLength != 0 && !Is(value, skillLength, "normal")) return false;
  OpponentSide d = RightSide;
  if (skillLength < length) {
    const char* rest = value + skillLength + 1;
    const size_t restLength = length - skillLength - 1;
    if (Is(rest, restLength, "left")) d = LeftSide;
    else if (!Is(rest, restLength, "right")) return false;
  }
  skill = s;
  side = d;
  return true;
}

void StartOpponent(OpponentSkill skill, OpponentSide side, uint32_t seed) {
  opponent = OpponentState{};
  opponent.random.state = Mix(seed);
  opponentSkill = skill;
  opponentSide = side;
  opponentPlays = true;
}

void OpponentTick(HWND hwnd) {
  if (!opponentPlays) return;
  opponent.pressPosted = false;  // handled by now, or taken by a loop of another window
  if (GameState == OwnBuildState()) {
    if (opponent.phase != Building) BeginBuilding();
    Build(hwnd);
  } else if (GameState == OwnShootState()) {
    if (opponent.phase != Waiting && opponent.phase != Aiming) BeginShooting();
    Shoot(hwnd);
  } else {
    opponent.phase = Idle;
  }
}

bool OpponentAdmitsClick() {
  if (!opponentPlays) return true;
  if (opponent.pressPosted) {
    opponent.pressPosted = false;
    const bool admitted = GameState == opponent.pressState;
    if (admitted && opponent.pressEndsTurn) opponent.phase = Idle;  // its part in the turn is done
    return admitted;
  }
  if (ComputersTurn(GameState)) return false;
  // The other player's shot takes away the computer's ball if it has not
  // struck yet.
  if (GameState == EnemyShootState() && opponent.shotStrikes && !BallIsAtRest() &&
      EnemyHitPoints() == opponent.enemyHitPoints)
    opponent.cancelled = true;
  opponent.shotStrikes = false;
  return true;
}
