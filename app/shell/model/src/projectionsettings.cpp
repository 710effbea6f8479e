/*
 * Reads the projection settings from environment variables and holds the process-wide copy that
 * callers get by value. LoadProjectionSettings works on a local object and publishes nothing; the
 * values become current when setProjectionSettings stores them under g_mu and hands the two
 * credentials to the lookup module. A value that fails its check leaves the default in place and
 * adds a note to the result.
 */
#include "shellmodel/projectionsettings.h"

#include <mutex>

#include "lookup/screen_lookup.h"

namespace {

std::mutex g_mu;
// Returns a reference to the shared object, so a caller has to hold g_mu for as long as it uses
// it.
ProjectionSettings& Current() {
  static ProjectionSettings settings;
  return settings;
}

// Empty text fails here because the loop alone would accept it; the checks built on this one
// inherit that.
bool AllOf(const std::string& s, bool (*ok)(char)) {
  if (s.empty()) return false;
  for (char c : s)
    if (!ok(c)) return false;
  return true;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLowerHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }
// Rejects the space as well as control characters and everything from 127 up.
bool IsPrintable(char c) { return c > ' ' && c < 127; }
bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '.' || c == '-' ||
         c == ':' || c == '[' || c == ']';
}

struct TextRow {
  const char* env;
  std::string ProjectionSettings::*field;
  bool (*valid)(const std::string&);
};

bool AnyPrintable(const std::string& s) { return AllOf(s, IsPrintable); }
bool Digits(const std::string& s) { return AllOf(s, IsDigit); }
bool ProjectorId(const std::string& s) { return s.size() == 40 && AllOf(s, IsLowerHex); }
bool Host(const std::string& s) { return s.size() <= 200 && AllOf(s, IsHostChar); }
// The limit counts bytes: 128 bytes hold 42 characters of three bytes each.
bool Name(const std::string& s) { return !s.empty() && s.size() <= 128; }

// One row per text setting; the port is read on its own.
const TextRow kRows[] = {
    {"NIMBO_PROJECTION_CONSUMER_KEY", &ProjectionSettings::consumerKey, AnyPrintable},
    {"NIMBO_PROJECTION_DIGEST_PASSWORD", &ProjectionSettings::digestPassword, AnyPrintable},
    {"NIMBO_PROJECTION_EMPL_ID", &ProjectionSettings::emplId, Digits},
    {"NIMBO_PROJECTION_EMP_NAME", &ProjectionSettings::empName, Name},
    {"NIMBO_PROJECTOR_ID", &ProjectionSettings::projectorId, ProjectorId},
    {"NIMBO_PROJECTION_MEETING_WEB_HOST", &ProjectionSettings::meetingWebHost, Host},
    {"NIMBO_PROJECTION_USAGE_HOST", &ProjectionSettings::usageReportHost, Host},
    {"NIMBO_PROJECTION_LOG_HOST", &ProjectionSettings::logServiceHost, Host},
    {"NIMBO_PROJECTION_MEETING_CONTROL_HOST", &ProjectionSettings::meetingControlHost, Host},
};

}  // namespace

ProjectionSettings LoadProjectionSettings(const foundation::EnvLookup& env) {
  ProjectionSettings s;
  for (const TextRow& row : kRows) {
    const char* v = env(row.env);
    // A variable set to empty text counts as unset, so it adds no note.
    if (v == nullptr || *v == '\0') continue;
    if (row.valid(v)) {
      s.*row.field = v;
    } else {
      s.notes.push_back(std::string(row.env) + " cannot be used; the default stays");
    }
  }
  if (const char* v = env("NIMBO_PROJECTION_LOOKUP_PORT"); v != nullptr && *v != '\0') {
    const std::string text(v);
    // The digit and length checks come before std::stoi, which therefore gets at most 99999 and
    // cannot throw. "00443" is taken as 443, "65536" is refused by the range.
    if (Digits(text) && text.size() <= 5 && std::stoi(text) >= 1 && std::stoi(text) <= 65535) {
      s.lookupPort = std::stoi(text);
    } else {
      s.notes.push_back("NIMBO_PROJECTION_LOOKUP_PORT is no port; 443 stays");
    }
  }
  return s;
}

ProjectionSettings projectionSettings() {
  std::lock_guard<std::mutex> lock(g_mu);
  return Current();
}

void setProjectionSettings(const ProjectionSettings& settings) {
  {
    std::lock_guard<std::mutex> lock(g_mu);
    Current() = settings;
  }
  // The lock is already released here, so g_mu is not held during the call into the lookup module.
  LookupSettings lookup;
  lookup.consumerKey = settings.consumerKey;
  lookup.digestPassword = settings.digestPassword;
  SetLookupSettings(lookup);
}
