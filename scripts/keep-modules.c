/* Preloaded under the sanitizers by scripts/run-tests: keeps the system's
 * libraries (by their path) loaded to the end of the process. Mesa's GL
 * driver, which Qt's xcb plugin opens under Xvfb, is otherwise closed before
 * the leak checker reports, and what it still holds shows without a module a
 * suppression could name; the race checker stops the program when a library
 * one of its called_from_lib entries names goes (NSS's soft token, Mesa).
 * Modules of our own, a test's service library, close as asked. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <stddef.h>
#include <string.h>

static int system_module(void* handle) {
  struct link_map* map = NULL;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == NULL || map->l_name == NULL) return 0;
  return strncmp(map->l_name, "/usr/", 5) == 0 || strncmp(map->l_name, "/lib", 4) == 0;
}

int dlclose(void* handle) {
  if (system_module(handle)) return 0;
  int (*next)(void*) = (int (*)(void*))dlsym(RTLD_NEXT, "dlclose");
  return next != NULL ? next(handle) : -1;
}
