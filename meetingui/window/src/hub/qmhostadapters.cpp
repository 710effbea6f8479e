/*
 * Wraps the host application's event delegate in small adapters, so that the views, the meeting
 * popovers and the member list each see only the narrow interface they were written for. Each
 * factory turns a null delegate into a null adapter, so an adapter built here has a host to
 * forward to. The forwards don't test whether the host implements the event; the caller asks the
 * matching query first.
 */
#include "qmwindow/qmhostadapters.h"

#include "qmparticipants/qmmeetinghost.h"
#include "qmparticipants/qmmemberlisteventdelegate.h"
#include "qmsdk/qmsdkdispatcher.h"
#include "qmviews/qmviewshost.h"
#include "qmwindow/qmuisdkhostevents.h"

namespace {

using Host = std::shared_ptr<QMUISDKMeetingEventDelegate>;

bool answersClicks(const Host& host) {
  return QMUISDKRespondsTo(host, QMUISDKMeetingEventSelector::kOnInMeetingButtonClicked);
}

class ViewsHost : public QMViewsHostDelegate {
 public:
  explicit ViewsHost(Host host) : host_(std::move(host)) {}
  bool answersInMeetingButtonClicked() const override { return answersClicks(host_); }
  void onInMeetingButtonClicked(const std::string& actionId) override {
    host_->onInMeetingButtonClicked(actionId);
  }
  bool answersBackgroundBlurSelected() const override {
    return QMUISDKRespondsTo(host_, QMUISDKMeetingEventSelector::kOnBackgroundBlurSelected);
  }
  void onBackgroundBlurSelected(int64_t type) override { host_->onBackgroundBlurSelected(type); }

 private:
  // Shared ownership: the host lives at least as long as the adapter, which a popover may keep.
  Host host_;
};

class MeetingHost : public QMMeetingHostDelegate {
 public:
  explicit MeetingHost(Host host) : host_(std::move(host)) {}
  bool answersInMeetingButtonClicked() const override { return answersClicks(host_); }
  bool answersInviteClicked() const override {
    return QMUISDKRespondsTo(host_, QMUISDKMeetingEventSelector::kOnInviteClicked);
  }
  void onInMeetingButtonClicked(const std::string& actionId) override {
    host_->onInMeetingButtonClicked(actionId);
  }
  void onInviteClicked() override { host_->onInviteClicked(); }

 private:
  Host host_;
};

class ListHost : public QMMemberListEventDelegate {
 public:
  explicit ListHost(Host host) : host_(std::move(host)) {}
  bool respondsToInMeetingButtonClicked() const override { return answersClicks(host_); }
  void onInMeetingButtonClicked(const std::string& actionId) override {
    host_->onInMeetingButtonClicked(actionId);
  }
  bool respondsToRightMouseDownOnMemberList() const override {
    return QMUISDKRespondsTo(host_, QMUISDKMeetingEventSelector::kOnRightMouseDownOnMemberList);
  }
  void onRightMouseDownOnMemberList(const std::shared_ptr<QMSDKMeetingUser>& user) override {
    host_->onRightMouseDownOnMemberList(user);
  }

 private:
  Host host_;
};

}  // namespace

std::shared_ptr<QMMemberListEventDelegate> QMMemberListHostFor(const Host& delegate) {
  return delegate ? std::make_shared<ListHost>(delegate) : nullptr;
}

std::shared_ptr<QMViewsHostDelegate> QMViewsHostFor(const Host& delegate) {
  return delegate ? std::make_shared<ViewsHost>(delegate) : nullptr;
}

std::shared_ptr<QMMeetingHostDelegate> QMMeetingHostFor(const Host& delegate) {
  return delegate ? std::make_shared<MeetingHost>(delegate) : nullptr;
}

void QMWindowTellHost(const Host& delegate, const std::string& actionId) {
  // This is the one test before the delegate is used, so it has to turn away a missing delegate
  // too.
  if (!answersClicks(delegate)) return;
  // The host hears of the press later, on the IO queue, so both values are captured by copy. The
  // adapters above call the host directly on the caller's thread.
  QMSDKDispatcher::asyncRunOnIoQueue(
      [delegate, actionId] { delegate->onInMeetingButtonClicked(actionId); });
}
