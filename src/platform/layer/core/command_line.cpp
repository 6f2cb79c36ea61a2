// The command line WinMain receives outside Windows.
#include "layer/core/command_line.h"

#include <cstring>

namespace layer {

namespace {

void AppendQuoted(std::string& line, const char* argument) {
  if (*argument != '\0' && std::strpbrk(argument, " \t\n\v\"") == nullptr) {
    line += argument;
    return;
  }
  line += '"';
  for (const char* p = argument;; ++p) {
    size_t backslashes = 0;
    while (*p == '\\') {
      ++backslashes;
      ++p;
    }
    if (*p == '\0') {
      // Before the closing quote every backslash is doubled.
      line.append(backslashes * 2, '\\');
      break;
    }
    if (*p == '"') line.append(backslashes * 2 + 1, '\\');
    else line.append(backslashes, '\\');
    line += *p;
  }
  line += '"';
}

}  // namespace

std::string JoinCommandLine(int count, const char* const* arguments) {
  std::string line;
  for (int i = 0; i < count; ++i) {
    if (i > 0) line += ' ';
    AppendQuoted(line, arguments[i]);
  }
  return line;
}

}  // namespace layer
