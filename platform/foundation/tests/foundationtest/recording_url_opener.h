// A URL opener that records what it is asked to open, installed for the life
// of the object.
#ifndef FOUNDATIONTEST_RECORDING_URL_OPENER_H
#define FOUNDATIONTEST_RECORDING_URL_OPENER_H

#include <string>
#include <vector>

#include "foundation/url_opener.h"
#include "nimbotest/recorder.h"

namespace foundationtest {

class RecordingUrlOpener final : public foundation::UrlOpener {
 public:
  RecordingUrlOpener() { foundation::setUrlOpener(this); }
  ~RecordingUrlOpener() override { foundation::setUrlOpener(nullptr); }
  RecordingUrlOpener(const RecordingUrlOpener&) = delete;
  RecordingUrlOpener& operator=(const RecordingUrlOpener&) = delete;

  bool open(const std::string& url) override {
    opened_.Add(url);
    return answer_;
  }
  void setAnswer(bool ok) { answer_ = ok; }
  std::vector<std::string> opened() const { return opened_.Snapshot(); }

 private:
  nimbotest::Recorder<std::string> opened_;
  bool answer_ = true;
};

}  // namespace foundationtest

#endif  // FOUNDATIONTEST_RECORDING_URL_OPENER_H
