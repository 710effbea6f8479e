#include "qmmultiprojector/qmmultiprojectordialogs.h"

#include <utility>

#include "qmsdk/qmviewutils.h"

namespace {
uikit::Color hex(const char* text, double alpha) { return QMColorUtils::colorWithHex(text, alpha); }
}  // namespace

const QMDialogButtonLook QMMultiProjectorDialogView::kFirstDefault{hex("#0079F2", 1.0),
                                                                   hex("#FFFFFF", 1.0)};
const QMDialogButtonLook QMMultiProjectorDialogView::kSecondDefault{hex("#1F3858", 0.1),
                                                                    hex("#1F3858", 0.8)};

void QMMultiProjectorDialogView::showDialogWithTitle(
    const std::optional<std::string>& t, const std::optional<std::string>& d,
    const std::optional<std::string>& firstTitle, const std::optional<uikit::Color>& firstBg,
    const std::optional<uikit::Color>& firstText, const std::optional<std::string>& secondTitle,
    const std::optional<uikit::Color>& secondBg, const std::optional<uikit::Color>& secondText,
    Handler first, Handler second, Handler cancel) {
  title = t.value_or("");
  desc = d.value_or("");
  firstButtonTitle = firstTitle.value_or("");
  secondButtonTitle = secondTitle.value_or("");
  firstButton = {firstBg.value_or(kFirstDefault.background), firstText.value_or(kFirstDefault.title)};
  secondButton = {secondBg.value_or(kSecondDefault.background),
                  secondText.value_or(kSecondDefault.title)};
  firstButtonHandler_ = std::move(first);
  secondButtonHandler_ = std::move(second);
  cancelHandler_ = std::move(cancel);
  ++shows;
}

void QMMultiProjectorCallAllView::showDialogWithFirstButtonHandler(Handler first, Handler second,
                                                                   Handler cancel) {
  first_ = std::move(first);
  second_ = std::move(second);
  cancel_ = std::move(cancel);
}
