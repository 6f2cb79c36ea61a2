// The texts the frame draws, read from the program's resources once at
// start-up, in the language the resource loader picks for the player.
#include "game/game_state.h"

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
