// The computer player: one of the two players played by the program, only
// when the command line asks for it. It decides from the game's state and
// acts only through the messages a mouse gives the window (pointer moves and
// left clicks), so every rule of the game applies to it as to a person; it
// writes nothing of the game's state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "opponent/aim.h"
#include "platform/platform.h"

// Which player the computer is: player 2 on the right (it builds and shoots
// second) or player 1 on the left (it builds and shoots first).
enum OpponentSide : uint8_t { RightSide, LeftSide };

// Reads the value of the computer's option, `length` bytes at `value`:
// "easy", "normal" or "hard", optionally followed by ":left" or ":right",
// in any case; an empty skill is normal and no side is the right. Returns
// false, leaving `skill` and `side` alone, for anything else.
bool ParseComputerValue(const char* value, size_t length, OpponentSkill& skill, OpponentSide& side);

// Reads the value of the computer's switch, `length` bytes at `value`:
// "easy", "normal" or "hard", optionally followed by ":left" or ":right",
// in any case; an empty skill is normal and no side is the right. Returns
// false, leaving `skill` and `side` alone, for anything else.
bool ParseComputerValue(const char* value, size_t length, OpponentSkill& skill, OpponentSide& side);

// Whether one player is the computer, how well it aims and which it is.
extern bool opponentPlays;
extern OpponentSkill opponentSkill;
extern OpponentSide opponentSide;

// Makes the player of `side` the computer, its choices drawn from `seed`.
void StartOpponent(OpponentSkill skill, OpponentSide side, uint32_t seed);

// One step of the computer's play, called on every tick after the frame.
// In its turns it moves the pointer or clicks; elsewhere it does nothing.
void OpponentTick(HWND hwnd);

// Whether a left press now handled belongs to the player whose turn it is:
// in the computer's turns only its own presses do, and its own only in the
// turn it made them for; in the person's turns every press of the person's
// does.
bool OpponentAdmitsClick();

// The most sub-step points the computer may fly in one tick.
extern int64_t opponentBudget;
