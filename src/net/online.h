// A match on two machines: the host opens a room and plays the left castle,
// the guest joins it by its code and plays the right one, through a NATS
// relay. Both programs run the whole game in lockstep (lockstep.h); this
// module connects to the relay through Winsock, with the socket's events
// as the window's messages, claims the seats, carries the frames, applies
// both players' inputs on their ticks and ends the match, said on the
// screen, when the other side leaves or the two games differ.
//
// Without the switches none of it runs and the game is the game at one
// mouse.
#pragma once

#include <cstddef>

#include "platform/platform.h"

struct OnlineOptions {
  bool host = false;
  bool join = false;
  char code[32] = {};      // the code as typed, for --join
  char server[128] = {};   // "address" or "address:port"; empty: this machine's relay
};


// The message of the relay's socket, the program's own.
constexpr UINT WM_RELAY_SOCKET = WM_APP + 1;

// Whether a match on two machines was asked for (and has not ended).
extern bool onlinePlays;

// Opens the room (or asks to join it) once the window exists; false, with
// one line on standard error, when the network cannot be had at all.
bool StartOnline(HINSTANCE instance, HWND hwnd, const OnlineOptions& options);
void OnRelaySocket(HWND hwnd, WPARAM wParam, LPARAM lParam);
// In place of the game's tick while a match on two machines runs: runs the
// next tick when both players' inputs for it are known.
void OnlineTick(HWND hwnd);
// A left press of this player: taken as this player's input in this
// player's turns, nothing in the other's.
void OnlineClick(HWND hwnd, LPARAM lParam);
// The program ends: the other side is told.
void StopOnline();
