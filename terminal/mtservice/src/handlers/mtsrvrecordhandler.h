// Module 10, CMtServiceRecordHandler: the address book and the call records
// between the contact-management API ("Ev_MT_BLL_Record", "Ev_MT_BLL_AddrBook")
// and the service that keeps them ("Ev_MT_Record", "Ev_MT_AddrBook").
// Requests leave with the asker pushed, commands in place, answers and
// notifications as received. The module keeps the roster file path (made
// when missing), the contacts added since start, and answers IsInAddrBook.
//
// The roster path comes from any bus client: it is taken only as a relative
// path under the configuration directory ("<root>/conf/") without ".." or over-long names, and
// the file is created with O_NOFOLLOW, mode 0600, inside that directory only.
//
// Service task only.
#ifndef MTSERVICE_SRC_HANDLERS_MTSRVRECORDHANDLER_H
#define MTSERVICE_SRC_HANDLERS_MTSRVRECORDHANDLER_H

#include <list>
#include <string>

#include "mtsrvfwd.h"
#include "mtsrvhandlerutil.h"
#include "structim.pb.h"

#define MT_SRV_ROSTER_FILE "LocalRoster.xml"
#define MT_SRV_ROSTER_PATH_MAX 256u
#define MT_SRV_ROSTER_NAME_MAX 255u

class CMtServiceRecordHandler : public CMtSrvFwdModule {
 public:
  static CMtServiceRecordHandler* GetInstance();
  void Destroy() override;
  // The initialise command first, then table order.
  std::vector<std::string> SubscriptionNames() const override;

  // 1 when the id equals the e164, h323id or ip of an added contact exactly.
  u32 IsInAddrBook(const std::string& strId) const;
  // Makes sure the roster file exists (created empty when missing, never
  // rewritten). 1 when it exists afterwards; 0 logged.
  u32 Load();
  // The path as kept (relative to the configuration directory).
  const std::string& RosterPath() const { return m_strRosterPath; }
  // The file the path names; empty when the path is not acceptable.
  std::string RosterFile() const;
  const std::list<mt::TImFriendInfo>& AddrBook() const { return m_lstAddrBook; }

 protected:
  void InitState() override;
  u32 OnStep(const TMtSrvFwdRow& tRow, CMtMsg* pcMsg) override;

 private:
  friend class CMtSrvSingleton<CMtServiceRecordHandler>;
  explicit CMtServiceRecordHandler(CAbstractIns* pcIns);
  ~CMtServiceRecordHandler() override;

  // Takes the path of payload 0; FALSE (path unchanged, logged) when it is
  // no TString, empty while bKeepEmpty, or not acceptable.
  BOOL32 SetRosterPath(const CMtMsg& tMsg, bool bKeepEmpty);
  void OnAdded(const CMtMsg& tMsg);
  void OnDeleted(const CMtMsg& tMsg);

  std::string m_strRosterPath;
  std::list<mt::TImFriendInfo> m_lstAddrBook;
};

// A roster path a client may set: relative, at most 256 characters, no ".."
// component, no component over 255 bytes, no NUL. The empty path passes (its
// Load fails).
BOOL32 MtSrvRosterPathOk(const std::string& strPath);

#endif  // MTSERVICE_SRC_HANDLERS_MTSRVRECORDHANDLER_H
