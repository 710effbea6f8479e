/*
 * Hangs up a meeting member after a confirmation dialog, and offers the dialog call by itself. A
 * shared list of weak pointers remembers the members being asked about: QMHangupMember adds one
 * before its dialog, and either button's callback removes it. The list has no lock, so all of this
 * has to run on one thread.
 */
#include "qmparticipants/qmmemberactions.h"

#include <algorithm>
#include <vector>

#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmconferenceservices.h"
#include "qmconference/qmfeedclient.h"
#include "qmparticipants/qmmembernames.h"
#include "qmparticipants/qmparticipantstexts.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmviewtexts.h"

namespace {
constexpr const char* kActionsLog = "QMMemberListViewController";

// A null key means the dialog has no such text, which is different from an empty one.
std::optional<std::string> textOf(const char* key) {
  if (key == nullptr) return std::nullopt;
  return QMParticipantsText(key);
}

// The members whose hang-up confirmation is up or queued. The dialogs do not
// block the controls behind them; a member gone with the meeting drops out.
std::vector<std::weak_ptr<QMFeedClient>>& confirmingHangup() {
  static std::vector<std::weak_ptr<QMFeedClient>> members;
  return members;
}

// Drops expired entries first, so the list can't grow with members long gone and a null client
// matches nothing.
bool isConfirmingHangup(const QMFeedClient* client) {
  auto& members = confirmingHangup();
  members.erase(std::remove_if(members.begin(), members.end(),
                               [](const std::weak_ptr<QMFeedClient>& m) { return m.expired(); }),
                members.end());
  return std::any_of(members.begin(), members.end(),
                     [client](const std::weak_ptr<QMFeedClient>& m) { return m.lock().get() == client; });
}

void endConfirmingHangup(const QMFeedClient* client) {
  auto& members = confirmingHangup();
  members.erase(std::remove_if(members.begin(), members.end(),
                               [client](const std::weak_ptr<QMFeedClient>& m) {
                                 // Locked once, so both checks look at the same object.
                                 const auto held = m.lock();
                                 return !held || held.get() == client;
                               }),
                members.end());
}
}  // namespace

void QMShowDialog(QMConferenceManagerProtocol& service, const QMDialogTexts& texts,
                  std::function<void()> first, std::function<void()> second) {
  service.services().showToastDialogWithTitle(
      texts.title, textOf(texts.descKey), textOf(texts.firstKey), texts.firstColor,
      textOf(texts.secondKey), std::nullopt, std::nullopt, std::nullopt, false, std::move(first),
      std::move(second), {});
}

void QMHangupMember(const std::shared_ptr<QMConferenceManagerProtocol>& service,
                    const std::shared_ptr<QMFeedClient>& client, const std::function<void()>& leave) {
  if (!client) return;
  if (client->isPublisher) {
    // The user's own entry leaves the meeting through the caller's function, with no dialog from
    // here.
    if (leave) leave();
    return;
  }
  if (!service) return;
  if (isConfirmingHangup(client.get())) {
    QMLogInfo(kActionsLog, "member %s: its hang-up is being confirmed", client->uuid.c_str());
    return;
  }
  // Added before the dialog is shown, so a second click already finds it and opens no second
  // dialog.
  confirmingHangup().push_back(client);
  QMDialogTexts texts;
  // The name goes in as a value: a translation never formats with it.
  texts.title = QMFormatWithArgument(QMParticipantsText("HANGUP_MEMBER_TOAST_DIALOG"),
                                     QMShortName(client->display(), QMNamePlace::kDialog));
  texts.descKey = "HANGUP_MEMBER_TOAST_DIALOG_DESC";
  texts.firstKey = "HANGUP_MEMBER_TOAST_DIALOG_CONFIRM";
  texts.secondKey = "CANCEL";
  texts.firstColor = QMColorUtils::colorWithHex("#F04631", 1.0);
  // Weak, so a dialog left open doesn't keep the manager alive. The member is held strongly,
  // because both callbacks need it.
  std::weak_ptr<QMConferenceManagerProtocol> manager = service;
  QMShowDialog(
      *service, texts,
      [manager, client] {
        // Done before the checks: an early return would otherwise leave the member marked, and
        // later hang-ups would be ignored.
        endConfirmingHangup(client.get());
        const auto s = manager.lock();
        // Compares the object and not just the id. A member who left and came back under the same
        // uuid as a new object is not hung up by the old dialog.
        if (!s || s->clientWithUUID(client->uuid) != client) {
          QMLogWarn(kActionsLog, "member %s left before the hang-up", client->uuid.c_str());
          return;
        }
        if (s->isVorlenMeeting())
          client->hangupConferenceCall();
        else
          client->hangupMcuConferenceCall();
      },
      [client] { endConfirmingHangup(client.get()); });
}
