#include "qmconference/qmmediaobject.h"

#include <utility>

QMMediaObject::QMMediaObject(std::string ssrc_, std::string type_, std::string userName,
                             const std::optional<nlohmann::json>& media)
    : ssrc(std::move(ssrc_)), type(std::move(type_)), memberUserName(std::move(userName)) {
  if (media) {
    mediaStatus.push_back(*media);
  }
}

void QMMediaObject::pushStats(nlohmann::json sample) { mediaStatus.push_back(std::move(sample)); }
