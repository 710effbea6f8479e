#include "cloudsim/forms.h"

#include <sstream>

#include <Poco/Exception.h>
#include <Poco/Net/MessageHeader.h>
#include <Poco/Net/MultipartReader.h>
#include <Poco/Net/NameValueCollection.h>
#include <Poco/StreamCopier.h>
#include <Poco/URI.h>

#include "net.h"

namespace cloudsim {

namespace {

std::string Decode(const std::string& s) {
  std::string plus = s;
  for (auto& c : plus) {
    if (c == '+') c = ' ';
  }
  std::string out;
  try {
    Poco::URI::decode(plus, out);
  } catch (const Poco::Exception&) {
    // A broken escape is kept as received rather than dropped.
    return s;
  }
  return out;
}

}  // namespace

Params ParseForm(const std::string& text) {
  Params out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t amp = text.find('&', start);
    if (amp == std::string::npos) amp = text.size();
    std::string item = text.substr(start, amp - start);
    if (!item.empty()) {
      size_t eq = item.find('=');
      if (eq == std::string::npos) {
        out.emplace_back(Decode(item), std::string());
      } else {
        out.emplace_back(Decode(item.substr(0, eq)), Decode(item.substr(eq + 1)));
      }
    }
    start = amp + 1;
  }
  return out;
}

std::optional<std::string> FindParam(const Params& params, const std::string& name) {
  for (const auto& [k, v] : params) {
    if (k == name) return v;
  }
  return std::nullopt;
}

Params RequestParams(const RecordedRequest& request) {
  return ParseForm(request.method == "GET" ? request.query : request.body);
}

std::optional<std::vector<MultipartPart>> ParseMultipart(const std::string& content_type,
                                                         const std::string& body) {
  std::string type;
  Poco::Net::NameValueCollection params;
  Poco::Net::MessageHeader::splitParameters(content_type, type, params);
  if (!detail::EqualsNoCase(detail::Trim(type), "multipart/form-data")) return std::nullopt;
  std::string boundary = params.get("boundary", "");
  if (boundary.empty()) return std::nullopt;
  std::vector<MultipartPart> parts;
  try {
    std::istringstream in(body);
    Poco::Net::MultipartReader reader(in, boundary);
    while (reader.hasNextPart()) {
      Poco::Net::MessageHeader header;
      reader.nextPart(header);
      MultipartPart part;
      for (const auto& [name, value] : header) part.headers.push_back({name, value});
      if (header.has("Content-Disposition")) {
        std::string disposition;
        Poco::Net::NameValueCollection dparams;
        Poco::Net::MessageHeader::splitParameters(header.get("Content-Disposition"), disposition,
                                                  dparams);
        part.name = dparams.get("name", "");
        part.has_filename = dparams.has("filename");
        part.filename = dparams.get("filename", "");
      }
      part.content_type = header.get("Content-Type", "");
      Poco::StreamCopier::copyToString(reader.stream(), part.data);
      parts.push_back(std::move(part));
    }
  } catch (const Poco::Exception&) {
    return std::nullopt;
  }
  return parts;
}

std::optional<std::vector<MultipartPart>> ParseMultipart(const RecordedRequest& request) {
  auto type = request.Header("Content-Type");
  if (!type) return std::nullopt;
  return ParseMultipart(*type, request.body);
}

Params ParseCookieHeader(const std::string& value) {
  Params out;
  size_t start = 0;
  while (start < value.size()) {
    size_t semi = value.find(';', start);
    if (semi == std::string::npos) semi = value.size();
    std::string item = value.substr(start, semi - start);
    size_t eq = item.find('=');
    std::string name = detail::Trim(eq == std::string::npos ? item : item.substr(0, eq));
    if (!name.empty()) {
      out.emplace_back(name, eq == std::string::npos ? std::string() : item.substr(eq + 1));
    }
    start = semi + 1;
  }
  return out;
}

Params RequestCookies(const RecordedRequest& request) {
  Params out;
  for (const auto& h : request.headers) {
    if (!detail::EqualsNoCase(h.name, "Cookie")) continue;
    Params p = ParseCookieHeader(h.value);
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

Header SetCookie(const std::string& name, const std::string& value,
                 const std::vector<std::string>& attributes) {
  std::string v = name + "=" + value;
  for (const auto& a : attributes) v += "; " + a;
  return {"Set-Cookie", v};
}

}  // namespace cloudsim
