// The program's console outside Windows: its standard output and error.
#include <cstdio>

#include "layer/core/win32.h"

// A closed standard output (`vardholm --help | true`) loses the text and
// nothing more: main() ignores SIGPIPE, as it must for the game's own
// lines.
bool WriteToConsole(const char* text, bool error) {
  std::FILE* stream = error ? stderr : stdout;
  std::fputs(text, stream);
  std::fflush(stream);
  return true;
}
