// The internet sockets a test process holds, from the kernel's tables in
// /proc/self/net matched against the sockets among its open files.
#ifndef NIMBOTEST_SOCKETS_H
#define NIMBOTEST_SOCKETS_H

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace nimbotest {

// One internet socket of this process, as the kernel's tables give it.
struct OwnSocket {
  std::string table;    // "tcp", "udp", "tcp6" or "udp6"
  std::string address;  // the local address, dotted or in hex for IPv6
  int port = 0;
  std::string Text() const { return table + " " + address + ":" + std::to_string(port); }
};

inline std::set<std::string> SocketInodes() {
  std::set<std::string> inodes;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return inodes;
  while (dirent* e = readdir(dir)) {
    char target[256] = {};
    const std::string path = std::string("/proc/self/fd/") + e->d_name;
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string link(target, static_cast<size_t>(n));
    if (link.rfind("socket:[", 0) == 0) inodes.insert(link.substr(8, link.size() - 9));
  }
  closedir(dir);
  return inodes;
}

// Every TCP and UDP socket the process holds, from /proc/self/net matched
// against the sockets among its open files.
inline std::vector<OwnSocket> OwnSockets() {
  const std::set<std::string> inodes = SocketInodes();
  std::vector<OwnSocket> out;
  for (const char* table : {"tcp", "udp", "tcp6", "udp6"}) {
    std::ifstream in(std::string("/proc/self/net/") + table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream row(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      row >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
          inode;
      if (inodes.count(inode) == 0) continue;
      OwnSocket s;
      s.table = table;
      const size_t colon = local.find(':');
      const std::string hex = local.substr(0, colon);
      s.port = static_cast<int>(std::stoul(local.substr(colon + 1), nullptr, 16));
      if (hex.size() == 8) {
        const unsigned long v = std::stoul(hex, nullptr, 16);  // in host (little-endian) order
        s.address = std::to_string(v & 0xff) + "." + std::to_string((v >> 8) & 0xff) + "." +
                    std::to_string((v >> 16) & 0xff) + "." + std::to_string((v >> 24) & 0xff);
      } else {
        s.address = hex;
      }
      out.push_back(s);
    }
  }
  return out;
}

}  // namespace nimbotest

#endif  // NIMBOTEST_SOCKETS_H
