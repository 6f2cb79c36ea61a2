// The command line's options: one table of what the program knows, the
// splitting of the line into arguments as Windows splits it, and the
// answers to --help, --version and to what is refused.
#include "app/options.h"

#include <cctype>
#include <cstring>

#include "app/language.h"
#include "net/room_code.h"
#include "platform/platform.h"

namespace {

enum OptionName : uint8_t {
  ComputerOption,
  LanguageOption,
  HostOption,
  JoinOption,
  ServerOption,
  HelpOption,
  VersionOption
};
// A value joined to its name (--lang=en, /lang:en); a NeededValue may also
// come as the next argument (--join CODE), as a room's code or a relay's
// address is typed.
enum ValueRule : uint8_t { NoValue, OptionalValue, NeededValue };

struct OptionSpelling {
  const char* name;
  OptionName option;
  ValueRule value;
  const char* values;  // what a value may be, for the refusals
  const char* usage;   // the option's line in the usage; null for a second spelling
};

// Every option the program knows, in the order the usage lists them.
constexpr OptionSpelling kOptions[] = {
    {"computer", ComputerOption, OptionalValue, "easy, normal or hard, then :left or :right",
     "  --computer[=SKILL[:SIDE]]  the computer plays"},
    {"lang", LanguageOption, NeededValue, "a language's code: ru or en", "  --lang=ru|en               Russian or English texts"},
    {"host", HostOption, NoValue, nullptr, "  --host                     open a room for a friend"},
    {"join", JoinOption, NeededValue, "the room's code", "  --join CODE                join a friend's room"},
    {"server", ServerOption, NeededValue, "the relay's address", "  --server ADDRESS           the rooms' relay"},
    {"help", HelpOption, NoValue, nullptr, "  --help                     show this help and exit"},
    {"?", HelpOption, NoValue, nullptr, nullptr},
    {"version", VersionOption, NoValue, nullptr, "  --version                  show the version and exit"},
};

// The usage's lines are short enough for a message box, which wraps at
// about 45 characters, and it says what every value may be.
std::string MakeUsage() {
  std::string usage =
      "Usage: vardholm [OPTION]...\n"
      "Vardholm, a castle-siege artillery game.\n"
      "\n";
  for (const OptionSpelling& spelling : kOptions)
    if (spelling.usage != nullptr) usage += std::string(spelling.usage) + "\n";
  usage +=
      "\n"
      "SKILL: easy, normal (the default) or hard.\n"
      "SIDE: right (player 2, the default) or left.\n"
      "As on Windows: /computer:hard, /lang:en,\n"
      "/host, /join:CODE, /server:ADDRESS,\n"
      "/help, /? and /version.\n";
  return usage;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

bool SameName(const std::string& text, size_t from, size_t length, const char* name) {
  if (length != std::strlen(name)) return false;
  for (size_t i = 0; i < length; ++i)
    if (std::tolower(static_cast<unsigned char>(text[from + i])) != name[i]) return false;
  return true;
}

const OptionSpelling* FindOption(const std::string& argument, size_t from, size_t length) {
  for (const OptionSpelling& spelling : kOptions)
    if (SameName(argument, from, length, spelling.name)) return &spelling;
  return nullptr;
}

Options Refused(const std::string& line) {
  Options refused;
  refused.action = RefuseCommandLine;
  refused.refusal = "vardholm: " + line;
  return refused;
}

}  // namespace

const char kVersionText[] = "vardholm " VARDHOLM_VERSION "\n";

std::string Usage() {
  static const std::string usage = MakeUsage();
  return usage;
}

std::vector<std::string> SplitCommandLine(const char* commandLine) {
  std::vector<std::string> arguments;
  if (commandLine == nullptr) return arguments;
  const char* p = commandLine;
  for (;;) {
    while (IsSpace(*p)) ++p;
    if (*p == '\0') return arguments;
    std::string argument;
    bool quoted = false;
    while (*p != '\0' && (quoted || !IsSpace(*p))) {
      size_t backslashes = 0;
      while (p[backslashes] == '\\') ++backslashes;
      if (p[backslashes] != '"') {
        // Backslashes before anything but a quote are themselves.
        argument.append(backslashes, '\\');
        p += backslashes;
        if (backslashes == 0) argument += *p++;
        continue;
      }
      argument.append(backslashes / 2, '\\');
      p += backslashes;
      if (backslashes % 2 == 1) {
        argument += '"';  // an escaped quote
      } else if (quoted && p[1] == '"') {
        argument += '"';  // two quotes in a quoted part: one, and the part ends
        quoted = false;
        ++p;
      } else {
        quoted = !quoted;
      }
      ++p;
    }
    arguments.push_back(argument);
  }
}

Options ReadOptions(const char* commandLine) {
  Options options;
  const std::vector<std::string> arguments = SplitCommandLine(commandLine);
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    size_t start = 0;
    if (argument.compare(0, 2, "--") == 0) start = 2;
    else if (!argument.empty() && (argument[0] == '-' || argument[0] == '/')) start = 1;
    else return Refused("unexpected argument '" + argument + "'");
    const size_t separator = argument.find_first_of("=:", start);
    const size_t nameEnd = separator == std::string::npos ? argument.size() : separator;
    const OptionSpelling* spelling = FindOption(argument, start, nameEnd - start);
    if (spelling == nullptr) return Refused("unknown option '" + argument + "'");
    bool hasValue = separator != std::string::npos;
    std::string value = hasValue ? argument.substr(separator + 1) : std::string();
    const std::string name = argument.substr(0, nameEnd);
    const bool nextIsValue = i + 1 < arguments.size() && !arguments[i + 1].empty() &&
                             arguments[i + 1][0] != '-' && arguments[i + 1][0] != '/';
    if (!hasValue && spelling->value == NeededValue && spelling->option >= JoinOption && nextIsValue) {
      hasValue = true;
      value = arguments[++i];
    }
    if (hasValue && spelling->value == NoValue) return Refused("'" + name + "' takes no value");
    if (!hasValue && spelling->value == NeededValue)
      return Refused("'" + name + "' needs a value (" + spelling->values + ")");
    switch (spelling->option) {
      case ComputerOption:
        if (!ParseComputerValue(value.data(), value.size(), options.computerSkill, options.computerSide))
          return Refused("unknown skill or side '" + value + "' in '" + argument + "' (" +
                         spelling->values + ")");
        options.computer = true;
        break;
      case LanguageOption:
        if (!LanguageOfCode(value, options.language))
          return Refused("unknown language '" + value + "' in '" + argument + "' (" + spelling->values + ")");
        break;
      case HostOption:
        options.host = true;
        break;
      case JoinOption:
        if (!net::NormaliseRoomCode(value.c_str(), options.roomCode))
          return Refused("'" + value + "' is no room's code: the room's code is thirteen letters and digits, "
                         "as the host's screen shows it");
        options.join = true;
        break;
      case ServerOption:
        if (value.empty() || value.size() >= kServerAddressSize)
          return Refused("'" + value + "' is no relay's address");
        options.server = value;
        break;
      case HelpOption:
        options.action = ShowUsage;
        return options;
      case VersionOption:
        options.action = ShowVersion;
        return options;
    }
  }
  // A match on two machines is either player's: one opens the room and the
  // other joins it, and the other player is a person.
  if (options.host && options.join) return Refused("--host and --join cannot both be given");
  if ((options.host || options.join) && options.computer)
    return Refused("--computer plays at one mouse, not with --host or --join");
  return options;
}

int OptionsExitStatus(const Options& options) { return options.action == RefuseCommandLine ? 2 : 0; }

std::string OptionsAnswer(const Options& options) {
  switch (options.action) {
    case ShowUsage:
      return Usage();
    case ShowVersion:
      return kVersionText;
    case RefuseCommandLine:
      return options.refusal + "\n" + Usage();
    case PlayGame:
      break;
  }
  return std::string();
}

int AnswerCommandLine(const Options& options) {
  const std::string answer = OptionsAnswer(options);
  const bool refused = options.action == RefuseCommandLine;
  if (!WriteToConsole(answer.c_str(), refused))
    MessageBoxA(NULL, answer.c_str(), "Vardholm", MB_OK | (refused ? MB_ICONERROR : MB_ICONINFORMATION));
  return OptionsExitStatus(options);
}
