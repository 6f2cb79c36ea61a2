// The living scene: the three-headed dragon walking between the castles, the
// row of trees in front of it, and the witch crossing the sky.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct DragonRecord {
  int32_t x;
  int32_t y;
  uint8_t frame;  // 0 to 8, the entry of dragonFrames shown
};

struct WitchRecord {
  int32_t x;
  int32_t y;
};

extern DragonRecord Dragon;
extern WitchRecord Witch;

// The dragon and the witch where they stand when the program starts.
void ResetScenery();

// Moves the witch and the dragon one step and draws the dragon, the trees
// and the witch.
void AnimateScenery(HDC hdc);
