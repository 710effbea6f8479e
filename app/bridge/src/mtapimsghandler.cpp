/*
 * Maps event ids to either a member callback or a table row, and runs whichever one an arriving
 * event finds. The register methods fill the map first; HandleMsg then reads it without a lock and
 * returns 0 for an id it lacks. Registering an id again replaces its entry, so the last
 * registration wins.
 */
#include "bridge/mtapimsghandler.h"

#include "bridge/mtbridgepost.h"
#include "nex/nexvos.h"

CMtApiMsgHandler::CMtApiMsgHandler() = default;
CMtApiMsgHandler::~CMtApiMsgHandler() = default;

u32 CMtApiMsgHandler::HandleMsg(u32 dwEventId, const void* pData1, const void* pData2, u32 dwSessionId) {
  NexStdoutPrintf("HandleMsg:%d\n", static_cast<int>(dwEventId));
  auto it = m_mapEvent.find(dwEventId);
  if (it == m_mapEvent.end()) return 0;
  const TEntry& tEntry = it->second;
  if (tEntry.pfCallback != nullptr) {
    return (this->*tEntry.pfCallback)(dwEventId, pData1, pData2, dwSessionId);
  }
  return MtBrPostRow(*tEntry.ptRow, pData1, pData2);
}

u32 CMtApiMsgHandler::HandleTextMsg(u32, const char*, u32) { return 1; }

u32 CMtApiMsgHandler::RegisterEvent(u32 dwEventId, MsgCallback pfCallback) {
  m_mapEvent[dwEventId] = TEntry{pfCallback, nullptr};
  return 1;
}

u32 CMtApiMsgHandler::RegisterRow(const TMtBrEventRow* ptRow) {
  if (ptRow == nullptr) return 1;
  // The map keeps the row's address, not a copy, so the table must outlive this handler.
  m_mapEvent[ptRow->dwEventId] = TEntry{nullptr, ptRow};
  return 1;
}

u32 CMtApiMsgHandler::RegisterRows(const TMtBrEventTable& tTable) {
  for (u32 i = 0; i < tTable.dwNum; ++i) RegisterRow(&tTable.ptRows[i]);
  return 1;
}

u32 CMtApiMsgHandler::UnregisterEvent(u32 dwEventId) {
  m_mapEvent.erase(dwEventId);
  return 1;
}

u32 CMtApiMsgHandler::HasEvent(u32 dwEventId) const { return m_mapEvent.count(dwEventId) != 0 ? 1 : 0; }
