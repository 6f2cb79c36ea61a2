// The Windows side of the boundary's one addition to the SDK: the current
// time in whole seconds since 1970, the run-time library's time(). Our
// layer declares the same function in win32.h.
#pragma once

#include <ctime>

std::time_t ClockSeconds();
