/*
 * Draws the sharing bar and its fold-out panels: the two-button dialog, the room call panel and
 * the member panel with its rows. State flows one way: the widgets copy texts, frames and hidden
 * flags from models they hold by reference, and clicks go back as calls on those models, which
 * have to outlive the widgets. The bar's change handler runs refresh(), which redraws the bar and
 * both dialogs; the member list's reload handler rebuilds the rows; rows also redraw their call
 * state on notifications. Frames count from the bottom left and are converted with the parent's
 * current height, so a parent must have its size before its children are placed.
 */
#include "qmmultiprojector/qmmultiprojectorbarviews.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "foundation/notification.h"
#include "qmconference/qmfeedavatar.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmfeednotifications.h"
#include "qmmultiprojector/qmmultiprojectorpopovers.h"
#include "qmmultiprojector_internal.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmstringutils.h"
#include "qmsdk/qmutility.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "uikit/popover.h"

using qmmultiprojector::hex;
using qmmultiprojector::kMediumFont;
using qmmultiprojector::kRegularFont;
using qmmultiprojector::label;
using qmmultiprojector::place;
using qmmultiprojector::setShown;
using qmmultiprojector::text;

// For a child this asks whether it would be visible if its parent were, so an opened panel counts
// as shown even while the whole bar is off screen. A widget without a parent is judged by its own
// hidden flag, and null gives false.
bool QMMultiProjectorShown(const QWidget* widget) {
  return widget && (widget->parentWidget() ? widget->isVisibleTo(widget->parentWidget())
                                           : !widget->isHidden());
}

namespace {

QFont regular(double size) { return QMFontUtils::fontWithName(kRegularFont, size); }

// An untitled flat button laid over a label or picture to take its clicks. Qt stacks later
// siblings on top, so it has to be created after the widgets it covers. The connection is bound to
// the parent, so the action is not called once the parent is gone.
NXFancyButton* transparentButton(QWidget* parent, std::function<void()> action) {
  auto* b = new NXFancyButton(parent);
  b->setFlat(true);
  b->setTitle(std::string());
  QObject::connect(b, &QPushButton::clicked, parent, [action = std::move(action)] { action(); });
  return b;
}

uikit::ImageView* image(QWidget* parent, const char* name) {
  auto* v = new uikit::ImageView(parent);
  v->setImage(QMViewsImage(name));
  return v;
}

}  // namespace

// ---- Two-button dialog

QMMultiProjectorDialogWidget::QMMultiProjectorDialogWidget(QMMultiProjectorDialogView& model,
                                                           QWidget* parent)
    : QMRoundView(parent), model_(model) {
  setBackgroundColor(uikit::Color::white(), uikit::Color::white(), 3);
  title = label(this, std::string(), kRegularFont, 16, hex("#000000", 0.8));
  title->setWraps(true);
  desc = label(this, std::string(), kRegularFont, 12, hex("#000000", 0.6));
  desc->setWraps(true);
  desc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  firstButton = new QMRoundButton(this);
  QObject::connect(firstButton, &QPushButton::clicked, this, [this] { model_.firstButtonPressed(); });
  secondButton = new QMRoundButton(this);
  QObject::connect(secondButton, &QPushButton::clicked, this, [this] { model_.secondButtonPressed(); });
  closeButton = new NXFancyButton(this);
  closeButton->setImage(QMViewsImage("conf_search_page_close_normal"));
  QObject::connect(closeButton, &QPushButton::clicked, this, [this] { model_.closeButtonPressed(); });
  // Fills texts and frames for the size the widget has now; resizeEvent repeats it for the real
  // one.
  refresh();
}

// Copies the model into the widgets. The model does not announce its changes to this widget, so
// whoever changes it has to cause a refresh; for the bar's two dialogs the bar's own refresh()
// does so.
void QMMultiProjectorDialogWidget::refresh() {
  title->setStringValue(model_.title);
  desc->setStringValue(model_.desc);
  desc->setLineSpacing(1);
  firstButton->setBorderColor(model_.firstButton.background, model_.firstButton.background,
                              model_.firstButton.title, regular(12), 15, model_.firstButtonTitle);
  secondButton->setBorderColor(model_.secondButton.background, model_.secondButton.background,
                               model_.secondButton.title, regular(12), 15, model_.secondButtonTitle);
  // The frames depend on the interface language and on the present size, so they are computed
  // again on each refresh and not kept.
  const QMDialogFrames f = QMDialogFramesFor(qmmultiprojector::english(),
                                             uikit::Size{width(), height()});
  place(title, f.title);
  place(desc, f.desc);
  place(firstButton, f.firstButton);
  place(secondButton, f.secondButton);
  place(closeButton, f.closeButton);
  update();
}

// A new height moves every child, because place() subtracts the bottom-left position from the
// parent's height.
void QMMultiProjectorDialogWidget::resizeEvent(QResizeEvent*) { refresh(); }

// ---- Room call panel

QMMultiProjectorCallAllWidget::QMMultiProjectorCallAllWidget(QMMultiProjectorCallAllView& model,
                                                             QWidget* parent)
    : QMRoundView(parent), model_(model) {
  setBackgroundColor(uikit::Color::white(), uikit::Color::white(), 3);
  inRoomLabel = label(this, text("MULTIPROJECTOR_IN_ROOM"), kRegularFont, 14, hex("#000000", 1.0));
  inRoomRoundView = new QMRoundView(this);
  inRoomRoundView->setBackgroundColor(hex("#0079F2"), hex("#1986F3"), 32);
  callOtherLabel = label(inRoomRoundView, text("MULTIPROJECTOR_CALL_OTHERS"), kRegularFont, 14,
                         hex("#FFFFFF"));
  callOtherLabel->setTextAlignment(uikit::TextAlignment::kCenter);
  // Label and button are children of the round view, so their frames count from its corner and the
  // button can cover the whole 311 by 52 area.
  callOtherButton = transparentButton(inRoomRoundView, [this] { model_.callOtherButtonPressed(); });
  callOtherImageView = image(this, "conf_notification_multiprojector");
  callOtherTips = label(this, text("MULTIPROJECTOR_WHI"), kRegularFont, 12, hex("#1F3858", 0.6));
  callOtherTips->setWraps(true);
  // Its frame reaches down over the tip line: the text starts at the icon's
  // line and wraps downward, clear of the tip.
  callOtherTips->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  notInRoomLabel =
      label(this, text("MULTIPROJECTOR_NOT_IN_ROOM"), kRegularFont, 12, hex("#000000", 0.8));
  notInRoomRoundView = new QMRoundView(this);
  notInRoomRoundView->setBackgroundColor(hex("#0079F2", 0.2), hex("#1986F3", 0.2), 32);
  callAllLabel =
      label(notInRoomRoundView, text("MULTIPROJECTOR_CALL"), kRegularFont, 14, hex("#0079F2"));
  callAllLabel->setTextAlignment(uikit::TextAlignment::kCenter);
  callAllButton = transparentButton(notInRoomRoundView, [this] { model_.callAllButtonPressed(); });
  splitLine = new QMRoundBox(this);
  splitLine->setLineColor(hex("#1F3858", 0.1), 1, hex("#D8D8D8", 0.1), 1);
  // Two colours in one line: the first part blue, the second grey.
  callTipsLabel = new uikit::Label(std::string(), this);
  // Rich text is needed for two colours in one label. Unlike the labels made by label(), which are
  // plain text, this one interprets markup, hence the escaping below.
  callTipsLabel->setTextFormat(Qt::RichText);
  callTipsLabel->setFont(regular(12));
  // Both translations are escaped, so a "<" or "&" in them appears as a character. The
  // two-argument form of arg() fills both places in one pass, so a "%2" inside the first text
  // would not be replaced by the second.
  callTipsLabel->setText(
      QString("<span style=\"color:#0079F2\">%1 </span><span style=\"color:rgba(0,0,0,0.6)\">%2</span>")
          .arg(QString::fromStdString(text("MULTIPROJECTOR_CALL_TIPS_1")).toHtmlEscaped(),
               QString::fromStdString(text("MULTIPROJECTOR_CALL_TIPS_2")).toHtmlEscaped()));
  closeButton = new NXFancyButton(this);
  closeButton->setImage(QMViewsImage("conf_search_page_close_normal"));
  QObject::connect(closeButton, &QPushButton::clicked, this, [this] { model_.closeButtonPressed(); });
  layoutSubviews();
}

// Positions are fixed except for the close button. Example of the conversion: in a panel 300 high,
// the in-room button at y 148 with height 52 gets the Qt top 300 - 148 - 52 = 100.
void QMMultiProjectorCallAllWidget::layoutSubviews() {
  place(inRoomLabel, {24, 245, 200, 22});
  place(inRoomRoundView, {25, 148, 311, 52});
  place(callOtherLabel, {0, 17, 311, 22});
  place(callOtherButton, {0, 0, 311, 52});
  place(callOtherImageView, {26, 26, 14, 14});
  // The English text gets room for wrapping: its frame runs from 2 up to 46, while the other
  // languages use one line from 26 to 44. The two top edges lie only 2 points apart, so the text
  // starts at nearly the same height in both cases.
  place(callOtherTips, qmmultiprojector::english() ? uikit::Rect{41, 2, 320, 44}
                                                   : uikit::Rect{41, 26, 280, 18});
  place(notInRoomLabel, {24, 217, 320, 22});
  place(notInRoomRoundView, {25, 76, 311, 52});
  place(callAllLabel, {0, 17, 311, 22});
  place(callAllButton, {0, 0, 311, 52});
  place(splitLine, {24, 55, 312, 1});
  place(callTipsLabel, {24, 2, 312, 20});
  // Follows the size: 22 wide and starting 32 before the edge, it leaves 10 points free at the
  // right and at the top.
  place(closeButton, {width() - 32, height() - 32, 22, 22});
}

void QMMultiProjectorCallAllWidget::resizeEvent(QResizeEvent*) { layoutSubviews(); }

// ---- Outline rows

QMOutlineMemberView::QMOutlineMemberView(QWidget* parent) : QMView(parent) {
  // The fixed size comes first because place() needs the final height. It also lets the
  // constructor set the row's frames once, with no resize handling.
  setFixedSize(kWidth, QMMultiProjectorMemberListViewController::kMemberHeight);
  setBackgroundColor(uikit::Color::white());
  avator = new uikit::ImageView(this);
  avatorView = new QMRoundView(this);
  avatorView->setBackgroundColor(uikit::Color::rgb255(69, 152, 234), uikit::Color::rgb255(69, 152, 234),
                                 90);
  name = label(this, std::string(), kRegularFont, 14, hex("#000000", 0.8));
  desc = label(this, std::string(), kRegularFont, 12, hex("#000000", 0.4));
  splitLine = new QMRoundBox(this);
  splitLine->setLineColor(hex("#1F3858", 0.1), 1, hex("#D8D8D8", 0.1), 1);
  // Holds the call and the microphone button at the same 28 by 28 place. callingTips() shows at
  // most one of them and colours the box to match; hiding the box hides both.
  buttonHoverBox = new QMRoundView(this);
  callButton = new NXFancyButton(buttonHoverBox);
  microphoneButton = new NXFancyButton(buttonHoverBox);
  // Decided once when the row is built; setClient() does not look at it again, although it takes
  // its own staff argument.
  if (!QMClientConfigManager::sharedInstance().isStaff())
    microphoneButton->setDisableShowCurorWhenHover(true);
  inviteOrDeleteView = new QMRoundView(this);
  inviteOrDeleteLabel = label(inviteOrDeleteView, std::string(), kRegularFont, 12, hex("#0079F2"));
  inviteOrDeleteLabel->setTextAlignment(uikit::TextAlignment::kCenter);
  inviteOrDeleteButton = new NXFancyButton(inviteOrDeleteView);
  inviteOrDeleteButton->setFlat(true);
  callOnlineTipsView = new QMRoundView(this);
  callOnlineTipsView->setBackgroundColor(hex("#40B370"), hex("#52BA7E"), hex("#327853"), 90);
  hangupBackView = new QMRoundView(this);
  hangupBackView->setBackgroundColor(uikit::Color::rgb255(240, 70, 49),
                                     uikit::Color::rgb255(241, 88, 69), 90);
  callingAudioLabel = label(this, text("RING_MEMBER_TIPS"), kRegularFont, 12,
                            uikit::Color::rgb255(23, 126, 230));
  inviteCallingLabel =
      label(this, text("MULTIPROJECTOR_WAITING_ACCEPT"), kRegularFont, 14, hex("#1F3858", 0.8));
  inviteCallingLabel->hide();
  callRejectLabel = label(this, std::string(), kRegularFont, 12, hex("#1F3858", 0.6));

  place(avator, {16, 14, 36, 36});
  place(avatorView, {16, 14, 36, 36});
  place(name, {64, 32, 150, 20});
  place(desc, {64, 12, 150, 18});
  place(splitLine, {64, 63, 280, 1});
  place(buttonHoverBox, {224, 18, 28, 28});
  callButton->setGeometry(0, 0, 28, 28);
  microphoneButton->setGeometry(0, 0, 28, 28);
  place(inviteOrDeleteView, {264, 19, 72, 26});
  inviteOrDeleteLabel->setGeometry(0, 4, 72, 18);
  inviteOrDeleteButton->setGeometry(0, 0, 72, 26);
  place(callOnlineTipsView, {42, 14, 10, 10});
  place(hangupBackView, {188, 18, 28, 28});
  // This label, the waiting label and the reject label share one frame. callingTips() shows at
  // most one of the first two and empties the third when there is no reason to give.
  place(callingAudioLabel, {150, 22, 110, 20});
  place(inviteCallingLabel, {150, 22, 110, 20});
  place(callRejectLabel, {150, 22, 110, 20});

  // The handle travels with the deferred call, tying it to this row's lifetime.
  const QMLifetimeHandle life = lifetime_;
  // A generic lambda, since the three notifications carry different payload types and only their
  // client member is used. The uuid is copied and compared on the main thread, so the row is
  // judged by the client it has when the call runs, not by the one it had when the notification
  // came.
  auto update = [this, life](const auto& payload) {
    const std::shared_ptr<QMFeedClient>& feed = payload.client;
    if (!feed) return;
    const std::string uuid = feed->uuid;
    QMOnMain(life, [this, uuid] {
      if (client_ && client_->uuid == uuid) callingTips();
    });
  };
  qmnotify::observe<qmnotify::RingChangeNotification>(this, update);
  qmnotify::observe<qmnotify::AudioVideoChangeNotification>(this, update);
  qmnotify::observe<qmnotify::MultiScreenRejectNotification>(this, update);
}

QMOutlineMemberView::~QMOutlineMemberView() {
  // Removes all three observers, which were registered under this pointer. Without it the centre
  // would go on calling a destroyed row.
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

// Binds the row to a feed and fills it. isOpenAudioMeeting has to be set before this call, because
// the closing callingTips() reads it. A null feed only hides the call controls and ends there.
void QMOutlineMemberView::setClient(const std::shared_ptr<QMFeedClient>& feed, bool staff) {
  client_ = feed;
  setShown(buttonHoverBox, false);
  setShown(callOnlineTipsView, false);
  setShown(hangupBackView, false);
  setShown(callButton, false);
  if (!client_) return;
  const QMParticipant* p = client_->participant.get();
  // A missing participant or member type counts as 0 and takes the external branch further down.
  // Types 1 and 2 can therefore only come from an existing participant, which is why their
  // branches use p without a check.
  const int64_t type = p ? p->memberType.value_or(0) : 0;
  setShown(avator, type != 2);
  setShown(avatorView, type == 2);
  if (type != 2) loadAvatorImage(*avator, *client_);
  setShown(inviteOrDeleteView, !client_->isPublisher);
  name->setStringValue(p ? p->displayName().value_or(std::string()) : std::string());
  std::optional<std::string> phone;
  if (type == 2) {
    const std::string city = p->city.value_or(std::string());
    const std::string bu = p->bu.value_or(std::string());
    if (staff) {
      // Both parts are needed: city "Oslo" and bu "Lab" give "Oslo-Lab", while an empty value on
      // either side gives the general room text.
      desc->setStringValue(!city.empty() && !bu.empty() ? city + "-" + bu
                                                        : text("MULTIPROJECTOR_ROOM_TIPS"));
    } else {
      desc->setStringValue(text("ROOM_COUNT_TIPS"));
    }
    phone = p->extensionPhone;
  } else if (type == 1) {
    desc->setStringValue(p->deptNameSplit().value_or(std::string()));
    phone = p->cellPhone;
  } else {
    desc->setStringValue(text("EXTERNAL_MEMBER_TIPS"));
  }
  // Rooms offer their extension and type 1 members their cell phone; for the rest phone stays
  // empty and counts as no number. Only the picture and the tool tip follow from this: the button
  // is not disabled, so a click still reaches the model.
  const bool hasPhone = StringUtils::isNotEmpty(phone);
  callButton->setImage(QMViewsImage(hasPhone ? "conf_tool_multi_projector_member_call"
                                             : "conf_tool_multi_projector_call_disable"));
  callButton->setToolTip(QString::fromStdString(text(hasPhone ? "CALL_TIPS" : "MULTIPROJECTOR_NO_PHONE")));
  // One button serves both directions: grey "stop" for a feed that receives, blue "add" for one
  // that does not. The panel sends both to the same model call.
  const bool receiving = client_->isMultiProjectorReceive();
  if (receiving) {
    inviteOrDeleteView->setBackgroundColor(hex("#1F3858", 0.1), hex("#EDEFF2"), 13);
    inviteOrDeleteLabel->setTextColor(hex("#1F3858"));
    inviteOrDeleteLabel->setStringValue(text("MULTIPROJECTOR_STOP"));
  } else {
    inviteOrDeleteView->setBackgroundColor(hex("#0079F2", 0.1), hex("#E7F2FC"), 13);
    inviteOrDeleteLabel->setTextColor(hex("#0079F2"));
    inviteOrDeleteLabel->setStringValue(text("MULTIPROJECTOR_ADD"));
  }
  // Has to come last, since it adjusts the visibility set above for ringing and open audio.
  callingTips();
}

// Works in layers, where later blocks override earlier ones: first ringing, then the audio
// meeting, then feeds that do not receive, and last the reject text. Changing the order of the
// blocks changes what the row shows. Besides setClient(), the three notifications call it, so it
// reads the feed's state afresh each time.
void QMOutlineMemberView::callingTips() {
  if (!client_) return;
  const bool audio = client_->isMultiProjectorAudioOpen();
  const bool ringing = client_->isCalling();
  const bool receiving = client_->isMultiProjectorReceive();
  const bool sending = client_->isMultiProjectorSender();
  // Both labels are cleared first, so a row whose ringing has ended shows neither.
  setShown(inviteCallingLabel, false);
  setShown(callingAudioLabel, false);
  // The sender, and a receiver whose audio is not open yet, get the audio ringing label. A feed
  // that is not receiving gets the waiting label and loses its add button for as long as the
  // invitation rings. A receiver with open audio that is not the sender gets no label.
  if (ringing) {
    if (sending) {
      setShown(callingAudioLabel, true);
      setShown(buttonHoverBox, false);
      setShown(callButton, false);
    } else if (receiving && !audio) {
      setShown(callingAudioLabel, true);
      setShown(inviteCallingLabel, false);
      setShown(buttonHoverBox, false);
      setShown(callButton, false);
      setShown(inviteOrDeleteView, true);
    } else if (!receiving) {
      setShown(inviteCallingLabel, true);
      setShown(callingAudioLabel, false);
      setShown(inviteOrDeleteView, false);
    }
  }
  // Without an audio meeting no call control may remain, so this also takes back the audio ringing
  // label set above. The waiting label is left alone, since it belongs to the projection
  // invitation.
  if (!isOpenAudioMeeting) {
    for (QWidget* w : std::initializer_list<QWidget*>{buttonHoverBox, microphoneButton, callButton,
                                                      callOnlineTipsView, callingAudioLabel})
      setShown(w, false);
  } else if (audio) {
    setShown(buttonHoverBox, true);
    setShown(microphoneButton, true);
    setShown(callOnlineTipsView, true);
    setShown(callButton, false);
    const QMParticipant* p = client_->participant.get();
    // A missing participant or call state counts as not muted; only the value 1 shows the mute
    // picture. The tool tip names the action a click would take, not the present state.
    const bool muted = p && p->callState && p->callState->mute == 1;
    if (muted) {
      microphoneButton->setImage(QMViewsImage("conf_tool_multi_projector_member_list_audio_mute"));
      buttonHoverBox->setBackgroundColor(hex("#FF6F00"), hex("#FF7D1A"), hex("#F26900"), 90);
      microphoneButton->setToolTip(QString::fromStdString(text("UMMUTE_MEMBER")));
    } else {
      microphoneButton->setImage(QMViewsImage("conf_tool_multi_projector_member_audio_active"));
      buttonHoverBox->setBackgroundColor(hex("#EDF0F5"), hex("#E7F2FC"), hex("#D1E5FA"), 90);
      microphoneButton->setToolTip(QString::fromStdString(text("MUTE_MEMBER_EX")));
    }
  } else if ((receiving || sending) && !ringing) {
    setShown(microphoneButton, false);
    setShown(callOnlineTipsView, false);
    setShown(buttonHoverBox, true);
    setShown(callButton, true);
    buttonHoverBox->setBackgroundColor(hex("#40B370"), hex("#52BA7E"), hex("#327853"), 90);
  } else {
    for (QWidget* w : std::initializer_list<QWidget*>{buttonHoverBox, microphoneButton, callButton,
                                                      callOnlineTipsView})
      setShown(w, false);
  }
  // Overrides the block above for feeds that neither publish nor receive: the box and the online
  // dot depend on open audio alone. For example, a sender that is not the publisher was just given
  // a call button, and without audio it loses button and box again.
  if (!client_->isPublisher && !receiving) {
    setShown(buttonHoverBox, audio);
    setShown(callOnlineTipsView, audio);
    setShown(callButton, false);
  }
  // Starts empty, so an earlier reason disappears as soon as the feed receives, the code returns
  // to 0 or a code outside 1 to 3 arrives.
  std::string reject;
  if (client_->multiProjectRejectCode != 0 && !receiving) {
    switch (client_->multiProjectRejectCode) {
      case 1: reject = text("MULTIPROJECTOR_INVITE_STATUS_NO_ANSWER"); break;
      case 2: reject = text("MULTIPROJECTOR_INVITE_STATUS_BUSY"); break;
      case 3: reject = text("MULTIPROJECTOR_INVITE_STATUS_REJECT"); break;
      default: break;
    }
  }
  callRejectLabel->setStringValue(reject);
  // The label spans 150 to 260 and the microphone box begins at 224. With open audio the text
  // starts at the left, away from the box; otherwise it ends at 260, close to the add button at
  // 264.
  callRejectLabel->setTextAlignment(audio ? uikit::TextAlignment::kLeft : uikit::TextAlignment::kRight);
}

QMOutlineHeaderView::QMOutlineHeaderView(const std::string& title, QWidget* parent) : QMView(parent) {
  setFixedSize(QMOutlineMemberView::kWidth, QMMultiProjectorMemberListViewController::kHeaderHeight);
  setBackgroundColor(hex("#0079F2", 0.1));
  headerTitle = label(this, title, kMediumFont, 14, hex("#000000", 0.8));
  // Set directly and not through place(), so the 6 counts from the top of the header.
  headerTitle->setGeometry(16, 6, 320, 20);
}

// ---- Member panel

QMMultiProjectorMemberPanelWidget::QMMultiProjectorMemberPanelWidget(
    QMMultiProjectorMemberListViewController& model, QWidget* parent)
    : QMView(parent), model_(model) {
  setBackgroundColor(uikit::Color::white());
  allMemberLabel_ = label(this, text("MULTIPROJECT_ALL_PARTICIPANTS"), kMediumFont, 16, hex("#000000"));
  add_ = new NXFancyButton(this);
  add_->setFancyTitleWithText(text("MULTIPROJECTOR_ADD"), hex("#0079F2"), regular(14),
                              uikit::TextAlignment::kRight);
  QObject::connect(add_, &QPushButton::clicked, this, [this] { model_.addMemberButtonPressed(); });
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Created without a parent because setWidget() below hands it to the scroll area, which then
  // owns it.
  outline_ = new QWidget();
  rowsLayout_ = new QVBoxLayout(outline_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  // The stretch stays the last item and takes the spare height, so a short list keeps its rows at
  // the top.
  rowsLayout_->addStretch(1);
  scroll->setWidget(outline_);
  scroll_ = scroll;
  bottomBar_ = new QMView(this);
  bottomBar_->setBackgroundColor(uikit::Color::white());
  muteAll_ = new NXFancyButton(bottomBar_);
  // The model decides whether the press needs a confirmation and notes it in its dialog.
  // showDialogAt() then opens that dialog at the button, or does nothing.
  QObject::connect(muteAll_, &QPushButton::clicked, this, [this] {
    model_.muteAllButtonPressed();
    showDialogAt(muteAll_);
  });
  model_.setReloadHandler([this] { reloadData(); });
  reloadData();
}

// Everything hangs on the list frame the model gives. With a list at y 50 and height 300, the
// title starts at 50 + 300 + 16 = 366 and the add button at 364, ending 16 before the right edge.
void QMMultiProjectorMemberPanelWidget::layoutSubviews() {
  const uikit::Rect list = model_.memberViewFrame();
  place(scroll_, list);
  place(allMemberLabel_, {16, list.y + list.height + 16, 200, 24});
  place(add_, {width() - 136, list.y + list.height + 14, 120, 30});
  place(bottomBar_, {0, 0, width(), 50});
  muteAll_->setGeometry(16, 10, 160, 30);
  // The model reports whether the bar is wanted; reloadData() takes the same answer as the sign of
  // an audio meeting.
  setShown(bottomBar_, model_.bottomBarShown());
  // Red while somebody can still be muted, grey once everybody is.
  const bool could = model_.isCouldMuteAll();
  muteAll_->setFancyTitleWithText(text("MUTE_ALL_PERSON_TIPS"),
                                  could ? hex("#F04631") : hex("#1F3858", 0.3), regular(14),
                                  uikit::TextAlignment::kLeft);
}

void QMMultiProjectorMemberPanelWidget::resizeEvent(QResizeEvent*) { layoutSubviews(); }

// Rebuilds all rows from the model's current list instead of updating them in place. The click
// handlers keep a row's index, so every change of the list's order or length has to come through
// here, or a click would act on another entry.
void QMMultiProjectorMemberPanelWidget::reloadData() {
  for (QWidget* row : rows_) {
    // Hidden and taken out of the layout at once, since the deletion itself waits for the event
    // loop.
    row->hide();
    rowsLayout_->removeWidget(row);
    // Later: the click being handled may be the row's own.
    row->deleteLater();
  }
  rows_.clear();
  const auto& entries = model_.listWithAllTag();
  const bool audioMeeting = model_.bottomBarShown();
  const bool staff = QMClientConfigManager::sharedInstance().isStaff();
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    QWidget* row = nullptr;
    // An entry without a feed is a section title. It takes up an index like any other, so row
    // numbers match the model's list with the headers counted.
    if (!e.feed) {
      row = new QMOutlineHeaderView(e.title, outline_);
    } else {
      auto* m = new QMOutlineMemberView(outline_);
      // Has to precede setClient(), which already decides from it whether call controls appear.
      m->isOpenAudioMeeting = audioMeeting;
      m->setClient(e.feed, staff);
      setShown(m->splitLine, model_.shouldAddSplitLine(e.feed));
      // The model call may reload the list and retire this very row. As its deletion is deferred,
      // the button still exists when showDialogAt() uses it as the anchor.
      QObject::connect(m->inviteOrDeleteButton, &QPushButton::clicked, this, [this, i, m] {
        model_.addOrDeleteShareButtonPressed(i);
        showDialogAt(m->inviteOrDeleteButton);
      });
      QObject::connect(m->callButton, &QPushButton::clicked, this,
                       [this, i] { model_.inviteMemberAudioButtonPressed(i); });
      QObject::connect(m->microphoneButton, &QPushButton::clicked, this,
                       [this, i] { model_.audioButtonPressed(i); });
      row = m;
    }
    // Inserts at the number of rows so far, which is just before the stretch: the first row goes
    // to 0 and pushes the stretch to 1.
    rowsLayout_->insertWidget(int(rows_.size()), row);
    rows_.push_back(row);
  }
  // Called even when the panel's size is unchanged, because the bottom bar and the colour of the
  // mute button depend on the new list.
  layoutSubviews();
}

// Opens the dialog that the last model call prepared, if there is one. The shown flag is cleared
// before anything else, so each request is used once and a later press does not bring up an old
// question.
void QMMultiProjectorMemberPanelWidget::showDialogAt(QWidget* button) {
  QMMultiProjectorPopoverDialog& d = model_.dialog();
  if (!d.shown) return;
  d.shown = false;
  // The cast gives null for a missing controller as well as for one of another type. The request
  // is dropped then, as its flag is already cleared.
  auto* popover = dynamic_cast<QMMultiProjectorDialogViewController*>(
      QMPopoverViewManager::sharedInstance()->multiProjectorDialogViewController());
  if (!popover) return;
  // Texts and handlers go in before the popover opens, so it does not appear with the content of
  // an earlier question.
  popover->showDialogWithTitle(d.title, d.desc, d.firstButtonTitle, d.secondButtonTitle,
                               d.firstButtonHandler, d.secondButtonHandler);
  popover->currentPopover()->showRelativeToRect(uikit::Rect{0, 0, button->width(), button->height()},
                                                button, uikit::RectEdge::kMaxX);
}

// Null both for an index past the end and for a header row, so callers have to check the result.
QMOutlineMemberView* QMMultiProjectorMemberPanelWidget::memberRow(size_t row) const {
  return row < rows_.size() ? dynamic_cast<QMOutlineMemberView*>(rows_[row]) : nullptr;
}

// ---- The bar

QMMultiProjectorViewBarWidget::QMMultiProjectorViewBarWidget(QMMultiProjectorViewBar& bar,
                                                             QWidget* parent)
    : QMRoundView(parent), bar_(bar) {
  setBackgroundColor(hex("#FFFFFF", 0.6), hex("#FFFFFF", 0.6), 3);
  shareToolBarView = new QMRoundView(this);
  shareToolBarView->setBackgroundColor(hex("#000000", 0.6), hex("#000000", 0.6), 3);
  memberView = new QMRoundView(this);
  memberView->setBackgroundColor(uikit::Color::white(), uikit::Color::white(), 3);
  memberView->hide();
  callAllView = new QMRoundView(this);
  callAllView->setBackgroundColor(uikit::Color::white(), uikit::Color::white(), 3);
  callAllView->hide();
  dialogView = new QMMultiProjectorDialogWidget(bar_.dialogView(), this);
  dialogView->hide();
  // The room call panel and the call dialog lie in the same shell. Each follows its own hidden
  // flag and is visible only while the shell is too.
  callAllWithRoomView = new QMMultiProjectorCallAllWidget(bar_.callAllWithRoomView(), callAllView);
  callAllWithRoomView->hide();
  callAllDialogView = new QMMultiProjectorDialogWidget(bar_.callAllDialogView(), callAllView);
  callAllDialogView->hide();

  QWidget* strip = shareToolBarView;
  shareBarIconBackView = new QMRoundView(strip);
  shareBarIconBackView->setBackgroundColor(hex("#FFFFFF", 0.12), hex("#FFFFFF", 0.12), 90);
  shareImageIcon = image(shareBarIconBackView, "conf_share_notify_icon");
  shareOwnTextField = label(strip, std::string(), kRegularFont, 14, hex("#FFFFFF", 0.8));
  shareingTextField = label(strip, text("MULTIPROJECTOR_IN_PROJECTORING"), kRegularFont, kSharingTextSize,
                            hex("#FFFFFF", 0.8));
  shareTimerTextField = label(strip, "00:00:00", kRegularFont, 14, hex("#FFFFFF", 0.4));
  showMemberBackView = new QWidget(strip);
  showCallBackView = new QWidget(strip);
  stopBackView = new QMRoundView(strip);
  stopBackView->setBackgroundColor(hex("#F04631", 0.5), hex("#F04631", 0.5), 15);

  showMemberIcon = image(showMemberBackView, "conf_tool_multi_projector_view_member");
  // Has no click action: it lies on the member icon as the anchor the tips popover points at.
  showTipsButton = new NXFancyButton(showMemberBackView);
  showTipsButton->setFlat(true);
  memberButtonClickedImageView = image(showMemberBackView, "conf_tool_multi_projector_bar_click");
  memberButtonClickedImageView->hide();
  memberCountBackView = new QMRoundView(showMemberBackView);
  memberCountBackView->setBackgroundColor(hex("#FFFFFF", 0.12), hex("#FFFFFF", 0.12), 8);
  memberCountLabel = label(memberCountBackView, "0", kRegularFont, 12, hex("#FFFFFF", 0.8));
  // Created after the icon, the tips button and the count badge, so it lies above them and takes
  // their clicks.
  memberViewButton = transparentButton(showMemberBackView, [this] { bar_.openMemberViewButtonPressed(); });
  memberViewButton->setToolTip(QString::fromStdString(text("MULTIPROJRECTOR_SHOW_MEMBER_TOOLTIPS")));

  callButtonClickedImageView = image(showCallBackView, "conf_tool_multi_projector_bar_click");
  callButtonClickedImageView->hide();
  showCallIcon = image(showCallBackView, "conf_tool_multi_projector_call");
  callAllButton = transparentButton(showCallBackView, [this] { bar_.openAudioButtonPressed(); });

  stopShareLabel = label(stopBackView, text("STOP_NOTE"), kRegularFont, 14, hex("#FFFFFF", 1.0));
  stopShareLabel->setTextAlignment(uikit::TextAlignment::kCenter);
  stopShareButton = transparentButton(stopBackView, [this] { bar_.stopShareButtonPressed(); });

  // From here on the bar holds a pointer to a child of this widget and a handler that captures the
  // widget. The destructor has to withdraw both.
  bar_.setTipsAnchor(showTipsButton);
  bar_.setChangeHandler([this] { refresh(); });
  // Only Escape while the member panel is open is used here: it closes the panel and answers
  // false. Every other key, and Escape with the panel closed, answers true.
  escape_ = std::make_unique<uikit::KeyDownMonitor>([this](const QKeyEvent& event) {
    if (event.key() != Qt::Key_Escape || bar_.memberViewHidden()) return true;
    bar_.hiddenMemberView();
    return false;
  });
  // Comes after all children exist, since refresh() touches nearly every one of them.
  refresh();
}

// The bar has to exist still at this point. Without the two calls its next change, such as a new
// timer text, would run refresh() on a destroyed widget.
QMMultiProjectorViewBarWidget::~QMMultiProjectorViewBarWidget() {
  bar_.setChangeHandler({});
  bar_.setTipsAnchor(nullptr);
}

// Fixed places inside the tool strip. The member control takes 184 to 232, the call control 234 to
// 272 and the stop button 276 to 344. The place given to the sharing text is only a start, which
// placeSharingText() replaces, so that method has to run later.
void QMMultiProjectorViewBarWidget::shareBarFrame() {
  place(shareBarIconBackView, {16, 11, 32, 32});
  place(shareImageIcon, {9, 10, 14, 12});
  place(shareOwnTextField, {60, 30, 49, 24});
  place(shareingTextField, {96, 30, 100, 24});
  place(shareTimerTextField, {60, 10, 70, 22});
  place(showMemberBackView, {184, 0, 48, 54});
  place(showCallBackView, {234, 0, 38, 54});
  place(stopBackView, {276, 12, 68, 28});
  place(showMemberIcon, {0, 13, 28, 28});
  place(showTipsButton, {0, 13, 28, 28});
  place(memberButtonClickedImageView, {10, 2, 8, 4});
  place(memberCountBackView, {22, 29, 23, 16});
  place(memberCountLabel, {6, 3, 23, 16});
  place(memberViewButton, {0, 13, 45, 32});
  place(callButtonClickedImageView, {10, 2, 8, 4});
  place(showCallIcon, {0, 13, 28, 28});
  place(callAllButton, {0, 13, 38, 34});
  place(stopShareLabel, {2, 1, 64, 28});
  place(stopShareButton, {0, 0, 68, 28});
}

// The name keeps its 49 points (a longer one ends in an ellipsis, whole in
// its tool tip) and "is projecting" follows the name as drawn, up to the
// member button, so the two never run into each other. A status longer than
// its room (the English one) is drawn a little smaller rather than cut.
void QMMultiProjectorViewBarWidget::placeSharingText() {
  const QFontMetrics metrics(shareOwnTextField->font());
  const int name = std::min(49, metrics.horizontalAdvance(shareOwnTextField->text()));
  // With a name 30 wide and a space of 4, x is 94 and the room is 184 - 94 = 90. A name 80 wide
  // counts as 49, which gives x 113 and room 71. Without a name the text starts at 60 and may take
  // the full 100.
  const int x = 60 + name + (name > 0 ? metrics.horizontalAdvance(QLatin1Char(' ')) : 0);
  const int room = std::min(100, 184 - x);
  QFont font = shareingTextField->font();
  // Starts from the full size every time, so a shorter name brings the larger text back. If no
  // size fits, the loop ends with the smallest one set.
  for (int size = kSharingTextSize; size >= kSharingTextSmallest; --size) {
    font.setPixelSize(size);
    if (QFontMetrics(font).horizontalAdvance(shareingTextField->text()) <= room) break;
  }
  // refresh() runs on each change of the bar, so the font is set only when it differs.
  if (font != shareingTextField->font()) shareingTextField->setFont(font);
  place(shareingTextField, {x, 30, room, 24});
}

// Brings every widget in line with the bar, whatever has changed. It works from the outside
// inward: the bar's own size, the strip, the strip's children, then the panel shells and their
// contents, because each step reads the height of its parent.
void QMMultiProjectorViewBarWidget::refresh() {
  const uikit::Rect frame = bar_.frame();
  setFixedSize(frame.width, frame.height);
  place(shareToolBarView, bar_.toolStripFrame());
  shareBarFrame();

  // The member panel's content follows the bar's service.
  if (bar_.memberViewController() != memberModel_) {
    // The old panel refers to the old list model, so it is deleted before a panel for the new one
    // is made. The stored model pointer is only compared, never followed. Before setup both
    // pointers are null and no panel exists.
    delete memberPanel;
    memberPanel = nullptr;
    memberModel_ = bar_.memberViewController();
    if (memberModel_) memberPanel = new QMMultiProjectorMemberPanelWidget(*memberModel_, memberView);
  }
  const bool memberShown = !bar_.memberViewHidden();
  const bool callShown = !bar_.callAllViewHidden();
  const bool stopShown = !bar_.dialogView().hidden;
  // The bar opens at most one panel at a time, so the three shells can share a frame. With no
  // panel open they keep their last frame and are hidden below.
  if (const std::optional<uikit::Rect> panel = bar_.panelFrame()) {
    for (QWidget* v : std::initializer_list<QWidget*>{memberView, callAllView, dialogView}) place(v, *panel);
  }
  setShown(memberView, memberShown);
  setShown(callAllView, callShown);
  setShown(dialogView, stopShown);
  // Sized after its shell has been placed; a change of size makes the panel lay itself out again.
  if (memberPanel) memberPanel->setGeometry(0, 0, memberView->width(), memberView->height());
  callAllWithRoomView->setGeometry(0, 0, callAllView->width(), callAllView->height());
  callAllDialogView->setGeometry(0, 0, callAllView->width(), callAllView->height());
  setShown(callAllWithRoomView, !bar_.callAllWithRoomView().hidden);
  setShown(callAllDialogView, !bar_.callAllDialogView().hidden);
  // Needed besides the resize handling, because a dialog's texts can change while its size stays
  // the same.
  dialogView->refresh();
  callAllDialogView->refresh();

  setShown(memberButtonClickedImageView, !bar_.memberMarkHidden());
  setShown(callButtonClickedImageView, !bar_.callMarkHidden());
  shareOwnTextField->setStringValue(bar_.shareOwnText());
  // Measures the name as the label holds it, so it has to follow the line that sets the name.
  placeSharingText();
  shareTimerTextField->setStringValue(bar_.timerText());
  memberCountLabel->setStringValue(bar_.memberCountText());
  callAllButton->setToolTip(QString::fromStdString(bar_.callButtonToolTip()));
  update();
}
