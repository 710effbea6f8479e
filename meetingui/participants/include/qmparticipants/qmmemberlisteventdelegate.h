// What the member pane tells the host application: its button presses by
// action id and right clicks on members. The window layer answers with the
// host's delegate; the pane calls a method only when its responds
// counterpart says YES, and always on the dispatcher's I/O queue.
#ifndef QMPARTICIPANTS_QMMEMBERLISTEVENTDELEGATE_H
#define QMPARTICIPANTS_QMMEMBERLISTEVENTDELEGATE_H

#include <memory>
#include <string>

class QMSDKMeetingUser;

class QMMemberListEventDelegate {
 public:
  virtual ~QMMemberListEventDelegate() = default;
  virtual bool respondsToInMeetingButtonClicked() const { return false; }
  virtual void onInMeetingButtonClicked(const std::string& /*actionId*/) {}
  virtual bool respondsToRightMouseDownOnMemberList() const { return false; }
  virtual void onRightMouseDownOnMemberList(const std::shared_ptr<QMSDKMeetingUser>& /*user*/) {}
};

#endif  // QMPARTICIPANTS_QMMEMBERLISTEVENTDELEGATE_H
