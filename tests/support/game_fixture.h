// The test fixture of the game's rules: a clean game at 1024 x 768 with the
// layout of the first frame.
#pragma once

#include <gtest/gtest.h>

#include "game_setup.h"

class GameTest : public ::testing::Test {
 protected:
  static constexpr int W = 1024;
  static constexpr int H = 768;
  void SetUp() override {
    ResetGame(W, H);
    SetLayout(W, H);
  }
  // Fills a castle's first `count` cells (column by column) with a part.
  static void Build(Castle& castle, int count, PartKind part = Wall) {
    for (int i = 0; i < count; ++i) castle.cells[i] = part;
  }
};
