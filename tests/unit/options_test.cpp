// The command line: its splitting into arguments as Windows splits it, the
// native program's joining of its arguments, the options read from it and
// the answers to the ones that ask for text or are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"
#include "game_fixture.h"
#include "layer/core/command_line.h"

namespace {

using Arguments = std::vector<std::string>;

// The table pins the splitting by itself, which matters because the joining tests below use
// SplitCommandLine as their measure.
TEST(CommandLineSplit, AsWindowsSplitsIt) {
  struct Case {
    const char* name;
    const char* line;
    Arguments arguments;
  };
  // Each backslash is doubled in these literals. The case "two backslashes make one" is a\\"b c"
  // on the real line: the pair before the quote becomes one backslash, the quote opens a quoted
  // part, and the space stays inside, giving the single argument a\b c. With three backslashes the
  // third escapes the quote, nothing is opened, and the space separates two arguments.
  const Case cases[] = {
      {"nothing", "", {}},
      {"only spaces and tabs", " \t  ", {}},
      {"spaces and tabs separate", "  a b\t\tc  ", {"a", "b", "c"}},
      {"a quoted switch", "\"/computer:hard\"", {"/computer:hard"}},
      {"quotes keep spaces", "\"a b\" c", {"a b", "c"}},
      {"a quoted part inside an argument", "a\"b c\"d", {"ab cd"}},
      {"an empty quoted argument", "\"\" x", {"", "x"}},
      {"backslashes before no quote are themselves", "a\\\\b\\ c\\", {"a\\\\b\\", "c\\"}},
      {"one backslash escapes a quote", "a\\\"b", {"a\"b"}},
      {"two backslashes make one, the quote opens", "a\\\\\"b c\"", {"a\\b c"}},
      {"three backslashes make one and a quote", "a\\\\\\\"b c", {"a\\\"b", "c"}},
      {"a folder's last backslash escapes the closing quote", "\"c:\\dir\\\" x", {"c:\\dir\" x"}},
      {"two quotes in a quoted part are one and end it", "\"a\"\"b c\"", {"a\"b", "c"}},
      {"two quotes outside a quoted part are nothing", "a\"\"b", {"ab"}},
      {"an unclosed quote runs to the end", "\"a b", {"a b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << c.name;
  // A null line has to read like an empty one, with no arguments.
  EXPECT_TRUE(SplitCommandLine(nullptr).empty());
}

// Joins the arguments as a native program receives them, a count and an array of pointers, and
// splits the result again. Equal input and output mean that the quoting added by the join is
// exactly what the split removes.
Arguments RoundTrip(const Arguments& arguments) {
  std::vector<const char*> pointers;
  // The pointers lead into the caller's strings, which outlive this call, so nothing is copied.
  for (const std::string& a : arguments) pointers.push_back(a.c_str());
  // The joined string is a temporary that lives until the end of the full expression, so its
  // c_str() stays valid while SplitCommandLine reads it.
  return SplitCommandLine(layer::JoinCommandLine(static_cast<int>(pointers.size()), pointers.data()).c_str());
}

TEST(CommandLineJoin, SplittingGivesTheArgumentsBackExactly) {
  const Arguments cases[] = {
      {},
      {""},
      {"", ""},
      {"--computer=hard", "--lang=en"},
      {"a b", "c\td"},
      {"say \"hi\""},
      {"c:\\dir\\"},
      {"c:\\dir\\ x"},
      {"\\\"", "\\\\\"", "\\"},
      {"line\nbreak", "\"\""},
  };
  for (const Arguments& c : cases) EXPECT_EQ(RoundTrip(c), c) << ::testing::PrintToString(c);

  // Every argument of up to four characters from those that matter, alone
  // and beside another.
  const char alphabet[] = {'a', ' ', '"', '\\', '\t'};
  // The list starts with the empty string, which is both a case of its own and the seed from which
  // the longer ones grow.
  std::vector<std::string> all = {""};
  // The strings from `from` up to `to` are those of the previous length, and each is extended by
  // each of the five characters. The first round takes index 0 and adds 5, the second takes 1 to 5
  // and adds 25, and so on: 1 + 5 + 25 + 125 + 625 = 781 arguments.
  for (size_t from = 0, length = 1; length <= 4; ++length) {
    // The end is fixed before the list grows; otherwise the loop would go on to extend the strings
    // it has just added.
    const size_t to = all.size();
    // An index is used because push_back may move the vector's storage, which would invalidate an
    // iterator.
    for (size_t i = from; i < to; ++i)
      for (char c : alphabet) all.push_back(all[i] + c);
    from = to;
  }
  // Failures are counted, so that a broken join gives one line of output and not up to 1562, two
  // for each argument.
  int wrong = 0;
  for (const std::string& a : all) {
    if (RoundTrip({a}) != Arguments{a}) ++wrong;
    // The neighbour begins with a backslash to show that quotes and backslashes at the end of one
    // argument do not run into the next.
    if (RoundTrip({a, "\\" + a}) != (Arguments{a, "\\" + a})) ++wrong;
  }
  EXPECT_EQ(wrong, 0) << "of " << all.size() << " arguments";
}

// Each row gives a whole command line and the complete set of options it should produce, including
// the defaults for whatever the line leaves out.
TEST(Options, ReadFromTheCommandLine) {
  struct Case {
    const char* line;
    OptionsAction action;
    bool computer;
    OpponentSkill skill;
    OpponentSide side;
    LANGID language;
    const char* refusal;  // the start of the refusal's line, for a refused line
  };
  // In "--computer=easy:left" the value is a skill, a colon and a side. Either may be left out:
  // ":left" keeps the normal skill, "easy" the right side, and an empty value keeps both. A colon
  // with nothing after it, as in "hard:", is refused. When --lang is given twice, the later one
  // holds.
  const Case cases[] = {
      {"", PlayGame, false, Normal, RightSide, PlayersLanguage, ""},
      {"--computer", PlayGame, true, Normal, RightSide, PlayersLanguage, ""},
      {"--computer=", PlayGame, true, Normal, RightSide, PlayersLanguage, ""},
      {"--computer=hard", PlayGame, true, Hard, RightSide, PlayersLanguage, ""},
      {"--computer=easy:left", PlayGame, true, Easy, LeftSide, PlayersLanguage, ""},
      {"--computer=:left", PlayGame, true, Normal, LeftSide, PlayersLanguage, ""},
      {"--computer=normal:right", PlayGame, true, Normal, RightSide, PlayersLanguage, ""},
      {"/computer:hard", PlayGame, true, Hard, RightSide, PlayersLanguage, ""},
      {"\"/computer:hard\"", PlayGame, true, Hard, RightSide, PlayersLanguage, ""},
      {"/COMPUTER:Easy", PlayGame, true, Easy, RightSide, PlayersLanguage, ""},
      {"-computer=hard", PlayGame, true, Hard, RightSide, PlayersLanguage, ""},
      {"/computer:hard:left", PlayGame, true, Hard, LeftSide, PlayersLanguage, ""},
      {"/COMPUTER=Easy:Right", PlayGame, true, Easy, RightSide, PlayersLanguage, ""},
      {"--lang=en", PlayGame, false, Normal, RightSide, EnglishTexts, ""},
      {"/lang:ru", PlayGame, false, Normal, RightSide, RussianTexts, ""},
      {"--LANG=EN --computer=hard", PlayGame, true, Hard, RightSide, EnglishTexts, ""},
      {"--lang=en --lang=ru", PlayGame, false, Normal, RightSide, RussianTexts, ""},
      // Any language's code: the loader's rules give a language without
      // texts of its own the nearest it has.
      {"--lang=en-GB", PlayGame, false, Normal, RightSide, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK), ""},
      {"--lang=en_GB", PlayGame, false, Normal, RightSide, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK), ""},
      {"--lang=de", PlayGame, false, Normal, RightSide, LANGID{0x0407} /* German */, ""},
      {"--help", ShowUsage, false, Normal, RightSide, PlayersLanguage, ""},
      {"/help", ShowUsage, false, Normal, RightSide, PlayersLanguage, ""},
      {"/?", ShowUsage, false, Normal, RightSide, PlayersLanguage, ""},
      {"-?", ShowUsage, false, Normal, RightSide, PlayersLanguage, ""},
      {"--version", ShowVersion, false, Normal, RightSide, PlayersLanguage, ""},
      {"/version", ShowVersion, false, Normal, RightSide, PlayersLanguage, ""},
      // Read in order: the first that asks for text or is refused decides.
      {"--help --bogus", ShowUsage, false, Normal, RightSide, PlayersLanguage, ""},
      {"--version --help", ShowVersion, false, Normal, RightSide, PlayersLanguage, ""},
      {"--bogus --help", RefuseCommandLine, false, Normal, RightSide, PlayersLanguage,
       "vardholm: unknown option '--bogus'"},
      {"--computer=hrad", RefuseCommandLine, false, Normal, RightSide, PlayersLanguage,
       "vardholm: unknown skill or side 'hrad' in '--computer=hrad'"},
      {"--computer=hard:up", RefuseCommandLine, false, Normal, RightSide, PlayersLanguage,
       "vardholm: unknown skill or side 'hard:up'"},
      {"--computer=hard:", RefuseCommandLine, false, Normal, RightSide, PlayersLanguage,
       "vardholm: unknown skill or side 'hard:'"},
      {"--computers", RefuseCommandLine, false, Normal, RightSide, PlayersLanguage,
       "vardholm: unknown option '--computers'"},
      {"--lang=xx", RefuseCommandLine, false, Normal, RightSide, PlayersLanguage,
       "vardholm: unknown language 'xx' in '--lang=xx' (a language's code: ru or en)"},
      {"--lang=en;rm", RefuseCommandLine, false, Normal, RightSide, PlayersLanguage,
       "vardholm: unknown language 'en;rm'"},
      {"--lang", RefuseCommandLine, false, Normal, RightSide, PlayersLanguage,
       "vardholm: '--lang' needs a value (a language's code: ru or en)"},
      {"--lang=", RefuseCommandLine, false, Normal, RightSide, PlayersLanguage,
       "vardholm: unknown language ''"},
      {"--help=yes", RefuseCommandLine, false, Normal, RightSide, PlayersLanguage,
       "vardholm: '--help' takes no value"},
      {"computer", RefuseCommandLine, false, Normal, RightSide, PlayersLanguage,
       "vardholm: unexpected argument 'computer'"},
      {"?computer=hard", RefuseCommandLine, false, Normal, RightSide, PlayersLanguage,
       "vardholm: unexpected argument '?computer=hard'"},
      {"--", RefuseCommandLine, false, Normal, RightSide, PlayersLanguage, "vardholm: unknown option '--'"},
      {"\"\"", RefuseCommandLine, false, Normal, RightSide, PlayersLanguage,
       "vardholm: unexpected argument ''"},
  };
  for (const Case& c : cases) {
    const Options options = ReadOptions(c.line);
    // The enumerators are compared as integers, so a failure prints their numbers.
    EXPECT_EQ(static_cast<int>(options.action), static_cast<int>(c.action)) << c.line;
    if (c.action == RefuseCommandLine) {
      // rfind with position 0 can match only at the start, so this asks whether the refusal begins
      // with the expected text. The rest of the sentence is free to change.
      EXPECT_EQ(options.refusal.rfind(c.refusal, 0), 0u) << c.line << " -> " << options.refusal;
      // OptionsAnswer adds the newline and the usage itself, so the refusal must not carry a line
      // break of its own.
      EXPECT_EQ(options.refusal.find('\n'), std::string::npos) << c.line << ": one line";
      // The other options of a refused line are not compared; the values in those rows only fill
      // the columns.
      continue;
    }
    EXPECT_EQ(options.computer, c.computer) << c.line;
    EXPECT_EQ(static_cast<int>(options.computerSkill), static_cast<int>(c.skill)) << c.line;
    EXPECT_EQ(static_cast<int>(options.computerSide), static_cast<int>(c.side)) << c.line;
    EXPECT_EQ(static_cast<int>(options.language), static_cast<int>(c.language)) << c.line;
  }
}

// The usage's option lines: "  --NAME..." each, one a line.
std::vector<std::string> UsageOptionNames() {
  // The names are read out of the usage text itself, so the test below notices an option that is
  // added to the text or dropped from it.
  std::vector<std::string> names;
  const std::string usage = Usage();
  for (size_t at = 0; at < usage.size();) {
    const size_t end = usage.find('\n', at);
    const std::string line = usage.substr(at, end - at);
    // The name starts after the two spaces and two dashes, at 4, and ends before the first
    // bracket, equals sign or space. In a line that begins "  --computer[" the bracket is at 12,
    // so 8 characters are taken. If none of the three follows, the count is huge and substr takes
    // the rest of the line.
    if (line.rfind("  --", 0) == 0) names.push_back(line.substr(4, line.find_first_of("[= ", 4) - 4));
    // The step goes past the newline, so a text that ends in one leaves `at` equal to its size and
    // the loop ends.
    at = end + 1;
  }
  return names;
}

TEST(Options, TheUsageListsEveryOptionOnALineOfItsOwn) {
  // The comparison is exact, order included, so a new option in the usage needs its name here as
  // well.
  EXPECT_EQ(UsageOptionNames(),
            (std::vector<std::string>{"computer", "lang", "host", "join", "server", "help", "version"}));
  // Each listed option is one the command line accepts, as listed and in
  // Windows' spelling.
  for (const std::string& name : UsageOptionNames()) {
    // An option that is refused without a value gets a valid one; the others are tried bare. A new
    // option that needs a value has to be added to this choice.
    const std::string value = name == "lang" ? "en" : name == "join" ? "7K3M-9QXT-A2B4C" : name == "server" ? "relay.lan" : "";
    // Two spellings of each are tried, for example "--lang=en" and "/lang:en". Being accepted
    // means only not being refused, since help and version answer with text and do not play.
    for (const std::string& line : {"--" + name + (value.empty() ? "" : "=" + value),
                                    "/" + name + (value.empty() ? "" : ":" + value)})
      EXPECT_NE(static_cast<int>(ReadOptions(line.c_str()).action), static_cast<int>(RefuseCommandLine)) << line;
  }
}

// A match on two machines: the room's code and the relay's address joined
// to their names or as the next argument, and what cannot be played.
TEST(Options, AMatchOnTwoMachinesIsReadInEveryForm) {
  // The code is expected as the options store it, without hyphens and in capitals, so both
  // "7K3M-9QXT-A2B4C" and "7k3m9qxta2b4c" give 7K3M9QXTA2B4C.
  struct Case {
    const char* line;
    bool host, join;
    const char* code;    // as the room's code reads
    const char* server;
    const char* refusal;  // "" when it plays
  };
  // An option is not taken as the value of the one before it, so "--join --host" lacks a code. The
  // two bad codes are one character short and end in a U, which is not accepted. A server alone is
  // allowed and chooses neither hosting nor joining.
  const Case cases[] = {
      {"--host", true, false, "", "", ""},
      {"/host", true, false, "", "", ""},
      {"--HOST --server=192.168.1.20:4232", true, false, "", "192.168.1.20:4232", ""},
      {"--server 10.0.0.5 --host", true, false, "", "10.0.0.5", ""},
      {"--join 7K3M-9QXT-A2B4C", false, true, "7K3M9QXTA2B4C", "", ""},
      {"--join=7k3m9qxta2b4c --lang=en", false, true, "7K3M9QXTA2B4C", "", ""},
      {"/join:7K3M-9QXT-A2B4C /server:relay.lan", false, true, "7K3M9QXTA2B4C", "relay.lan", ""},
      {"\"/join:7K3M-9QXT-A2B4C\"", false, true, "7K3M9QXTA2B4C", "", ""},
      {"--server 127.0.0.1:1 --join 7K3M-9QXT-A2B4C", false, true, "7K3M9QXTA2B4C", "127.0.0.1:1", ""},
      {"--server relay.lan", false, false, "", "relay.lan", ""},
      {"--join", false, false, "", "", "vardholm: '--join' needs a value (the room's code)"},
      {"--join --host", false, false, "", "", "vardholm: '--join' needs a value"},
      {"--host --join 7K3M-9QXT-A2B4C", false, false, "", "", "vardholm: --host and --join cannot both be given"},
      {"--join 7K3M-9QXT-A2B4", false, false, "", "", "vardholm: '7K3M-9QXT-A2B4' is no room's code"},
      {"--join 7K3M-9QXT-A2B4U", false, false, "", "", "vardholm: '7K3M-9QXT-A2B4U' is no room's code"},
      {"--host --computer", false, false, "", "", "vardholm: --computer plays at one mouse"},
      {"--server", false, false, "", "", "vardholm: '--server' needs a value"},
      {"--hostile", false, false, "", "", "vardholm: unknown option '--hostile'"},
      {"--host 7K3M", false, false, "", "", "vardholm: unexpected argument '7K3M'"},
  };
  for (const Case& c : cases) {
    const Options options = ReadOptions(c.line);
    // An empty refusal marks a line that plays. For a refused line only the action and the start
    // of the message are checked.
    if (*c.refusal != '\0') {
      EXPECT_EQ(static_cast<int>(options.action), static_cast<int>(RefuseCommandLine)) << c.line;
      EXPECT_EQ(options.refusal.rfind(c.refusal, 0), 0u) << c.line << " -> " << options.refusal;
      continue;
    }
    EXPECT_EQ(static_cast<int>(options.action), static_cast<int>(PlayGame)) << c.line << ": " << options.refusal;
    EXPECT_EQ(options.host, c.host) << c.line;
    EXPECT_EQ(options.join, c.join) << c.line;
    // The characters are compared, not the pointers; a game that is not joined has an empty code.
    EXPECT_STREQ(options.roomCode, c.code) << c.line;
    EXPECT_EQ(options.server, c.server) << c.line;
  }
  // An address too long for the program is refused, never cut.
  const std::string longServer = "--server " + std::string(400, 'a') + " --host";
  // The address is 400 characters long and --host is valid without it, so the refusal can come
  // only from the address.
  EXPECT_EQ(static_cast<int>(ReadOptions(longServer.c_str()).action), static_cast<int>(RefuseCommandLine));
}

TEST(Options, AnswersAndExitStatuses) {
  const Options usage = ReadOptions("--help");
  EXPECT_EQ(OptionsAnswer(usage), Usage());
  EXPECT_EQ(OptionsExitStatus(usage), 0);
  const Options version = ReadOptions("--version");
  EXPECT_EQ(OptionsAnswer(version), std::string("vardholm ") + VARDHOLM_VERSION + "\n");
  EXPECT_EQ(OptionsExitStatus(version), 0);
  const Options refused = ReadOptions("--computer=hrad");
  // A refused line is answered with the reason first and then the whole usage.
  EXPECT_EQ(OptionsAnswer(refused), refused.refusal + "\n" + Usage());
  // Status 2 tells a calling script that the command line was refused; text that was asked for
  // ends with 0.
  EXPECT_EQ(OptionsExitStatus(refused), 2);
  // A line that plays has status 0 here too, so the status alone does not tell whether the game
  // should start.
  EXPECT_EQ(OptionsExitStatus(ReadOptions("--computer")), 0);
}

using OptionsStartTest = GameTest;

// A refused or answered command line starts nothing of the game: no window,
// no frame, no message box (outside Windows the answer is the console's).
TEST_F(OptionsStartTest, AnAnsweredCommandLineOpensNoWindow) {
  // The two streams are expected separately: text that was asked for goes to standard output, a
  // refusal to standard error, and the other stream stays empty.
  struct Case {
    const char* line;
    int status;
    const char* out;
    const char* err;
  };
  // This string and the refusal below are named because the table keeps only their c_str()
  // pointers, which would dangle if the strings were temporaries.
  const std::string usage = Usage();
  const std::string refusal = "vardholm: unknown option '--bogus'\n" + usage;
  const Case cases[] = {
      {"--help", 0, usage.c_str(), ""},
      {"/version", 0, kVersionText, ""},
      {"--bogus", 2, "", refusal.c_str()},
  };
  for (const Case& c : cases) {
    // Were the game to start, the Escape would end it with status 0.
    headless::PushKey(VK_ESCAPE);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // WinMain's parameter is a writable char*, but here it points at a literal, so the text must
    // not be written to during the call.
    const int status = WinMain(reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)), NULL,
                               const_cast<char*>(c.line), SW_SHOWNORMAL);
    // Both captures end before the first expectation, so that a failure is printed to the real
    // console and not swallowed.
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Status 0 is also what a game ended by the Escape returns, so for the first two lines it is
    // the checks on window, frames and boxes that show nothing was started.
    EXPECT_EQ(status, c.status) << c.line;
    EXPECT_EQ(out, c.out) << c.line;
    EXPECT_EQ(err, c.err) << c.line;
    EXPECT_EQ(layer::MainWindow(), nullptr) << c.line;
    EXPECT_EQ(headless::PresentCount(), 0) << c.line;
    EXPECT_TRUE(headless::MessageBoxes().empty()) << c.line;
    // SetUp prepares only the first line; this gives each later one the same fresh start.
    ResetGame(W, H);
  }
}

}  // namespace
