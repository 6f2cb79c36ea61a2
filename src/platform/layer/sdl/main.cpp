// The program's entry point outside Windows: start SDL, install the SDL
// backend, and run the game's own WinMain as Windows would.
#include <SDL.h>
#include <fontconfig/fontconfig.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <thread>

#include "layer/core/backend.h"
#include "layer/core/command_line.h"
#include "layer/user/cursor.h"
#include "sdl_backend.h"

int main(int argc, char** argv) {
  // A standard error or output whose reader has gone (a closed pipe) makes
  // writes fail, as Windows' would; it must not end the game. Fontconfig
  // and SDL write there too, not only the layer.
  std::signal(SIGPIPE, SIG_IGN);

  // Losing the focus must not minimise the full-screen window, and the click
  // that gives it the focus is a click for the game too.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");

  // Fontconfig reads its configuration and font caches while SDL starts the
  // video: the start-up text is the first thing drawn, and needs a font.
  std::thread fonts([] { FcInit(); });
  sdl::InstallBackend();
  fonts.join();

  // The command line as Windows passes it to WinMain: the arguments after
  // the program's name, quoted where they must be for the game to split
  // them back as they were given.
  std::string commandLine = layer::JoinCommandLine(argc - 1, argv + 1);

  // Any non-null value serves as the program's instance handle.
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
  const int result = WinMain(instance, nullptr, &commandLine[0], SW_SHOWNORMAL);

  layer::ReleaseConfinement();
  sdl::Shutdown();
  return result;
}
