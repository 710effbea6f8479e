// The join model's three record readers on raw bytes: the input as it is
// (mostly the wrong size, refused) and fitted to each record's size. Every
// text read is valid UTF-8 and no longer than its array.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/mtbrrecords.h"
#include "foundation/value.h"
#include "shellmodel/joinmeetingmodel.h"
#include "shellmodel/shelllog.h"

namespace {

void Check(const std::string& text, size_t cap) {
  if (text.size() > cap || !foundation::isValidUtf8(text)) abort();
}

void ReadAll(const uint8_t* data, size_t size) {
  if (auto d = ReadQenJoinConfParam(data, size)) {
    for (const std::string* t : {&d->meetingDomain, &d->meetingCode, &d->memberUUID, &d->meetingUUID,
                                 &d->clientAppID, &d->meetingAppID, &d->meetingToken, &d->userID})
      Check(*t, 65);
    Check(d->meetingName, 129);
  }
  ReadQenConfWillEndInfo(data, size);
  if (auto i = ReadInvitedFromCsvParam(data, size)) {
    Check(i->number, 65);
    Check(i->name, 129);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadAll(data, size);
  for (size_t want : {sizeof(TQenJoinConfParam_Api), sizeof(TQenConfWillEndInfo_Api),
                      sizeof(TInvitedFromCsvParam_Api)}) {
    std::vector<uint8_t> fitted(want, 0);
    for (size_t i = 0; i < want && size > 0; ++i) fitted[i] = data[i % size];
    ReadAll(fitted.data(), fitted.size());
  }
  return 0;
}
