// The service folder: the one place from which a bind command or a stored
// definition may load a library or start a program.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "mtsysctrl/mtsysctrl.h"

namespace {

std::mutex g_cDirLock;
std::string g_strServiceDir;

void SetWhy(std::string* pstrWhy, const std::string& strWhy) {
  if (pstrWhy != nullptr) *pstrWhy = strWhy;
}

// The components of an absolute path; refuses empty, "." and ".." parts and
// embedded NULs, so that what is checked is what the loader opens.
bool Split(const std::string& strPath, std::vector<std::string>* pvecParts, std::string* pstrWhy) {
  if (strPath.empty() || strPath[0] != '/') {
    SetWhy(pstrWhy, "not an absolute path");
    return false;
  }
  if (strPath.size() > MTSYSCTRL_PATH_MAX) {
    SetWhy(pstrWhy, "longer than " + std::to_string(MTSYSCTRL_PATH_MAX) + " characters");
    return false;
  }
  if (strlen(strPath.c_str()) != strPath.size()) {
    SetWhy(pstrWhy, "contains a NUL character");
    return false;
  }
  pvecParts->clear();
  size_t nFrom = 1;
  while (nFrom <= strPath.size()) {
    size_t nEnd = strPath.find('/', nFrom);
    if (nEnd == std::string::npos) nEnd = strPath.size();
    std::string strPart = strPath.substr(nFrom, nEnd - nFrom);
    if (strPart.empty() || strPart == "." || strPart == "..") {
      SetWhy(pstrWhy, "has an empty, \".\" or \"..\" component");
      return false;
    }
    pvecParts->push_back(strPart);
    nFrom = nEnd + 1;
  }
  return true;
}

// One component. Above the folder a component may belong to root or the
// user; the folder and what lies in it only to the user. Nothing may be
// writable by others, except a root-owned sticky folder above the folder
// (others can't rename or remove what the user keeps in it).
bool CheckOne(const std::string& strPath, bool bInside, bool bFile, std::string* pstrWhy) {
  struct stat st {};
  if (lstat(strPath.c_str(), &st) != 0) {
    SetWhy(pstrWhy, strPath + " does not exist");
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    SetWhy(pstrWhy, strPath + " is a symbolic link");
    return false;
  }
  const uid_t uid = geteuid();
  if (bInside ? st.st_uid != uid : (st.st_uid != uid && st.st_uid != 0)) {
    SetWhy(pstrWhy, strPath + " belongs to another user");
    return false;
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    const bool bSticky = !bInside && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0 && st.st_uid == 0;
    if (!bSticky) {
      SetWhy(pstrWhy, strPath + " can be written by others");
      return false;
    }
  }
  if (bFile ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode)) {
    SetWhy(pstrWhy, strPath + (bFile ? " is not a regular file" : " is not a folder"));
    return false;
  }
  return true;
}

// Checks "/" and every prefix of the parts; parts [0, nFolder) lie above the
// folder, part nFolder is the folder itself.
bool CheckChain(const std::vector<std::string>& vecParts, size_t nFolder, bool bFileLast,
                std::string* pstrWhy) {
  if (!CheckOne("/", false, false, pstrWhy)) return false;
  std::string strCur;
  for (size_t i = 0; i < vecParts.size(); i++) {
    strCur += "/" + vecParts[i];
    const bool bLast = i + 1 == vecParts.size();
    if (!CheckOne(strCur, i >= nFolder, bLast && bFileLast, pstrWhy)) return false;
  }
  return true;
}

}  // namespace

BOOL32 MtSysCtrlSetServiceDir(const char* pchDir) {
  if (pchDir == nullptr || pchDir[0] == '\0') {
    std::lock_guard<std::mutex> g(g_cDirLock);
    g_strServiceDir.clear();
    return TRUE;
  }
  std::vector<std::string> vecParts;
  std::string strWhy;
  if (!Split(pchDir, &vecParts, &strWhy) || vecParts.empty()) return FALSE;
  if (!CheckChain(vecParts, vecParts.size() - 1, false, &strWhy)) return FALSE;
  std::string strDir;
  for (const std::string& strPart : vecParts) strDir += "/" + strPart;
  std::lock_guard<std::mutex> g(g_cDirLock);
  g_strServiceDir = strDir;
  return TRUE;
}

std::string MtSysCtrlGetServiceDir() {
  std::lock_guard<std::mutex> g(g_cDirLock);
  return g_strServiceDir;
}

BOOL32 MtSysCtrlCheckServicePath(const std::string& strPath, std::string* pstrWhy) {
  const std::string strDir = MtSysCtrlGetServiceDir();
  if (strDir.empty()) {
    SetWhy(pstrWhy, "no service folder is set; only linked services start");
    return FALSE;
  }
  std::vector<std::string> vecDir;
  std::vector<std::string> vecPath;
  if (!Split(strDir, &vecDir, pstrWhy) || !Split(strPath, &vecPath, pstrWhy)) return FALSE;
  bool bInside = vecPath.size() > vecDir.size();
  for (size_t i = 0; bInside && i < vecDir.size(); i++) bInside = vecPath[i] == vecDir[i];
  if (!bInside) {
    SetWhy(pstrWhy, "not inside the service folder " + strDir);
    return FALSE;
  }
  return CheckChain(vecPath, vecDir.size() - 1, true, pstrWhy) ? TRUE : FALSE;
}
