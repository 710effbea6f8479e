// Settings of the application that are not kept in its property lists: the
// platform host signed in to when the address is automatic, the web portal,
// help, home and privacy pages, the crash-mail recipient and the key text of
// passwords that older login-user files hold. Each has a default and may be
// given in the environment:
//
//   NIMBO_PLATFORM_HOST   host name or dotted IPv4 text
//   NIMBO_PORTAL_HOST     host of the password-reset and registration pages
//   NIMBO_HELP_URL, NIMBO_HOME_URL, NIMBO_PRIVACY_URL   https addresses
//   NIMBO_CRASH_MAIL      the crash-mail recipient
//   NIMBO_PASSWORD_KEY    the key text of older files' passwords
//
// A value that cannot be used is left at its default with a note.
//
// Thread safety: set once at start (main thread), read from any thread.
#ifndef SHELLMODEL_APPSETTINGS_H
#define SHELLMODEL_APPSETTINGS_H

#include <string>
#include <vector>

#include "foundation/folders.h"

struct AppSettings {
  std::string platformHost = "aps.nimbo.example";
  std::string portalHost = "portal.nimbo.example";
  std::string helpUrl = "https://www.nimbo.example/help";
  std::string homeUrl = "https://www.nimbo.example";
  std::string privacyUrl = "https://www.nimbo.example/privacy";
  std::string crashMailRecipient = "support@nimbo.example";
  std::string passwordKey = "Grey Lantern Code";
  // The debug console has a user name and password to ask for: only then
  // may the telnet switch turn it on.
  bool consoleCredentialsConfigured = false;
  std::vector<std::string> notes;
};

AppSettings LoadAppSettings(const foundation::EnvLookup& env);

AppSettings appSettings();
void setAppSettings(const AppSettings& settings);

// The application's version and the version string the stack, the About
// window and the crash report carry: "V6.1.0.3.0.<yyyyMMdd>".
inline constexpr char kAppVersion[] = "6.1.0.3.0";
// The build date as "yyyyMMdd".
std::string buildDate();
std::string appVersionString();

#endif  // SHELLMODEL_APPSETTINGS_H
