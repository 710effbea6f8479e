// The base of every bridge controller: an event map from the terminal API's
// event ids to callbacks, and the table rows most callbacks are made of.
//
// A controller fills its map in its constructor (through RegisterEvent for
// callbacks of its own code and RegisterRows for rows of its event table)
// and never changes it afterwards, so HandleMsg reads it without a lock.
//
// A row turns one event into one notification named by the decimal event id
// (see mtbridgepost.h): it names the values, the datum each is read from and
// the key it goes under. Every callback returns 1 (handled).
#ifndef BRIDGE_MTAPIMSGHANDLER_H
#define BRIDGE_MTAPIMSGHANDLER_H

#include <map>

#include "nex/nextypes.h"

// How a value is read from its datum and boxed.
enum EmMtBrForm : u8 {
  emMtBrRecord = 0,  // a whole record of the named type, boxed with its encoding
  emMtBrZeroRec,     // as a record, but a null datum gives an all-zero record
  emMtBrI32,         // 32-bit, boxed "i"
  emMtBrU32,         // 32-bit, boxed "I"
  emMtBrU16,         // 16-bit, widened and boxed "I"
  emMtBrU64,         // 64-bit, boxed "Q"
  emMtBrS8,          // the byte at the datum, boxed "c"
  emMtBrText,        // a NUL-terminated UTF-8 text (left out when not UTF-8)
  emMtBrFixed,       // a text copied into a zero-filled array of wCap bytes
  emMtBrZeroU32,     // the constant 0, boxed "I"; no datum is read
};

enum EmMtBrSrc : u8 {
  emMtBrData1 = 0,
  emMtBrData2,
};

// How the row's values are found.
enum EmMtBrShape : u8 {
  emMtBrPost = 0,  // each value from its datum; a null datum leaves the value out
  emMtBrSilent,    // handled, nothing posted
  emMtBrBare,      // a notification with no user information
  emMtBrPacked,    // the values in turn from the packed buffer at data 1
  emMtBrList,      // a count and an array of entries (see mtbridgepost.cpp)
  emMtBrByKind,    // a record, then a second one chosen by its message type
};

struct TMtBrValue {
  u8 byForm;            // EmMtBrForm
  u8 bySrc;             // EmMtBrSrc
  const char* pchKey;   // the key in the user information
  const char* pchType;  // record type of records; the type name of fixed texts
  u16 wCap;             // bytes of a fixed text's array; a text's read bound
};

struct TMtBrEventRow {
  u32 dwEventId;
  u8 byShape;  // EmMtBrShape
  u8 byNum;    // values used
  TMtBrValue atValue[3];
};

// A controller's table.
struct TMtBrEventTable {
  const TMtBrEventRow* ptRows;
  u32 dwNum;
};

class CMtApiMsgHandler {
 public:
  // A callback of the derived class, run on the object that registered it.
  typedef u32 (CMtApiMsgHandler::*MsgCallback)(u32 dwEventId, const void* pData1,
                                              const void* pData2, u32 dwSessionId);

  CMtApiMsgHandler();
  virtual ~CMtApiMsgHandler();
  CMtApiMsgHandler(const CMtApiMsgHandler&) = delete;
  CMtApiMsgHandler& operator=(const CMtApiMsgHandler&) = delete;

  // 0 when the map lacks the id; otherwise the callback's result. Writes
  // "HandleMsg:%d\n" to standard output first.
  virtual u32 HandleMsg(u32 dwEventId, const void* pData1, const void* pData2, u32 dwSessionId);
  // 1; does nothing.
  virtual u32 HandleTextMsg(u32 dwEventId, const char* pchText, u32 dwSessionId);

  // 1. An id already present gets the new callback (or row).
  u32 RegisterEvent(u32 dwEventId, MsgCallback pfCallback);
  template <class D>
  u32 RegisterEvent(u32 dwEventId, u32 (D::*pfCallback)(u32, const void*, const void*, u32)) {
    return RegisterEvent(dwEventId, static_cast<MsgCallback>(pfCallback));
  }
  u32 RegisterRow(const TMtBrEventRow* ptRow);
  // Every row of the table, in its order; 1.
  u32 RegisterRows(const TMtBrEventTable& tTable);
  u32 UnregisterEvent(u32 dwEventId);
  u32 HasEvent(u32 dwEventId) const;
  // Ids in the map (tests and the console).
  u32 EventCount() const { return static_cast<u32>(m_mapEvent.size()); }

 private:
  struct TEntry {
    MsgCallback pfCallback;
    const TMtBrEventRow* ptRow;
  };
  std::map<u32, TEntry> m_mapEvent;
};

#endif  // BRIDGE_MTAPIMSGHANDLER_H
