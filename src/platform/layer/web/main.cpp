// The program's entry point in the browser: install the browser backend and
// run the game's own WinMain as Windows would. GetMessageA yields to the
// page while it waits, so WinMain's loop runs as it does elsewhere.
#include <cstdint>
#include <string>

#include "layer/core/backend.h"
#include "layer/user/cursor.h"
#include "web_backend.h"

int main() {
  web::InstallBackend();
  // The address's query is the program's command line.
  std::string commandLine = web::CommandLine();
  // Any non-null value serves as the program's instance handle.
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
  const int result = WinMain(instance, nullptr, &commandLine[0], SW_SHOWNORMAL);
  layer::ReleaseConfinement();
  web::Ended(result);
  return result;
}
