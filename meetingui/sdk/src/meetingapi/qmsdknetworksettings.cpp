/*
 * Holds two process-wide network settings, an extra CA file and a list of host resolve entries,
 * and applies both to a curl handle. Each setting comes from its environment variable at the first
 * read unless a setter has run before. configureCurl copies the current values into a Setup object
 * that the handle then points into, so a later setter call reaches only handles configured after
 * it.
 */
#include "qmsdk/qmsdknetworksettings.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "qmsdk/qmsdklogging.h"

namespace {

constexpr const char* kNetworkModule = "QMSDKNetwork";
constexpr char kEnvCaFile[] = "NIMBO_CA_FILE";
constexpr char kEnvResolve[] = "NIMBO_RESOLVE";

struct Settings {
  std::mutex mutex;
  bool caRead = false;  // the environment is read on first use
  std::optional<std::string> caFile;
  bool resolveRead = false;
  std::vector<std::string> resolve;
};

Settings& settings() {
  // Never deleted, so the mutex and values stay usable by code that runs during static
  // destruction.
  static auto* s = new Settings();
  return *s;
}

// Unset and empty both mean no extra file, without a log line. Anything else must be an absolute
// path to a readable regular file, or it is logged and dropped.
std::optional<std::string> caFileFromEnvironment() {
  const char* value = getenv(kEnvCaFile);
  if (value == nullptr || *value == '\0') return std::nullopt;
  struct stat st {};
  if (value[0] != '/' || stat(value, &st) != 0 || !S_ISREG(st.st_mode) ||
      access(value, R_OK) != 0) {
    QMLogWarn(kNetworkModule, "%s is not the absolute path of a readable file; not trusted",
              kEnvCaFile);
    return std::nullopt;
  }
  return std::string(value);
}

std::vector<std::string> resolveFromEnvironment() {
  std::vector<std::string> out;
  const char* value = getenv(kEnvResolve);
  if (value == nullptr) return out;
  std::string entry;
  for (const char* p = value;; ++p) {
    // Separators in a row add no empty entries: "a; b" gives "a" at the semicolon, nothing at the
    // space, and "b" at the closing null, which is tested here so that the last entry is stored
    // too.
    if (*p == '\0' || *p == ';' || *p == ' ' || *p == '\t' || *p == '\n') {
      if (!entry.empty()) out.push_back(entry);
      entry.clear();
      if (*p == '\0') break;
    } else {
      entry.push_back(*p);
    }
  }
  return out;
}

class Setup : public QMSDKNetworkSettings::CurlSetup {
 public:
  ~Setup() override { curl_slist_free_all(resolve); }
  std::optional<std::string> caFile;
  curl_slist* resolve = nullptr;
};

// Trusts the CA file besides the system's store that curl has loaded.
CURLcode onSslContext(CURL*, void* sslContext, void* user) {
  // An error returned from here makes curl fail the connection, so an unloadable CA file is not
  // passed over silently.
  const auto* setup = static_cast<const Setup*>(user);
  if (!setup->caFile) return CURLE_OK;
  if (SSL_CTX_load_verify_locations(static_cast<SSL_CTX*>(sslContext), setup->caFile->c_str(),
                                    nullptr) != 1) {
    QMLogWarn(kNetworkModule, "the CA file %s cannot be loaded", setup->caFile->c_str());
    return CURLE_SSL_CACERT_BADFILE;
  }
  return CURLE_OK;
}

}  // namespace

std::optional<std::string> QMSDKNetworkSettings::caFile() {
  Settings& s = settings();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.caRead) {
    s.caRead = true;
    s.caFile = caFileFromEnvironment();
  }
  return s.caFile;
}

void QMSDKNetworkSettings::setCaFile(const std::optional<std::string>& path) {
  Settings& s = settings();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Marks the value as read so that a later caFile() cannot replace it from the environment; this
  // also lets nullopt switch the variable's file off.
  s.caRead = true;
  s.caFile = path;
}

std::vector<std::string> QMSDKNetworkSettings::resolveList() {
  Settings& s = settings();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.resolveRead) {
    s.resolveRead = true;
    s.resolve = resolveFromEnvironment();
  }
  return s.resolve;
}

void QMSDKNetworkSettings::setResolveList(const std::vector<std::string>& entries) {
  Settings& s = settings();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.resolveRead = true;
  s.resolve = entries;
}

// The caller must keep the returned object until the handle's transfers are over: curl stores the
// plain pointers to it and to its resolve list without copying them.
std::unique_ptr<QMSDKNetworkSettings::CurlSetup> QMSDKNetworkSettings::configureCurl(void* handle) {
  CURL* curl = static_cast<CURL*>(handle);
  auto setup = std::make_unique<Setup>();
  setup->caFile = caFile();
  for (const std::string& entry : resolveList())
    setup->resolve = curl_slist_append(setup->resolve, entry.c_str());
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // The system's store through its hashed folder when curl has one: read a
  // certificate at a time as a chain needs it, instead of parsing the whole
  // bundle for every connection (tens of milliseconds of processor time).
  char* systemFolder = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CAPATH, &systemFolder) == CURLE_OK &&
      systemFolder != nullptr && *systemFolder != '\0') {
    curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
  }
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &onSslContext);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, setup.get());
  if (setup->resolve != nullptr) curl_easy_setopt(curl, CURLOPT_RESOLVE, setup->resolve);
  return setup;
}
