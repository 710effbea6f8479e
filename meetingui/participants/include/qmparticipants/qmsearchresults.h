// The list under the invite pane's search field: the user's recent meeting
// contacts or the directory entries (people, rooms, external contacts) that
// match a keyword, through the meeting API; a click hands the entry to the
// owner and clears the list.
//
// Requests are numbered (one counter for recent contacts and keyword
// searches): a reply or failure older than the newest request whose result
// is shown, or than the last clear, is dropped with a log line, so a slow
// answer to an old keyword never replaces the list of a newer one.
//
// REQUIRES: the main thread for everything; the HTTP meeting API answers
// there. The reply handling and the row texts are plain functions, for any
// thread.
#ifndef QMPARTICIPANTS_QMSEARCHRESULTS_H
#define QMPARTICIPANTS_QMSEARCHRESULTS_H

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qmparticipants/qmavrowview.h"
#include "qmsdk/qmlifetime.h"
#include "qmsdk/qmparticipant.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"
#include "qmviews/qmroundviews.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/geometry.h"
#include "uikit/image_view.h"
#include "uikit/text_field.h"
#include "uikit/view_controller.h"

class QMConferenceManagerProtocol;
class QVBoxLayout;

// The entries of a search or recent-contacts reply, in reply order: records
// that are no dictionary are skipped; data that is no list gives none. Each
// skip is logged once per reply, with the count.
std::vector<QMParticipant> QMSearchEntriesFromReply(const std::optional<nlohmann::json>& data);

// What one row shows of an entry.
struct QMSearchRowTexts {
  std::string name;
  std::optional<std::string> nameToolTip;
  std::string dept;
  std::optional<std::string> deptToolTip;
  bool badgeShown = false;
  bool photoShown = true;
  // The bundle's picture, when the photo shows one.
  std::optional<std::string> photoImage;
  // The staff member whose office photo the row loads.
  std::optional<std::string> photoEmpId;
};

// Which list the row stands in: the search list or the pane's selection.
enum class QMSearchRowKind { kSearchResult, kSelected };
QMSearchRowTexts QMSearchRowTextsFor(const QMParticipant& entry, QMSearchRowKind kind,
                                     bool english);

// One row: an entry of the search list or of the pane's selection.
class QMSearchResultCellView : public QMAVRowView {
 public:
  static constexpr const char* kIdentifier = "QMSearchResultCellView";
  explicit QMSearchResultCellView(QWidget* parent = nullptr);

  // Shows the texts; the staff photo from the photo service.
  void apply(const QMSearchRowTexts& texts);
  void setPersonInfo(const QMParticipant& entry) { personInfo = entry; }
  void mouseEntered() override;
  void mouseExited() override;

  uikit::ImageView* avatar = nullptr;
  QMRoundView* avatorView = nullptr;
  uikit::Label* roomTips = nullptr;
  uikit::Label* name = nullptr;
  uikit::Label* deptLabel = nullptr;
  uikit::CheckBox* checkBox = nullptr;
  uikit::Label* inMeetingLabel = nullptr;
  uikit::Label* roomBusyStatusLabel = nullptr;
  QMRoundBox* splitLine = nullptr;
  // The pane's delete button of a selected row; hidden in the search list.
  QPushButton* deleteButton = nullptr;
  QMParticipant personInfo;
  std::function<void()> clicked;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

class QMSearchFieldDelegate {
 public:
  virtual ~QMSearchFieldDelegate() = default;
  virtual void searchFieldClicked(class QMSearchField& field) = 0;
};

// A search field that reports every mouse press to its delegate.
class QMSearchField : public uikit::TextField {
 public:
  explicit QMSearchField(QWidget* parent = nullptr);
  static QMSearchField* initSearchFieldWithDelegate(QMSearchFieldDelegate* delegate,
                                                    QWidget* parent = nullptr);
  QMSearchFieldDelegate* searchDelegate = nullptr;

  // The centred rectangles: at least 160 wide; the text's starts at x = 0.
  static uikit::Rect rectForSearchButtonWhenCentered(uikit::Rect rect);
  static uikit::Rect rectForSearchTextWhenCentered(uikit::Rect rect);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

class QMSearchResultsViewController : public uikit::ViewController {
 public:
  using ClickBlock = std::function<void(const QMParticipant&)>;
  static constexpr const char* kTag = "QMSearchResultsViewController";

  explicit QMSearchResultsViewController(std::shared_ptr<QMConferenceManagerProtocol> manager);
  ~QMSearchResultsViewController() override;

  void showRecentContacts();
  void searchWithKeyword(const std::optional<std::string>& keyword);
  void search();
  void showResult();
  // Posts "EndSearch", empties the list, hides the "no result" label.
  void clearRecentSearchData();
  // Hands the row's entry to the click block, then clears the list.
  void rowClicked(long row);

  size_t numberOfRowsInTableView() const { return searchFirstResultsArray_.size(); }
  QMSearchResultCellView* cellForRow(size_t row) const;
  const std::vector<QMParticipant>& searchFirstResultsArray() const {
    return searchFirstResultsArray_;
  }
  const std::optional<std::string>& searchKeyword() const { return searchKeyword_; }
  void setClickBlock(ClickBlock block) { clickBlock_ = std::move(block); }
  const ClickBlock& clickBlock() const { return clickBlock_; }
  std::string heading() const;
  bool isNoResultShown() const;

  // The request number the next lookup takes, and the one whose list shows.
  uint64_t lastRequest() const { return lastRequest_; }
  uint64_t shownRequest() const { return shownRequest_; }

  uikit::Size preferredContentSize() const override { return uikit::Size{300, 360}; }

 protected:
  void loadView() override;

 private:
  // Both lookups answer through these.
  void replied(uint64_t request, const std::optional<nlohmann::json>& data);
  void failed(uint64_t request, const char* what, const std::optional<std::string>& code,
              const std::optional<std::string>& message);
  bool current(uint64_t request, const char* what) const;
  // A new request number and the blocks that bring its answer to the two
  // above on the main queue while this list lives.
  std::pair<QMSDKApiSuccessBlock, QMSDKApiFailureBlock> nextRequest(const char* what);
  void reloadData();

  std::shared_ptr<QMConferenceManagerProtocol> conferenceManager_;
  std::vector<QMParticipant> searchFirstResultsArray_;
  std::optional<std::string> searchKeyword_;
  ClickBlock clickBlock_;
  uint64_t lastRequest_ = 0;
  uint64_t shownRequest_ = 0;
  uikit::Label* resultLabelDesc_ = nullptr;
  uikit::Label* noResultLabel_ = nullptr;
  QWidget* rowsHost_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  std::vector<QMSearchResultCellView*> cells_;
  QMLifetime lifetime_;
};

#endif  // QMPARTICIPANTS_QMSEARCHRESULTS_H
