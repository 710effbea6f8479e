// A service program for the loading tests. Its behaviour follows its file
// name: "...exitnow..." ends at once, "...ignoreterm..." ignores the
// termination signal, anything else waits until a signal ends it.
#include <signal.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
  const char* name = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  if (strstr(name, "exitnow") != nullptr) return 3;
  if (strstr(name, "ignoreterm") != nullptr) signal(SIGTERM, SIG_IGN);
  for (;;) pause();
}
