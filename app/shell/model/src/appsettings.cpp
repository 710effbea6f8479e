#include "shellmodel/appsettings.h"

#include <mutex>

#include "shellutil/timeutil.h"

namespace {

std::mutex& Mu() {
  static std::mutex m;
  return m;
}
AppSettings& Current() {
  static AppSettings* s = new AppSettings();
  return *s;
}

bool PrintableNoSpace(const std::string& v) {
  for (unsigned char c : v)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

bool HostName(const std::string& v) {
  if (v.empty() || v.size() > 128) return false;
  for (unsigned char c : v)
    if (!(isalnum(c) || c == '.' || c == '-')) return false;
  return true;
}

}  // namespace

AppSettings LoadAppSettings(const foundation::EnvLookup& env) {
  AppSettings s;
  const struct {
    const char* name;
    std::string* field;
    bool (*ok)(const std::string&);
    const char* wants;
  } rows[] = {
      {"NIMBO_PLATFORM_HOST", &s.platformHost, HostName, "a host name or dotted IPv4 text"},
      {"NIMBO_PORTAL_HOST", &s.portalHost, HostName, "a host name"},
      {"NIMBO_HELP_URL", &s.helpUrl, [](const std::string& v) { return v.rfind("https://", 0) == 0 && PrintableNoSpace(v); },
       "an https address"},
      {"NIMBO_HOME_URL", &s.homeUrl, [](const std::string& v) { return v.rfind("https://", 0) == 0 && PrintableNoSpace(v); },
       "an https address"},
      {"NIMBO_PRIVACY_URL", &s.privacyUrl,
       [](const std::string& v) { return v.rfind("https://", 0) == 0 && PrintableNoSpace(v); }, "an https address"},
      {"NIMBO_CRASH_MAIL", &s.crashMailRecipient,
       [](const std::string& v) { return v.find('@') != std::string::npos && v.size() <= 254 && PrintableNoSpace(v); },
       "a mail address"},
      {"NIMBO_PASSWORD_KEY", &s.passwordKey, [](const std::string& v) { return !v.empty() && v.size() <= 32; },
       "a text of 1 to 32 bytes"},
  };
  for (const auto& r : rows) {
    const char* v = env(r.name);
    if (v == nullptr || v[0] == '\0') continue;
    if (r.ok(v))
      *r.field = v;
    else
      s.notes.push_back(std::string(r.name) + " is not " + r.wants + "; the default stays");
  }
  return s;
}

AppSettings appSettings() {
  std::lock_guard<std::mutex> g(Mu());
  return Current();
}

void setAppSettings(const AppSettings& settings) {
  std::lock_guard<std::mutex> g(Mu());
  Current() = settings;
}

std::string buildDate() {
  std::optional<std::string> date = shellutil::TimeUtil::currentCompileTime();
  if (!date) date = shellutil::TimeUtil::setCompileTime();
  return date.value_or("");
}

std::string appVersionString() { return std::string("V") + kAppVersion + "." + buildDate(); }
