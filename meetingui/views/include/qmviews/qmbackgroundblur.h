// The background window: the local camera preview over a grid of eight
// choices (none, blur, six pictures of the library's bundle). A click
// applies the choice to the publisher's stream at once, keeps it in the
// meeting configuration for the rest of the meeting, records it and tells
// the host (onBackgroundBlurSelected, on the main thread). The window
// manager creates the controller once and shows it over the meeting window
// (showBackgroundBlurWindowWithConferenceManager).
//
// REQUIRES: the main thread.
#ifndef QMVIEWS_QMBACKGROUNDBLUR_H
#define QMVIEWS_QMBACKGROUNDBLUR_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qmviews/qmbuttons.h"
#include "qmviews/qmpreviewwindow.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"
#include "uikit/view_controller.h"

// The background types, their grid items and what the stream is told.
struct QMBackgroundTypeRow {
  int64_t type;
  const char* item;       // the grid item, custom1 to custom8
  const char* thumbnail;  // its picture
  bool enabled;           // the effect sent to the stream
  int mode;
  const char* picture;  // a picture file of type "jpg", or null
};
inline constexpr size_t kQMBackgroundTypeCount = 8;
extern const QMBackgroundTypeRow kQMBackgroundTypeRows[kQMBackgroundTypeCount];
// The row of a type; null outside -1 to 6.
const QMBackgroundTypeRow* QMBackgroundTypeFor(int64_t type);

class QMBackgroundBlurCollectionViewController : public uikit::ViewController {
 public:
  static constexpr const char* kNibName = "QMBackgroundBlurCollectionViewController";
  static constexpr int kItemWidth = 88;
  static constexpr int kItemHeight = 50;

  QMBackgroundBlurCollectionViewController(
      std::shared_ptr<QMConferenceManagerProtocol> conferenceManager);

  void setDelegate(QMViewsHost delegate) { delegate_ = std::move(delegate); }
  const QMViewsHost& delegate() const { return delegate_; }

  void backgroundNoneClicked();
  void backgroundBlurClicked();
  // Pictures 1 to 6 (the grid's items 3 to 8).
  void backgroundPictureClicked(int n);
  void stopBackgroundBlur();
  void setBackgroundBlur();
  void selectBackground(const std::optional<std::string>& path);
  // Moves the selection frame to the type's item; other values change nothing.
  void selectBackgroundType(int64_t type);

  // Item k (1 to 8), its button and picture.
  QMRoundView* item(int k);
  NXFancyButton* button(int k);
  uikit::ImageView* image(int k);
  uikit::ImageView* itemBorder();
  uikit::Label* backgroundNoneLabel() {
    view();
    return noneLabel_;
  }
  uikit::Label* backgroundBlurLabel() {
    view();
    return blurLabel_;
  }

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  // The configuration's choice, put back when the stream refused a click's.
  struct Choice {
    bool enabled = false;
    int64_t type = -1;
  };
  Choice choice() const;
  // True when the stream refused since the click began: the choice before
  // is back and the frame on it.
  bool undoneIfRefused(const Choice& before);
  bool refused_ = false;
  std::shared_ptr<QMSDKMeetingConfigInternal> config() const;
  // The record of switching an effect on, or of changing it.
  void enableOrChange();
  void tellStream(bool enabled, int mode, const std::optional<std::string>& path);
  void tellHost(int64_t type);

  std::shared_ptr<QMConferenceManagerProtocol> conferenceManager_;
  QMViewsHost delegate_;
  std::vector<QMRoundView*> items_;
  std::vector<NXFancyButton*> buttons_;
  std::vector<uikit::ImageView*> images_;
  uikit::Label* noneLabel_ = nullptr;
  uikit::Label* blurLabel_ = nullptr;
  uikit::ImageView* itemBorder_ = nullptr;
};

class QMBackgroundBlurWindowController : public QMPreviewWindowController {
 public:
  static constexpr const char* kNibName = "QMBackgroundBlurWindowController";
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 470;

  QMBackgroundBlurWindowController(const std::string& nibName, ConferenceManager conferenceManager,
                                   QMViewsHost delegate);
  ~QMBackgroundBlurWindowController() override;

  void setupView();
  void showViewWithItem() { showPreviewState(); }
  void showBackgroundBlurWithClient(const ConferenceManager& manager);
  QMBackgroundBlurCollectionViewController* collectionViewController() const {
    return collection_.get();
  }
  uikit::Label* previewTextLabel() const { return previewTextLabel_; }
  uikit::Label* backgroundBlurTextLabel() const { return backgroundBlurTextLabel_; }

 protected:
  void windowDidLoad() override;

 private:
  std::unique_ptr<QMBackgroundBlurCollectionViewController> collection_;
  uikit::View* collectionView_ = nullptr;
  uikit::Label* previewTextLabel_ = nullptr;
  uikit::Label* backgroundBlurTextLabel_ = nullptr;
};

#endif  // QMVIEWS_QMBACKGROUNDBLUR_H
