// The dispatch application's instance, handler and bus. Services use
// mtdispatch.h; these classes are for the dispatch library and its tests.
//
// All routing runs on the dispatch task. The record sets and the
// subscription unit take locks of their own, so the console commands can
// read and trim them meanwhile.
#ifndef MTDISPATCH_MTMSGBUS_H
#define MTDISPATCH_MTMSGBUS_H

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtdispatch/mtdispatch.h"
#include "mtdispatch/mtsubstable.h"

// Schema messages of the records; readers of a record's time include
// structcommon.pb.h.
namespace mt {
class TMTTime;
}  // namespace mt

// Record sets: 100 by default, never more than the cap.
#define MT_DISP_RECORD_DEFAULT 100u
#define MT_DISP_RECORD_CAP 10000u
#define MT_DISP_TYPE_SESSION 0u
#define MT_DISP_TYPE_SUBS 1u
#define MT_DISP_RECORD_OK 0u
#define MT_DISP_RECORD_FAIL 1u

class CMtDispatchMsgHandler;

class CMtDispatchIns : public CAbstractIns {
 public:
  using CAbstractIns::MessageProc;
  CMtDispatchIns();
  ~CMtDispatchIns() override;
  BOOL32 InsInit(u32 dwParam) override;
  void InsExit() override;
  // The application ended: the bus forgets its subscribers and records.
  void InstanceExit() override;
  BOOL32 MessageProc(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  BOOL32 MessageProc(CMessage* pcMsg) override;

  CMtDispatchMsgHandler* m_pcMsgHandler;
};

typedef zTemplate<CMtDispatchIns, 1, CAppNoData, 0> CMtDispatchApp;

// The one application object of the process (created on first use).
CMtDispatchApp& MtDispatchApp();

// One record set: names, senders, receivers, local times and types of
// delivered or failed posts, oldest first. Any thread.
class CMsgDispatchRecord {
 public:
  struct TItem {
    std::string strName;
    TAppInsNode tSrc;
    TAppInsNode tDst;
    std::shared_ptr<const mt::TMTTime> tTime;  // never null
    u32 dwType;
  };
  CMsgDispatchRecord();
  virtual ~CMsgDispatchRecord();
  // Unknown ends are TAppInsNode() (address 0, node MT_INVALID_NODE).
  void AddRecord(const std::string& strName, const TAppInsNode& tSrc, const TAppInsNode& tDst, u32 dwType);
  // Keeps the newest dwCount records from now on. 0 ("no limit") empties the
  // set and keeps at most MT_DISP_RECORD_CAP; so does any larger count: a
  // set never grows without bound.
  void SetMaxCount(u32 dwCount);
  u32 GetMaxCount() const;
  u32 GetCount() const;
  // No record and the default limit, as after creation.
  void Clear();
  std::vector<TItem> Snapshot() const;
  // Prints the records through MtPrintf.
  void Show() const;

 private:
  void TrimTo(u32 dwCount);

  // The five lists of the records, oldest first.
  struct TLists;
  mutable std::mutex m_cLock;
  std::unique_ptr<TLists> m_ptLists;
  u32 m_dwLimit;
};

// Counters of the bus (see TMtDispatchStats).
struct TMsgBusCounters {
  std::atomic<u32> dwDelivered{0};
  std::atomic<u32> dwPostFailed{0};
  std::atomic<u32> dwNoSubscriber{0};
  std::atomic<u32> dwBadSession{0};
  std::atomic<u32> dwNoInstance{0};
  std::atomic<u32> dwEncodeFailed{0};
  std::atomic<u32> dwBadNexEvent{0};
};

class CAbstractMsgDispatchUnit {
 public:
  CAbstractMsgDispatchUnit(CMsgDispatchRecord* pcRecords, TMsgBusCounters* ptCounters)
      : m_pcRecords(pcRecords), m_ptCounters(ptCounters) {}
  virtual ~CAbstractMsgDispatchUnit() = default;
  virtual u32 DispatchMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) { return 1; }
  virtual u32 DispatchMsg(CMessage* pcMsg) { return 1; }

 protected:
  void Record(u32 dwSet, const std::string& strName, const TAppInsNode& tSrc, const TAppInsNode& tDst,
              u32 dwType);
  // Writes the sender into the session string and encodes into the bus's
  // buffer; false when it does not fit.
  static bool EncodeWithSender(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode, u16* pwLen);
  static u8* EncodeBuf();

  CMsgDispatchRecord* m_pcRecords;  // [0] delivered, [1] failed
  TMsgBusCounters* m_ptCounters;
};

// Delivery to the instance the session string names; always 0, so the
// subscribers get the message too.
class CSessionMsgDispatchUnit : public CAbstractMsgDispatchUnit {
 public:
  using CAbstractMsgDispatchUnit::CAbstractMsgDispatchUnit;
  u32 DispatchMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  u32 DispatchMsg(CMessage* pcMsg) override { return 0; }
};

// Delivery to the subscribers of the name; handles lost nodes.
class CMsgDispatchUnit : public CAbstractMsgDispatchUnit {
 public:
  CMsgDispatchUnit(CMsgDispatchRecord* pcRecords, TMsgBusCounters* ptCounters, CMsgSubsUnit* pcSubsUnit)
      : CAbstractMsgDispatchUnit(pcRecords, ptCounters), m_pcSubsUnit(pcSubsUnit) {}
  u32 DispatchMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  u32 DispatchMsg(CMessage* pcMsg) override;

 private:
  CMsgSubsUnit* m_pcSubsUnit;
};

class CMsgBus {
 public:
  // The single bus, or null before Init / after Destroy. Any thread.
  static CMsgBus* GetInstance();
  // Creates whatever part of the bus is still missing.
  static void Init();
  static void Destroy();
  virtual ~CMsgBus();
  // Back to what Init made: no subscriber, no name, no record (the counters
  // stay: they count since process start). Only while no dispatch runs; the
  // console may read meanwhile.
  void Clear();

  u32 SubscribeMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 UnSubscribeMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  // Session unit, then subscription unit; 1 when one of them took it.
  u32 DispatchMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  // A platform event offered to both units; the last unit's result.
  u32 DispatchMsg(CMessage* pcMsg);

  void ShowSubsTable();
  void ShowSubs();
  void ShowDispRecord(u32 dwType);
  void SetDispRecordCount(u32 dwCount);
  CMsgDispatchRecord* GetDispRecord(u32 dwType) { return dwType < 2 ? &m_acRecord[dwType] : nullptr; }
  CMsgSubsUnit* GetSubsUnit() { return m_pcSubsUnit; }
  void GetStats(TMtDispatchStats* ptOut) const;

 private:
  CMsgBus();
  CSubsStrategy* m_pcStrategy = nullptr;
  CMsgSubsUnit* m_pcSubsUnit = nullptr;
  CAbstractMsgDispatchUnit* m_apcUnit[2] = {nullptr, nullptr};
  CMsgDispatchRecord m_acRecord[2];
  TMsgBusCounters m_tCounters;
};

class CMtDispatchMsgHandler : public CAbstractMsgHandler {
 public:
  // Creates the handler and the bus on first use, else the existing handler.
  static CMtDispatchMsgHandler* GetInstance(CAbstractIns* pcNexIns);
  // Destroys the bus and the handler (not while the application runs).
  static void Destroy();
  ~CMtDispatchMsgHandler() override;
  u32 HandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  u32 HandleNexMsg(CMessage* pcMsg) override;
  virtual void Init();

  // Timers are armed on this instance (instance 1 of the application).
  void BindIns(CAbstractIns* pcIns) { m_pcIns = pcIns; }

  void StartKeepLive();
  void StopKeepLive();
  u32 OnKeepLiveTime(CMessage* pcMsg);
  u32 OnSubscribeCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);
  u32 OnUnSubscribeCmd(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode);

 private:
  explicit CMtDispatchMsgHandler(CAbstractIns* pcIns);
};

#endif  // MTDISPATCH_MTMSGBUS_H
