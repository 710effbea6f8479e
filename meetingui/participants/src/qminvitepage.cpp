/*
 * Shows the host's invitation text on a page where it can be read, copied to the clipboard or
 * passed on by mail. The text comes from the GUI config given at construction, and the label and
 * the copy button both read it through shareText. Mailing and closing are handed to the host
 * delegate and the cancel handler.
 */
#include "qmparticipants/qminvitepage.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "qmparticipants/qmparticipantstexts.h"
#include "qmparticipants_internal.h"
#include "qmsdk/qmsdkdispatcher.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmroundviews.h"
#include "qmviews/qmtoastmanager.h"
#include "qmviews/qmview.h"
#include "uikit/clipboard.h"

using qmparticipants::hex;
using qmparticipants::kRegularFont;
using qmparticipants::typeface;

QMInvitePageViewController::QMInvitePageViewController(
    std::shared_ptr<QMConferenceManagerProtocol> manager, std::function<void()> cancelHandler,
    std::optional<QMMeetingGuiTexts> guiConfig, std::shared_ptr<QMMeetingHostDelegate> delegate)
    : conferenceManager_(std::move(manager)),
      cancelHandler_(std::move(cancelHandler)),
      guiConfig_(std::move(guiConfig)),
      delegate_(std::move(delegate)) {}

QMInvitePageViewController::~QMInvitePageViewController() = default;

// A missing config and a config without share info both give an empty string, so callers need no
// check of their own.
std::string QMInvitePageViewController::shareText() const {
  return guiConfig_ ? guiConfig_->meetingShareInfo.value_or(std::string()) : std::string();
}

// Builds the page from top to bottom; only the grey text area stretches, so extra height goes to
// the invitation and the buttons stay at the bottom.
void QMInvitePageViewController::loadView() {
  auto* root = new QMView();
  root->setBackgroundColor(uikit::Color::white());
  const uikit::Size size = preferredContentSize();
  root->resize(size.width, size.height);
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(16, 16, 16, 16);
  auto* title = new uikit::Label(QMParticipantsText("HUBVIEW_INVITEPAGE_TITLE"), root);
  title->setTextColor(uikit::Color::black());
  title->setFont(typeface(kRegularFont, 16));
  layout->addWidget(title);
  auto* explain = new uikit::Label(QMParticipantsText("HUBVIEW_INVITEPAGE_COPY"), root);
  explain->setFont(typeface(kRegularFont, 14));
  explain->setWordWrap(true);
  layout->addWidget(explain);

  auto* back = new QMRoundView(root);
  back->setBackgroundColor(hex("#F7F8F9"), hex("#F7F8F9"), 5);
  auto* backLayout = new QVBoxLayout(back);
  auto* scroll = new QScrollArea(back);
  // Lets the label follow the width of the scroll area, so long text wraps and scrolls downwards.
  // The transparent style lets the grey rounded background show through.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet("background: transparent;");
  // A plain label: the host's text never reads as markup and is not edited.
  shareTextField_ = new uikit::Label(shareText());
  shareTextField_->setTextFormat(Qt::PlainText);
  shareTextField_->setWordWrap(true);
  shareTextField_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  shareTextField_->setFont(typeface(kRegularFont, 12));
  shareTextField_->setTextColor(hex("#1F3858", 0.6));
  // The label was made without a parent; setWidget gives it to the scroll area, which deletes it.
  scroll->setWidget(shareTextField_);
  backLayout->addWidget(scroll);
  layout->addWidget(back, 1);

  auto* copy = new NXFancyButton(root);
  copy->setBackgroundColor(hex("#0079F2"), 15);
  copy->setFancyTitleWithText(QMParticipantsText("COPY_TO_PASTBOARD"), uikit::Color::white(),
                              typeface(kRegularFont, 14), uikit::TextAlignment::kCenter);
  copy->setFixedHeight(30);
  QObject::connect(copy, &QPushButton::clicked, [this] { shareInviteMessagePressed(); });
  layout->addWidget(copy);
  auto* mail = new NXFancyButton(root);
  mail->setBackgroundColor(hex("#0079F2", 0.1), 15);
  mail->setFancyTitleWithText(QMParticipantsText("MAIL_INVITE_TIPS"), hex("#0079F2"),
                              typeface(kRegularFont, 14), uikit::TextAlignment::kCenter);
  mail->setFixedHeight(30);
  QObject::connect(mail, &QPushButton::clicked, [this] { maillInvitePressed(); });
  layout->addWidget(mail);
  setView(root);
}

// The click goes to the host only if a delegate exists and says that it answers invite clicks;
// otherwise nothing happens.
void QMInvitePageViewController::maillInvitePressed() {
  if (delegate_ && delegate_->answersInviteClicked()) delegate_->onInviteClicked();
}

// Tells the host first, then copies the full text, then shows the toast, so the message appears
// after the clipboard has been set.
void QMInvitePageViewController::shareInviteMessagePressed() {
  QMTellHostButtonClicked(delegate_, "invite-copy-button");
  uikit::setClipboardText(shareText());
  // A toast manager set on this page is used before the shared one.
  QMToastManager* toasts = toasts_ ? toasts_ : QMToastManager::sharedInstance();
  toasts->generateMeetingShareMessage(nullptr);
}

// The page does not hide itself; without a handler the press has no effect.
void QMInvitePageViewController::closeButtonPressed() {
  if (cancelHandler_) cancelHandler_();
}
