// The panel that casts this computer's screen to a meeting-room box by the
// four-character code the room shows: checks, the code lookup through its
// model, the projection start request and service table, the process-wide
// projection facade, and the looks that follow the facade's states.
//
// The main panel and the login window lay its view over theirs (with their
// settings buttons hidden) and call initProjectionScreenView; leaving shows
// those buttons again.
//
// Facade states arrive on engine threads: their names go to standard
// output there, reactions run on the main queue and find the panel gone
// (or a projection already stopped) harmlessly.
//
// REQUIRES: the main thread (shareInstance from any).
#ifndef SHELLUI_PROJECTIONSCREENVIEWCONTROLLER_H
#define SHELLUI_PROJECTIONSCREENVIEWCONTROLLER_H

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/projector.h"
#include "shellmodel/projectionscreenmodel.h"
#include "shellui/basecontrollers.h"
#include "uikit/alert.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"
#include "uikit/text_field.h"
#include "uikit/view.h"

class MasterViewController;

class ProjectionScreenViewController : public NimboQenViewController, public uikit::TextFieldDelegate {
 public:
  UIKIT_SHARED_INSTANCE(ProjectionScreenViewController)

  // How the panel makes and ends the facade; tests put their own here.
  struct Facade {
    std::function<qmp::QMProjector*(const qmp::ProjectorUrlTable&, qmp::ProjectorCallback,
                                    qmp::ProjectorCallback)>
        create;
    std::function<void()> destroy;
  };
  static Facade realFacade();
  static void setFacade(Facade facade);

  // One row per facade state the panel follows.
  enum class Reaction { kProjecting, kStarting, kNormalExit, kSeized, kFailure, kAbnormalExit };
  struct StateRow {
    int state;
    const char* name;
    Reaction reaction;
  };
  static const StateRow* stateRow(int state);
  static size_t stateRowCount();
  // How long the error line stays.
  static constexpr std::chrono::milliseconds kErrorTime{2000};

  ProjectionScreenViewController();
  ~ProjectionScreenViewController() override;

  uikit::Size preferredContentSize() const override { return uikit::Size{400, 600}; }

  void initProjectionScreenView();
  void showNotProjectionScreenView();
  void showIsProjectingScreenView();
  void showErrorLabelWithString(const std::string& text);

  void startProjectionScreenButtonClicked();
  void backButtonClicked();
  void exitProjectionScreenView();
  // Lays the panel over host (the main panel's or the login form's view),
  // hiding the settings buttons, and shows it afresh.
  void showOver(uikit::View* host);
  void stopProjector();
  void startProjector(const std::optional<std::string>& ip, const std::optional<std::string>& code);

  // The request and the service table a start sends (tests read them).
  static nlohmann::json startRequest(const std::string& ip, const std::string& code);
  static qmp::ProjectorUrlTable serviceTable();

  bool isProjectingScreen = false;
  std::string inputStrings[4];
  uikit::TextField* firstResponderTextField = nullptr;
  qmp::QMProjector* qmProjector = nullptr;
  std::shared_ptr<ProjectionScreenModel> projectionScreenModel;
  MasterViewController* masterViewController = nullptr;

  uikit::TextField* inputTextFields[4] = {};
  uikit::View* bottomLineViews[4] = {};
  uikit::PushButton* backButton = nullptr;
  uikit::PushButton* startProjectionScreenButton = nullptr;
  uikit::Label* projectionScreenLabel = nullptr;
  uikit::Label* inputNumberLabel = nullptr;
  uikit::ImageView* projectionScreenImageView = nullptr;
  uikit::Label* errorLabel = nullptr;
  uikit::View* errorImageView = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear() override;
  void setModelCallback() override;
  void freshUIByLanguage() override {}
  void keyUp(uikit::Key key) override;

  void textFieldDidChange(uikit::TextField& field) override;

 private:
  int indexOf(const uikit::TextField* field) const;
  void focusBox(int index);
  void setBoxesColour(bool blue);
  void updateStartButton();
  void showProjectionScreenAuthorityAlert();
  void onState(int state);
  void react(const StateRow& row, int state);
  // Back to the idle look with text on the error line.
  void failStart(const char* text);
  uikit::Window* hostWindow();
  void showSettingButtons(bool shown);

  // Counts the facades made, so a late state of an earlier one is ignored.
  uint64_t facadeSerial_ = 0;
  std::shared_ptr<std::atomic<uint64_t>> liveSerial_;
  // A lookup of this look runs; its answer is taken only then.
  bool resolving_ = false;
  // Counts the error texts shown, so only the last one's hide runs.
  uint64_t errorShows_ = 0;
};

#endif  // SHELLUI_PROJECTIONSCREENVIEWCONTROLLER_H
