// The boundary for the network: on Windows the real Winsock and BCrypt
// headers, elsewhere our layer's own declarations of the same subset.
#pragma once

#include "platform/platform.h"

#ifdef _WIN32
#include <winsock2.h>
#include <bcrypt.h>
#else
#include "layer/winsock/winsock.h"
#endif
