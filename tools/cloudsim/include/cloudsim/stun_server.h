// A STUN responder on loopback UDP: it answers binding requests with a
// binding success naming the sender's address in XOR-MAPPED-ADDRESS (or the
// address a test sets, as a server behind a NAT would see it), and can be
// scripted to stay silent or to send replies that are broken in one way.
//
// It binds 127.0.0.1 on a free port and stops by itself: in its destructor
// and after SafetyOptions::lifetime (real time). Thread-safe.
#ifndef CLOUDSIM_STUN_SERVER_H
#define CLOUDSIM_STUN_SERVER_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloudsim/common.h"

namespace cloudsim {

// What the responder does with one request.
enum class StunReply {
  kAnswer,             // a binding success
  kSilent,             // nothing
  kWrongTransaction,   // a success for another transaction id
  kTruncated,          // a success cut inside its attribute
  kBadAttributeLength, // an attribute longer than the message
  kErrorResponse,      // a binding error (400)
  kNoCookie,           // a success without the magic cookie
};

struct StunRequestRecord {
  std::string from;  // "ip:port"
  size_t size = 0;
  bool binding = false;  // a well-formed binding request
};

class StunServer {
 public:
  explicit StunServer(SafetyOptions safety = SafetyOptions());
  ~StunServer();
  StunServer(const StunServer&) = delete;
  StunServer& operator=(const StunServer&) = delete;

  uint16_t Port() const;
  // "stun:127.0.0.1:<port>".
  std::string Url() const;
  // Replies for the next requests, in order; then kAnswer again.
  void ScriptReplies(std::vector<StunReply> replies);
  // The address named in the replies from now on (IPv4 dotted); "" for the
  // sender's own.
  void SetMappedAddress(const std::string& ip, uint16_t port);

  std::vector<StunRequestRecord> Requests() const;
  bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;
  bool Stopped() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_STUN_SERVER_H
