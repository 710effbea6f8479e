// The object model every API module stands on: API objects with 16-byte
// class and interface ids and an intrusive reference count, the function set
// that owns one object of each class per session, the module object that
// maps sessions to function sets, and the lock object over a platform
// semaphore.
//
// Threads: an object's routing values and observer callback are written
// while sessions are opened and closed and read by any thread that posts
// (they are atomics, so a post that races a close sees either route). Posts
// encode into their own buffer, so any number of threads may post through
// one object. Message handlers run on the API application's task only.
#ifndef MTBASEAPI_MTAPIOBJECT_H
#define MTBASEAPI_MTAPIOBJECT_H

#include <atomic>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtbaseapi/mtapiids.h"
#include "mtmsg/mtmsg.h"
#include "nex/nex.h"

namespace mt {
class TSubsMsgID;
}  // namespace mt

// Addresses of the road to the bus.
#define MT_API_APPID 110
#define MT_API_DISPATCH_IID MAKEIID(106, 1)
#define MT_API_POST_TIMEOUT_MS 2000u

// The observer: (event id, data 1, data 2, length 1, length 2, session id).
// The data belongs to the caller and lives only during the call.
typedef u32 (*MtNotifyCallback)(u32 dwEventId, const void* pData1, const void* pData2, u32 dwLen1,
                                u32 dwLen2, u32 dwSessionId);

#define MT_API_NOTIFY_BUF_LEN 24576
struct TMtApiNotifyBuf {
  u8 abyData[MT_API_NOTIFY_BUF_LEN];
  u16 wLen;  // valid bytes of abyData
};

// CNexLock and CAutoLock (the platform's lock over a binary semaphore) guard
// the data of derived objects.

// Routing, the observer, posting to "dispatch", error codes and the logger
// of every API object.
class IMtObject {
 public:
  IMtObject();
  virtual ~IMtObject();
  IMtObject(const IMtObject&) = delete;
  IMtObject& operator=(const IMtObject&) = delete;

  virtual void SetRouteInfo(u32 dwRouteValue, u32 dwSrcIID, u32 dwDstNode, u32 dwDstIID);
  u32 GetRouteValue() const { return m_dwRouteValue.load(); }
  void SetRouteValue(u32 dwValue) { m_dwRouteValue.store(dwValue); }
  void SetSrcIID(u32 dwValue) { m_dwSrcIID.store(dwValue); }
  u32 GetSrcIID() const { return m_dwSrcIID.load(); }
  u32 GetDstNode() const { return m_dwDstNode.load(); }
  void SetDstNode(u32 dwValue) { m_dwDstNode.store(dwValue); }
  void SetDstIID(u32 dwValue) { m_dwDstIID.store(dwValue); }
  u32 GetDstIID() const { return m_dwDstIID.load(); }
  // The session id that the observer is told: the low 16 bits of the source IID.
  u32 GetSessionId() const { return GETINS(m_dwSrcIID.load()); }

  // 0 when the platform took the post; 1 without a route (nothing encoded);
  // MakeErrCode(9) when the message does not encode into 65,535 bytes;
  // MakeErrCode(10) when the post fails.
  virtual u32 PostMsgToDispatch(CMtMsg& cMsg);
  // The observer's result, or 1 without an observer.
  virtual u32 PostMsgToObserver(u32 dwEventId, const void* pData1, const void* pData2, u32 dwLen1,
                                u32 dwLen2);
  // Length 0 (or a null buffer) passes null data with length 0.
  virtual u32 PostMsgToObserver(u32 dwEventId, const TMtApiNotifyBuf* ptBuf);
  virtual void SetNotifyCallback(MtNotifyCallback pfCallback);
  MtNotifyCallback GetNotifyCallback() const { return m_pfNotify.load(); }
  void SetErrSubModule(u8 bySubModule) { m_bySubModule.store(bySubModule); }
  // 1 with submodule 0; else module 1's code for the submodule and id.
  u32 MakeErrCode(u16 wId) const;

  const std::string& GetModuleTag() const { return m_strModuleTag; }
  void SetModuleTag(const std::string& strTag) { m_strModuleTag = strTag; }

 protected:
  // The five-argument observer call on behalf of a given session (for
  // events raised while the route is being cleared).
  u32 PostMsgToObserverFor(u32 dwSessionId, u32 dwEventId, const void* pData1, const void* pData2,
                           u32 dwLen1, u32 dwLen2);
  // Builds the record (payloads in order, not owned) and posts it.
  u32 PostCmd(const char* pchMsgId, std::initializer_list<google::protobuf::Message*> lstBodies = {});

  // Guards the data of derived objects; the base never takes it.
  CNexLock m_cObjLock;

 private:
  std::string m_strModuleTag;
  std::atomic<u32> m_dwRouteValue{0};
  std::atomic<u32> m_dwSrcIID{0};
  std::atomic<u32> m_dwDstNode{0};
  std::atomic<u32> m_dwDstIID{0};
  std::atomic<u8> m_bySubModule{0};
  std::atomic<MtNotifyCallback> m_pfNotify{nullptr};
};

// The interface base of every API object.
class IMtApiIF : public CAbstractMsgHandler, public IMtObject {
 public:
  IMtApiIF();
  ~IMtApiIF() override;

  // The registered member's result, 0 when the name is not registered.
  u32 HandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  // Called once by the factory after construction; pdwMode null or 0 local.
  virtual u32 Init(const u32* pdwMode) = 0;
  virtual u32 Uninit() = 0;
  // 0 with the object in *ppOut and a reference taken for its own id or the
  // generic id; 1 with null for any other id.
  virtual u32 QueryInterface(const TMtApiGuid& tIID, IMtApiIF** ppOut, u32 dwSessionId) = 0;
  virtual u32 AddRef();
  // The new count; the object deletes itself at 0.
  virtual u32 Release();
  s32 GetRefCount() const { return m_nRefCount.load(); }

 protected:
  // The common rule of QueryInterface for an object of interface tOwn.
  u32 QueryOwn(const TMtApiGuid& tOwn, const TMtApiGuid& tIID, IMtApiIF** ppOut);

 private:
  std::atomic<s32> m_nRefCount{0};
};

// An interface of an API object, or null; the reference QueryInterface took
// is kept when the cast succeeds and dropped when it does not.
template <class I>
I* MtApiQuery(IMtApiIF* pcObj, const TMtApiGuid& tIID, u32 dwSessionId = 0) {
  if (pcObj == nullptr) return nullptr;
  IMtApiIF* pcOut = nullptr;
  if (pcObj->QueryInterface(tIID, &pcOut, dwSessionId) != 0 || pcOut == nullptr) return nullptr;
  I* pcIf = dynamic_cast<I*>(pcOut);
  if (pcIf == nullptr) pcOut->Release();
  return pcIf;
}

// The per-session owner of one object of each class of a module.
class IMtFSet : public IMtApiIF {
 public:
  struct TMtObjEntry {
    TMtApiGuid tClsId;
    TMtApiGuid tIID;
    IMtApiIF* pcObj;  // one reference, or null when the class was not created
  };

  IMtFSet();
  ~IMtFSet() override;

  // Own handler first, then every owned object in table order; the own result.
  u32 HandleMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode) override;
  // Stored here and handed to every owned object.
  void SetRouteInfo(u32 dwRouteValue, u32 dwSrcIID, u32 dwDstNode, u32 dwDstIID) override;
  void SetNotifyCallback(MtNotifyCallback pfCallback) override;
  // Fills the subscription list and posts it.
  virtual void BuildSubsMsgList() = 0;

  // An exact interface id gives its entry's object (null for an empty entry);
  // any other id the first object that accepts it. Borrowed, no reference.
  IMtApiIF* FindObjectByIID(const TMtApiGuid& tIID);
  void ReleaseAllObjects();
  const std::vector<TMtObjEntry>& GetObjTable() const { return m_vecObjTable; }

 protected:
  std::vector<TMtObjEntry> m_vecObjTable;
  std::unique_ptr<mt::TSubsMsgID> m_ptSubsList;
};

// The module object of an API module other than the base one: session id to
// the module's function set. The map has a lock of its own.
class IMtApi : public IMtApiIF {
 public:
  IMtApi();
  ~IMtApi() override;

  BOOL32 IsFSetExist(u32 dwSessionId);
  // 1 when inserted (the map takes the caller's reference), 0 when present.
  BOOL32 AddFSet(u32 dwSessionId, IMtFSet* pcFSet);
  virtual void SetMode(u32 dwMode) { m_dwMode.store(dwMode); }
  u32 GetMode() const { return m_dwMode.load(); }
  virtual BOOL32 SetSessionRouteInfo(u32 dwSessionId, u32 dwRouteValue, u32 dwSrcIID, u32 dwDstNode,
                                     u32 dwDstIID);
  void SetNotifyCallback(MtNotifyCallback pfCallback) override;
  virtual u32 CreateFSet(u32 dwSessionId) { return 1; }
  virtual u32 DestroyFSet(u32 dwSessionId) { return 1; }
  // 1 when the map held no function set, 0 otherwise; the map is emptied.
  virtual u32 ReleaseAllFSets();
  // 1 for a null message or a session without function set; else 0.
  virtual u32 HandleSessionMsg(CMtMsg* pcMsg, u32 dwSrcIID, u32 dwSrcNode, u32 dwSessionId);

 protected:
  // The function set of the session with a reference, or null.
  IMtFSet* TakeFSet(u32 dwSessionId);
  // Removes the session's entry and hands its reference to the caller.
  IMtFSet* RemoveFSet(u32 dwSessionId);

 private:
  std::mutex m_cMapLock;
  std::map<u32, IMtFSet*> m_mapFSet;
  std::atomic<u32> m_dwMode{0};
};

#endif  // MTBASEAPI_MTAPIOBJECT_H
