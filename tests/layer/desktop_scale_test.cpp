// The desktop's scale as GTK and Qt programs read it on X11, and what it
// leaves the game of the screen.
#include <gtest/gtest.h>

#include "layer/user/desktop_scale.h"

namespace {

// Runs DesktopScale over a table of settings and screen sizes, with null for a setting that is not
// given. A positive number in GDK_SCALE decides, even 1 against 192 dpi, while an empty,
// non-numeric or nan value hands over to Xft.dpi. The dpi is divided by 96 and rounded down, so
// 288 gives 3 and 144 gives 1. Zero, negative and infinite values end as 1.
TEST(DesktopScale, ReadsGdkScaleFirstThenXftDpiAndKeepsTheGameAtLeast640x480) {
  struct Case {
    const char* what;
    const char* gdkScale;
    const char* xftDpi;
    int width, height;
    int expected;
  };
  // A scale of 8 on 3840 x 2160 drops to 4, as 2160 / 4 is 540 but 2160 / 5 only 432. For 100000
  // the answer is 1 although 2 would fit 1920 x 1080, so it is not simply lowered.
  const Case cases[] = {
      {"nothing said", nullptr, nullptr, 3840, 2160, 1},
      {"96 dpi", nullptr, "96", 3840, 2160, 1},
      {"192 dpi", nullptr, "192", 3840, 2160, 2},
      {"192 dpi as a fraction", nullptr, "192.0", 1920, 1080, 2},
      {"288 dpi", nullptr, "288", 3840, 2160, 3},
      {"144 dpi: no whole scale above 1", nullptr, "144", 3840, 2160, 1},
      {"below 96 dpi", nullptr, "72", 1920, 1080, 1},
      {"GDK_SCALE", "2", nullptr, 1920, 1080, 2},
      {"GDK_SCALE before Xft.dpi", "1", "192", 3840, 2160, 1},
      {"GDK_SCALE before Xft.dpi, up", "3", "96", 3840, 2160, 3},
      {"GDK_SCALE empty: Xft.dpi", "", "192", 3840, 2160, 2},
      {"GDK_SCALE not a number: Xft.dpi", "two", "192", 3840, 2160, 2},
      {"GDK_SCALE zero", "0", nullptr, 1920, 1080, 1},
      {"GDK_SCALE negative", "-2", nullptr, 1920, 1080, 1},
      {"Xft.dpi not a number", nullptr, "high", 1920, 1080, 1},
      {"exactly 640 x 480 left", "2", nullptr, 1280, 960, 2},
      {"less than 640 wide left: lowered", "2", nullptr, 1278, 960, 1},
      {"less than 480 high left: lowered", nullptr, "192", 1920, 958, 1},
      {"too large a scale: lowered as far as needed", "8", nullptr, 3840, 2160, 4},
      {"absurd scale", "100000", nullptr, 1920, 1080, 1},
      {"GDK_SCALE nan: Xft.dpi", "nan", "192", 3840, 2160, 2},
      {"GDK_SCALE -nan", "-nan", nullptr, 3840, 2160, 1},
      {"GDK_SCALE inf", "inf", nullptr, 3840, 2160, 1},
      {"GDK_SCALE infinity", "INFINITY", nullptr, 3840, 2160, 1},
      {"GDK_SCALE past a double's range", "1e999", nullptr, 3840, 2160, 1},
      {"Xft.dpi nan", nullptr, "nan", 3840, 2160, 1},
      {"Xft.dpi nan with a payload", nullptr, "nan(0x7ff)", 3840, 2160, 1},
      {"Xft.dpi -inf", nullptr, "-inf", 3840, 2160, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(layer::DesktopScale(c.gdkScale, c.xftDpi, c.width, c.height), c.expected) << c.what;
}

}  // namespace
