// The computer player: player 2 played by the program, only when the command
// line asks for it. It decides from the game's state and acts only through
// the messages a mouse gives the window (pointer moves and left clicks), so
// every rule of the game applies to it as to a person.
#pragma once

#include <cstdint>

#include "opponent/aim.h"
#include "platform/platform.h"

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
