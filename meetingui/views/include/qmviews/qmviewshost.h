// What the meeting's settings, reaction and auxiliary views tell the host
// and the log service, and how they open web pages.
//
// The host's event delegate lives in the window layer, above the views; the
// meeting window hands the views an adapter of it (QMViewsHostDelegate).
// Optional methods go out only when the delegate answers them.
//
// Thread safety: any thread.
#ifndef QMVIEWS_QMVIEWSHOST_H
#define QMVIEWS_QMVIEWSHOST_H

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

class QMViewsHostDelegate {
 public:
  virtual ~QMViewsHostDelegate() = default;
  // NO unless overridden: the host does not answer the method.
  virtual bool answersInMeetingButtonClicked() const { return false; }
  virtual void onInMeetingButtonClicked(const std::string& actionId) {}
  virtual bool answersBackgroundBlurSelected() const { return false; }
  virtual void onBackgroundBlurSelected(int64_t type) {}
};
using QMViewsHost = std::shared_ptr<QMViewsHostDelegate>;

// actionLog of the message mode, then onInMeetingButtonClicked on the I/O
// queue when the delegate answers it.
void QMViewsReportAction(const QMViewsHost& delegate, const std::string& actionId);
// onInMeetingButtonClicked alone, on the I/O queue, when answered.
void QMViewsTellHost(const QMViewsHost& delegate, const std::string& actionId);

// A monitor record (level 3, group 1: a user action) to the log service.
void QMViewsCommitAction(const nlohmann::json& params);
// Tests watch the records as they go; an empty observer removes it.
using QMViewsRecordObserver =
    std::function<void(int64_t level, int64_t groupType, const nlohmann::json& params)>;
void QMViewsSetRecordObserver(QMViewsRecordObserver observer);

// Opens an http or https address with the program's URL opener; any other
// address (a scheme this desktop has no handler for) is logged and refused.
bool QMViewsOpenURL(const std::string& url);

// Registers with the popover manager the makers of the reaction, settings,
// settings-tip and more popovers; the meeting window calls it once before
// its hub asks for them. REQUIRES: the main thread.
void QMViewsRegisterMeetingPopovers();

#endif  // QMVIEWS_QMVIEWSHOST_H
