// Module 10: address book and call records.
#include "mtsrvrecordhandler.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

#include "mtlog/mtlog.h"
#include "mtservice/mtservice.h"
#include "mtsrvinner.h"
#include "mtsrvpeerops.h"
#include "mtutils/mtsysdir.h"
#include "structbase.pb.h"
#include "structcontacts.pb.h"

namespace {

const char kClass[] = "CMtServiceRecordHandler";

CMtSrvSingleton<CMtServiceRecordHandler>& Module() {
  static CMtSrvSingleton<CMtServiceRecordHandler> s_cModule;
  return s_cModule;
}

BOOL32 OpIsInAddrBook(const char* pchId) {
  auto* pc = dynamic_cast<CMtServiceRecordHandler*>(
      CMtServiceModulesMgr::GetInstance()->GetModule(emMtSrvModRecord));
  return pc != nullptr && pchId != nullptr ? pc->IsInAddrBook(pchId) : FALSE;
}

void InstallPeerOps(bool bInstall) {
  TMtSrvPeerOps tOps = MtSrvGetPeerOps();
  if (bInstall) {
    tOps.pfIsInAddrBook = &OpIsInAddrBook;
  } else if (tOps.pfIsInAddrBook == &OpIsInAddrBook) {
    tOps.pfIsInAddrBook = nullptr;
  }
  MtSrvSetPeerOps(&tOps);
}

std::string RealDir(const std::string& strPath) {
  char achReal[PATH_MAX];
  if (realpath(strPath.c_str(), achReal) == nullptr) return std::string();
  return achReal;
}

// The configuration directory ("<root>/conf/"), without its last slash;
// empty while no root is set.
std::string ConfDir() {
  char achDir[MTUTILS_ROOT_DIR_MAX + 16] = {};
  if (!MtSysCtrlGetDir(MTUTILS_DIR_ID_CONF, achDir, sizeof(achDir), 0)) return std::string();
  std::string strDir = achDir;
  while (!strDir.empty() && strDir.back() == '/') strDir.pop_back();
  // A root never set leaves the bare "/conf".
  if (strDir == "/conf") return std::string();
  return strDir;
}

void LogLoadError() { MtLogInfo(MT_SRV_RECORD_TAG, "[CMtCallRecordHandler::Load()]  ERROR!"); }

}  // namespace

BOOL32 MtSrvRosterPathOk(const std::string& strPath) {
  if (strPath.size() > MT_SRV_ROSTER_PATH_MAX) return FALSE;
  if (strPath.find('\0') != std::string::npos) return FALSE;
  if (!strPath.empty() && strPath[0] == '/') return FALSE;
  size_t nFrom = 0;
  while (nFrom <= strPath.size()) {
    size_t nEnd = strPath.find('/', nFrom);
    if (nEnd == std::string::npos) nEnd = strPath.size();
    const std::string strPart = strPath.substr(nFrom, nEnd - nFrom);
    if (strPart == ".." || strPart.size() > MT_SRV_ROSTER_NAME_MAX) return FALSE;
    nFrom = nEnd + 1;
  }
  return TRUE;
}

CMtServiceRecordHandler::CMtServiceRecordHandler(CAbstractIns*)
    : CMtSrvFwdModule(MtSrvFwdTable(emMtSrvModRecord)), m_strRosterPath(MT_SRV_ROSTER_FILE) {}

CMtServiceRecordHandler::~CMtServiceRecordHandler() = default;

CMtServiceRecordHandler* CMtServiceRecordHandler::GetInstance() { return Module().Get(nullptr); }

CMtServiceAbstractHandler* MtSrvGetRecordModule(CAbstractIns*) {
  return CMtServiceRecordHandler::GetInstance();
}

void CMtServiceRecordHandler::Destroy() {
  InstallPeerOps(false);
  delete Module().Take();
}

void CMtServiceRecordHandler::InitState() {
  m_strRosterPath = MT_SRV_ROSTER_FILE;
  InstallPeerOps(true);
}

std::vector<std::string> CMtServiceRecordHandler::SubscriptionNames() const {
  std::vector<std::string> vecNames = MtSrvFwdSubscribed(Table());
  auto it = std::find(vecNames.begin(), vecNames.end(), "Ev_MT_BLL_AddrBookInit_Cmd");
  if (it != vecNames.end()) std::rotate(vecNames.begin(), it, it + 1);
  return vecNames;
}

u32 CMtServiceRecordHandler::IsInAddrBook(const std::string& strId) const {
  for (const mt::TImFriendInfo& tEntry : m_lstAddrBook) {
    if (tEntry.e164() == strId || tEntry.h323id() == strId || tEntry.ip() == strId) return 1;
  }
  return 0;
}

std::string CMtServiceRecordHandler::RosterFile() const {
  const std::string strRoot = ConfDir();
  if (strRoot.empty() || m_strRosterPath.empty() || !MtSrvRosterPathOk(m_strRosterPath)) {
    return std::string();
  }
  return strRoot + "/" + m_strRosterPath;
}

u32 CMtServiceRecordHandler::Load() {
  const std::string strFile = RosterFile();
  if (strFile.empty() || strFile.back() == '/') {
    LogLoadError();
    return 0;
  }
  // The directory must lie inside the root once links are resolved.
  const std::string strRealRoot = RealDir(ConfDir());
  const std::string strRealDir = RealDir(strFile.substr(0, strFile.rfind('/')));
  if (strRealRoot.empty() || strRealDir.empty() ||
      (strRealDir != strRealRoot && strRealDir.compare(0, strRealRoot.size() + 1, strRealRoot + "/") != 0)) {
    MtLogWarn(MT_SRV_RECORD_TAG, "[%s::Load] %s lies outside the configuration root\n", kClass,
              MtSrvLogName(m_strRosterPath).c_str());
    LogLoadError();
    return 0;
  }
  int nFd = open(strFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (nFd >= 0) {
    close(nFd);
    return 1;
  }
  if (errno == ENOENT) {
    nFd = open(strFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (nFd >= 0) {
      close(nFd);
      return 1;
    }
  }
  LogLoadError();
  return 0;
}

BOOL32 CMtServiceRecordHandler::SetRosterPath(const CMtMsg& tMsg, bool bKeepEmpty) {
  const mt::TString* ptPath = MtSrvBodyAs<mt::TString>(&tMsg, 0);
  if (ptPath == nullptr) return FALSE;
  if (bKeepEmpty && ptPath->value().empty()) return FALSE;
  std::string strPath = ptPath->value().substr(0, MT_SRV_ROSTER_PATH_MAX);
  if (!MtSrvRosterPathOk(strPath)) {
    MtLogWarn(MT_SRV_RECORD_TAG, "[%s] roster path %s refused, %s kept\n", kClass,
              MtSrvLogName(strPath).c_str(), MtSrvLogName(m_strRosterPath).c_str());
    return FALSE;
  }
  m_strRosterPath = strPath;
  return TRUE;
}

void CMtServiceRecordHandler::OnAdded(const CMtMsg& tMsg) {
  const mt::TMTRecordErrInfo* ptErr = MtSrvBodyAs<mt::TMTRecordErrInfo>(&tMsg, 0);
  const mt::TAddrBookRosterInfo* ptInfo = MtSrvBodyAs<mt::TAddrBookRosterInfo>(&tMsg, 1);
  if (ptErr == nullptr || ptErr->error() != mt::emRecord_Ok || ptInfo == nullptr) return;
  mt::TImFriendInfo tEntry;
  tEntry.set_recordno(ptInfo->sn());
  tEntry.set_e164(ptInfo->e164());
  tEntry.set_h323id(ptInfo->h323id());
  tEntry.set_ip(ptInfo->ip());
  m_lstAddrBook.push_back(tEntry);
}

void CMtServiceRecordHandler::OnDeleted(const CMtMsg& tMsg) {
  const mt::TMTRecordErrInfo* ptErr = MtSrvBodyAs<mt::TMTRecordErrInfo>(&tMsg, 0);
  const mt::TU32* ptSn = MtSrvBodyAs<mt::TU32>(&tMsg, 1);
  if (ptErr == nullptr || ptErr->error() != mt::emRecord_Ok || ptSn == nullptr) return;
  for (auto it = m_lstAddrBook.begin(); it != m_lstAddrBook.end(); ++it) {
    if (it->recordno() == ptSn->value()) {
      m_lstAddrBook.erase(it);
      return;
    }
  }
}

u32 CMtServiceRecordHandler::OnStep(const TMtSrvFwdRow& tRow, CMtMsg* pcMsg) {
  const bool bFromService = tRow.byStep == emStepRecAdded || tRow.byStep == emStepRecDeleted ||
                            tRow.byStep == emStepRecLoaded;
  if (bFromService && DropRemote(tRow, *pcMsg)) return 1;
  MtSrvFwdPost(Table(), tRow, pcMsg);
  switch (tRow.byStep) {
    case emStepRecInit:
      if (SetRosterPath(*pcMsg, false)) Load();
      break;
    case emStepRecSetPath:
      SetRosterPath(*pcMsg, true);
      break;
    case emStepRecAdded:
      OnAdded(*pcMsg);
      break;
    case emStepRecDeleted:
      OnDeleted(*pcMsg);
      break;
    case emStepRecLoaded:
      Load();
      break;
    default:
      break;
  }
  return 1;
}
