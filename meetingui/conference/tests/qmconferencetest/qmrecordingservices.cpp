/*
 * Turns each service operation into a Call and keeps it, so a test can ask afterwards what was
 * requested and in what order. Most operations go through record(), which appends under mutex_ and
 * then wakes waitForCount(). The two operations that carry handlers also store those in dialogs_
 * or enterNames_ and put the index into the call's arguments. A test reads that index and passes
 * it to pressDialogButton() or completeEnterName(), which take the handler out under the lock and
 * run it after releasing it.
 */
#include "qmconferencetest/qmrecordingservices.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// An absent text leaves its key out altogether, so a test can tell "not given" (no key) from
// "given but empty" (the key with "").
void putText(nlohmann::json& args, const char* key, const std::optional<std::string>& text) {
  if (text) args[key] = *text;
}

void putColor(nlohmann::json& args, const std::string& key, const std::optional<uikit::Color>& c) {
  if (!c) return;
  auto byte = [](double v) { return static_cast<int>(std::lround(v * 255.0)); };
  // Room for '#', six digits and the terminating zero. The 0xff masks hold each component to two
  // digits, so the text fits.
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", byte(c->red) & 0xff, byte(c->green) & 0xff,
                byte(c->blue) & 0xff);
  args[key] = hex;
  args[key + "Alpha"] = c->alpha;
}

}  // namespace

// Returns a copy, so the caller can walk it while other threads go on recording.
std::vector<QMRecordingServices::Call> QMRecordingServices::calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

std::vector<std::string> QMRecordingServices::names() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  out.reserve(calls_.size());
  for (const Call& c : calls_) out.push_back(c.name);
  return out;
}

size_t QMRecordingServices::count(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = 0;
  for (const Call& c : calls_) n += c.name == name ? 1 : 0;
  return n;
}

QMRecordingServices::Call QMRecordingServices::last(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Searched from the back, so the newest of several calls with the same name is found first.
  for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
    if (it->name == name) return *it;
  }
  return Call{};
}

bool QMRecordingServices::waitForCount(const std::string& name, size_t n, int realMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate counts by itself because count() would lock mutex_ again, and std::mutex is not
  // recursive. It is tested before the first wait, so calls already recorded count and n == 0
  // returns at once. On timeout the result is the predicate's last value.
  return changed_.wait_for(lock, std::chrono::milliseconds(realMs), [&] {
    size_t seen = 0;
    for (const Call& c : calls_) seen += c.name == name ? 1 : 0;
    return seen >= n;
  });
}

// Dialog and window indexes start again from 0 afterwards, so an index read from an earlier call
// no longer refers to the same dialog. Handlers not yet run are dropped without running. Waiters
// are not woken, since clearing can only lower a count.
void QMRecordingServices::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
  dialogs_.clear();
  enterNames_.clear();
}

size_t QMRecordingServices::dialogCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dialogs_.size();
}

bool QMRecordingServices::pressDialogButton(size_t dialog, Button button) {
  Block block;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Buttons are numbered from 1 and the arrays from 0: kThirdButton (3) becomes index 2. The
    // range check below must come before offered[i] is read.
    const int i = static_cast<int>(button) - 1;
    if (dialog >= dialogs_.size() || i < 0 || i > 2) return false;
    Dialog& d = dialogs_[dialog];
    if (d.answered || !d.offered[i]) return false;
    // Marks the whole dialog, not just this button, and does so before the handler runs: a handler
    // that presses the same dialog again gets false.
    d.answered = true;
    block = std::move(d.blocks[i]);
  }
  // Run without the lock because a handler may call back into this object, for instance to open
  // another dialog, and would deadlock on mutex_. It runs from a local since such a call can also
  // make dialogs_ reallocate.
  if (block) block();
  return true;
}

// Follows the same steps as pressDialogButton(): mark as answered and move the completion out
// under the lock, then run it unlocked. An empty completion still counts as an answer and returns
// true.
bool QMRecordingServices::completeEnterName(size_t window) {
  Block completion;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (window >= enterNames_.size() || enterNames_[window].answered) return false;
    enterNames_[window].answered = true;
    completion = std::move(enterNames_[window].completion);
  }
  if (completion) completion();
  return true;
}

void QMRecordingServices::record(Call call) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
  }
  // Notified after the lock is released, so a woken waiter does not run straight into a held
  // mutex.
  changed_.notify_all();
}

void QMRecordingServices::feedCall(const char* name, const Feed& feed) {
  Call call;
  call.name = name;
  call.feeds.push_back(feed);
  record(std::move(call));
}

void QMRecordingServices::showToastDialogWithTitle(
    const std::string& title, const std::optional<std::string>& desc,
    const std::optional<std::string>& firstButtonText,
    const std::optional<uikit::Color>& firstButtonBgColor,
    const std::optional<std::string>& secondButtonText,
    const std::optional<uikit::Color>& secondBorderColor,
    const std::optional<uikit::Color>& secondButtonBgColor,
    const std::optional<uikit::Color>& secondButtonTextColor, bool showThirdButton,
    Block firstBlock, Block secondBlock, Block thirdBlock) {
  Call call;
  call.name = "showToastDialogWithTitle";
  call.args["title"] = title;
  putText(call.args, "desc", desc);
  putText(call.args, "firstButtonText", firstButtonText);
  putColor(call.args, "firstButtonBgColor", firstButtonBgColor);
  putText(call.args, "secondButtonText", secondButtonText);
  putColor(call.args, "secondBorderColor", secondBorderColor);
  putColor(call.args, "secondButtonBgColor", secondButtonBgColor);
  putColor(call.args, "secondButtonTextColor", secondButtonTextColor);
  call.args["showThirdButton"] = showThirdButton;
  Dialog dialog;
  // A button is offered when it has a text; the third has no text of its own and follows its flag.
  // A handler passed for a button without text is stored but cannot be pressed.
  dialog.offered[0] = firstButtonText.has_value();
  dialog.offered[1] = secondButtonText.has_value();
  dialog.offered[2] = showThirdButton;
  dialog.blocks[0] = std::move(firstBlock);
  dialog.blocks[1] = std::move(secondBlock);
  dialog.blocks[2] = std::move(thirdBlock);
  {
    // Index, dialog and call go in under one lock. Otherwise two threads could record the same
    // index, or a woken waiter could see the call before its dialog exists. record() is not used
    // because it takes the same mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    call.args["dialog"] = dialogs_.size();
    dialogs_.push_back(std::move(dialog));
    calls_.push_back(std::move(call));
  }
  changed_.notify_all();
}

void QMRecordingServices::showPermanentMessageWithType(int64_t type) {
  // The nested braces make a JSON object, since the inner pair starts with a string: type 3 gives
  // {"type": 3}.
  record(Call{"showPermanentMessageWithType", {}, {{"type", type}}});
}

void QMRecordingServices::closePermanentMessageWithType(int64_t type) {
  record(Call{"closePermanentMessageWithType", {}, {{"type", type}}});
}

void QMRecordingServices::generateScreenShareMessage(const Feed& feed) {
  feedCall("generateScreenShareMessage", feed);
}
void QMRecordingServices::generateStopShareMessage(const Feed& feed) {
  feedCall("generateStopShareMessage", feed);
}
void QMRecordingServices::generateSpeakerMuteMessage(const Feed& feed) {
  feedCall("generateSpeakerMuteMessage", feed);
}
void QMRecordingServices::generateSpeakerUnMuteMessage(const Feed& feed) {
  feedCall("generateSpeakerUnMuteMessage", feed);
}
void QMRecordingServices::generateEscMessage(const Feed& feed) {
  feedCall("generateEscMessage", feed);
}
void QMRecordingServices::generateMeetingMasterChange(const Feed& feed) {
  feedCall("generateMeetingMasterChange", feed);
}
void QMRecordingServices::generateMemberOnlineMessage(const Feed& feed) {
  feedCall("generateMemberOnlineMessage", feed);
}
void QMRecordingServices::generateMemberOfflineMessage(const Feed& feed) {
  feedCall("generateMemberOfflineMessage", feed);
}
void QMRecordingServices::generateAudioMuteMessage(const Feed& feed) {
  feedCall("generateAudioMuteMessage", feed);
}
void QMRecordingServices::generateAudioUnMuteMessage(const Feed& feed) {
  feedCall("generateAudioUnMuteMessage", feed);
}
void QMRecordingServices::generateMeetingCellPhoneOnlineMessage(const Feed& feed) {
  feedCall("generateMeetingCellPhoneOnlineMessage", feed);
}
void QMRecordingServices::generateMeetingCellPhoneOfflineMessage(const Feed& feed) {
  feedCall("generateMeetingCellPhoneOfflineMessage", feed);
}

void QMRecordingServices::generateCustomMessage(const std::string& text) {
  record(Call{"generateCustomMessage", {}, {{"text", text}}});
}

void QMRecordingServices::checkWeakTipsForPublisher(const Feed& publisher, const Feed& mainFeed) {
  // The publisher is feeds[0] and the main feed feeds[1]. The arguments are an explicit empty
  // object because plain braces would make a JSON null.
  record(Call{"checkWeakTipsForPublisher", {publisher, mainFeed}, nlohmann::json::object()});
}

void QMRecordingServices::showEnterNameDialogWithCompletionHandler(Block completion) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The size is read before the push, so "window" is the index the new entry is about to get: 0
    // for the first.
    Call call{"showEnterNameDialogWithCompletionHandler", {}, {{"window", enterNames_.size()}}};
    enterNames_.push_back(EnterName{std::move(completion), false});
    calls_.push_back(std::move(call));
  }
  changed_.notify_all();
}

void QMRecordingServices::showShareNotifyWindowWithDisplayName(const std::string& name) {
  record(Call{"showShareNotifyWindowWithDisplayName", {}, {{"name", name}}});
}

void QMRecordingServices::closeShareNotifyWindow() {
  record(Call{"closeShareNotifyWindow", {}, nlohmann::json::object()});
}

void QMRecordingServices::showScreenRecordingDialog() {
  record(Call{"showScreenRecordingDialog", {}, nlohmann::json::object()});
}

void QMRecordingServices::pushInteractionMessage(const QMInteractionMessage& message) {
  record(
      Call{"pushInteractionMessage",
           {message.client},
           {{"type", message.type}, {"text", message.text}, {"indentifier", message.indentifier}}});
}

void QMRecordingServices::pushSubTitle(const nlohmann::json& subTitle) {
  record(Call{"pushSubTitle", {}, {{"subTitle", subTitle}}});
}

void QMRecordingServices::showCallRoomDialogWithConferenceManager(
    const std::weak_ptr<QMConferenceManagerProtocol>& manager) {
  // Records just whether the manager was alive at the time of the call; no reference to it is
  // kept.
  record(Call{"showCallRoomDialogWithConferenceManager", {}, {{"manager", !manager.expired()}}});
}
