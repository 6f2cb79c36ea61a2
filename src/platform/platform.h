// The one header through which the game reaches the operating system.
//
// On Windows this is the real SDK. Everywhere else it is our own layer, which
// declares the same names with the same meaning and implements exactly the
// subset of Win32, GDI, DirectDraw and MCI that the game calls.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <mmsystem.h>
#include <ddraw.h>

#include "platform/win32/clock.h"
#include "platform/win32/console.h"
#else
#include "layer/core/win32.h"
#endif
