// The command line of a match on two machines, in the forms of every build.
#include <gtest/gtest.h>

#include <string>

#include "net/online.h"

namespace {

// Parses command lines into OnlineOptions and compares the flags, the copied words and the message
// with a table. The return value says whether a match was asked for, not whether it can be played:
// a join with a bad code still returns true, and the reason is in the text. A server alone asks
// for nothing, though it is stored.
TEST(OnlineSwitches, EveryFormIsReadAndWhatCannotBeUsedIsSaid) {
  struct Case {
    const char* line;
    bool asked;
    bool host, join;
    // Kept as typed, with its case and hyphens, even when it is refused. It stays empty for
    // `--join --host`, where the next switch must not be taken as the code.
    const char* code;
    const char* server;
    const char* why;  // "" when usable
  } cases[] = {
      {"", false, false, false, "", "", ""},
      {"--computer --lang=en", false, false, false, "", "", ""},
      {"--server 10.0.0.5", false, false, false, "", "10.0.0.5", ""},
      {"--host", true, true, false, "", "", ""},
      {"/host", true, true, false, "", "", ""},
      {"--HOST --server=192.168.1.20:4232", true, true, false, "", "192.168.1.20:4232", ""},
      {"--join 7K3M-9QXT-A2B4C", true, false, true, "7K3M-9QXT-A2B4C", "", ""},
      {"--join=7k3m9qxta2b4c --lang=en", true, false, true, "7k3m9qxta2b4c", "", ""},
      {"/join:7K3M-9QXT-A2B4C /server:relay.lan", true, false, true, "7K3M-9QXT-A2B4C", "relay.lan", ""},
      {"--server 127.0.0.1:1 --join 7K3M-9QXT-A2B4C", true, false, true, "7K3M-9QXT-A2B4C", "127.0.0.1:1", ""},
      {"--join", true, false, true, "", "", "--join needs the room's code"},
      {"--join --host", true, true, true, "", "", "--host and --join cannot both be given"},
      {"--join 7K3M-9QXT-A2B4", true, false, true, "7K3M-9QXT-A2B4", "", "the room's code is thirteen letters and digits"},
      {"--join 7K3M-9QXT-A2B4U", true, false, true, "7K3M-9QXT-A2B4U", "", "the room's code is thirteen letters and digits"},
      {"--hostile", false, false, false, "", "", ""},
      {"--joint 7K3M-9QXT-A2B4C", false, false, false, "", "", ""},
  };
  for (const Case& c : cases) {
    // Fresh options for each line, so nothing carries over from the case before.
    OnlineOptions options;
    char why[100];
    EXPECT_EQ(ParseOnlineSwitches(c.line, options, why, sizeof why), c.asked) << c.line;
    EXPECT_EQ(options.host, c.host) << c.line;
    EXPECT_EQ(options.join, c.join) << c.line;
    EXPECT_STREQ(options.code, c.code) << c.line;
    EXPECT_STREQ(options.server, c.server) << c.line;
    // The text is compared only when a match was asked for; otherwise this test does not rely on
    // it.
    if (c.asked) {
      EXPECT_STREQ(why, c.why) << c.line;
    }
  }
  OnlineOptions options;
  EXPECT_FALSE(ParseOnlineSwitches(nullptr, options, nullptr, 0));
  // A word too long for its field is cut, never overrun.
  const std::string longServer = "--server " + std::string(400, 'a') + " --host";
  // The 400 letters are cut, but the whole word must be passed over, or the --host behind it would
  // not be found.
  EXPECT_TRUE(ParseOnlineSwitches(longServer.c_str(), options, nullptr, 0));
  EXPECT_EQ(std::string(options.server).size(), sizeof options.server - 1);
}

}  // namespace
