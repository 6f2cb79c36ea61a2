// The computer player's turns. Building: a part every three ticks (150 ms),
// choosing the part on the palette first when it is not the selected one,
// then the ready button. Shooting: it waits until the ball in flight has
// come to rest (a new shot would take it away), searches for a shot over as
// many ticks as the search needs, moves the pointer to the chosen point over
// ten ticks (half a second; the barrel follows) and clicks there once the
// pointer rests on it. A click is the pointer put at the point and a press
// and release posted to the window; the person's presses in the computer's
// turns are not the game's.
#include "opponent/opponent.h"

#include <cctype>
#include <cstring>

#include "game/game_state.h"
#include "opponent/builder.h"

bool opponentPlays = false;
OpponentSkill opponentSkill = Normal;
int64_t opponentBudget = 60000;

namespace {

constexpr int kTicksPerPart = 3;
constexpr int kTicksPerPick = 1;
constexpr int kGlideTicks = 10;
constexpr int kLeastWaitTicks = 6;   // a pause before the search, as a person would take
constexpr int kMostWaitTicks = 200;  // a ball still flying after ten seconds is not waited for

enum Phase : uint8_t { Idle, Building, Waiting, Aiming, Gliding, Fired };

struct OpponentState {
  OpponentRandom random;
  uint8_t seenState = 0xFF;
  Phase phase = Idle;
  int pause = 0;
  CastlePlan plan;
  AimSearch search;
  POINT glideFrom = {};
  int glideTick = 0;
  int clicksPending = 0;
};

OpponentState opponent;

bool ComputersTurn(uint8_t state) { return state == Player2Builds || state == Player2Shoots; }

void Click(HWND hwnd, int x, int y) {
  SetCursorPos(x, y);
  if (PostMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y))) ++opponent.clicksPending;
  PostMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// The first planned part the castle does not hold yet, or nullptr.
const PlannedPart* NextPart() {
  for (int i = 0; i < opponent.plan.count; ++i) {
    const PlannedPart& part = opponent.plan.parts[i];
    if (castle2.cells[part.cell] != part.kind) return &part;
  }
  return nullptr;
}

void Build(HWND hwnd) {
  if (opponent.pause > 0) {
    --opponent.pause;
    return;
  }
  const PlannedPart* part = partsUsed < partsBudget ? NextPart() : nullptr;
  if (part == nullptr) {
    Click(hwnd, ReadyButton.x + 50, ReadyButton.y + 12);
    opponent.pause = kTicksPerPart;
  } else if (selectedPart != part->kind) {
    Click(hwnd, Palette.x + 32 * part->kind + 16, Palette.y + 16);
    opponent.pause = kTicksPerPick;
  } else {
    Click(hwnd, castle2.x + 32 * (part->cell / 8) + 16, castle2.y + 32 * (part->cell % 8) + 16);
    opponent.pause = kTicksPerPart;
  }
}

bool BallAtRest() {
  return projectile.y >= GetSystemMetrics(SM_CYSCREEN) + 10 && projectile.vy >= 0;
}

void Shoot(HWND hwnd) {
  switch (opponent.phase) {
    case Waiting:
      ++opponent.pause;
      if (opponent.pause < kLeastWaitTicks) return;
      if (!BallAtRest() && opponent.pause < kMostWaitTicks) return;
      BeginAim(opponent.search, 2, opponent.random);
      opponent.phase = Aiming;
      return;
    case Aiming:
      if (!AimStep(opponent.search, opponentBudget, opponentSkill, opponent.random)) return;
      GetCursorPos(&opponent.glideFrom);
      opponent.glideTick = 0;
      opponent.phase = Gliding;
      return;
    case Gliding: {
      const POINT to = opponent.search.target;
      const POINT from = opponent.glideFrom;
      ++opponent.glideTick;
      if (opponent.glideTick <= kGlideTicks) {
        SetCursorPos(from.x + (to.x - from.x) * opponent.glideTick / kGlideTicks,
                     from.y + (to.y - from.y) * opponent.glideTick / kGlideTicks);
        return;
      }
      // The shot leaves towards the pointer as the game reads it when the
      // click is handled: a display may take a moment to show a move, so
      // the click waits (a few ticks at most) until the pointer is there.
      POINT at;
      GetCursorPos(&at);
      if ((at.x != to.x || at.y != to.y) && opponent.glideTick < kGlideTicks + 5) {
        SetCursorPos(to.x, to.y);
        return;
      }
      Click(hwnd, to.x, to.y);
      opponent.phase = Fired;
      return;
    }
    default:
      return;
  }
}

// Whether `text` starts with `word`, ignoring case.
bool StartsWith(const char* text, const char* word) {
  for (; *word != '\0'; ++text, ++word)
    if (std::tolower(static_cast<unsigned char>(*text)) != *word) return false;
  return true;
}

// Whether the `length` bytes at `text` are `word`, ignoring case.
bool Is(const char* text, size_t length, const char* word) {
  return length == std::strlen(word) && StartsWith(text, word);
}

}  // namespace

bool ParseComputerValue(const char* value, size_t length, OpponentSkill& skill, OpponentSide& side) {
  const char* colon = length > 0 ? static_cast<const char*>(std::memchr(value, ':', length)) : nullptr;
  const size_t skillLength = colon != nullptr ? static_cast<size_t>(colon - value) : length;
  OpponentSkill chosenSkill = Normal;
  if (Is(value, skillLength, "easy")) chosenSkill = Easy;
  else if (Is(value, skillLength, "hard")) chosenSkill = Hard;
  else if (skillLength != 0 && !Is(value, skillLength, "normal")) return false;
  OpponentSide chosenSide = RightSide;
  if (colon != nullptr) {
    const char* sideName = colon + 1;
    const size_t sideLength = length - skillLength - 1;
    if (Is(sideName, sideLength, "left")) chosenSide = LeftSide;
    else if (!Is(sideName, sideLength, "right")) return false;
  }
  skill = chosenSkill;
  side = chosenSide;
  return true;
}

bool ParseComputerSwitch(const char* commandLine, OpponentSkill& skill) {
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
    if (!StartsWith(name, "computer")) continue;
    const char* rest = name + std::strlen("computer");
    if (rest != p && *rest != '=' && *rest != ':') continue;  // another word
    skill = Normal;
    if (rest != p) {
      const char* value = rest + 1;
      const size_t length = static_cast<size_t>(p - value);
      if (length == 4 && StartsWith(value, "easy")) skill = Easy;
      if (length == 4 && StartsWith(value, "hard")) skill = Hard;
    }
    return true;
  }
  return false;
}

void StartOpponent(OpponentSkill skill, uint32_t seed) {
  opponent = OpponentState{};
  opponent.random.state = seed;
  opponentSkill = skill;
  opponentPlays = true;
}

void OpponentTick(HWND hwnd) {
  if (!opponentPlays) return;
  if (GameState != opponent.seenState) {
    opponent.seenState = GameState;
    opponent.pause = 0;
    opponent.phase = Idle;
    if (GameState == Player2Builds) {
      opponent.plan = PlanCastle(partsBudget, opponent.random);
      opponent.pause = kTicksPerPart;
      opponent.phase = Building;
    } else if (GameState == Player2Shoots) {
      opponent.phase = Waiting;
    }
  }
  if (opponent.phase == Building) Build(hwnd);
  else Shoot(hwnd);
}

bool OpponentAdmitsClick() {
  if (!opponentPlays) return true;
  const bool own = opponent.clicksPending > 0;
  if (own) --opponent.clicksPending;
  return own || !ComputersTurn(GameState);
}
