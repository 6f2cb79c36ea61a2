// The Windows side of the boundary: the run-time library's clock.
#include "platform/platform.h"

std::time_t ClockSeconds() { return std::time(nullptr); }
