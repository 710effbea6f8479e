// How the meeting library's HTTPS clients (libcurl) reach their servers:
// the CA file they trust besides the system's store, and the resolve list
// that sends chosen host names to chosen addresses.
//
// - The CA file comes from NIMBO_CA_FILE (an absolute path of a readable
//   regular file; another value is left out with a log line) until set.
// - The resolve list is curl's ("host:port:address" entries); it comes from
//   NIMBO_RESOLVE (entries separated by ';' or blanks) until set, and is
//   empty unless a test or a development run sets it, so that names of the
//   loopback fakes ("<project>.<endpoint>") reach 127.0.0.1.
//
// configureCurl turns on peer and host verification on every connection
// and applies both. TLS is never switched off here.
//
// Thread safety: any thread.
#ifndef QMSDK_QMSDKNETWORKSETTINGS_H
#define QMSDK_QMSDKNETWORKSETTINGS_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMSDKNetworkSettings {
 public:
  static std::optional<std::string> caFile();
  static void setCaFile(const std::optional<std::string>& path);
  static std::vector<std::string> resolveList();
  static void setResolveList(const std::vector<std::string>& entries);

  // What a transfer holds while it runs: the lists and texts curl points
  // into. Keep it until the easy handle is cleaned up.
  class CurlSetup {
   public:
    virtual ~CurlSetup() = default;
  };
  // Applies verification, the CA file and the resolve list to the easy
  // handle (a CURL*). Never fails: a CA file that cannot be loaded fails the
  // transfer's handshake, with a log line.
  static std::unique_ptr<CurlSetup> configureCurl(void* curl);

  QMSDKNetworkSettings() = delete;
};

#endif  // QMSDK_QMSDKNETWORKSETTINGS_H
