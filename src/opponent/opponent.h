// The computer player: player 2 played by the program, only when the command
// line asks for it. It decides from the game's state and acts only through
// the messages a mouse gives the window (pointer moves and left clicks), so
// every rule of the game applies to it as to a person.
#pragma once

#include <cstddef>
#include <cstdint>

#include "opponent/aim.h"
#include "platform/platform.h"

// The side the computer plays: player 2's, on the right, unless asked for
// the left.
enum OpponentSide : uint8_t { RightSide, LeftSide };

// Reads the value of the computer's switch, the `length` bytes at `value`:
// "easy", "normal" or "hard" (any case), optionally followed by ":left" or
// ":right"; an empty value is normal on the right. Returns false for any
// other value, leaving `skill` and `side` as they were.
bool ParseComputerValue(const char* value, size_t length, OpponentSkill& skill, OpponentSide& side);

// Reads the switch from a command line as WinMain receives it: "--computer"
// or "/computer", optionally followed by "=easy", "=normal", "=hard" (or
// ":hard" on Windows' manner). Returns whether it is there; an unknown skill
// is normal.
bool ParseComputerSwitch(const char* commandLine, OpponentSkill& skill);

// Whether player 2 is the computer.
extern bool opponentPlays;
extern OpponentSkill opponentSkill;

// Makes player 2 the computer, its choices drawn from `seed`.
void StartOpponent(OpponentSkill skill, uint32_t seed);

// One step of the computer's play, called on every tick after the frame.
// In its turns it places a part, moves the pointer or clicks; elsewhere it
// does nothing.
void OpponentTick(HWND hwnd);

// Whether a left press now handled belongs to the player whose turn it is:
// in the computer's turns only its own clicks do; in the person's turns
// every click does.
bool OpponentAdmitsClick();

// The most sub-step points the computer may fly in one tick.
extern int64_t opponentBudget;
