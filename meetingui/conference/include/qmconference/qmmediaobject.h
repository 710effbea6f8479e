// One series of media-statistics samples of the media status uploader.
//
// Thread safety: none; the uploader keeps its series on one queue.
#ifndef QMCONFERENCE_QMMEDIAOBJECT_H
#define QMCONFERENCE_QMMEDIAOBJECT_H

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class QMMediaObject {
 public:
  // The first sample is appended when there is one.
  QMMediaObject(std::string ssrc, std::string type, std::string userName,
                const std::optional<nlohmann::json>& media);

  void pushStats(nlohmann::json sample);

  // The RTP stream's synchronisation source; "" for the bandwidth series.
  std::string ssrc;
  // "videoBwe", "sendAudio", "sendVideo", "sendScreen", "receiveAudio" or
  // "receiveVideo".
  std::string type;
  // The remote member's display name; "" for own streams.
  std::string memberUserName;
  // The samples in arrival order.
  std::vector<nlohmann::json> mediaStatus;
};

#endif  // QMCONFERENCE_QMMEDIAOBJECT_H
