// Prints where the installed platform finds the program's read-only data.
#include <foundation/folders.h>

#include <cstdio>

int main() {
  std::puts(foundation::programDataRoot().c_str());
  return 0;
}
