/*
 * Builds the projection window and joins its views to a projection service. The constructor makes
 * the window, then windowDidLoad makes the service, the layout, hub and viewer list controllers,
 * the views and the hooks, and joins the service last. Clicks travel from the views to those
 * controllers, which reach each other through weak pointers and come back to the views through
 * hooks tied to lifetime_. Full screen is one flag, fullScreen_: setFullScreen changes the window,
 * and changeViewForFullScreen then lays out the content and moves the single hub view between its
 * two hosts. The exported class at the end forwards to this controller.
 */
#include "qmmultiprojector/qmmultiprojectorwindow.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmmultiprojector/qmmultiprojectorending.h"
#include "qmmultiprojector/qmmultiprojectortips.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmmoreview.h"
#include "qmviews/qmtoastmanager.h"
#include "qmviews/qmviewshost.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwindowmanager.h"
#include "rtcbackends/backend_choice.h"
#include "uikit/desktop.h"
#include "uikit/image_view.h"

namespace {

using uikit::Rect;
constexpr const char* kWindowLog = "QMMultiProjectorWindowController";

// One preparer for the whole process, shared by every controller. It is made on first use and
// never freed, so no static construction or destruction order can leave a caller with a dead
// object. The reference lets setServicePreparer assign to it.
QMMultiProjectorWindowControllerImpl::ServicePreparer& servicePreparer() {
  static QMMultiProjectorWindowControllerImpl::ServicePreparer* preparer =
      new QMMultiProjectorWindowControllerImpl::ServicePreparer();
  return *preparer;
}

std::string windowText(const char* key) { return QMBundleText(key); }

// An unset color leaves the label's own text colour. The parent owns the label, so callers keep
// only a plain pointer.
uikit::Label* hubLabel(QWidget* parent, const char* key, const char* font, const QMColor& color) {
  auto* label = new uikit::Label(windowText(key), parent);
  label->setFont(QMFontUtils::fontWithName(font, 12));
  if (color) label->setTextColor(*color);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// Turns a design rect with a bottom-left origin into Qt's top-left one. The height must be that of
// the widget's parent: a rect 40 high at y 30 in an 82 high parent gets its top at 82 - 30 - 40 =
// 12.
void place(QWidget* w, Rect bottomLeft, int containerHeight) {
  const Rect r = uikit::rectFromBottomLeft(bottomLeft, containerHeight);
  w->setGeometry(r.x, r.y, r.width, r.height);
}

}  // namespace

// ---- Window.

QMMultiProjectorWindow::QMMultiProjectorWindow(uikit::Size size) : uikit::Window(size) {
  uikit::Window::setBorderless(true);
  setBackgroundColor(uikit::Color::clear());
}

// A mask has a fixed shape and does not follow the window's size, so it is built anew on each
// resize; an old one would clip a window that has grown. The resize handler runs last, when the
// window has its new size and shape.
void QMMultiProjectorWindow::resizeEvent(QResizeEvent* event) {
  uikit::Window::resizeEvent(event);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), kQMMultiProjectorCornerRadius, kQMMultiProjectorCornerRadius);
  // Full screen shows square corners.
  if (isFullScreen()) {
    clearMask();
  } else {
    // A mask is made of whole pixels, so the rounded path is first flattened to a polygon with
    // integer points.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
  }
  if (resized_) resized_();
}

// ---- Hub view.

QMMultiProjectorHubView::QMMultiProjectorHubView(QMMultiProjectorHubViewController& hub, QWidget* parent)
    : QMView(parent) {
  setBackgroundColor(uikit::Color::white());
  const QMColor grey = QMColorUtils::colorWithHex("#1F3858", 0.6);
  // The three colours are for the resting, hovered and clicked states. The view is a child of this
  // one and is freed with it.
  auto group = [this](QMColor bg, QMColor hover, QMColor click) {
    auto* v = new QMRoundView(this);
    v->setBackgroundColor(bg, hover, click, 90);
    return v;
  };
  shareBackView = group(QMColorUtils::colorWithHex("#EDF0F5", 1), QMColorUtils::colorWithHex("#E7F2FC", 1),
                        QMColorUtils::colorWithHex("#D1E5FA", 1));
  fullScreenBackView = group(QMColorUtils::colorWithHex("#EDF0F5", 1),
                             QMColorUtils::colorWithHex("#E7F2FC", 1), QMColorUtils::colorWithHex("#D1E5FA", 1));
  exitBackView = group(QMColorUtils::colorWithHex("#FF3B30", 1), QMColorUtils::colorWithHex("#F04631", 1),
                       QMColorUtils::colorWithHex("#F03118", 1));
  shareScreenLabel = hubLabel(this, "MULTIPROJECTOR_START_IN_HUB", "PingFangSC-Regular", grey);
  fullScreenLabel = hubLabel(this, "FULLSCREEN_TIPS", "PingFangSC-Regular", grey);
  exitMeetingLabel = hubLabel(this, "MULTIPROJECTOR_STOP_AUDIO_MEETING", "PingFangSC-Regular", grey);
  // The count stays blank until the controller's memberCount hook writes a number.
  memberCountLabel = hubLabel(this, "", "PingFangSC-Medium", QMColorUtils::colorWithHex("#0079F2", 1));
  memberCountLabel->setStringValue("");
  moreButton = new NXFancyButton(this);
  moreButton->setObjectName("multiProjectorMoreButton");
  moreButton->setImage(QMViewsImage("conf_multiprojector_hub_more"));
  moreButton->setToolTip(QString::fromStdString(windowText("More_ToolTip")));
  memberButton = new NXFancyButton(this);
  memberButton->setObjectName("multiProjectorMemberButton");
  memberButton->setImage(QMViewsImage("conf_multiprojector_hub_member"));
  // The round buttons' pictures, centred in them.
  auto picture = [](QMRoundView* round, const char* name) {
    auto* v = new uikit::ImageView(round);
    v->setImage(QMViewsImage(name));
    // A 24 pixel picture with 8 on each side fills the 40 pixel round button: 8 + 24 + 8.
    v->setGeometry(8, 8, 24, 24);
    v->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    return v;
  };
  shareImageView = picture(shareBackView, "conf_multiprojector_hub_share");
  fullScreenImageView = picture(fullScreenBackView, "conf_multiprojector_hub_full_screen");
  exitImageView = picture(exitBackView, "conf_multiprojector_hub_exit");
  topLine = new QMView(this);
  topLine->setBackgroundColor(QMColorUtils::colorWithHex("#BBC3CC", 1));
  // The click handlers keep a reference to hub, not a copy, so the hub controller must be alive
  // whenever a button here can be clicked.
  QObject::connect(moreButton, &QPushButton::clicked, this, [&hub] { hub.moreButtonPressed(); });
  QObject::connect(memberButton, &QPushButton::clicked, this, [&hub] { hub.memberListButtonPressed(); });
  // Lays a plain button over the whole round view. It is created after the picture and so lies
  // above it and takes the clicks, while its transparent style lets the picture and the round
  // colour show through.
  auto press = [this](QMRoundView* view, std::function<void()> action) {
    auto* button = new QPushButton(view);
    // The name is chosen by comparing pointers, so the three round views must exist before press
    // is called. A view that is neither share nor full screen gets the exit name.
    button->setObjectName(view == shareBackView        ? "multiProjectorShareButton"
                          : view == fullScreenBackView ? "multiProjectorFullScreenButton"
                                                       : "multiProjectorExitButton");
    button->setFlat(true);
    button->setStyleSheet("background: transparent; border: none;");
    button->setGeometry(0, 0, 40, 40);
    QObject::connect(button, &QPushButton::clicked, this, std::move(action));
  };
  press(shareBackView, [&hub] { hub.shareScreenButtonPressed(); });
  press(fullScreenBackView, [&hub] { hub.fullScreenButtonPressed(); });
  press(exitBackView, [&hub] { hub.leaveRoomButtonPressed(); });
  // Comes last because it places every child made above.
  updateSubViewsLoc();
}

// The flag is an input to the frame calculation, which decides whether there is an exit group, so
// a change needs a new layout at once.
void QMMultiProjectorHubView::setIsOpenAudioMeeting(bool open) {
  isOpenAudioMeeting_ = open;
  updateSubViewsLoc();
}

// Computes all frames again from the size, the audio flag and the language, and keeps nothing from
// the previous pass. It can therefore be called at any time after construction.
void QMMultiProjectorHubView::updateSubViewsLoc() {
  const int W = width();
  const int H = height();
  // The language is read from the text bundle itself, so the frames match the texts that the
  // labels show.
  const bool english = windowText("Language") == "english";
  const QMHubFrames f = QMHubFramesFor(W, H, isOpenAudioMeeting_, english);
  // The inner rects are relative to the group, so the group's origin is added before the turn to
  // Qt coordinates. Both widgets are shown again because an earlier pass may have hidden the exit
  // pair.
  auto groupAt = [&](QMRoundView* round, uikit::Label* label, Rect group, Rect roundIn, Rect labelIn) {
    round->setHidden(false);
    label->setHidden(false);
    place(round, Rect{group.x + roundIn.x, group.y + roundIn.y, roundIn.width, roundIn.height}, H);
    place(label, Rect{group.x + labelIn.x, group.y + labelIn.y, labelIn.width, labelIn.height}, H);
  };
  // Inside a group 52 wide the 40 pixel button has 6 on each side. The label covers y 12 to 30
  // from the bottom, so the button, which starts at 30, sits directly on top of it.
  const Rect round52{6, 30, 40, 40};
  const Rect label52{0, 12, 52, 18};
  groupAt(shareBackView, shareScreenLabel, f.shareGroup, round52, label52);
  groupAt(fullScreenBackView, fullScreenLabel, f.fullScreenGroup, f.fullScreenRound, f.fullScreenLabel);
  // No exit group means that button and label both disappear; hiding only one would leave the
  // other at its old place.
  if (f.exitGroup) {
    groupAt(exitBackView, exitMeetingLabel, *f.exitGroup, round52, label52);
  } else {
    exitBackView->hide();
    exitMeetingLabel->hide();
  }
  place(moreButton, f.moreButton, H);
  place(memberButton, f.memberButton, H);
  place(memberCountLabel, f.memberCountLabel, H);
  place(topLine, f.topLine, H);
}

void QMMultiProjectorHubView::resizeEvent(QResizeEvent* event) {
  QMView::resizeEvent(event);
  updateSubViewsLoc();
}

// ---- Viewer list view.

QMMultiProjectorViewerListView::QMMultiProjectorViewerListView(QMMultiProjectorViewerListViewController& list,
                                                               QWidget* parent)
    : QMView(parent), list_(list) {
  setBackgroundColor(uikit::Color::white());
  onlineTextLabel = new uikit::Label(windowText("MULTIPROJECTOR_VIEWER_PARTICIPANTS"), this);
  onlineTextLabel->setFont(QMFontUtils::fontWithName("PingFangSC-Medium", 16));
  onlineTextLabel->setTextColor(QMColorUtils::colorWithHex("#000000", 1));
  onlineTextLabel->setGeometry(16, 8, 200, 28);
  // The rows live in a widget of their own that starts at 44, below the heading, which ends at 8 +
  // 28 = 36. Reloading can then delete rows without touching the heading.
  body_ = new QWidget(this);
  body_->setGeometry(0, 44, 240, 2000);
}

// Rebuilds the whole list rather than updating rows in place. Deleting a row also deletes its
// child labels, so the pointers in shareIcons are dead after the first loop and must be cleared
// along with rows.
void QMMultiProjectorViewerListView::reloadData() {
  for (QWidget* row : rows) delete row;
  rows.clear();
  shareIcons.clear();
  for (size_t i = 0; i < list_.numberOfRows(); ++i) {
    auto row = list_.rowAt(long(i));
    // An entry without a feed gets no view. The y position comes from i, while rows and shareIcons
    // hold only the views made, so an index into them can differ from the list's own index.
    if (!row || !row->feed) continue;
    auto* view = new QMView(body_);
    view->setBackgroundColor(uikit::Color::white());
    view->setGeometry(0, int(i) * 48, 240, 48);
    auto* name = new uikit::Label(row->feed->display(), view);
    name->setFont(QMFontUtils::fontWithName("PingFangSC-Regular", 14));
    name->setTextColor(QMColorUtils::colorWithHex("#1F3858", 1));
    auto* icon = new uikit::Label(windowText("MULTIPROJECTOR_SHARING_ICON"), view);
    icon->setTextColor(QMColorUtils::colorWithHex("#0079F2", 1));
    // The status takes the room its text needs, up to half the row, and the
    // name ends before it: a longer word ("sharing") is not cut.
    const int status = std::clamp(icon->fontMetrics().horizontalAdvance(icon->text()) + 2, 40, 112);
    icon->setGeometry(230 - status, 12, status, 24);
    icon->setHidden(!row->shareIcon);
    // The name starts at 16 and stops 4 before the status. For a status 62 wide the icon starts at
    // 230 - 62 = 168 and the name is min(170, 148) = 148 wide, ending at 164. At the smallest
    // status, 40, the sum gives exactly 170, the width used when nothing is shared.
    name->setGeometry(16, 12, row->shareIcon ? std::min(170, 230 - status - 4 - 16) : 170, 24);
    // Qt does not show a child by itself when it is added to a parent that is already visible, as
    // happens on a reload of an open list.
    view->show();
    rows.push_back(view);
    shareIcons.push_back(icon);
  }
}

// ---- More menu.

QMMultiProjectorMoreViewController::QMMultiProjectorMoreViewController(const std::string& nibName,
                                                                       std::shared_ptr<QMBundle> bundle)
    : QMPopoverContentViewController(nibName, std::move(bundle), uikit::PopoverBehavior::kTransient) {}

// Builds three entries 38 high at y 10, 50 and 90. The last ends at 128, which leaves the same
// margin of 10 at the bottom of the 138 high menu as at the top.
void QMMultiProjectorMoreViewController::loadView() {
  auto* root = new QMView();
  root->setBackgroundColor(uikit::Color::white());
  root->resize(138, 138);
  const QMColor grey = QMColorUtils::colorWithHex("#1F3858", 0.6);
  const QFont font = QMFontUtils::fontWithName("PingFangSC-Regular", 14);
  // round and button are references to the controller's fields, which the helper fills in;
  // updateSubViewLayout uses the round views afterwards.
  auto entry = [&](QMRoundView*& round, NXFancyButton*& button, const char* key, int y,
                   std::function<void()> action) {
    round = new QMRoundView(root);
    round->setBackgroundColor(uikit::Color::white(), QMColorUtils::colorWithHex("#1F3858", 0.06), 0);
    round->setGeometry(0, y, 138, 38);
    button = new NXFancyButton(round);
    button->setFancyTitleWithText(windowText(key), grey, font);
    button->setGeometry(0, 0, 138, 38);
    // With root as the context, the connection ends when the view is destroyed, so a click cannot
    // outlive the menu's widgets.
    QObject::connect(button, &QPushButton::clicked, root, std::move(action));
  };
  entry(helpRoundView, helpGuidButton, "MULTIPROJECTOR_HELP_TIPS", 10, [this] { helpButtonPressed(); });
  entry(aboutRoundView, aboutButton, "MULTIPROJECTOR_ABOUT", 50, [this] { showAboutPanel(); });
  entry(feedRoundView, feedbackButton, "FEED_BACK_TIPS", 90, [this] { feedBackPressed(); });
  // Must come before updateSubViewLayout, which resizes the menu through view().
  setView(root);
  updateSubViewLayout();
}

// Staff keep the full menu. For others only the about entry stays, moved up to y 58 - 10 - 38 =
// 10, so a menu 58 high keeps a margin of 10 above and below it.
void QMMultiProjectorMoreViewController::updateSubViewLayout() {
  if (QMClientConfigManager::sharedInstance().isStaff()) return;
  feedRoundView->hide();
  helpRoundView->hide();
  view()->setGeometry(0, 0, 138, 58);
  aboutRoundView->setGeometry(0, 58 - 10 - 38, 138, 38);
  // The popover takes its content's size.
  view()->resize(138, 58);
  view()->update();
}

// The deployment's addresses are the meeting window's more menu's settings.
void QMMultiProjectorMoreViewController::helpButtonPressed() {
  // The menu may have no popover around it, hence the check. It is closed before the page opens,
  // so it does not stay up over it.
  if (currentPopover()) currentPopover()->close();
  QMViewsOpenURL(QMMoreMenuSettings::current().helpGuideAddress);
}

void QMMultiProjectorMoreViewController::feedBackPressed() {
  if (currentPopover()) currentPopover()->close();
  // The address follows the language of the text bundle: one for English and one shared by all
  // other languages.
  const QMMoreMenuSettings settings = QMMoreMenuSettings::current();
  QMViewsOpenURL(windowText("Language") == "english" ? settings.feedbackAddressEnglish
                                                     : settings.feedbackAddressOther);
}

// Returns the name that was given to the about panel, so a caller can tell which title was shown.
std::string QMMultiProjectorMoreViewController::showAboutPanel() {
  // No system version to compare here: the newer-system branch, the panel
  // with the projector's own name.
  const std::string name = windowText("MULTIPROJECTOR_VORNIK");
  QMLogInfo(kWindowLog, "about %s", name.c_str());
  if (currentPopover()) currentPopover()->close();
  QMAboutPanel::shared().orderFrontStandardAboutPanel(name);
  return name;
}

// ---- Controller.

QMMultiProjectorWindowControllerImpl::QMMultiProjectorWindowControllerImpl(
    const std::optional<std::string>& uuid, const std::optional<std::string>& clientMode, bool withAudio,
    const std::optional<std::string>& projectId)
    : conferenceUuid_(uuid),
      clientMode_(clientMode.value_or("")),
      projectId_(projectId.value_or("")),
      openAudioInit_(withAudio) {
  // A missing uuid is only logged. Construction goes on and the service is made with the empty
  // optional.
  if (!uuid) QMLogWarn(kWindowLog, "multi-projector window without a meeting uuid");
  // Registers the projector's popovers and window factory before windowDidLoad builds anything.
  // The more menu is registered separately just below, and the hub's showMore hook later asks the
  // popover manager for it.
  QMMultiProjectorRegister();
  QMPopoverViewManager::registerFactory(
      QMMultiProjectorMoreViewController::kClassName,
      [](const std::string& nibName, std::shared_ptr<QMBundle> bundle)
          -> std::unique_ptr<QMPopoverContentViewController> {
        return std::make_unique<QMMultiProjectorMoreViewController>(nibName, std::move(bundle));
      });
  // The window must exist before windowDidLoad, which moves it and makes it the parent of all
  // content.
  window_ = std::make_unique<QMMultiProjectorWindow>(uikit::Size{kQMMultiProjectorNormalFrame.width,
                                                                 kQMMultiProjectorNormalFrame.height});
  windowDidLoad();
  QMWindowManager::sharedInstance()->parentWindowInit(window_.get());
}

// The service was also handed to the other controllers and may outlive this one, so its data
// source is replaced with an empty one here.
QMMultiProjectorWindowControllerImpl::~QMMultiProjectorWindowControllerImpl() {
  if (service_) service_->setDataSource({});
}

void QMMultiProjectorWindowControllerImpl::windowDidLoad() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen an empty rect is used, so the origin is still computed and nothing is
  // dereferenced.
  const QRect s = screen ? screen->geometry() : QRect();
  const uikit::Point origin = QMMultiProjectorCentredOrigin(Rect{s.x(), s.y(), s.width(), s.height()},
                                                            window_->contentSize());
  window_->move(origin.x, origin.y);
  // Only the exact word "sender" selects this mode; a missing or different mode takes the other
  // branch everywhere below.
  const bool sender = clientMode_ == "sender";
  // The third argument is true for every mode except sender. Only a sender passes its project id;
  // the others pass an empty string, not an absent value.
  service_ = QMMakeProjectionService(
      conferenceUuid_, 1, !sender,
      sender ? std::optional<std::string>(projectId_) : std::optional<std::string>(std::string()));
  hidesOnDeactivate_ = sender;
  if (sender) {
    // The handler captures a copy of the handle because it also uses this. The handle is tested
    // before window_ is read, so a state change that arrives after the controller has gone touches
    // nothing.
    const QMLifetimeHandle life = lifetime_;
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, window_.get(),
                     [this, life](Qt::ApplicationState state) {
                       // Without a window manager the application loses the
                       // keyboard whenever a window of its own goes, and
                       // nothing would bring the window back.
                       if (!uikit::hasWindowManager()) return;
                       if (life.alive() && state != Qt::ApplicationActive && window_)
                         window_->orderOut();
                     });
  }
  // The audio choice reaches the service before the controllers are built on it and before it
  // joins.
  service_->hostAsksAudioMeetingForMultiProjector(openAudioInit_);
  layout_ = QMMultiProjectorLayoutViewController::create(service_);
  // The hub and list callbacks hold the layout controller weakly. They do not keep it alive, and a
  // callback that comes after it has gone does nothing.
  std::weak_ptr<QMMultiProjectorLayoutViewController> weakLayout = layout_;
  hub_ = QMMultiProjectorHubViewController::create(
      service_,
      [weakLayout] {
        if (auto l = weakLayout.lock()) l->fullscreenButtonPressed();
      },
      [weakLayout] {
        if (auto l = weakLayout.lock()) l->memberButtonPressed();
      });
  viewerList_ = std::make_unique<QMMultiProjectorViewerListViewController>(
      service_,
      [weakLayout](int32_t count) {
        if (auto l = weakLayout.lock()) l->changeMemberCountLabel(count);
      },
      [weakLayout] {
        if (auto l = weakLayout.lock()) l->memberButtonPressed();
      });

  // The content.
  const int W = kQMMultiProjectorNormalFrame.width;
  const int H = kQMMultiProjectorNormalFrame.height;
  root_ = new QMView(window_.get());
  root_->setBackgroundColor(uikit::Color::white());
  root_->setGeometry(0, 0, W, H);
  meetingTitle_ = new uikit::Label("", root_);
  meetingTitle_->setFont(QMFontUtils::fontWithName("PingFangSC-Medium", 14));
  meetingTitle_->setTextColor(QMColorUtils::colorWithHex("#1F3858", 1));
  meetingTitle_->setAlignment(Qt::AlignCenter);
  // Leaving 120 free on both sides keeps the title centred and clear of the close button, which
  // ends at 12 + 24 = 36.
  meetingTitle_->setGeometry(120, 10, W - 240, 24);
  closeButton_ = new NXFancyButton(root_);
  closeButton_->setObjectName("multiProjectorCloseButton");
  closeButton_->setImage(QMViewsImage("conf_search_page_close_normal"));
  closeButton_->setGeometry(12, 10, 24, 24);
  // The button asks the layout controller to close instead of closing the window itself, so that
  // controller decides what happens next.
  QObject::connect(closeButton_, &QPushButton::clicked, root_, [weakLayout] {
    if (auto l = weakLayout.lock()) l->closeButtonPressed();
  });
  contentView_ = new QMView(root_);
  contentView_->setBackgroundColor(uikit::Color::white());
  contentView_->setGeometry(0, 0, W, H);
  // Hidden until the contentShown hook fires. Until then loadingView_ covers everything below the
  // 44 pixel title strip.
  contentView_->hide();
  videoView_ = new QMMultiProjectorView(contentView_);
  place(videoView_, kQMMultiProjectorVideoFrame, H);
  // The video view asks for the state each time, so fullScreen_ remains the only copy.
  videoView_->setFullScreenReader([this] { return isFullScreen(); });
  bottemView_ = new QMView(contentView_);
  place(bottemView_, Rect{0, 0, W, 82}, H);
  hubView_ = new QMMultiProjectorHubView(*hub_, bottemView_);
  hubView_->setGeometry(0, 0, W, 82);
  viewerListView_ = new QMMultiProjectorViewerListView(*viewerList_, videoView_->memberView());
  // The list fills the member column whatever its size.
  auto* fill = new QVBoxLayout(videoView_->memberView());
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(viewerListView_);
  loadingView_ = new QMView(root_);
  loadingView_->setBackgroundColor(QMColorUtils::colorWithHex("#CCE4FC", 1.0));
  loadingView_->setGeometry(0, 44, W, H - 44);
  // The title and close button were created before the content and loading views, and later
  // siblings lie on top in Qt, so both are raised again to stay visible and clickable.
  meetingTitle_->raise();
  closeButton_->raise();
  viewerList_->setReloadHandler(lifetime_.guard([this] { viewerListView_->reloadData(); }));

  QMMultiProjectorLayoutViewController::Hooks hooks;
  hooks.contentShown = lifetime_.guard([this] {
    loadingView_->hide();
    contentView_->show();
    meetingTitle_->raise();
    closeButton_->raise();
  });
  hooks.title = lifetime_.guard([this](const std::string& t) { meetingTitle_->setStringValue(t); });
  // These three hooks lead from the layout controller to the hub, again weakly. The hub already
  // refers back to the layout, and strong pointers both ways would keep the pair alive for good.
  hooks.startMProjectorForSender = [hub = std::weak_ptr<QMMultiProjectorHubViewController>(hub_)] {
    if (auto h = hub.lock()) h->startMProjectorForSender();
  };
  hooks.isKickByOthers = [hub = std::weak_ptr<QMMultiProjectorHubViewController>(hub_)] {
    if (auto h = hub.lock()) h->isKickByOthers();
  };
  hooks.leaveRoomWithDialog = [hub = std::weak_ptr<QMMultiProjectorHubViewController>(hub_)] {
    if (auto h = hub.lock()) h->leaveRoomWithDialog();
  };
  // This hook has to return a value, so it tests the lifetime handle itself and answers false once
  // the controller has gone.
  hooks.isFullScreen = [this, life = lifetime_.handle()] { return life.alive() && isFullScreen(); };
  hooks.toggleFullScreen = lifetime_.guard([this] { setFullScreen(!isFullScreen()); });
  hooks.changeViewForFullScreen =
      lifetime_.guard([this](bool full) { changeViewForFullScreen(full); });
  hooks.hideWindow = lifetime_.guard([this] { window_->orderOut(); });
  // Affects only the hub area over the video, which hosts the hub in full screen, and not the
  // strip at the bottom of the normal window.
  hooks.hubShown =
      lifetime_.guard([this](bool shown) { videoView_->hubView()->setHidden(!shown); });
  hooks.memberCount = lifetime_.guard(
      [this](int n) { hubView_->memberCountLabel->setStringValue(std::to_string(n)); });
  hooks.toggleMemberList = lifetime_.guard([this] {
    // isHidden reads the widget's own flag. isVisible would also be false while the window is off
    // screen, and the toggle would then go the wrong way.
    QWidget* member = videoView_->memberView();
    member->setHidden(!member->isHidden());
  });
  layout_->setHooks(hooks);
  layout_->setRendererView(videoView_->rendererView());
  QMMultiProjectorHubViewController::Hooks hubHooks;
  hubHooks.shareLabel = lifetime_.guard(
      [this](const std::string& t) { hubView_->shareScreenLabel->setStringValue(t); });
  hubHooks.openAudioMeeting =
      lifetime_.guard([this](bool open) { hubView_->setIsOpenAudioMeeting(open); });
  hubHooks.orderOut = lifetime_.guard([this] { window_->orderOut(); });
  hubHooks.bringToFront = lifetime_.guard([this] { window_->makeKeyAndOrderFront(); });
  // The popover is placed against the button's own rect in the button's coordinates. If the menu
  // or its popover does not exist, the press does nothing.
  hubHooks.showMore = lifetime_.guard([this] {
    auto* more = QMPopoverViewManager::sharedInstance()->multiProjectorMoreViewController();
    if (more && more->currentPopover())
      more->currentPopover()->showRelativeToRect(
          Rect{0, 0, hubView_->moreButton->width(), hubView_->moreButton->height()}, hubView_->moreButton,
          uikit::RectEdge::kMinY);
  });
  hub_->setHooks(hubHooks);
  // Applies the audio state as it is now, so the first layout of the hub does not wait for the
  // openAudioMeeting hook.
  hubView_->setIsOpenAudioMeeting(service_->multiProjector().isOpenAudioMeetingForMultiProjector);
  // Closing the window goes through windowShouldClose, so it runs the same ending as a call from
  // the exported class.
  window_->setWillCloseHandler(lifetime_.guard([this] { windowShouldClose(); }));
  // Esc ends the full screen as the desktop's own exit does.
  window_->setFullScreenExitHandler(lifetime_.guard([this] { setFullScreen(false); }));
  // The system sizes a full-screen window after the change: follow it.
  window_->setResizeHandler(lifetime_.guard([this] {
    // Ordinary resizes are ignored. setFullScreen sets the flag before it changes the window, so
    // the resize that follows passes this test and the content gets the real screen size.
    if (fullScreen_) changeViewForFullScreen(true);
  }));
  // Needs the title hook, so it must stay after setHooks.
  layout_->showWindowTitle();
  // The last point at which the service can be changed before it joins, with all hooks already in
  // place. An empty preparer is skipped.
  if (servicePreparer()) servicePreparer()(service_);
  // join: a projection always talks to the meeting API over HTTP, made here
  // unless the service already has one.
  service_->join();
}

// Affects controllers built after this call, since the preparer is read once in windowDidLoad.
// Passing an empty function removes it.
void QMMultiProjectorWindowControllerImpl::setServicePreparer(ServicePreparer preparer) {
  servicePreparer() = std::move(preparer);
}

bool QMMultiProjectorWindowControllerImpl::isFullScreen() const { return fullScreen_; }

// Asking for the current state does nothing, which also stops a callback from the window or the
// layout from starting the same change twice.
void QMMultiProjectorWindowControllerImpl::setFullScreen(bool full) {
  if (full == fullScreen_) return;
  // Set before the window changes, because the resize handler reads it during or after that
  // change.
  fullScreen_ = full;
  if (full) {
    window_->showFullScreen();
  } else {
    window_->showNormal();
    // The normal frame is set again explicitly after showNormal, so the window does not depend on
    // what the system restores.
    const Rect f = uikit::windowFrameOnScreen(window_.get(), kQMMultiProjectorNormalFrame);
    window_->setGeometry(f.x, f.y, f.width, f.height);
    // The layout controller is told only on the way out, after the window has its normal frame.
    layout_->exitFullScreen();
  }
}

// In full screen the sizes come from the window and may still be the old ones on the first call;
// the resize handler calls again with the final ones. For the normal layout the fixed frame is
// used, whatever size the window has at that moment.
void QMMultiProjectorWindowControllerImpl::changeViewForFullScreen(bool full) {
  const int W = full ? window_->width() : kQMMultiProjectorNormalFrame.width;
  const int H = full ? window_->height() : kQMMultiProjectorNormalFrame.height;
  root_->setGeometry(0, 0, W, H);
  contentView_->setGeometry(0, 0, W, H);
  // The title stays centred over the window as wide as it is.
  meetingTitle_->setGeometry(120, 10, W - 240, 24);
  if (full) {
    videoView_->setGeometry(0, 0, W, H);
    bottemView_->hide();
    // The same hub view is moved rather than a second one made, so its share label, member count
    // and audio layout carry over.
    hubView_->setParent(videoView_->hubView());
    videoView_->hubView()->show();
    hubView_->fullScreenLabel->setStringValue(windowText("EXIT_FULLSCREEN_TIPS"));
    hubView_->fullScreenImageView->setImage(QMViewsImage("conf_multiprojector_hub_exit_full_screen"));
  } else {
    place(videoView_, kQMMultiProjectorVideoFrame, H);
    videoView_->hubView()->hide();
    bottemView_->show();
    hubView_->setParent(bottemView_);
    hubView_->fullScreenLabel->setStringValue(windowText("FULLSCREEN_TIPS"));
    hubView_->fullScreenImageView->setImage(QMViewsImage("conf_multiprojector_hub_full_screen"));
  }
  // Read after the move, so the hub takes the size of its new host.
  QWidget* host = hubView_->parentWidget();
  hubView_->setGeometry(0, 0, host->width(), host->height());
  // Qt hides a widget when its parent changes, so without this the hub would vanish at every
  // switch.
  hubView_->show();
  videoView_->updateLayout();
}

// The ending is shared by the whole process, so it must be bound to this window's service before
// it is told to leave. The answer is true in all cases and does not report how leaving went.
bool QMMultiProjectorWindowControllerImpl::windowShouldClose() {
  QMMultiProjectorEnding& ending = QMMultiProjectorEnding::shared();
  ending.bind(service_);
  ending.leaveAndClose();
  return true;
}

// ---- The exported entry.

namespace {

// A host's projection has real media unless the process chose a backend;
// chosen before the controller makes its media.
std::unique_ptr<QMMultiProjectorWindowControllerImpl> MakeControllerImpl(
    const std::optional<std::string>& uuid, const std::optional<std::string>& clientMode, bool withAudio,
    const std::optional<std::string>& projectId) {
  corvid::ChooseBackend(corvid::kRealMediaBackendName);
  return std::make_unique<QMMultiProjectorWindowControllerImpl>(uuid, clientMode, withAudio, projectId);
}

}  // namespace

// The nib name is accepted but not used, as the window is built in code. The work is done in the
// initializer so that the backend is chosen before the implementation exists.
QMMultiProjectorWindowController::QMMultiProjectorWindowController(
    const std::optional<std::string>& nibName, const std::optional<std::string>& uuid,
    const std::optional<std::string>& clientMode, bool withAudio, const std::optional<std::string>& projectId)
    : impl_(MakeControllerImpl(uuid, clientMode, withAudio, projectId)) {
  (void)nibName;
}

QMMultiProjectorWindowController::~QMMultiProjectorWindowController() = default;

// Returns false for a language without texts and keeps the present one. Labels read their texts
// when they are created, so the language should be set before the window is built.
bool QMMultiProjectorWindowController::setLanguage(const std::string& language) {
  if (QMBundleBridge::setHostLanguage(language)) return true;
  QMLogWarn(kWindowLog, "language %s has no texts; left as it was", language.c_str());
  return false;
}

QWidget* QMMultiProjectorWindowController::window() const { return impl_->window(); }

// Only brings the window up; it was built, and its service joined, in the constructor.
void QMMultiProjectorWindowController::showWindow() { impl_->window()->makeKeyAndOrderFront(); }

bool QMMultiProjectorWindowController::windowShouldClose() { return impl_->windowShouldClose(); }
