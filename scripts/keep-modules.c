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

/* GLib's constructor allocates its first table of quarks (2048 slots) and
 * GLib drops that table, unfreed on purpose, once a program has more
 * quarks, as GStreamer's have. Its stack names no function (GLib's
 * constructor is not exported), so no leak suppression can name it without
 * naming all of GLib:
 *   Direct leak of 16384 byte(s) in 1 object(s) allocated from:
 *     #1 g_malloc (libglib-2.0.so.0+0x5a658)
 *     #2 (libglib-2.0.so.0+0x647fb)  #3 (libglib-2.0.so.0+0x1df14)
 *     #4 call_init elf/dl-init.c:74  #6 _dl_init elf/dl-init.c:121
 * GLib is initialised before this module, so the table is the block of that
 * size GLib's own data still points to here; the leak checker is told to
 * leave that one block out. */
extern void __lsan_ignore_object(const void* p) __attribute__((weak));
extern int __sanitizer_get_ownership(const volatile void* p) __attribute__((weak));
extern size_t __sanitizer_get_allocated_size(const volatile void* p) __attribute__((weak));

static int ignore_quark_table(struct dl_phdr_info* info, size_t size, void* data) {
  (void)size;
  (void)data;
  if (info->dlpi_name == NULL || strstr(info->dlpi_name, "/libglib-2.0.so.0") == NULL) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)* ph = &info->dlpi_phdr[i];
    if (ph->p_type != PT_LOAD || (ph->p_flags & PF_W) == 0) continue;
    const ElfW(Addr) first = info->dlpi_addr + ph->p_vaddr;
    void* const* word = (void* const*)((first + sizeof(void*) - 1) & ~(ElfW(Addr))(sizeof(void*) - 1));
    void* const* end = (void* const*)(first + ph->p_memsz - sizeof(void*) + 1);
    for (; word < end; ++word) {
      if (*word != NULL && __sanitizer_get_ownership(*word) &&
          __sanitizer_get_allocated_size(*word) == 2048 * sizeof(char*))
        __lsan_ignore_object(*word);
    }
  }
  return 1;
}

__attribute__((constructor)) static void keep_glib_quark_table(void) {
  if (__lsan_ignore_object != NULL && __sanitizer_get_ownership != NULL &&
      __sanitizer_get_allocated_size != NULL)
    dl_iterate_phdr(ignore_quark_table, NULL);
}
