// The program's command line: the options it knows, read from the line as
// WinMain receives it, and the program's answer to the ones that ask for
// text (the usage, the version) or that it refuses.
//
// The line is split into arguments as Windows' CommandLineToArgvW splits
// it, so a quoted "/computer:hard" is the option it spells. Every option
// has two spellings on every build: --computer=hard as on Linux and
// /computer:hard as on Windows (a single dash works too, and the names
// ignore case, as Windows switches do).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/room_code.h"
#include "opponent/opponent.h"
#include "platform/platform.h"

// What the command line asks the program to do.
enum OptionsAction : uint8_t { PlayGame, ShowUsage, ShowVersion, RefuseCommandLine };

// The language the texts are asked to be in: the player's own setting
// unless an option forces one (any language's code: the script has texts
// in Russian and English, and the others fall back as the loader's rules
// say).
constexpr LANGID PlayersLanguage = 0;
constexpr LANGID RussianTexts = MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT);
constexpr LANGID EnglishTexts = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// The longest relay's address the program keeps.
constexpr size_t kServerAddressSize = 128;

struct Options {
  OptionsAction action = PlayGame;
  bool computer = false;  // the computer plays `computerSide` at `computerSkill`
  OpponentSkill computerSkill = Normal;
  OpponentSide computerSide = RightSide;
  LANGID language = PlayersLanguage;
  bool host = false;  // open a room of a match on two machines
  bool join = false;  // join the room of `roomCode`
  char roomCode[net::kRoomCodeText] = {};
  std::string server;  // the relay's address ("address" or "address:port"); empty: this machine's
  std::string refusal;  // with RefuseCommandLine: the one line saying what is wrong
};

// The arguments of a command line as CommandLineToArgvW gives them after
// the program's name: separated by spaces and tabs outside quotes; 2n
// backslashes and a quote are n backslashes and a quote that opens or
// closes a quoted part; 2n + 1 backslashes and a quote are n backslashes
// and a literal quote; other backslashes are themselves; two quotes inside
// a quoted part are a literal quote that closes it.
std::vector<std::string> SplitCommandLine(const char* commandLine);

// Reads the options of a command line. A null line is an empty one.
Options ReadOptions(const char* commandLine);

// The usage: a line for each option.
std::string Usage();
// What --version prints.
extern const char kVersionText[];

// The exit status of a command line that asks for text or is refused: 0
// after the usage or the version, 2 after a refusal.
int OptionsExitStatus(const Options& options);

// The text the program answers `options` with, as it is written: the usage,
// the version, or the refusal's line followed by the usage.
std::string OptionsAnswer(const Options& options);

// Shows the answer where the user reads it: on standard output (the usage,
// the version) or standard error (a refusal), or in a message box where the
// program has no console. Returns the exit status.
int AnswerCommandLine(const Options& options);
