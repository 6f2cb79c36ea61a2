// The command line WinMain receives, made from the arguments a program
// receives outside Windows.
#pragma once

#include <string>

namespace layer {

// Joins the arguments with spaces, quoting each as a Windows command line
// must for CommandLineToArgvW to give it back exactly: an argument that is
// empty or holds a space, a tab, a line break or a quote goes in quotes,
// with a backslash before each of its quotes and its backslashes doubled
// where they come before a quote (its own or the closing one).
std::string JoinCommandLine(int count, const char* const* arguments);

}  // namespace layer
