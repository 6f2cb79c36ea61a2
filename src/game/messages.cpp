// The texts the frame draws, read from the program's resources once at
// start-up, in the language the resource loader picks for the player.
#include "game/game_state.h"

#include <cstdio>
#include <cstring>

#include "resource.h"

char stateMessages[7][kMessageSize];
char readyLabel[kLabelSize];
int readyLabelLength = 0;
char partsCounterFormat[kLabelSize];

void LoadGameTexts(HINSTANCE instance) {
  for (int state = Intro; state <= Player2Won; ++state)
    LoadStringA(instance, IDS_STATE_MESSAGE + state, stateMessages[state], kMessageSize);
  readyLabelLength = LoadStringA(instance, IDS_READY, readyLabel, kLabelSize);
  LoadStringA(instance, IDS_PARTS_COUNTER, partsCounterFormat, kLabelSize);
}

// The text of `templateId` with the skill's name where its one "%s" stands;
// a text without exactly one "%s" and no other "%" is taken as it is.
static void LoadComputerText(HINSTANCE instance, UINT templateId, const char* skill, char* out) {
  char text[kMessageSize];
  LoadStringA(instance, templateId, text, kMessageSize);
  const char* mark = std::strstr(text, "%s");
  const bool oneName = mark != nullptr && std::strchr(text, '%') == mark && std::strchr(mark + 2, '%') == nullptr;
  if (oneName) std::snprintf(out, kMessageSize, "%.*s%s%s", static_cast<int>(mark - text), text, skill, mark + 2);
  else std::snprintf(out, kMessageSize, "%s", text);
}

void LoadComputerTexts(HINSTANCE instance, int skill, int player) {
  char name[kLabelSize];
  LoadStringA(instance, IDS_COMPUTER_SKILL + skill, name, kLabelSize);
  const bool left = player == 1;
  LoadComputerText(instance, IDS_COMPUTER_BUILDS, name, stateMessages[left ? Player1Builds : Player2Builds]);
  LoadComputerText(instance, IDS_COMPUTER_SHOOTS, name, stateMessages[left ? Player1Shoots : Player2Shoots]);
  LoadComputerText(instance, IDS_COMPUTER_WON, name, stateMessages[left ? Player1Won : Player2Won]);
}
