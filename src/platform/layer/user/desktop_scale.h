// The whole-number scale of a high-DPI desktop.
#pragma once

namespace layer {

// The whole-number scale a desktop announces, as GTK and Qt programs read
// it on X11: GDK_SCALE when it holds a number, otherwise the Xft.dpi
// resource over 96 dots per inch (192: 2); 1 when neither says more. The
// game sees a W x H screen at scale s as W / s x H / s, and a scale that
// would leave it less than 640 x 480 is lowered.
int DesktopScale(const char* gdkScale, const char* xftDpi, int width, int height);

}  // namespace layer
