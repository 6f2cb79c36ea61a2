// fontconfig keeps the configuration FcInit loads for the life of the
// process, as the game keeps everything it loads; LeakSanitizer is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
