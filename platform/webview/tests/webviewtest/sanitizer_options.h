// Include once in a test program that runs WebEngine. Debian's WebEngine
// (Chromium inside) frees some of its own objects with a sized delete of
// another type, and keeps objects of its own (and of fontconfig) to the end
// of the process, all from inside those libraries; the program turns that
// one check off and leaves those libraries' leaks out. Every other check
// stays, leaks of our own code included, and ASAN_OPTIONS still wins for
// whatever it sets.
#ifndef WEBVIEWTEST_SANITIZER_OPTIONS_H
#define WEBVIEWTEST_SANITIZER_OPTIONS_H

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6WebEngineCore.so.6\nleak:libfontconfig.so.1\n";
}
#endif

#endif  // WEBVIEWTEST_SANITIZER_OPTIONS_H
