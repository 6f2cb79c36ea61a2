// The desktop's scale: how many screen pixels, across and down, show one
// pixel of a program that does not say it knows about high-DPI screens.
#include <cstdlib>

#include "layer/user/desktop_scale.h"

namespace layer {

namespace {

// The whole number at the start of text (digits, optionally a fraction,
// which is dropped), or 0 for anything else. strtod also reads "nan" and
// "inf", which no comparison puts in range: the test is written so that
// they fail it, before the cast that would be undefined for them.
int LeadingNumber(const char* text) {
  if (text == nullptr) return 0;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || !(value >= 1 && value <= 10000)) return 0;
  return static_cast<int>(value);
}

}  // namespace

int DesktopScale(const char* gdkScale, const char* xftDpi, int width, int height) {
  int scale = LeadingNumber(gdkScale);
  if (scale == 0) scale = LeadingNumber(xftDpi) / 96;
  if (scale < 1) scale = 1;
  while (scale > 1 && (width / scale < 640 || height / scale < 480)) --scale;
  return scale;
}

}  // namespace layer
