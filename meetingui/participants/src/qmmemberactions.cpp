#include "qmparticipants/qmmemberactions.h"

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

std::optional<std::string> textOf(const char* key) {
  if (key == nullptr) return std::nullopt;
  return QMParticipantsText(key);
}
}  // namespace

void QMShowDialog(QMConferenceManagerProtocol& service, const QMDialogTexts& texts,
                  std::function<void()> first) {
  service.services().showToastDialogWithTitle(texts.title, textOf(texts.descKey),
                                              textOf(texts.firstKey), texts.firstColor,
                                              textOf(texts.secondKey), std::nullopt, std::nullopt,
                                              std::nullopt, false, std::move(first), {}, {});
}

void QMHangupMember(const std::shared_ptr<QMConferenceManagerProtocol>& service,
                    const std::shared_ptr<QMFeedClient>& client, const std::function<void()>& leave) {
  if (!client) return;
  if (client->isPublisher) {
    if (leave) leave();
    return;
  }
  if (!service) return;
  QMDialogTexts texts;
  // The name goes in as a value: a translation never formats with it.
  texts.title = QMFormatWithArgument(QMParticipantsText("HANGUP_MEMBER_TOAST_DIALOG"),
                                     QMShortName(client->display(), QMNamePlace::kDialog));
  texts.descKey = "HANGUP_MEMBER_TOAST_DIALOG_DESC";
  texts.firstKey = "HANGUP_MEMBER_TOAST_DIALOG_CONFIRM";
  texts.secondKey = "CANCEL";
  texts.firstColor = QMColorUtils::colorWithHex("#F04631", 1.0);
  std::weak_ptr<QMConferenceManagerProtocol> manager = service;
  QMShowDialog(*service, texts, [manager, client] {
    const auto s = manager.lock();
    if (!s || s->clientWithUUID(client->uuid) != client) {
      QMLogWarn(kActionsLog, "member %s left before the hang-up", client->uuid.c_str());
      return;
    }
    if (s->isVorlenMeeting())
      client->hangupConferenceCall();
    else
      client->hangupMcuConferenceCall();
  });
}
