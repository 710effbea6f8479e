#include "qmwindow/qmuisdkhostevents.h"

#include <iterator>

namespace {

constexpr bool actionRowsInEnumerationOrder() {
  size_t i = 0;
  for (const QMUISDKActionRow& row : kQMUISDKActionRows)
    if (static_cast<size_t>(row.action) != i++) return false;
  return true;
}
static_assert(actionRowsInEnumerationOrder());
static_assert(std::size(kQMUISDKActionRows) == static_cast<size_t>(QMUISDKAction::kChatSend) + 1);

// The row whose key matches, or null.
template <class Row, size_t N, class Key>
const Row* rowFor(const Row (&rows)[N], int64_t Row::*key, Key value) {
  for (const Row& row : rows)
    if (row.*key == value) return &row;
  return nullptr;
}

}  // namespace

bool QMUISDKRespondsTo(const std::shared_ptr<QMUISDKMeetingEventDelegate>& delegate,
                       QMUISDKMeetingEventSelector selector) {
  return delegate != nullptr && delegate->respondsToSelector(selector);
}

const QMUISDKErrorRow* QMUISDKErrorFor(int64_t internalCode) {
  return rowFor(kQMUISDKErrorRows, &QMUISDKErrorRow::internalCode, internalCode);
}

const QMUISDKFinishRow* QMUISDKFinishFor(int64_t internalCode) {
  return rowFor(kQMUISDKFinishRows, &QMUISDKFinishRow::internalCode, internalCode);
}

const QMUISDKUserStatusRow* QMUISDKUserStatusFor(int64_t event) {
  return rowFor(kQMUISDKUserStatusRows, &QMUISDKUserStatusRow::event, event);
}

const QMUISDKActionRow* QMUISDKActionFor(QMUISDKAction action) {
  const auto i = static_cast<size_t>(action);
  return i < std::size(kQMUISDKActionRows) ? &kQMUISDKActionRows[i] : nullptr;
}

const char* QMUISDKActionId(QMUISDKAction action) {
  const QMUISDKActionRow* row = QMUISDKActionFor(action);
  return row != nullptr ? row->id : nullptr;
}
