#include "shellui/projectionscreenviewcontroller.h"

#include <cstdio>
#include <mutex>

#include "foundation/folders.h"
#include "foundation/queue.h"
#include "nex/nexclock.h"
#include "shellmodel/nimboqenmodel.h"
#include "shellmodel/projectionsettings.h"
#include "shellmodel/shelllog.h"
#include "shellmodel/systemutil.h"
#include "shellui/loginviewcontroller.h"
#include "shellui/masterviewcontroller.h"
#include "shellui/uistyle.h"
#include "shellui/windowcontrollers.h"
#include "shellutil/networkstatesutil.h"
#include "shellutil/npverifyutil.h"

using uikit::Color;
using uikit::Rect;

namespace {

const Color kGrey = Color::rgb255(191, 191, 191);
const Color kBoxBlue = Color::rgb255(59, 154, 209);
constexpr int kPanelWidth = 400;

constexpr char kStartTitle[] = "开始投屏";
constexpr char kResolvingTitle[] = "投屏中...";
constexpr char kStopTitle[] = "停止投屏";
constexpr char kShareFailed[] = "共享失败";
// The platform's answer for a code no room shows.
constexpr int64_t kUnknownCodeError = 1003;
constexpr char kUnknownCode[] = "投屏码无效，请核对后重新输入";
constexpr char kTryLater[] = "共享失败,请稍后再试";

using Reaction = ProjectionScreenViewController::Reaction;
using StateRow = ProjectionScreenViewController::StateRow;

// The facade's states the panel follows. A state writes its own name and
// those after it in its group (0 opens none). 110 comes at once when the
// box orders a cloud meeting, so it keeps the starting look.
struct GroupedRow {
  StateRow row;
  int group;
};
const GroupedRow kStates[] = {
    {{0, "START PROJECTION", Reaction::kProjecting}, 0},
    {{31, "ON_NATIVE_EXIT_PROJECTION", Reaction::kNormalExit}, 1},
    {{-30, "ON_NATIVE_STOP_PROJECTION", Reaction::kSeized}, 2},
    {{-31, "ON_NATIVE_STOP_LOSS_HEART_BEAT", Reaction::kFailure}, 3},
    {{20, "ON_VORLEN_MEETING", Reaction::kFailure}, 4},
    {{70, "ON_NATIVE_ON_MULTI_SCREEN", Reaction::kFailure}, 4},
    {{110, "ON_NATIVE_NORMAL_ROOM_MCU", Reaction::kStarting}, 5},
    {{100, "ON_NATIVE_ON_SLEEP", Reaction::kAbnormalExit}, 6},
    {{-42, "ON_NATIVE_CONN_ERROR", Reaction::kAbnormalExit}, 6},
    {{-43, "ON_NATIVE_GET_STATUS_OFFLINE", Reaction::kAbnormalExit}, 6},
    {{-41, "ON_NATIVE_GET_STATUS_ERROR", Reaction::kAbnormalExit}, 6},
};
constexpr size_t kStateCount = sizeof(kStates) / sizeof(kStates[0]);

std::mutex g_facadeMu;
ProjectionScreenViewController::Facade& FacadeSlot() {
  static ProjectionScreenViewController::Facade facade = ProjectionScreenViewController::realFacade();
  return facade;
}
ProjectionScreenViewController::Facade CurrentFacade() {
  std::lock_guard<std::mutex> lock(g_facadeMu);
  return FacadeSlot();
}

// The names a state writes, one line each, on the engine's thread.
void WriteStateNames(int state) {
  size_t i = 0;
  while (i < kStateCount && kStates[i].row.state != state) ++i;
  if (i == kStateCount) return;
  const int group = kStates[i].group;
  for (size_t j = i; j < kStateCount && kStates[j].group == group; ++j) {
    std::printf("%s\n", kStates[j].row.name);
    if (kStates[j].row.state == 0) break;
  }
  std::fflush(stdout);
}

}  // namespace

ProjectionScreenViewController::Facade ProjectionScreenViewController::realFacade() {
  Facade f;
  f.create = [](const qmp::ProjectorUrlTable& urls, qmp::ProjectorCallback log,
                qmp::ProjectorCallback event) { return qmp::CreateProjector(urls, log, event); };
  f.destroy = [] { qmp::DestroyProjector(); };
  return f;
}

void ProjectionScreenViewController::setFacade(Facade facade) {
  std::lock_guard<std::mutex> lock(g_facadeMu);
  FacadeSlot() = std::move(facade);
}

const ProjectionScreenViewController::StateRow* ProjectionScreenViewController::stateRow(int state) {
  for (const GroupedRow& r : kStates)
    if (r.row.state == state) return &r.row;
  return nullptr;
}

size_t ProjectionScreenViewController::stateRowCount() { return kStateCount; }

ProjectionScreenViewController::ProjectionScreenViewController()
    : liveSerial_(std::make_shared<std::atomic<uint64_t>>(0)) {}

ProjectionScreenViewController::~ProjectionScreenViewController() {
  // States still queued find no facade of theirs.
  liveSerial_->store(UINT64_MAX);
  stopProjector();
}

void ProjectionScreenViewController::loadView() {
  auto* root = new uikit::View();
  root->resize(kPanelWidth, 600);

  backButton = shellstyle::LinkButton("返回", root);
  backButton->setFrame(Rect{14, 12, 56, 26});
  backButton->setAction([this] { backButtonClicked(); });

  projectionScreenImageView = new uikit::ImageView(root);
  projectionScreenImageView->setFrame(Rect{kPanelWidth / 2 - 60, 70, 120, 120});

  projectionScreenLabel = new uikit::Label("投屏", root);
  uikit::setFontSize(projectionScreenLabel, 20, true);
  projectionScreenLabel->setTextAlignment(uikit::TextAlignment::kCenter);
  projectionScreenLabel->setTextColor(shellstyle::kText);
  projectionScreenLabel->setFrame(Rect{40, 206, kPanelWidth - 80, 30});

  inputNumberLabel = new uikit::Label("请输入投屏码", root);
  inputNumberLabel->setTextAlignment(uikit::TextAlignment::kCenter);
  inputNumberLabel->setTextColor(shellstyle::kSubtleText);
  inputNumberLabel->setFrame(Rect{40, 244, kPanelWidth - 80, 22});

  for (int k = 0; k < 4; ++k) {
    auto* field = new NPNSTextField(root);
    field->setFrame(Rect{80 + k * 64, 290, 48, 44});
    field->setBordered(false);
    field->setAlignment(Qt::AlignCenter);
    uikit::setFontSize(field, 24, true);
    field->setDelegate(this);
    inputTextFields[k] = field;
    auto* line = new uikit::View(root);
    line->setFrame(Rect{80 + k * 64, 336, 48, 2});
    bottomLineViews[k] = line;
  }

  errorImageView = new uikit::View(root);
  errorImageView->setBackgroundColor(shellstyle::kError);
  errorImageView->setCornerRadius(7);
  errorImageView->setFrame(Rect{90, 362, 14, 14});
  errorLabel = new uikit::Label("", root);
  errorLabel->setTextColor(shellstyle::kError);
  errorLabel->setFrame(Rect{112, 357, 220, 24});

  startProjectionScreenButton = shellstyle::PrimaryButton(kStartTitle, root);
  startProjectionScreenButton->setFrame(Rect{70, 410, 260, 44});
  startProjectionScreenButton->setAction([this] { startProjectionScreenButtonClicked(); });
  setView(root);
}

void ProjectionScreenViewController::viewDidLoad() {
  NimboQenViewController::viewDidLoad();
  isProjectingScreen = false;
  view()->setBackgroundColor(Color::white());
  masterViewController = MasterViewController::shareInstance();
  for (uikit::View* line : bottomLineViews) line->setBackgroundColor(kGrey);
  errorLabel->hide();
  errorImageView->hide();
}

void ProjectionScreenViewController::setModelCallback() {
  NimboQenViewController::setModelCallback();
  projectionScreenModel = std::make_shared<ProjectionScreenModel>();
  projectionScreenModel->initProjectionScreen();
  std::weak_ptr<bool> alive = aliveToken();
  projectionScreenModel->getIpByCodeBlock = [this, alive](bool success,
                                                          const std::optional<std::string>& ip,
                                                          const std::optional<std::string>& code,
                                                          int64_t errorCode) {
    ShellOnMain(alive, [this, success, ip, code, errorCode] {
      // Shown again or left meanwhile: the lookup no longer belongs to this look.
      if (!resolving_) {
        ShellLog("getIpByCode result after the panel moved on: ignored");
        return;
      }
      resolving_ = false;
      if (success) {
        startProjector(ip, code);
        return;
      }
      ShellLog("getIpByCode failed, error code %lld", static_cast<long long>(errorCode));
      failStart(errorCode == kUnknownCodeError ? kUnknownCode : kShareFailed);
    });
  };
}

void ProjectionScreenViewController::viewWillAppear() {
  projectionScreenImageView->setImageFile(foundation::programDataPath("app/shell/ui/resources/投屏.gif"));
  projectionScreenImageView->setCornerRadius(60);
  std::weak_ptr<bool> alive = aliveToken();
  foundation::Queue::main().after(std::chrono::milliseconds(1200), [this, alive] {
    if (alive.lock()) projectionScreenImageView->setAnimates(false);
  });
}

void ProjectionScreenViewController::initProjectionScreenView() {
  view();
  if (isProjectingScreen) return;
  resolving_ = false;
  showNotProjectionScreenView();
  for (int k = 0; k < 4; ++k) {
    inputTextFields[k]->setStringValue("");
    inputStrings[k].clear();
    bottomLineViews[k]->setBackgroundColor(kGrey);
  }
  showErrorLabelWithString("");
  focusBox(0);
  startProjectionScreenButton->setEnabled(false);
  startProjectionScreenButton->setTitle(kStartTitle);
}

void ProjectionScreenViewController::showNotProjectionScreenView() {
  view();
  startProjectionScreenButton->setTitle(kStartTitle);
  projectionScreenLabel->setStringValue("投屏");
  inputNumberLabel->show();
  isProjectingScreen = false;
  setBoxesColour(true);
  for (uikit::TextField* f : inputTextFields) f->setEnabled(true);
  startProjectionScreenButton->setEnabled(true);
}

void ProjectionScreenViewController::showIsProjectingScreenView() {
  view();
  startProjectionScreenButton->setTitle(kStopTitle);
  projectionScreenLabel->setStringValue("投屏中");
  inputNumberLabel->hide();
  isProjectingScreen = true;
  setBoxesColour(false);
  for (uikit::TextField* f : inputTextFields) f->setEnabled(false);
  startProjectionScreenButton->setEnabled(true);
}

void ProjectionScreenViewController::setBoxesColour(bool blue) {
  for (int k = 0; k < 4; ++k) {
    inputTextFields[k]->setTextColor(blue ? kBoxBlue : kGrey);
    bottomLineViews[k]->setBackgroundColor(blue ? kBoxBlue : kGrey);
  }
}

void ProjectionScreenViewController::showErrorLabelWithString(const std::string& text) {
  view();
  if (text.empty()) {
    errorLabel->hide();
    errorImageView->hide();
    errorLabel->setStringValue("");
    return;
  }
  errorLabel->setStringValue(text);
  errorLabel->show();
  errorImageView->show();
  // Each text stays its whole time: an earlier text's hide does not cut it.
  const uint64_t shown = ++errorShows_;
  std::weak_ptr<bool> alive = aliveToken();
  foundation::Queue::main().after(kErrorTime, [this, alive, shown] {
    if (!alive.lock() || shown != errorShows_) return;
    errorLabel->hide();
    errorImageView->hide();
    errorLabel->setStringValue("");
  });
}

int ProjectionScreenViewController::indexOf(const uikit::TextField* field) const {
  for (int k = 0; k < 4; ++k)
    if (inputTextFields[k] == field) return k;
  return -1;
}

void ProjectionScreenViewController::focusBox(int index) {
  inputTextFields[index]->becomeFirstResponder();
  firstResponderTextField = inputTextFields[index];
}

void ProjectionScreenViewController::updateStartButton() {
  bool complete = true;
  for (const std::string& s : inputStrings) complete = complete && !s.empty();
  startProjectionScreenButton->setEnabled(complete);
}

void ProjectionScreenViewController::textFieldDidChange(uikit::TextField& field) {
  const int k = indexOf(&field);
  if (k < 0) return;
  showErrorLabelWithString("");
  std::string text = field.stringValue();
  // A room shows its code in capitals and the platform knows it only so:
  // a letter typed small goes into the box as the room shows it.
  const std::string typed = text;
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (text != typed) field.setStringValue(text);
  if (shellutil::NPVerifyUtil::isPasswordString(text)) {
    inputStrings[k] = text;
  } else {
    field.setStringValue(inputStrings[k]);
  }
  if (!field.stringValue().empty()) {
    bottomLineViews[k]->setBackgroundColor(kBoxBlue);
    field.truncateToLength(1);
    if (k < 3) focusBox(k + 1);
  } else {
    bottomLineViews[k]->setBackgroundColor(kGrey);
    if (k > 0) focusBox(k - 1);
  }
  updateStartButton();
}

void ProjectionScreenViewController::keyUp(uikit::Key key) {
  if (key == uikit::Key::kBackspace) {
    const int k = indexOf(firstResponderTextField);
    if (k >= 1 && inputStrings[k].empty()) {
      inputTextFields[k - 1]->setStringValue("");
      inputStrings[k - 1].clear();
      bottomLineViews[k - 1]->setBackgroundColor(kGrey);
      focusBox(k - 1);
      updateStartButton();
    }
    return;
  }
  // While a lookup runs the button is off, and so are the keys.
  if (!isProjectingScreen && startProjectionScreenButton->isEnabled()) startProjectionScreenButtonClicked();
}

void ProjectionScreenViewController::startProjectionScreenButtonClicked() {
  if (isProjectingScreen) {
    stopProjector();
    // A meeting-mode stop reports no end: the user's stop is the end.
    showNotProjectionScreenView();
    return;
  }
  showErrorLabelWithString("");
  if (NimboQenModel::getIsInMeeting()) {
    showErrorLabelWithString("正在会议中，投屏功能不可用");
    return;
  }
  if (!shellutil::NetworkStatesUtil::isEnableNetwork()) {
    showErrorLabelWithString("网络异常，请检查网络设置");
    return;
  }
  for (uikit::TextField* f : inputTextFields) {
    if (f->stringValue().empty()) {
      showErrorLabelWithString("请输入投屏码");
      isProjectingScreen = false;
      return;
    }
  }
  std::string code;
  for (uikit::TextField* f : inputTextFields) code += f->stringValue();
  ShellLog("projectionScreenID = %s", code.c_str());
  if (!PrivacyUtil::screeningRecordPermissionCheck()) {
    showProjectionScreenAuthorityAlert();
    return;
  }
  std::shared_ptr<ProjectionScreenModel> model = projectionScreenModel;
  startProjectionScreenButton->setEnabled(false);
  startProjectionScreenButton->setTitle(kResolvingTitle);
  resolving_ = true;
  foundation::Queue::global().async([model, code] { model->getIpByCode(code); });
}

void ProjectionScreenViewController::failStart(const char* text) {
  stopProjector();
  showNotProjectionScreenView();
  showErrorLabelWithString(text);
  startProjectionScreenButton->setEnabled(true);
  startProjectionScreenButton->setTitle(kStartTitle);
}

nlohmann::json ProjectionScreenViewController::startRequest(const std::string& ip, const std::string& code) {
  const ProjectionSettings s = projectionSettings();
  return nlohmann::json{
      {"emplId", s.emplId},
      {"empName", s.empName},
      {"version", "4.6.0"},
      {"projector_id", s.projectorId},
      {"tmsonic", 0},
      {"isInnerNet", false},
      {"startProjectorTimeMs", nex::CurrentClock().WallNs() / 1000000},
      {"ip_list", nlohmann::json::array({ip})},
      {"code_list", nlohmann::json::array({code})},
  };
}

qmp::ProjectorUrlTable ProjectionScreenViewController::serviceTable() {
  const ProjectionSettings s = projectionSettings();
  return {
      {0, "https://" + s.meetingWebHost + "/qenmeeting/web/changevideoscreen?"},
      {1, "https://" + s.usageReportHost + "/openapi/ProjectorUsedApi.json?"},
      {2, "https://" + s.logServiceHost + "/logstores/client-log/track?APIVersion=0.6.0"},
      {4, "https://" + s.meetingControlHost + "/qenmeetingcm/api/droom/signallingApi/senderRegisterEx.json"},
      {5, "/qenmeetingcm/api/zorp/ZorpGwShare/senderRegisterV2.json"},
  };
}

void ProjectionScreenViewController::startProjector(const std::optional<std::string>& ip,
                                                    const std::optional<std::string>& code) {
  if (!ip || !code) return;
  const nlohmann::json request = startRequest(*ip, *code);
  std::string text;
  try {
    text = request.dump();
  } catch (const nlohmann::json::exception& e) {
    ShellLog("投屏失败：无法转化成json，%s", e.what());
    failStart(kShareFailed);
    return;
  }
  // projector_id becomes the meeting's access token in the engine.
  nlohmann::json shown = request;
  shown["projector_id"] = "***";
  ShellLog("投屏参数：%s", shown.dump().c_str());

  const uint64_t serial = ++facadeSerial_;
  liveSerial_->store(serial);
  std::weak_ptr<bool> alive = aliveToken();
  std::shared_ptr<std::atomic<uint64_t>> live = liveSerial_;
  qmp::ProjectorCallback stateCallback = [this, alive, live, serial](int state, const std::string&) {
    const StateRow* row = stateRow(state);
    if (row == nullptr) {
      ShellLog("projection state %d is none the panel follows: ignored", state);
      return;
    }
    if (row->state != 0) WriteStateNames(state);
    ShellOnMain(alive, [this, live, serial, state] {
      if (live->load() != serial || qmProjector == nullptr) {
        ShellLog("projection state %d after its projection ended: ignored", state);
        return;
      }
      onState(state);
    });
    if (row->state == 0) WriteStateNames(state);
  };
  const Facade facade = CurrentFacade();
  qmProjector = facade.create ? facade.create(serviceTable(), nullptr, stateCallback) : nullptr;
  if (qmProjector == nullptr || !qmProjector->StartProjector(text)) {
    ShellLog("StartProjector refused the request");
    failStart(kShareFailed);
  }
}

void ProjectionScreenViewController::onState(int state) {
  const StateRow* row = stateRow(state);
  if (row != nullptr) react(*row, state);
}

void ProjectionScreenViewController::react(const StateRow& row, int state) {
  switch (row.reaction) {
    case Reaction::kProjecting:
      ShellLog("开始投屏");
      showIsProjectingScreenView();
      return;
    case Reaction::kStarting:
      return;  // the meeting mode's own start follows
    case Reaction::kNormalExit:
      ShellLog("正常退出投屏 code = %d", state);
      showNotProjectionScreenView();
      return;
    case Reaction::kSeized:
      showNotProjectionScreenView();
      showErrorLabelWithString("您已被其他用户抢断投屏");
      stopProjector();
      return;
    case Reaction::kAbnormalExit:
      ShellLog("异常退出投屏 code = %d", state);
      [[fallthrough]];
    case Reaction::kFailure:
      showNotProjectionScreenView();
      showErrorLabelWithString(kTryLater);
      stopProjector();
      return;
  }
}

void ProjectionScreenViewController::stopProjector() {
  if (qmProjector == nullptr) return;
  qmp::QMProjector* projector = qmProjector;
  qmProjector = nullptr;
  liveSerial_->store(0);
  projector->StopProjector();
  const Facade facade = CurrentFacade();
  if (facade.destroy) facade.destroy();
}

uikit::Window* ProjectionScreenViewController::hostWindow() {
  if (uikit::Window* w = window()) return w;
  return LoginWindowController::shareInstance()->window();
}

void ProjectionScreenViewController::showProjectionScreenAuthorityAlert() {
  auto alert = uikit::Alert::make();
  alert->setMessageText("打开屏幕共享");
  alert->setInformativeText("请在“系统偏好设置”的“安全性与隐私”中允许“Stellon会议”使用屏幕录制");
  alert->addButton("打开系统偏好设置");
  alert->addButton("取消");
  alert->beginSheet(hostWindow(), [](int button) {
    if (button == 0) {
      ShellLog("打开系统偏好设置按钮点击事件");
      PrivacyUtil::openSystemPrivacySetting();
    } else {
      ShellLog("取消按钮点击事件");
    }
  });
}

void ProjectionScreenViewController::backButtonClicked() {
  if (!isProjectingScreen) {
    exitProjectionScreenView();
    stopProjector();
    return;
  }
  auto alert = uikit::Alert::make();
  alert->setMessageText("停止投屏");
  alert->setInformativeText("当前正在投屏中,是否停止投屏？");
  alert->addButton("确定");
  alert->addButton("取消");
  std::weak_ptr<bool> alive = aliveToken();
  alert->beginSheet(hostWindow(), [this, alive](int button) {
    if (button != 0) {
      ShellLog("取消按钮点击事件");
      return;
    }
    ShellLog("确定按钮点击事件");
    if (!alive.lock()) return;
    stopProjector();
    showNotProjectionScreenView();
    exitProjectionScreenView();
  });
}

void ProjectionScreenViewController::showSettingButtons(bool shown) {
  if (uikit::hasSharedInstance<MasterViewController>()) {
    MasterViewController* master = MasterViewController::shareInstance();
    if (master->isViewLoaded()) master->settingButton->setHidden(!shown);
  }
  if (uikit::hasSharedInstance<LoginViewController>()) {
    LoginViewController* login = LoginViewController::shareInstance();
    if (login->isViewLoaded()) login->settingButton->setHidden(!shown);
  }
}

void ProjectionScreenViewController::exitProjectionScreenView() {
  resolving_ = false;
  showSettingButtons(true);
  if (view()->hasSuperview()) view()->removeFromSuperview();
}

void ProjectionScreenViewController::showOver(uikit::View* host) {
  showSettingButtons(false);
  uikit::View* panel = view();
  if (panel->parentWidget() != host) {
    if (panel->hasSuperview()) panel->removeFromSuperview();
    host->addSubview(panel);
  }
  panel->setFrame(Rect{0, 0, host->width(), host->height()});
  panel->show();
  panel->raise();
  initProjectionScreenView();
}
