// The system's random bytes, as BCryptGenRandom gives them on Windows.
#include <unistd.h>

#include "layer/winsock/winsock.h"

NTSTATUS WINAPI BCryptGenRandom(BCRYPT_ALG_HANDLE algorithm, PUCHAR buffer, ULONG size, ULONG flags) {
  if (algorithm != nullptr || flags != BCRYPT_USE_SYSTEM_PREFERRED_RNG || (buffer == nullptr && size > 0))
    return STATUS_UNSUCCESSFUL;
  // getentropy gives at most 256 bytes a call.
  for (ULONG done = 0; done < size;) {
    const ULONG part = size - done > 256 ? 256 : size - done;
    if (getentropy(buffer + done, part) != 0) return STATUS_UNSUCCESSFUL;
    done += part;
  }
  return STATUS_SUCCESS;
}
