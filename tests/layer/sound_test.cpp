// MCI command strings: which ones play or stop a sound, under which name,
// and which are refused.
#include <gtest/gtest.h>

#include <string>

#include "layer/headless/headless.h"
#include "platform.h"

namespace {

struct Case {
  const char* command;
  bool accepted;
  const char* sent;  // what reaches the backend, or nullptr
};

const Case kCases[] = {
    // The game's own commands.
    {"play fire.wav", true, "play fire.wav"},
    {"play explode.wav", true, "play explode.wav"},
    {"stop explode.wav", true, "stop explode.wav"},
    // The verb in any case, the name kept as written.
    {"PLAY Fire.WAV", true, "play Fire.WAV"},
    {"Stop explode.wav", true, "stop explode.wav"},
    // Spacing around the verb and the name.
    {"  play   fire.wav  ", true, "play fire.wav"},
    {"play\tfire.wav\n", true, "play fire.wav"},
    // The name is the rest of the command, spaces inside it included.
    {"play my sounds/fire 2.wav", true, "play my sounds/fire 2.wav"},
    // Quotes enclose a name; what they enclose is taken as it stands.
    {"play \"fire.wav\"", true, "play fire.wav"},
    {"play \"my fire.wav\"", true, "play my fire.wav"},
    {"stop  \" spaced.wav\" ", true, "stop  spaced.wav"},
    // Characters a shell would act on are only part of a file name.
    {"play a;rm -rf b.wav", true, "play a;rm -rf b.wav"},
    // Refused: unknown verbs, verbs run together with the name, no name.
    {"open fire.wav", false, nullptr},
    {"close fire.wav", false, nullptr},
    {"playfire.wav", false, nullptr},
    {"pla fire.wav", false, nullptr},
    {"plays fire.wav", false, nullptr},
    {"play", false, nullptr},
    {"stop   ", false, nullptr},
    {"play \"\"", false, nullptr},
    {"play \"fire.wav", false, nullptr},
    {"", false, nullptr},
    {"   ", false, nullptr},
};

TEST(MciCommandStrings, PlayAndStopReachTheBackendByName) {
  for (const Case& test : kCases) {
    headless::Install(640, 480);
    const MCIERROR result = mciSendStringA(test.command, nullptr, 0, nullptr);
    const std::vector<std::string>& sent = headless::SoundCommands();
    if (test.accepted) {
      EXPECT_EQ(result, 0u) << '"' << test.command << '"';
      ASSERT_EQ(sent.size(), 1u) << '"' << test.command << '"';
      EXPECT_EQ(sent[0], test.sent) << '"' << test.command << '"';
    } else {
      EXPECT_NE(result, 0u) << '"' << test.command << '"';
      EXPECT_TRUE(sent.empty()) << '"' << test.command << '"';
    }
  }
}

TEST(MciCommandStrings, NullCommandAndReplyBuffer) {
  headless::Install(640, 480);
  EXPECT_NE(mciSendStringA(nullptr, nullptr, 0, nullptr), 0u);
  char reply[8] = "garbage";
  EXPECT_EQ(mciSendStringA("play fire.wav", reply, sizeof reply, nullptr), 0u);
  EXPECT_STREQ(reply, "");  // play and stop have nothing to say
  EXPECT_EQ(headless::SoundCommands().size(), 1u);
}

TEST(MciCommandStrings, EachPlayIsSentEvenWhileTheSoundStillPlays) {
  headless::Install(640, 480);
  for (const char* command : {"play fire.wav", "play fire.wav", "stop explode.wav",
                              "play explode.wav"}) {
    EXPECT_EQ(mciSendStringA(command, nullptr, 0, nullptr), 0u);
  }
  const std::vector<std::string> expected = {"play fire.wav", "play fire.wav",
                                             "stop explode.wav", "play explode.wav"};
  EXPECT_EQ(headless::SoundCommands(), expected);
}

}  // namespace
