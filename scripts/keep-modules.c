/* Preloaded under the address checker by scripts/run-tests: keeps every
 * module loaded to the end of the process. Mesa's GL driver, which Qt's xcb
 * plugin opens under Xvfb, is otherwise closed before the leak checker
 * reports, and what it still holds shows without a module a suppression
 * could name. */
int dlclose(void* handle) {
  (void)handle;
  return 0;
}
