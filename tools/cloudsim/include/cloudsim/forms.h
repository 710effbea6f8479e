// Readers for what clients send in bodies and headers: form parameters,
// query strings, multipart/form-data parts and Cookie headers; and the
// Set-Cookie header a route answers with.
//
// All functions are pure and thread-safe. Malformed input gives an empty or
// partial result (see each), never an exception.
#ifndef CLOUDSIM_FORMS_H
#define CLOUDSIM_FORMS_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cloudsim/common.h"
#include "cloudsim/http_server.h"

namespace cloudsim {

using Params = std::vector<std::pair<std::string, std::string>>;

// "a=1&b=x%26y" -> {a,1},{b,x&y}. Split at "&", then at the first "=" (a
// pair without "=" has an empty value); percent escapes are decoded, "+"
// becomes a space. Empty items are skipped.
Params ParseForm(const std::string& text);
// First value of `name` (exact comparison), or none.
std::optional<std::string> FindParam(const Params& params, const std::string& name);

// The form of a request: its query for GET, its body otherwise.
Params RequestParams(const RecordedRequest& request);

struct MultipartPart {
  Headers headers;              // the part's own header lines
  std::string name;             // Content-Disposition name
  std::string filename;         // Content-Disposition filename, "" when none
  bool has_filename = false;
  std::string content_type;     // "" when the part has none
  std::string data;
};

// Parts of a multipart/form-data body, read with Poco's multipart reader.
// `content_type` is the request's Content-Type (the boundary comes from it).
// None when the boundary is missing or the body does not parse.
std::optional<std::vector<MultipartPart>> ParseMultipart(const std::string& content_type,
                                                         const std::string& body);
std::optional<std::vector<MultipartPart>> ParseMultipart(const RecordedRequest& request);

// "a=1;b=2;" or "a=1; b=2" -> {a,1},{b,2}. Items split at ";", spaces around
// names trimmed, value = text after the first "=" as is; items without a
// name are skipped. Every Cookie header of the request counts, in order.
Params ParseCookieHeader(const std::string& value);
Params RequestCookies(const RecordedRequest& request);

// A Set-Cookie header. `attributes` are appended as given ("Path=/api5",
// "HttpOnly", "Max-Age=0", ...).
Header SetCookie(const std::string& name, const std::string& value,
                 const std::vector<std::string>& attributes = {});

}  // namespace cloudsim

#endif  // CLOUDSIM_FORMS_H
