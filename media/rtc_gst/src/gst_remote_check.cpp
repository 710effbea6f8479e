/*
 * Reduces the sections of the descriptions set so far to an ordered list of mids and leaves the
 * verdict on the new description to RemoteDescriptionFault.
 */
#include "gst_remote_check.h"

#include "rtc/backend/remote_description_check.h"

namespace corvid {
namespace gst {

std::string RemoteDescriptionRefusal(const std::string& sdp, bool isAnswer,
                                     const std::vector<SdpSection>& local,
                                     const std::vector<SdpSection>& remote) {
  // On equal lengths local is taken; with both empty the mid list is empty too.
  const std::vector<SdpSection>& known = local.size() >= remote.size() ? local : remote;
  std::vector<std::string> transceivers;
  transceivers.reserve(known.size());
  for (const SdpSection& section : known) transceivers.push_back(section.mid);
  return RemoteDescriptionFault(sdp, isAnswer, transceivers);
}

}  // namespace gst
}  // namespace corvid
