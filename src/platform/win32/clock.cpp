// The Windows side of the boundary: the run-time library's clock.
#include "platform/win32/clock.h"

std::time_t ClockSeconds() { return std::time(nullptr); }
