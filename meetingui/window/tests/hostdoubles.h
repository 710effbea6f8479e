// Host delegates for the tests: one that implements only the required
// methods and records them, and one that also answers the chat button.
#ifndef QMWINDOW_TESTS_HOSTDOUBLES_H
#define QMWINDOW_TESTS_HOSTDOUBLES_H

#include <optional>
#include <string>
#include <thread>

#include "QenMeetingUISDK/QenMeetingUISDK.h"
#include "nimbotest/recorder.h"

namespace windowtest {

struct HostCall {
  std::string method;
  int64_t code = 0;
  std::optional<std::string> reason;
  std::thread::id thread;
};

class RequiredOnlyHost : public QMUISDKMeetingEventDelegate {
 public:
  void onMeetingJoined() override { calls.Add({"onMeetingJoined", 0, std::nullopt, here()}); }
  void onMeetingFinish(int64_t code, const std::optional<std::string>& reason) override {
    calls.Add({"onMeetingFinish", code, reason, here()});
  }
  void onError(int64_t code, const std::optional<std::string>& reason) override {
    calls.Add({"onError", code, reason, here()});
  }
  nimbotest::Recorder<HostCall> calls;

 private:
  static std::thread::id here() { return std::this_thread::get_id(); }
};

class ChatHost final : public RequiredOnlyHost {
 public:
  bool respondsToSelector(QMUISDKMeetingEventSelector selector) const override {
    return selector == QMUISDKMeetingEventSelector::kOnChatButtonClicked;
  }
  void onChatButtonClicked() override { chats++; }
  int chats = 0;
};

}  // namespace windowtest

#endif  // QMWINDOW_TESTS_HOSTDOUBLES_H
