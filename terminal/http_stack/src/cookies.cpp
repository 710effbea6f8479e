// The caller's cookie store: filled from Set-Cookie lines, keyed by host and
// path; deletions (empty value, Max-Age=0, Expires in the past) are honoured.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "http_stack/lohttp.h"
#include "nex/nexclock.h"
#include "nex/nexvos.h"

namespace {

bool StartsWithI(const std::string& s, const char* p) {
  size_t n = strlen(p);
  return s.size() >= n && loStrNCaseCmp(s.c_str(), p, n) == 0;
}

// Lines of a header block, without their CR LF.
std::vector<std::string> Lines(const char* headers) {
  std::vector<std::string> out;
  const char* p = headers;
  while (*p != '\0') {
    const char* e = p;
    while (*e != '\0' && *e != '\n') ++e;
    size_t len = static_cast<size_t>(e - p);
    if (len > 0 && p[len - 1] == '\r') --len;
    if (len > 0) out.emplace_back(p, len);
    p = *e == '\n' ? e + 1 : e;
  }
  return out;
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t b = 0;
  while (true) {
    size_t e = s.find(sep, b);
    out.push_back(s.substr(b, e == std::string::npos ? std::string::npos : e - b));
    if (e == std::string::npos) break;
    b = e + 1;
  }
  return out;
}

// The items of a "Set-Cookie:" header line, leading spaces dropped.
std::vector<std::string> SetCookieItems(const std::string& line) {
  std::vector<std::string> items = Split(line.substr(11), ';');
  for (std::string& item : items) item.erase(0, item.find_first_not_of(' '));
  return items;
}

// Key from the first character that is not a blank or "=", value after the
// first "=" that follows; false without "=".
bool ItemKeyValue(const std::string& item, std::string* key, std::string* value) {
  size_t k = 0;
  while (k < item.size() && strchr(" \t\r\n=", item[k]) != nullptr) ++k;
  size_t eq = item.find('=', k);
  if (k >= item.size() || eq == std::string::npos) return false;
  *key = item.substr(k, eq - k);
  *value = item.substr(eq + 1);
  return true;
}

int MonthOf(const char* m) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  for (int i = 0; i < 12; ++i)
    if (loStrNCaseCmp(m, kMonths[i], 3) == 0) return i;
  return -1;
}

// "Wdy, DD Mon YYYY hh:mm:ss GMT" and its "DD-Mon-YY" form; false otherwise.
bool ParseCookieDate(const std::string& text, int64_t* out) {
  std::string t = text;
  for (auto& c : t)
    if (c == '-') c = ' ';
  size_t comma = t.find(',');
  const char* p = t.c_str() + (comma == std::string::npos ? 0 : comma + 1);
  int day = 0, year = 0, hh = 0, mm = 0, ss = 0;
  char mon[4] = {0};
  if (sscanf(p, " %2d %3s %4d %2d:%2d:%2d", &day, mon, &year, &hh, &mm, &ss) != 6) return false;
  int m = MonthOf(mon);
  if (m < 0 || day < 1 || day > 31 || hh > 23 || mm > 59 || ss > 60) return false;
  if (year < 70) year += 2000;
  else if (year < 100) year += 1900;
  struct tm tmv {};
  tmv.tm_year = year - 1900;
  tmv.tm_mon = m;
  tmv.tm_mday = day;
  tmv.tm_hour = hh;
  tmv.tm_min = mm;
  tmv.tm_sec = ss;
  *out = static_cast<int64_t>(timegm(&tmv));
  return true;
}

bool SlotEmpty(const TLoHttpCookie& c) { return c.name[0] == '\0'; }

}  // namespace

void loHttpSaveCookies(TLoHttpCookieEntry* store, uint64_t count, const char* headers,
                       const char* host) {
  if (store == nullptr || count == 0 || headers == nullptr) return;
  const std::string h = host != nullptr ? host : "";
  for (const std::string& line : Lines(headers)) {
    if (!StartsWithI(line, "Set-Cookie:")) continue;
    std::vector<std::string> items = Split(line.substr(11), ';');
    std::string name, value;
    if (!ItemKeyValue(items[0], &name, &value) || name.empty()) continue;
    std::string path = "/";
    bool haveMaxAge = false;
    bool expired = false;
    bool expiresPast = false;
    for (size_t i = 1; i < items.size(); ++i) {
      std::string k, v;
      if (!ItemKeyValue(items[i], &k, &v)) continue;
      if (loStrCaseCmp(k.c_str(), "Path") == 0) {
        path = v;
      } else if (loStrCaseCmp(k.c_str(), "Max-Age") == 0) {
        char* end = nullptr;
        long long age = strtoll(v.c_str(), &end, 10);
        if (end != v.c_str()) {
          haveMaxAge = true;
          expired = age <= 0;
        }
      } else if (loStrCaseCmp(k.c_str(), "Expires") == 0) {
        int64_t when = 0;
        if (ParseCookieDate(v, &when)) expiresPast = when <= nex::WallSeconds();
      }
    }
    if (path.empty()) path = "/";
    path = path.substr(0, 63);  // as the fields hold them
    const std::string cutHost = h.substr(0, 255);
    const std::string cutName = name.substr(0, 63);
    // Max-Age wins over Expires
    const bool remove = value.empty() || (haveMaxAge ? expired : expiresPast);
    TLoHttpCookieEntry* entry = nullptr;
    for (uint64_t e = 0; e < count && entry == nullptr; ++e) {
      TLoHttpCookieEntry& c = store[e];
      c.path[sizeof(c.path) - 1] = '\0';
      c.host[sizeof(c.host) - 1] = '\0';
      if (c.path[0] != '\0' && loStrCaseCmp(c.path, path.c_str()) == 0 &&
          loStrCaseCmp(c.host, cutHost.c_str()) == 0)
        entry = &c;
    }
    if (remove) {
      if (entry == nullptr) continue;
      bool any = false;
      for (auto& slot : entry->cookies) {
        slot.name[sizeof(slot.name) - 1] = '\0';
        if (!SlotEmpty(slot) && loStrCaseCmp(slot.name, cutName.c_str()) == 0) {
          memset(&slot, 0, sizeof(slot));
        }
        if (!SlotEmpty(slot)) any = true;
      }
      if (!any) memset(entry, 0, sizeof(*entry));  // the entry is free again
      continue;
    }
    if (entry == nullptr) {
      for (uint64_t e = 0; e < count && entry == nullptr; ++e) {
        if (store[e].path[0] == '\0') {
          entry = &store[e];
          memset(entry, 0, sizeof(*entry));
          NexStrCopyN(entry->path, path.data(), path.size());
          NexStrCopyN(entry->host, cutHost.data(), cutHost.size());
        }
      }
    }
    if (entry == nullptr) continue;  // no room for another path
    TLoHttpCookie* slot = nullptr;
    for (auto& s : entry->cookies) {
      s.name[sizeof(s.name) - 1] = '\0';
      if (!SlotEmpty(s) && loStrCaseCmp(s.name, cutName.c_str()) == 0) {
        slot = &s;
        break;
      }
    }
    if (slot == nullptr) {
      for (auto& s : entry->cookies) {
        if (SlotEmpty(s)) {
          slot = &s;
          NexStrCopyN(slot->name, cutName.data(), cutName.size());
          break;
        }
      }
    }
    if (slot == nullptr) continue;  // four other names hold the path
    NexStrCopyN(slot->value, value.data(), value.size());
  }
}

int loHttpGetAuthCookies(const char* headers, char (*out)[512], int count) {
  if (headers == nullptr || out == nullptr || count <= 0) return -1;
  static const char* const kKeys[] = {"JSESSIONID=", "SPRING_SECURITY_REMEMBER_ME_COOKIE=",
                                      "SSO_COOKIE_KEY="};
  int filled = 0;
  for (const std::string& line : Lines(headers)) {
    if (!StartsWithI(line, "Set-Cookie:")) continue;
    for (const std::string& item : SetCookieItems(line)) {
      bool hit = false;
      for (const char* k : kKeys)
        if (item.compare(0, strlen(k), k) == 0) hit = true;
      if (!hit) continue;
      snprintf(out[filled], 512, "%s", item.c_str());
      if (++filled == count) return 0;
      break;
    }
  }
  return -1;
}

int loHttpFindSsoCookies(const char* headers, char* sue, char* sup) {
  if (headers == nullptr || sue == nullptr || sup == nullptr) return -1;
  bool haveSue = false, haveSup = false;
  for (const std::string& line : Lines(headers)) {
    if (!StartsWithI(line, "Set-Cookie:")) continue;
    for (const std::string& item : SetCookieItems(line)) {
      if (StartsWithI(item, "sup=")) {
        snprintf(sup, 512, "%s", item.c_str() + 4);
        haveSup = true;
        break;
      }
      if (StartsWithI(item, "sue=")) {
        snprintf(sue, 512, "%s", item.c_str() + 4);
        haveSue = true;
        break;
      }
    }
    if (haveSue && haveSup) return 0;
  }
  return -1;
}
