// What LeakSanitizer is told to overlook in the sanitizer builds of the
// program and of its tests: fontconfig keeps the configuration FcInit loads
// for the life of the process, and libdbus (which SDL starts on X11) its
// connection's tables, as the game keeps everything it loads. Linked into
// every such program as an object of its own, so the runtime finds it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n";
}
