// Readers of the access-point login JSON: result code, accounts, platform
// attributes and the kind-3 server objects.
#include "mtsrvapsreply.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "mtlog/mtlog.h"
#include "mtservice/mtservice.h"
#include "mtsrvapsjson.h"
#include "mtutils/mtaddr.h"

namespace {

const int64_t kS32Min = -2147483648ll;
const int64_t kS32Max = 2147483647ll;
// Seconds of a keep-alive period whose milliseconds still fit 32 bits.
const int64_t kKeepAliveSecMax = 0xFFFFFFFFll / 1000;

const TMtSrvApsKeyRow kLegacyRows[] = {
    {"m_szE164NO", EmMtSrvJsonType::kText, EmMtSrvApsTarget::kUserField, "e164"},
    {"m_szStid", EmMtSrvJsonType::kText, EmMtSrvApsTarget::kUserField, "stid"},
    {"m_szEmail", EmMtSrvJsonType::kText, EmMtSrvApsTarget::kUserField, "email"},
    {"m_szJID", EmMtSrvJsonType::kText, EmMtSrvApsTarget::kUserField, "jid"},
    {"m_szPrivilegeList", EmMtSrvJsonType::kText, EmMtSrvApsTarget::kPrivileges, nullptr},
    {"m_szXmppPwd", EmMtSrvJsonType::kText, EmMtSrvApsTarget::kUserField, "xmpp_pwd"},
    {"m_szAccount", EmMtSrvJsonType::kText, EmMtSrvApsTarget::kUserField, "account"},
    {"m_bRegMode", EmMtSrvJsonType::kInteger, EmMtSrvApsTarget::kUserField, "regmode"},
    {"m_bIsGuest", EmMtSrvJsonType::kInteger, EmMtSrvApsTarget::kGuestFlag, nullptr},
    {"m_szToken", EmMtSrvJsonType::kText, EmMtSrvApsTarget::kToken, nullptr},
    {"m_dwKeepAliveDuration", EmMtSrvJsonType::kInteger, EmMtSrvApsTarget::kKeepAliveSec,
     nullptr},
    {"m_szVirtualRoomId", EmMtSrvJsonType::kText, EmMtSrvApsTarget::kUserField,
     "virtual_roomid"},
};

const TMtSrvApsKeyRow kQenRows[] = {
    {"e164", EmMtSrvJsonType::kText, EmMtSrvApsTarget::kUserField, "e164"},
    {"stid", EmMtSrvJsonType::kText, EmMtSrvApsTarget::kUserField, "stid"},
    {"email", EmMtSrvJsonType::kText, EmMtSrvApsTarget::kUserField, "email"},
    {"account", EmMtSrvJsonType::kText, EmMtSrvApsTarget::kUserField, "account"},
    {"virtual_room_id", EmMtSrvJsonType::kText, EmMtSrvApsTarget::kUserField, "virtual_roomid"},
    {"token", EmMtSrvJsonType::kText, EmMtSrvApsTarget::kToken, nullptr},
    {"keepalive_duration", EmMtSrvJsonType::kInteger, EmMtSrvApsTarget::kKeepAliveSec, nullptr},
};

bool IsS32(const Json::Value& tValue) {
  return tValue.isIntegral() && tValue.isInt64() && tValue.asInt64() >= kS32Min &&
         tValue.asInt64() <= kS32Max;
}

bool HasType(const Json::Value& tValue, EmMtSrvJsonType emType) {
  switch (emType) {
    case EmMtSrvJsonType::kText: return tValue.isString();
    case EmMtSrvJsonType::kInteger: return IsS32(tValue);
    case EmMtSrvJsonType::kBool: return tValue.isBool();
    case EmMtSrvJsonType::kObject: return tValue.isObject();
  }
  return false;
}

void SetUserField(mt::TMTUserInfoFromAps* ptUser, const char* pchField, const Json::Value& tValue) {
  const google::protobuf::FieldDescriptor* ptField =
      ptUser->GetDescriptor()->FindFieldByName(pchField);
  if (ptField == nullptr) return;
  const google::protobuf::Reflection* ptRefl = ptUser->GetReflection();
  if (ptField->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_STRING) {
    ptRefl->SetString(ptUser, ptField, tValue.asString());
  } else if (ptField->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_UINT32) {
    // A negative mode is no mode.
    if (tValue.asInt64() >= 0) ptRefl->SetUInt32(ptUser, ptField, static_cast<u32>(tValue.asInt64()));
  }
}

}  // namespace

const TMtSrvApsKeyRow* MtSrvLegacyMtInfoRows(u32* pdwNum) {
  if (pdwNum != nullptr) *pdwNum = static_cast<u32>(std::size(kLegacyRows));
  return kLegacyRows;
}

const TMtSrvApsKeyRow* MtSrvQenMtInfoRows(u32* pdwNum) {
  if (pdwNum != nullptr) *pdwNum = static_cast<u32>(std::size(kQenRows));
  return kQenRows;
}

const Json::Value* MtSrvJsonMember(const Json::Value& tObj, const char* pchKey) {
  if (pchKey == nullptr || !tObj.isObject()) return nullptr;
  return tObj.find(pchKey, pchKey + strlen(pchKey));
}

bool MtSrvJsonNotObject(const Json::Value& tObj, const char* pchKey) {
  const Json::Value* ptValue = MtSrvJsonMember(tObj, pchKey);
  return ptValue != nullptr && !ptValue->isObject();
}

void MtSrvReadAccount(const Json::Value& tObj, const TMtSrvApsKeyRow* ptRows, u32 dwNum,
                      TMtSrvApsAccount* ptOut) {
  for (u32 i = 0; i < dwNum; i++) {
    const TMtSrvApsKeyRow& tRow = ptRows[i];
    const Json::Value* ptValue = MtSrvJsonMember(tObj, tRow.pchKey);
    if (ptValue == nullptr || !HasType(*ptValue, tRow.emType)) continue;
    switch (tRow.emTarget) {
      case EmMtSrvApsTarget::kUserField:
        SetUserField(&ptOut->tUser, tRow.pchField, *ptValue);
        break;
      case EmMtSrvApsTarget::kGuestFlag:
        ptOut->tUser.set_isguest(ptValue->asInt64() == 1);
        break;
      case EmMtSrvApsTarget::kToken:
        ptOut->strToken = ptValue->asString();
        break;
      case EmMtSrvApsTarget::kKeepAliveSec: {
        const int64_t llSec = ptValue->asInt64();
        ptOut->dwKeepAliveMs =
            llSec > 0 && llSec <= kKeepAliveSecMax ? static_cast<u32>(llSec * 1000) : 0;
        break;
      }
      case EmMtSrvApsTarget::kPrivileges:
        ptOut->strPrivileges = ptValue->asString();
        break;
    }
  }
}

bool MtSrvApsErrorId(const Json::Value& tRoot, u32* pdwCode) {
  const Json::Value* ptValue = MtSrvJsonMember(tRoot, "m_dwErrorId");
  if (ptValue == nullptr) {
    *pdwCode = 0;
    return true;
  }
  if (ptValue->isBool()) {
    *pdwCode = ptValue->asBool() ? 1u : 0u;
    return true;
  }
  if (ptValue->isIntegral()) {
    if (!IsS32(*ptValue)) return false;
    *pdwCode = static_cast<u32>(static_cast<int32_t>(ptValue->asInt64()));
    return true;
  }
  if (ptValue->isDouble()) {
    const double dValue = std::trunc(ptValue->asDouble());
    if (!(dValue >= static_cast<double>(kS32Min) && dValue <= static_cast<double>(kS32Max))) {
      return false;
    }
    *pdwCode = static_cast<u32>(static_cast<int32_t>(dValue));
    return true;
  }
  return false;
}

bool MtSrvApsParseRoot(const std::string& strBody, Json::Value* ptRoot) {
  return MtSrvParseJson(strBody, ptRoot) && ptRoot->isObject();
}

void MtSrvReadPlatAttr(const Json::Value& tObj, TMtSrvPlatAttr* ptOut) {
  *ptOut = TMtSrvPlatAttr();
  const Json::Value* ptValue = MtSrvJsonMember(tObj, "m_szVersion");
  if (ptValue != nullptr && ptValue->isString()) ptOut->strVersion = ptValue->asString();
  ptValue = MtSrvJsonMember(tObj, "m_dwResourceType");
  if (ptValue != nullptr && IsS32(*ptValue)) {
    const int64_t llKind = ptValue->asInt64();
    ptOut->emResourceType = llKind == 1 ? 0u : (llKind == 2 ? 1u : 2u);
  }
  ptValue = MtSrvJsonMember(tObj, "m_bSelfBuilt");
  if (ptValue == nullptr || !ptValue->isBool()) return;
  ptOut->bHasSelfBuilt = true;
  ptOut->bSelfBuilt = ptValue->asBool();
  ptValue = MtSrvJsonMember(tObj, "m_bSupportPortMedia");
  if (ptValue != nullptr) {
    if (ptValue->isBool()) {
      ptOut->bPortMedia = ptValue->asBool();
    } else if (ptValue->isNumeric()) {
      ptOut->bPortMedia = ptValue->asDouble() != 0.0;
    } else if (ptValue->isString() || ptValue->isArray() || ptValue->isObject()) {
      ptOut->bPortMedia = ptValue->isString() ? !ptValue->asString().empty() : ptValue->size() > 0;
    }
  }
  ptValue = MtSrvJsonMember(tObj, "m_szSupportConfType");
  if (ptValue != nullptr && ptValue->isString()) {
    ptOut->bHasConfType = true;
    ptOut->strConfType = ptValue->asString();
  }
}

void FillQenSvrInfo(const Json::Value& tObj, const char* pchKey, mt::TMTServerAddress* ptAddr) {
  const Json::Value* ptSrv = MtSrvJsonMember(tObj, pchKey);
  if (ptSrv == nullptr || !ptSrv->isObject()) {
    MtLogError(MT_SRV_LOG_TAG, "[SRVLOGIN] [FillQenSvrInfo]  parse key: (%s) error !!",
               pchKey != nullptr ? pchKey : "");
    return;
  }
  const Json::Value* ptValue = MtSrvJsonMember(*ptSrv, "ip");
  if (ptValue != nullptr && ptValue->isString()) {
    u32 dwIp = 0;
    if (MtIpStrToNetU32(ptValue->asCString(), &dwIp) == 0) {
      ptAddr->set_ip(dwIp);
    } else {
      ptAddr->clear_ip();
      MtLogWarn(MT_SRV_LOG_TAG, "[SRVLOGIN] [FillQenSvrInfo] %s ip is no IPv4 address, left out",
                pchKey);
    }
  }
  ptValue = MtSrvJsonMember(*ptSrv, "domain");
  if (ptValue != nullptr && ptValue->isString()) ptAddr->set_domain(ptValue->asString());
  ptValue = MtSrvJsonMember(*ptSrv, "port");
  if (ptValue != nullptr && IsS32(*ptValue) && ptValue->asInt64() >= 0 &&
      ptValue->asInt64() <= 65535) {
    ptAddr->set_port(static_cast<u32>(ptValue->asInt64()));
  }
  ptValue = MtSrvJsonMember(*ptSrv, "tlsport");
  if (ptValue != nullptr && IsS32(*ptValue) && ptValue->asInt64() >= 0 &&
      ptValue->asInt64() <= 65535) {
    ptAddr->set_tls_port(static_cast<u32>(ptValue->asInt64()));
  }
}

std::string MtSrvApsMissingServers(const mt::TMTSrvInfoFromAps& tSrv) {
  std::string strMissing;
  auto need = [&strMissing](bool bThere, const char* pchWhat) {
    if (bThere) return;
    if (!strMissing.empty()) strMissing += ", ";
    strMissing += pchWhat;
  };
  need(tSrv.plat_api().ip() != 0, "plat_api address");
  need(tSrv.plat_api().port() != 0 || tSrv.plat_api().tls_port() != 0, "plat_api port");
  need(tSrv.csv().ip() != 0, "cvs address");
  need(tSrv.csv().tls_port() != 0, "cvs tls port");
  return strMissing;
}

void ParseQenServerInfo(const Json::Value& tObj, mt::TMTSrvInfoFromAps* ptOut) {
  FillQenSvrInfo(tObj, "plat_api", ptOut->mutable_plat_api());
  FillQenSvrInfo(tObj, "sus", ptOut->mutable_sus());
  FillQenSvrInfo(tObj, "cvs", ptOut->mutable_csv());
}
