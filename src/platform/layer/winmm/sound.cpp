// MCI command strings: the two forms the game sends, "play NAME" and
// "stop NAME", where NAME is a sound file relative to the working directory.
// The backend plays and stops by file name; nothing here waits for a sound.
#include <cctype>
#include <cstring>

#include "layer/core/backend.h"

namespace {

// MCI's documented error values (MCIERR_BASE is 256).
constexpr MCIERROR kUnrecognizedCommand = 256 + 5;   // MCIERR_UNRECOGNIZED_COMMAND
constexpr MCIERROR kMissingCommandString = 256 + 11;  // MCIERR_MISSING_COMMAND_STRING
constexpr MCIERROR kNoClosingQuote = 256 + 38;       // MCIERR_NO_CLOSING_QUOTE
constexpr MCIERROR kMissingDeviceName = 256 + 80;    // MCIERR_MISSING_DEVICE_NAME

// The longest name taken; longer commands are refused rather than cut.
constexpr size_t kMaxName = 260;  // MAX_PATH

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool VerbIs(const char* begin, const char* end, const char* verb) {
  const size_t length = static_cast<size_t>(end - begin);
  if (length != std::strlen(verb)) return false;
  for (size_t i = 0; i < length; ++i) {
    if (std::tolower(static_cast<unsigned char>(begin[i])) != verb[i]) return false;
  }
  return true;
}

}  // namespace

MCIERROR WINAPI mciSendStringA(LPCSTR command, LPSTR returnString, UINT returnLength,
                               HWND /*callback*/) {
  if (returnString != nullptr && returnLength > 0) returnString[0] = '\0';
  if (command == nullptr) return kMissingCommandString;

  const char* p = command;
  while (IsSpace(*p)) ++p;
  if (*p == '\0') return kMissingCommandString;
  const char* verbBegin = p;
  while (*p != '\0' && !IsSpace(*p)) ++p;
  const char* verbEnd = p;
  const bool play = VerbIs(verbBegin, verbEnd, "play");
  if (!play && !VerbIs(verbBegin, verbEnd, "stop")) return kUnrecognizedCommand;

  // The name is the rest of the command, trimmed; quotes may enclose it.
  while (IsSpace(*p)) ++p;
  const char* nameBegin = p;
  const char* nameEnd = p + std::strlen(p);
  while (nameEnd > nameBegin && IsSpace(nameEnd[-1])) --nameEnd;
  if (nameBegin < nameEnd && *nameBegin == '"') {
    const char* close = static_cast<const char*>(
        std::memchr(nameBegin + 1, '"', static_cast<size_t>(nameEnd - nameBegin - 1)));
    if (close == nullptr) return kNoClosingQuote;
    ++nameBegin;
    nameEnd = close;
  }
  if (nameBegin == nameEnd) return kMissingDeviceName;
  const size_t length = static_cast<size_t>(nameEnd - nameBegin);
  if (length > kMaxName) return kMissingDeviceName;

  char name[kMaxName + 1];
  std::memcpy(name, nameBegin, length);
  name[length] = '\0';
  if (play) {
    layer::CurrentBackend().PlaySound(name);
  } else {
    layer::CurrentBackend().StopSound(name);
  }
  return 0;
}
