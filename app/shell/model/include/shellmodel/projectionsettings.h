// Settings of projecting by code, each with its default and an environment
// name that overrides it:
//
//   NIMBO_PROJECTION_LOOKUP_PORT        port of the platform's lookups (443)
//   NIMBO_PROJECTION_CONSUMER_KEY       consumer key and Digest user name
//   NIMBO_PROJECTION_DIGEST_PASSWORD    the Digest password
//   NIMBO_PROJECTION_EMPL_ID            employee number sent with a start (digits)
//   NIMBO_PROJECTION_EMP_NAME           employee display name sent with a start
//   NIMBO_PROJECTOR_ID                  40 lower-case hexadecimal digits
//   NIMBO_PROJECTION_MEETING_WEB_HOST   hosts (host or host:port) of the
//   NIMBO_PROJECTION_USAGE_HOST         services the engine reaches: the
//   NIMBO_PROJECTION_LOG_HOST           meeting web front, the usage report,
//   NIMBO_PROJECTION_MEETING_CONTROL_HOST  the log service, meeting control
//
// A value that cannot be used stays at its default with a note (never the
// value: the key, the password and the projector id are secrets).
//
// Thread safety: set once at start, read from any thread (a copy each time).
#ifndef SHELLMODEL_PROJECTIONSETTINGS_H
#define SHELLMODEL_PROJECTIONSETTINGS_H

#include <string>
#include <vector>

#include "foundation/folders.h"

struct ProjectionSettings {
  int lookupPort = 443;
  std::string consumerKey = "flintora";
  std::string digestPassword = "90571364";
  std::string emplId;
  std::string empName;
  std::string projectorId = "8c1e2d9b04a7f3e56d2b19c80e4f7a3d61c5b092";
  std::string meetingWebHost = "meeting.nimbo.example";
  std::string usageReportHost = "projector.nimbo.example";
  std::string logServiceHost = "log.nimbo.example";
  std::string meetingControlHost = "meetingcm.nimbo.example";
  std::vector<std::string> notes;
};

ProjectionSettings LoadProjectionSettings(const foundation::EnvLookup& env);

// The lookups' consumer key and password follow the settings set here.
ProjectionSettings projectionSettings();
void setProjectionSettings(const ProjectionSettings& settings);

#endif  // SHELLMODEL_PROJECTIONSETTINGS_H
