// The system's random bytes, as BCryptGenRandom gives them on Windows.
#include <unistd.h>

#include "layer/winsock/winsock.h"

NTSTATUS WINAPI BCryptGenRandom(BCRYPT_ALG_HANDLE algorithm, PUCHAR buffer, ULONG size, ULONG flags) {
  // Only the system's preferred generator is served, asked for by the flag
  // without an algorithm's handle; other flags (the entropy in the buffer)
  // are ignored, as Windows ignores them.
  if (algorithm != nullptr || (flags & BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0) return STATUS_INVALID_HANDLE;
  if (buffer == nullptr) return STATUS_INVALID_PARAMETER;
  // getentropy gives at most 256 bytes a call.
  for (ULONG done = 0; done < size;) {
    const ULONG part = size - done > 256 ? 256 : size - done;
    if (getentropy(buffer + done, part) != 0) return STATUS_UNSUCCESSFUL;
    done += part;
  }
  return STATUS_SUCCESS;
}
