// Readers of the server part of the access-point login JSON.
#include "mtsrvapsjson.h"

#include <json/reader.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "mtlog/mtlog.h"
#include "mtservice/mtservice.h"
#include "mtsrvinner.h"
#include "mtsrvsvrinfo.h"
#include "mtutils/mtaddr.h"

namespace {

// The login JSON is a few levels deep; anything deeper is not ours.
const int kJsonDepthMax = 32;
// The port fields are set as u32, so the 16-bit limit has to be enforced while reading: 65535 is
// taken, 65536 is left out.
const int64_t kPortMax = 65535;
// The largest value that survives the cast to u32 in ReadNumber; 4294967296 would otherwise wrap
// to 0.
const int64_t kU32Max = 0xFFFFFFFFll;

// Member names of one address in each dialect; null: not read.
struct TAddrKeys {
  const char* pchIp;
  const char* pchDomain;
  const char* pchPort;
  const char* pchTls;
  const char* pchSinoTls;
  const char* pchPriority;
  const char* pchTimeout;
};
// A null name makes Member return null, so the field is neither read nor logged. Server objects
// therefore never get a priority or timeout from here.
const TAddrKeys kSrvInfoKeys = {"m_szIpAddr", "m_szNetDomainName", "m_wPort", "m_wTlsPort",
                                "sino_tls_port", nullptr,           nullptr};
const TAddrKeys kBackupKeys = {"m_szIpAddr", "m_szNetDomainName", "m_wPort", "m_wTlsPort",
                               nullptr,      "priority",          "timeout"};
const TAddrKeys kQenKeys = {"ip", "domain", "port", "tlsport", nullptr, "priority", "timeout"};

// The member of an object, or null (also when tObj is no object).
const Json::Value* Member(const Json::Value& tObj, const char* pchKey) {
  // The object test is needed because jsoncpp's find raises an error on a value that is neither an
  // object nor null.
  if (pchKey == nullptr || !tObj.isObject()) return nullptr;
  return tObj.find(pchKey, pchKey + strlen(pchKey));
}

// *pstrOut is written only on success, so a caller may reuse one string for several members as
// long as it checks the result.
bool Text(const Json::Value& tObj, const char* pchKey, std::string* pstrOut) {
  const Json::Value* ptValue = Member(tObj, pchKey);
  if (ptValue == nullptr || !ptValue->isString()) return false;
  *pstrOut = ptValue->asString();
  return true;
}

// An integer member within [llMin, llMax]; 1 read, 0 absent or of another
// type, -1 out of range.
int Integer(const Json::Value& tObj, const char* pchKey, int64_t llMin, int64_t llMax,
            int64_t* pllOut) {
  const Json::Value* ptValue = Member(tObj, pchKey);
  // jsoncpp also counts a real number without a fraction as integral, so 80.0 is read as 80, while
  // the text "80" counts as absent.
  if (ptValue == nullptr || !ptValue->isIntegral()) return 0;
  // An integral value above the int64 range, such as 9223372036854775808, is reported as out of
  // range here; asInt64 would throw on it.
  if (!ptValue->isInt64()) return -1;
  const int64_t llValue = ptValue->asInt64();
  if (llValue < llMin || llValue > llMax) return -1;
  *pllOut = llValue;
  return 1;
}

// Reads one number member into a u32 field through pfSet; logged as
// pchLabel when that is set.
template <class F>
void ReadNumber(const Json::Value& tObj, const char* pchMember, int64_t llMax,
                const char* pchLabel, F pfSet) {
  int64_t llValue = 0;
  // The lower bound is 0, so a negative number is out of range and never reaches the unsigned cast
  // below. With llMax at most kU32Max, that cast loses nothing.
  const int nRet = Integer(tObj, pchMember, 0, llMax, &llValue);
  if (nRet == 1) {
    pfSet(static_cast<u32>(llValue));
    if (pchLabel != nullptr) {
      MtLogInfo(MT_SRV_LOG_TAG, "[SRVLOGIN] [FillSvrInfo]  %s = %d ", pchLabel,
                static_cast<int>(llValue));
    }
  } else if (nRet < 0) {
    // The warning does not depend on pchLabel, so a bad number in a list element is logged too. An
    // absent member stays silent, and in both cases the field is not set.
    MtLogWarn(MT_SRV_LOG_TAG, "[SRVLOGIN] %s out of range, left out", pchMember);
  }
}

// Members are read independently: a bad port does not discard the address or the domain. pchLogKey
// is both the log label and the switch for the informational lines; list elements pass null.
void ReadAddress(const Json::Value& tObj, const TAddrKeys& tKeys, const char* pchLogKey,
                 mt::TMTServerAddress* ptAddr) {
  std::string strText;
  if (Text(tObj, tKeys.pchIp, &strText)) {
    u32 dwIp = 0;
    // The utility function returns 0 on success, and only then is dwIp used.
    if (MtIpStrToNetU32(strText.c_str(), &dwIp) == 0) {
      ptAddr->set_ip(dwIp);
      if (pchLogKey != nullptr) {
        MtLogInfo(MT_SRV_LOG_TAG, "[SRVLOGIN] [FillSvrInfo]  %s-ip: %s (%u)", pchLogKey,
                  MtSrvLogName(strText).c_str(), dwIp);
      }
    } else {
      // No address rather than a wrong one: a named server is then translated.
      ptAddr->clear_ip();
      MtLogWarn(MT_SRV_LOG_TAG, "[SRVLOGIN] %s-ip: \"%s\" is no IPv4 address, left out",
                pchLogKey != nullptr ? pchLogKey : "access point", MtSrvLogName(strText).c_str());
    }
  }
  if (Text(tObj, tKeys.pchDomain, &strText)) ptAddr->set_domain(strText);
  const bool bLog = pchLogKey != nullptr;
  ReadNumber(tObj, tKeys.pchPort, kPortMax, bLog ? "port" : nullptr,
             [&](u32 v) { ptAddr->set_port(v); });
  ReadNumber(tObj, tKeys.pchTls, kPortMax, bLog ? "tls_port" : nullptr,
             [&](u32 v) { ptAddr->set_tls_port(v); });
  ReadNumber(tObj, tKeys.pchSinoTls, kPortMax, bLog ? "sino_tls_port" : nullptr,
             [&](u32 v) { ptAddr->set_sino_tls_port(v); });
  ReadNumber(tObj, tKeys.pchPriority, kU32Max, nullptr, [&](u32 v) { ptAddr->set_priority(v); });
  ReadNumber(tObj, tKeys.pchTimeout, kU32Max, nullptr, [&](u32 v) { ptAddr->set_timeout(v); });
}

// The first n elements of tArr that are objects, sorted and numbered, onto
// aps_list; n is the element count looked at.
int ReadApsArray(const Json::Value& tArr, u32 dwNum, const TAddrKeys& tKeys,
                 mt::TMTSrvInfoFromAps* ptOut) {
  // Addresses are collected apart from ptOut so that they can be sorted before being appended.
  // Entries already in aps_list stay in front and are not sorted again.
  std::vector<mt::TMTServerAddress> vecAddr;
  for (u32 i = 0; i < dwNum; i++) {
    const Json::Value& tElem = tArr[static_cast<Json::ArrayIndex>(i)];
    // A skipped element still counts in the result: three elements, one of them a plain number,
    // give two addresses and the return value 3.
    if (!tElem.isObject()) continue;
    mt::TMTServerAddress tAddr;
    ReadAddress(tElem, tKeys, nullptr, &tAddr);
    vecAddr.push_back(tAddr);
  }
  // The sort has to be stable so that elements of equal priority keep their order in the array.
  std::stable_sort(vecAddr.begin(), vecAddr.end(),
                   [](const mt::TMTServerAddress& a, const mt::TMTServerAddress& b) {
                     return a.priority() < b.priority();
                   });
  for (size_t i = 0; i < vecAddr.size(); i++) {
    mt::TMTServerAddress* ptAddr = ptOut->add_aps_list();
    *ptAddr = vecAddr[i];
    // The received priority serves only for sorting and is then replaced by the position: 5, 5, 20
    // become 0, 1, 2.
    ptAddr->set_priority(static_cast<u32>(i));
    ptAddr->set_is_new_aps(true);
    ptAddr->set_is_recover(true);
    ptAddr->set_is_sort_fininsh(true);
  }
  return static_cast<int>(dwNum);
}

// Ties a JSON member to the field it fills. The pointer is to the mutable accessor, and calling it
// creates the field.
struct TSrvField {
  const char* pchKey;
  mt::TMTServerAddress* (mt::TMTSrvInfoFromAps::*pfMutable)();
};
// A further server needs only a row here. Key and field names need not agree: "m_tNdsAddrInfo"
// fills nts.
const TSrvField kSrvFields[] = {
    {"m_tNmsAddrInfo", &mt::TMTSrvInfoFromAps::mutable_nms},
    {"m_tNdsAddrInfo", &mt::TMTSrvInfoFromAps::mutable_nts},
    {"m_tSusAddrInfo", &mt::TMTSrvInfoFromAps::mutable_sus},
    {"m_tPlatApiAddrInfo", &mt::TMTSrvInfoFromAps::mutable_plat_api},
    {"m_tMeetingAddrInfo", &mt::TMTSrvInfoFromAps::mutable_meeting},
    {"m_tMicroBlogAddrInfo", &mt::TMTSrvInfoFromAps::mutable_microblog},
    {"m_tNtpAddrInfo", &mt::TMTSrvInfoFromAps::mutable_ntp},
    {"m_tVrsAddrInfo", &mt::TMTSrvInfoFromAps::mutable_vrs},
    {"m_tDcsAddrInfo", &mt::TMTSrvInfoFromAps::mutable_dcs},
    {"m_tXmppAddrInfo", &mt::TMTSrvInfoFromAps::mutable_xmpp},
    {"m_tStdH323AddrInfo", &mt::TMTSrvInfoFromAps::mutable_stdh323},
    {"m_tNonH323AddrInfo", &mt::TMTSrvInfoFromAps::mutable_nonh323},
    {"m_tSipAddrInfo", &mt::TMTSrvInfoFromAps::mutable_sip},
    {"m_tNsAddrInfo", &mt::TMTSrvInfoFromAps::mutable_ns},
    {"m_tKisAddrInfo", &mt::TMTSrvInfoFromAps::mutable_kis},
    {"m_tWebrtcAddrInfo", &mt::TMTSrvInfoFromAps::mutable_webrtc},
    {"m_tCvsAddrInfo", &mt::TMTSrvInfoFromAps::mutable_csv},
};

}  // namespace

void FillSvrInfo(const Json::Value& tObj, const char* pchKey, mt::TMTServerAddress* ptAddr) {
  const Json::Value* ptSrv = Member(tObj, pchKey);
  // Member also returns null when tObj is no object, so a JSON null passed as the parent ends here
  // with one logged error and an unchanged address.
  if (ptSrv == nullptr || !ptSrv->isObject()) {
    MtLogError(MT_SRV_LOG_TAG, "[SRVLOGIN] [FillSvrInfo]  parse key: (%s) error !!",
               pchKey != nullptr ? pchKey : "");
    return;
  }
  ReadAddress(*ptSrv, kSrvInfoKeys, pchKey, ptAddr);
}

void ParseSvrInfoFromAps(const Json::Value& tObj, mt::TMTSrvInfoFromAps* ptOut) {
  for (const TSrvField& tField : kSrvFields) {
    // The accessor runs while the arguments are evaluated, before FillSvrInfo looks for the
    // object, which is why the field exists even when nothing is read into it.
    FillSvrInfo(tObj, tField.pchKey, (ptOut->*tField.pfMutable)());
  }
}

int ReadApsBackupList(const Json::Value& tObj, mt::TMTSrvInfoFromAps* ptOut) {
  const Json::Value* ptArr = Member(tObj, "m_atArray");
  if (ptArr == nullptr || !ptArr->isArray()) {
    MtLogError(MT_SRV_LOG_TAG, "[ParseAPSAddrs] m_atArray is not array");
    return -1;
  }
  int64_t llSize = 0;
  // The bounds span all of int64, so only a missing, wrongly typed or larger value fails in
  // Integer; a negative size is then set to 0.
  if (Integer(tObj, "m_dwCurSize", INT64_MIN, INT64_MAX, &llSize) != 1 || llSize < 0) llSize = 0;
  // The minimum is taken in 64 bits before the cast. A size of 10 with three elements gives 3, and
  // 4294967297 is limited to the array size instead of being cut to 1.
  const u32 dwNum = static_cast<u32>(std::min<int64_t>(llSize, ptArr->size()));
  return ReadApsArray(*ptArr, dwNum, kBackupKeys, ptOut);
}

int ReadQenApsList(const Json::Value& tArr, mt::TMTSrvInfoFromAps* ptOut) {
  if (!tArr.isArray()) return -1;
  return ReadApsArray(tArr, tArr.size(), kQenKeys, ptOut);
}

// A result of -1 has already been logged by ReadApsBackupList, so only the empty case logs here.
// Since elements that are no objects count too, a caller that needs an address also checks
// aps_list_size().
BOOL32 ParseAPSAddrs(const Json::Value& tObj, mt::TMTSrvInfoFromAps* ptOut) {
  const int nNum = ReadApsBackupList(tObj, ptOut);
  if (nNum < 0) return FALSE;
  if (nNum == 0) {
    MtLogError(MT_SRV_LOG_TAG, "[ParseAPSAddrs] dwApsNum <= 0");
    return FALSE;
  }
  return MtSrvStoreApsList(*ptOut, "ParseAPSAddrs");
}

BOOL32 ParseAndStoreQenAPSAddrs(const Json::Value& tArr, mt::TMTSrvInfoFromAps* ptOut) {
  const int nNum = ReadQenApsList(tArr, ptOut);
  // ReadQenApsList logs nothing itself, so a non-array (-1) and an empty array (0) share this
  // branch and its message.
  if (nNum <= 0) {
    MtLogError(MT_SRV_LOG_TAG, "[ParseAndStoreQenAPSAddrs] dwJsonArrSize <= 0");
    return FALSE;
  }
  return MtSrvStoreApsList(*ptOut, "ParseAndStoreQenAPSAddrs");
}

BOOL32 MtSrvParseJson(const std::string& strText, Json::Value* ptRoot) {
  Json::CharReaderBuilder cBuilder;
  // Bounds the recursion of the reader, which handles nested values by calling itself; deeply
  // nested text would otherwise use up the stack.
  cBuilder["stackLimit"] = kJsonDepthMax;
  cBuilder["collectComments"] = false;
  std::unique_ptr<Json::CharReader> pcReader(cBuilder.newCharReader());
  std::string strErr;
  try {
    // *ptRoot is meaningful only with TRUE. The reader's error text stays in strErr and is not
    // passed on.
    return pcReader->parse(strText.data(), strText.data() + strText.size(), ptRoot, &strErr) ? TRUE
                                                                                            : FALSE;
  } catch (const std::exception&) {
    // The reader throws when the nesting limit is passed.
    return FALSE;
  }
}
