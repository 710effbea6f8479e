// Stand-in system port tables for deterministic allocator tests.
#ifndef MTPORT_TESTS_FAKE_TABLES_H
#define MTPORT_TESTS_FAKE_TABLES_H

#include <cstdio>
#include <string>
#include <vector>

#include "mtutils/mtutils.h"
#include "test_util.h"

// Redirects the lookup of system port tables to a temporary directory, so that a test decides
// which ports look used. Construction sets the directory before writing the tables, Write renders
// one line per port, and destruction clears the redirection.
class FakeTables {
 public:
  // All four tables exist and are empty until written.
  explicit FakeTables(bool create = true) {
    MtPortTableDirSet(dir_.path().c_str());
    if (create) {
      for (const char* t : {"tcp", "udp", "tcp6", "udp6"}) Write(t, {});
    }
  }
  ~FakeTables() { MtPortTableDirSet(nullptr); }
  // A copy's destructor would clear the redirection while the original is still in use.
  FakeTables(const FakeTables&) = delete;
  FakeTables& operator=(const FakeTables&) = delete;

  void Write(const std::string& table, const std::vector<unsigned>& ports) {
    // Only "tcp6" and "udp6" have four letters.
    const bool v6 = table.size() == 4;
    std::string text = "  sl  local_address rem_address   st\n";
    text.reserve(ports.size() * 64 + 64);
    int slot = 0;
    char line[160];
    for (unsigned p : ports) {
      if (v6) {
        snprintf(line, sizeof(line), "%4d: 00000000000000000000000001000000:%04X 00000000000000000000000000000000:0000 07\n",
                 slot++, p);
      } else {
        // Ports are written in hexadecimal: 25000 becomes 61A8.
        snprintf(line, sizeof(line), "%4d: 0100007F:%04X 00000000:0000 07\n", slot++, p);
      }
      text += line;
    }
    dir_.Write(table, text);
  }
  void Remove(const std::string& table) { std::remove(dir_.Path(table).c_str()); }

 private:
  TempDir dir_;
};

// Ports lo..hi inclusive, except the ones listed.
inline std::vector<unsigned> PortsExcept(unsigned lo, unsigned hi, std::vector<unsigned> except = {}) {
  std::vector<unsigned> v;
  // The counter is wider than a port, so the loop also ends when hi is 65535.
  for (unsigned p = lo; p <= hi; p++) {
    bool skip = false;
    for (unsigned e : except) skip = skip || e == p;
    if (!skip) v.push_back(p);
  }
  return v;
}

#endif  // MTPORT_TESTS_FAKE_TABLES_H
