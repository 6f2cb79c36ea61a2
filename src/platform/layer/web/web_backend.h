// The browser backend of our layer: a canvas filling the page, the page's
// pointer and keys, Web Audio, all through the page's script (web.js).
// main() installs it before it calls the game's WinMain.
#pragma once

#include <string>
#include <vector>

namespace web {

// Installs the browser backend.
void InstallBackend();
// The page address's query as a command line, each parameter a switch:
// "?computer=hard" gives "--computer=hard".
std::string CommandLine();
// Tells the page the program has ended; it shows the end page.
void Ended(int status);

// The font faces the page fetched for the program before it started.
int ShippedFaceCount();
std::string ShippedFaceName(int index);
std::vector<unsigned char> ShippedFaceBytes(int index);

}  // namespace web
