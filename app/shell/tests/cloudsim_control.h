// cloudsim as a child process, for the program's journeys: its banner and
// its control routes.
#ifndef SHELL_TESTS_CLOUDSIM_CONTROL_H
#define SHELL_TESTS_CLOUDSIM_CONTROL_H

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/StreamCopier.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include "program_util.h"

namespace shelltest {

// The "key=value" lines cloudsim printed before "ready"; empty when it did
// not get ready within 30 s.
inline std::map<std::string, std::string> ReadBanner(Program& sim) {
  std::map<std::string, std::string> got;
  if (!sim.output.WaitFor("ready", 30000)) return got;
  std::istringstream in(sim.output.All());
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) got[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return got;
}

// One request to cloudsim's control routes, verified against its test CA:
// "<status> <body>".
inline std::string Control(const std::map<std::string, std::string>& banner, const std::string& method,
                           const std::string& path) {
  Poco::Net::Context::Ptr context(new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, "", "",
                                                         banner.at("ca_file"), Poco::Net::Context::VERIFY_STRICT));
  Poco::Net::HTTPSClientSession session("127.0.0.1", static_cast<Poco::UInt16>(std::stoi(banner.at("port"))),
                                        context);
  Poco::Net::HTTPRequest request(method, path, Poco::Net::HTTPMessage::HTTP_1_1);
  request.setContentLength(0);
  session.sendRequest(request);
  Poco::Net::HTTPResponse response;
  std::istream& body = session.receiveResponse(response);
  std::string text;
  Poco::StreamCopier::copyToString(body, text);
  return std::to_string(static_cast<int>(response.getStatus())) + " " + text;
}

// The number after "<key>=" in a control route's answer; -1 without one.
inline int64_t CountIn(const std::string& answer, const std::string& key) {
  const size_t at = answer.find(key + "=");
  if (at == std::string::npos) return -1;
  return std::stoll(answer.substr(at + key.size() + 1));
}

}  // namespace shelltest

#endif  // SHELL_TESTS_CLOUDSIM_CONTROL_H
