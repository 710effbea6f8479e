// cloudsim as a child process, for the program's journeys: its control
// routes (its banner: ReadBanner in program_util.h).
#ifndef SHELL_TESTS_CLOUDSIM_CONTROL_H
#define SHELL_TESTS_CLOUDSIM_CONTROL_H

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/StreamCopier.h>

#include <cstdint>
#include <map>
#include <string>

#include "program_util.h"

namespace shelltest {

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
