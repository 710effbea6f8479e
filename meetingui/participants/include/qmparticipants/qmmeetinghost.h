// What the information popover and the invite page read of the host
// application, which the window layer (above these views) holds: the
// interface options the host passed with the meeting, and its event
// delegate. The window layer adapts its own objects to these.
//
// Thread safety: QMMeetingGuiTexts is a value. A delegate's answers* may be
// asked on any thread; its calls come on the dispatcher's I/O queue.
#ifndef QMPARTICIPANTS_QMMEETINGHOST_H
#define QMPARTICIPANTS_QMMEETINGHOST_H

#include <memory>
#include <optional>
#include <string>

struct QMMeetingGuiTexts {
  std::optional<std::string> meetingTopic;
  std::optional<std::string> meetingTime;
  std::optional<std::string> meetingCode;
  std::optional<std::string> meetingPassword;
  std::optional<std::string> meetingUrl;
  std::optional<std::string> meetingShareInfo;
};

class QMMeetingHostDelegate {
 public:
  virtual ~QMMeetingHostDelegate() = default;
  // Whether the host answers the optional call; nothing is sent otherwise.
  virtual bool answersInMeetingButtonClicked() const { return false; }
  virtual bool answersInviteClicked() const { return false; }
  virtual void onInMeetingButtonClicked(const std::string& /*actionId*/) {}
  virtual void onInviteClicked() {}
};

// Sends actionId to the delegate on the dispatcher's I/O queue when there
// is one and it answers; otherwise nothing.
void QMTellHostButtonClicked(const std::shared_ptr<QMMeetingHostDelegate>& delegate,
                             const std::string& actionId);

#endif  // QMPARTICIPANTS_QMMEETINGHOST_H
