// Event data through the rows of every table: the first bytes choose a row
// and the packed read position, the rest fills the two data, which are as
// large as the row's records (the terminal API's contract) and end with a
// NUL. The boxes must never be larger than their layout or array.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bridge/mtbreventtables.h"
#include "bridge/mtbridgepost.h"

namespace {

const TMtBrEventTable& TableAt(uint8_t by) {
  const TMtBrEventTable& (*apf[])() = {&MtBrConfEvents,         &MtBrMeetingEvents,  &MtBrConfigEvents,
                                       &MtBrLoginEvents,        &MtBrContactEvents,  &MtBrOrganizationEvents,
                                       &MtBrCallInfoEvents,     &MtBrServiceEvents};
  return apf[by % (sizeof apf / sizeof apf[0])]();
}

size_t NeedOf(const TMtBrEventRow& tRow) {
  size_t dw = sizeof(TMtBrPackedBuf) + 1;
  for (u32 i = 0; i < tRow.byNum; ++i) {
    const TMtBrRecType* pt = MtBrFindRecType(tRow.atValue[i].pchType);
    if (pt != nullptr) dw = std::max(dw, static_cast<size_t>(pt->dwSize) * (tRow.byShape == emMtBrList ? 256 : 1));
  }
  return dw + 1024;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t dwSize) {
  if (dwSize < 5) return 0;
  const TMtBrEventTable& tTable = TableAt(pData[0]);
  const TMtBrEventRow& tRow = tTable.ptRows[(pData[1] | (pData[2] << 8)) % tTable.dwNum];
  const size_t dwNeed = NeedOf(tRow);
  std::vector<u8> vec1(dwNeed), vec2(dwNeed);
  const size_t dwBody = dwSize - 5;
  std::memcpy(vec1.data(), pData + 5, std::min(dwBody, dwNeed));
  if (dwBody > dwNeed) std::memcpy(vec2.data(), pData + 5 + dwNeed, std::min(dwBody - dwNeed, dwNeed));
  const u16 wPos = static_cast<u16>(pData[3] | (pData[4] << 8));
  std::memcpy(vec1.data() + MT_BRIDGE_PACKED_POS_OFFSET, &wPos, sizeof wPos);
  vec1.back() = 0;
  vec2.back() = 0;
  auto ptInfo = MtBrBuildInfo(tRow, vec1.data(), vec2.data());
  if (!ptInfo) return 0;
  for (const auto& kv : *ptInfo) {
    const foundation::Value& v = kv.second;
    const TMtBrRecType* pt = MtBrFindRecType(v.typeName().c_str());
    if (v.kind() == foundation::Value::Kind::kRecord && pt != nullptr && tRow.byShape != emMtBrList &&
        v.size() != pt->dwSize) {
      std::abort();
    }
  }
  return 0;
}
