// The meeting's device settings: the camera, microphone and speaker lists
// of the device manager with the current devices selected, the local camera
// preview, the microphone level meter refreshed once a second and the
// speaker test with the bundle's bell. The window manager creates the
// controller once and shows it over the meeting window
// (showSettingWindowWithConferenceManager). Choices go to the device
// manager; every list change and the test report their action to the host.
//
// Also here: the level meter QMProgressIndictor and the speaking animation
// QMSpeakerGifImageView.
//
// Device names are shown as plain text.
//
// REQUIRES: the main thread; the notifications may be posted from any
// thread.
#ifndef QMVIEWS_QMSETTINGWINDOW_H
#define QMVIEWS_QMSETTINGWINDOW_H

#include <QComboBox>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qmconference/qmdevicemanager.h"
#include "qmsdk/qmlifetime.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmpreviewwindow.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"

class QMTimer;

// A bar filled from the left by value ÷ maximum of its width.
class QMProgressIndictor : public QWidget {
 public:
  explicit QMProgressIndictor(QWidget* parent = nullptr);
  QMProgressIndictor(uikit::Rect frame, uikit::Color progressColor, uikit::Color emptyColor,
                     double minValue, double maxValue, double currentValue,
                     QWidget* parent = nullptr);
  void setProgressColor(uikit::Color c) {
    progressColor_ = c;
    update();
  }
  void setEmptyColor(uikit::Color c) {
    emptyColor_ = c;
    update();
  }
  uikit::Color progressColor() const { return progressColor_; }
  uikit::Color emptyColor() const { return emptyColor_; }
  void setMinValue(double v) { minValue_ = v; }
  void setMaxValue(double v) {
    maxValue_ = v;
    update();
  }
  void setDoubleValue(double v) {
    doubleValue_ = v;
    update();
  }
  double minValue() const { return minValue_; }
  double maxValue() const { return maxValue_; }
  double doubleValue() const { return doubleValue_; }
  // The filled width for a bar of width: floor(value ÷ maximum × width),
  // held within the bar (nothing for a maximum of 0 or less).
  int filledWidth(int width) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  uikit::Color progressColor_ = uikit::Color::black();
  uikit::Color emptyColor_ = uikit::Color::white();
  double minValue_ = 0;
  double maxValue_ = 100;
  double doubleValue_ = 0;
};

// The speaking animation: eighteen frames ("speak_ani_" or, big,
// "speak_ani_l_", 0 to 17) every 0.03 s while shown.
class QMSpeakerGifImageView : public uikit::ImageView {
 public:
  static constexpr int kFrames = 18;
  static constexpr double kFrameSeconds = 0.03;
  explicit QMSpeakerGifImageView(QWidget* parent = nullptr);
  ~QMSpeakerGifImageView() override;
  // Shown starts the animation at frame 0 unless it runs; hidden stops it.
  void setVisible(bool visible) override;
  void startShow();
  void stopShow();
  // One frame: the image of num (when the bundle has it), then the next.
  void timeOutAction();
  bool showBig() const { return showBig_; }
  void setShowBig(bool big) { showBig_ = big; }
  int32_t num() const { return num_; }
  bool isAnimating() const { return timer_ != nullptr; }
  // The frame name shown last; empty before the first.
  const std::string& frameName() const { return frameName_; }

 private:
  std::unique_ptr<QMTimer> timer_;
  int32_t num_ = 0;
  bool showBig_ = false;
  std::string frameName_;
};

class QMSettingWindowController : public QMPreviewWindowController {
 public:
  static constexpr const char* kNibName = "QMSettingWindowController";
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 380;
  static constexpr double kLevelSeconds = 1.0;
  // How long the speaker test shows that it plays: the bell's length and a
  // little more, so that the sign is seen.
  static constexpr double kTestSoundShowSeconds = 1.5;

  QMSettingWindowController(const std::string& nibName, ConferenceManager conferenceManager);
  ~QMSettingWindowController() override;

  void setupView();
  // Before each show: the publisher, the lists, the preview, the meter.
  void showSettingWithClient(const ConferenceManager& manager);
  void showViewWithItem();
  // The user's choice of an index of a list (-1: none).
  void cameraChanged(int index);
  void micChanged(int index);
  void speakerChanged(int index);
  void testButtonPressed();
  void changeMenuItemColor();

  QComboBox* micPopUpButton() const { return micPopUpButton_; }
  QComboBox* speakerPopUpButton() const { return speakerPopUpButton_; }
  QComboBox* cameraPopUpButton() const { return cameraPopUpButton_; }
  QMProgressIndictor* iLevelProgress() const { return iLevelProgress_; }
  NXFancyButton* testSpeakerButton() const { return testSpeakerButton_; }
  // Shown (animating) beside the test button while its bell plays.
  QMSpeakerGifImageView* testSpeakerPlayingView() const { return testSpeakerPlayingView_; }
  uikit::Label* settingTextField() const { return settingTextField_; }
  const std::string& audioFilePath() const { return audioFilePath_; }
  bool isLevelTimerRunning() const { return iLevelTimer_ != nullptr; }
  const QMDeviceManager::Device& selectedVideoInput() const { return selectedVideoInput_; }
  const QMDeviceManager::Device& selectedAudioInput() const { return selectedAudioInput_; }
  const QMDeviceManager::Device& selectedAudioOutput() const { return selectedAudioOutput_; }
  // The items' titles: each device's description, followed by its own name
  // where another device of the list has the same description (two null
  // sinks are both "Null Output").
  static std::vector<std::string> deviceTitles(const QMDeviceManager::Devices& devices);

 protected:
  void windowDidLoad() override;

 private:
  void deviceChangeAction();
  void stopLevelTimer();
  void showTestSoundPlaying();
  void hideTestSoundPlaying();
  // Fills list with devices and selects current's item (by its id, else the
  // first item of its description). An empty list shows emptyText, when
  // given.
  static void fillList(QComboBox* list, const QMDeviceManager::Devices& devices,
                       const QMDeviceManager::Device& current, const char* emptyText = nullptr);

  std::unique_ptr<QMTimer> iLevelTimer_;
  std::string audioFilePath_;
  QMDeviceManager::Device selectedAudioInput_;
  QMDeviceManager::Device selectedAudioOutput_;
  QMDeviceManager::Device selectedVideoInput_;
  QComboBox* micPopUpButton_ = nullptr;
  QComboBox* speakerPopUpButton_ = nullptr;
  QComboBox* cameraPopUpButton_ = nullptr;
  uikit::Label* settingTextField_ = nullptr;
  uikit::Label* audioSettingLabel_ = nullptr;
  uikit::Label* microphoneLabel_ = nullptr;
  uikit::Label* speakerLabel_ = nullptr;
  uikit::Label* videoSettingLabel_ = nullptr;
  uikit::Label* videoLabel_ = nullptr;
  NXFancyButton* testSpeakerButton_ = nullptr;
  QMSpeakerGifImageView* testSpeakerPlayingView_ = nullptr;
  std::unique_ptr<QMTimer> testSoundTimer_;
  QMProgressIndictor* iLevelProgress_ = nullptr;
  QMLifetime lifetime_;
};

#endif  // QMVIEWS_QMSETTINGWINDOW_H
