// The member actions the list and the member-control popover share: the
// dialogs of the pane (texts by key of the library's bundle) and the
// hang-up with its confirmation.
//
// REQUIRES: the main thread.
#ifndef QMPARTICIPANTS_QMMEMBERACTIONS_H
#define QMPARTICIPANTS_QMMEMBERACTIONS_H

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "uikit/geometry.h"

class QMFeedClient;
class QMConferenceManagerProtocol;

struct QMDialogTexts {
  std::string title;                   // the text shown
  const char* descKey = nullptr;       // null: no description
  const char* firstKey = nullptr;
  const char* secondKey = nullptr;     // null: one button
  std::optional<uikit::Color> firstColor;
};
// Through the service's dialogs; the first button runs first, the second
// (when given) after the dialog has gone.
void QMShowDialog(QMConferenceManagerProtocol& service, const QMDialogTexts& texts,
                  std::function<void()> first, std::function<void()> second = {});

// Self leaves (leave, when given); another member is hung up once the user
// confirms, through the API the meeting uses: "Vorlen,FreeSWITCH" in a
// Vorlen meeting, else by its legs. A member gone before the confirmation
// is left alone (logged). While one member's confirmation is up or waits
// its turn, asking again for that member opens no second one, so one
// confirmation sends one hang-up.
void QMHangupMember(const std::shared_ptr<QMConferenceManagerProtocol>& service,
                    const std::shared_ptr<QMFeedClient>& client, const std::function<void()>& leave);

#endif  // QMPARTICIPANTS_QMMEMBERACTIONS_H
