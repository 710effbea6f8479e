// Readers of the account service and the directory (XML replies of
// ApiCallBack_): users, departments, the shared address book, user domains,
// groups and public groups.
#include <openssl/crypto.h>

#include <cstring>

#include "redact/log_escape.h"
#include "httplib/loTextConv.h"
#include "httplib/xmlhelper.h"
#include "mtlog/mtlog.h"
#include "mtrestreaders.h"
#include "nex/nex.h"

namespace {

// ---- Key tables --------------------------------------------------------------------------

constexpr TXmlKey kDeptKeys[] = {
    XKey("departmentId", "departmentid", emXNum),
    XKey("departmentName", "departmentname", emXText),
    XKey("fullPath", "fullPath", emXText),
    XKey("deptPosition", "deptPosition", emXText),
};
// In the tables here the first name is the child element in the XML, the second the field of the
// named message that receives it, and the third how the text is converted. A name must match on
// both sides, so a field rename in the message has to be repeated here.
constexpr TXmlTable kDept = XTable("mt.TMTWbParseVeltDept", kDeptKeys);
// Repeated "dept" entries, each read through kDept and appended to veltdept. The size of that
// field is what OnParseXMLEntUser later stores as deptnum.
constexpr TXmlKey kDeptsKeys[] = {XList(nullptr, "dept", "veltdept", emXList, &kDept)};
constexpr TXmlTable kDepts = XTable("mt.TMTWbParseVeltDepts", kDeptsKeys);

// The user record: down the left half of the platform's table, then the right.
constexpr TXmlKey kUserKeys[] = {
    XKey("stid", "stid", emXText),
    XKey("jid", "jid", emXText),
    XKey("account", "account", emXText),
    XKey("email", "entmail", emXText),
    XKey("e164", "e164", emXText),
    XKey("mobile", "mobilenum", emXText),
    XKey("userDomainStid", "userdomainstid", emXText),
    XKey("userDomainName", "userdomainname", emXText),
    XKey("deviceGuid", "deviceguid", emXText),
    XKey("nuServerId", "nuserverid", emXText),
    XKey("deviceType", "devicetype", emXText),
    XKey("enable", "enable", emXFlag),
    XKey("limited", "limited", emXFlag),
    XKey("name", "entname", emXText),
    XKey("brief", "brief", emXText),
    XKey("jobNum", "jobnum", emXText),
    XKey("sex", "male", emXSex),
    XKey("extNum", "extnum", emXText),
    XKey("seat", "seat", emXText),
    XKey("officeLocation", "officeLocation", emXText),
    XKey("dateOfBirth", "dateOfBirth", emXText),
    XKey("fax", "fax", emXText),
    XKey("restrictUsedOn", "restrictUsedOn", emXText),
    XKey("portrait32", "portrait32", emXText),
    XKey("portrait40", "portrait40", emXText),
    XKey("portrait64", "portrait64", emXText),
    XKey("portrait128", "portrait128", emXText),
    XKey("portrait256", "portrait256", emXText),
    XKey("enableMicroBlog", "enablemicroblog", emXFlag),
    XKey("enableMeetingSMS", "enablemeetingsms", emXFlag),
    XKey("enableMeeting", "enablemeeting", emXFlag),
    XKey("enableHD", "enablehd", emXFlag),
    XKey("enableFullHD", "enablefullhd", emXFlag),
    XKey("enableUltraHD", "enableultrahd", emXFlag),
    XKey("enableCall", "enablecall", emXFlag),
    XKey("enableRoam", "enableroam", emXFlag),
    XKey("enableSatellite", "enablesatellite", emXFlag),
    XKey("enableSatelliteP2P", "enablesatellitep2p", emXFlag),
    XKey("microblogAdmin", "microblogadmin", emXFlag),
    XKey("meetingAdmin", "meetingadmin", emXFlag),
    XKey("enableBMC", "enablebmc", emXFlag),
    XKey("enableUMC", "enableumc", emXFlag),
    XKey("enableDCS", "enabledcs", emXFlag),
    XKey("enableVRS", "enablevrs", emXFlag),
    XKey("enableNM", "enablenm", emXFlag),
    XKey("enableVenueMonitor", "enablevenuemonitor", emXFlag),
    XKey("defaultUserDomainAdmin", "defaultuserdomainadmin", emXFlag),
    XKey("enableOut", "enableout", emXFlag),
    XKey("enableIncoming", "enableincoming", emXFlag),
    XKey("dcsAdmin", "dcsadmin", emXFlag),
    XKey("vrsAdmin", "vrsadmin", emXFlag),
    XKey("nmAdmin", "nmadmin", emXFlag),
    XKey("enableVideo", "enablevideo", emXFlag),
    XKey("enableLive", "enablelive", emXFlag),
    XKey("enablePlay", "enableplay", emXFlag),
    XKey("cmsApproval", "cmsapproval", emXFlag),
    XKey("editName", "editname", emXFlag),
    XKey("enableUnicat", "enableunicat", emXFlag),
    XKey("enableDownload", "enabledownload", emXFlag),
    // Always present, also without a "depts" child (deptnum is set after).
    XSub("depts", "wbparseveltdepts", emXMessageAll, &kDepts),
};
// Several fields have other names than their elements: "email" goes to entmail, "name" to entname,
// "mobile" to mobilenum and "sex" to male. Check both columns before adding a key.
constexpr TXmlTable kUser = XTable("mt.TMTWbParse_Velt_EntUser", kUserKeys);

constexpr TXmlKey kDeptUserKeys[] = {
    XKey("stid", "stid", emXText),
    XKey("jid", "jid", emXText),
    XKey("account", "account", emXText),
    XKey("email", "email", emXText),
    XKey("e164", "e164", emXText),
    XKey("mobile", "mobile", emXText),
    XKey("deviceType", "devicetype", emXText),
    XKey("name", "name", emXText),
    XKey("extNum", "extnum", emXText),
    XKey("seat", "seat", emXText),
    XKey("brief", "brief", emXText),
    XKey("portrait40", "portrait40", emXText),
    XKey("portrait64", "portrait64", emXText),
    XKey("portrait128", "portrait128", emXText),
};
// The short user record inside a department. It has no department key, because
// OnParseXMLDepartmentUsers fills departmentid from the enclosing department.
constexpr TXmlTable kDeptUser = XTable("mt.TMTWbParse_Velt_User", kDeptUserKeys);

// A department is read in two steps around its users.
constexpr TXmlKey kDepartmentHeadKeys[] = {
    XKey("stid", "stid", emXText),
    XKey("departmentId", "departmentid", emXNum),
};
// Read first, since the users that are read next need the department id.
constexpr TXmlTable kDepartmentHead = XTable("mt.TMTWbParse_Velt_Department", kDepartmentHeadKeys);
constexpr TXmlKey kDepartmentTailKeys[] = {
    XKey("departmentName", "departmentname", emXText),
    XKey("parentId", "parentid", emXNum),
    XKey("leaf", "leaf", emXText),
};
// Names the same message type as the head table, because both parts are read into one object.
constexpr TXmlTable kDepartmentTail = XTable("mt.TMTWbParse_Velt_Department", kDepartmentTailKeys);

constexpr TXmlKey kAddressKeys[] = {
    XKey("stid", "stid", emXText),        XKey("jid", "jid", emXText),
    XKey("account", "account", emXText),  XKey("name", "name", emXText),
    XKey("email", "email", emXText),      XKey("e164", "e164", emXText),
    XKey("mobile", "mobilenum", emXText), XKey("extNum", "extnum", emXText),
};
// Shared by OnSharedDirectoryRsp and OnRestGetUserDomainAddressBookForPageRsp, so a change to a
// key affects both replies.
constexpr TXmlTable kAddress = XTable("mt.TMTAddressBook", kAddressKeys);

constexpr TXmlKey kUserDomainKeys[] = {
    XKey("stid", "stid", emXTextAll),
    XKey("name", "name", emXTextAll),
    XKey("groupName", "group_name", emXTextAll),
    XKey("parentId", "parent_id", emXTextAll),
    XKey("version", "version", emXNum),
};
// The parent id of a domain is kept as text, while kUserDomainDept reads its ids as numbers.
constexpr TXmlTable kUserDomain = XTable("mt.TMTUserDomainInfo", kUserDomainKeys);

constexpr TXmlKey kUserDomainDeptKeys[] = {
    XKey("stid", "stid", emXTextAll),
    XKey("departmentName", "department_name", emXTextAll),
    XKey("departmentId", "department_id", emXNum),
    XKey("parentId", "parent_id", emXNum),
    XKey("leaf", "leaf", emXNonZero),
};
// Here leaf is converted with emXNonZero, whereas kDepartmentTail takes the same element as text;
// the two kinds are not interchangeable.
constexpr TXmlTable kUserDomainDept = XTable("mt.TMTUserDomainDepartmentInfo", kUserDomainDeptKeys);

constexpr TXmlKey kUserDomainUserKeys[] = {
    XKey("stid", "stid", emXTextAll),
    XKey("jid", "jid", emXTextAll),
    XKey("account", "account", emXTextAll),
    XKey("email", "email", emXTextAll),
    XKey("e164", "e164", emXTextAll),
    XKey("mobile", "mobile", emXTextAll),
    XKey("deviceType", "devicetype", emXTextAll),
    XKey("name", "name", emXTextAll),
    XKey("extNum", "extnum", emXTextAll),
    XKey("seat", "seat", emXTextAll),
    XKey("brief", "brief", emXTextAll),
    XKey("portrait40", "portrait40", emXTextAll),
    XKey("portrait64", "portrait64", emXTextAll),
    XKey("portrait128", "portrait128", emXTextAll),
    XKey("departmentId", "departmentid", emXNum),
};
// Fills the same message as kDeptUser, but takes departmentId from the entry itself: this list is
// flat and has no enclosing department to supply it.
constexpr TXmlTable kUserDomainUser = XTable("mt.TMTWbParse_Velt_User", kUserDomainUserKeys);

constexpr TXmlKey kPublicGroupKeys[] = {
    XKey("stid", "stid", emXTextAll),
    XKey("name", "name", emXTextAll),
    XKey("parentId", "parent_stid", emXTextAll),
};
// The element "parentId" lands in parent_stid, not in a field called parent_id as in the user
// domain tables.
constexpr TXmlTable kPublicGroup = XTable("mt.TMTPublicGroupInfo", kPublicGroupKeys);

constexpr TXmlKey kPublicGroupUserKeys[] = {
    XKey("stid", "stid", emXTextAll),
    XKey("jid", "jid", emXTextAll),
    XKey("account", "account", emXTextAll),
    XKey("email", "email", emXTextAll),
    XKey("e164", "e164", emXTextAll),
    XKey("mobile", "mobile", emXTextAll),
    XKey("groupStid", "group_stid", emXTextAll),
    XKey("name", "name", emXTextAll),
    XKey("extNum", "extnum", emXTextAll),
    XKey("seat", "seat", emXTextAll),
    XKey("brief", "brief", emXTextAll),
    XKey("portrait40", "portrait40", emXTextAll),
    XKey("portrait64", "portrait64", emXTextAll),
    XKey("portrait128", "portrait128", emXTextAll),
};
// The users arrive as a flat list, so group_stid in each entry is what ties a user to its group.
constexpr TXmlTable kPublicGroupUser = XTable("mt.TMTPublicGroupUserInfo", kPublicGroupUserKeys);

// ---- Helpers -----------------------------------------------------------------------------

// Walks the children `item` of `list` in document order (the sibling walk).
template <class F>
u32 EachChild(const TiXmlElement* list, const char* item, F&& f) {
  // Counts the calls of f, since n goes up only after a child has been handled. A null list or one
  // without a matching child gives 0 and f is not called, so callers can pass the result of
  // XmlGetChild unchecked.
  u32 n = 0;
  for (const TiXmlElement* c = list != nullptr ? XmlGetChild(item, list) : nullptr; c != nullptr;
       c = XmlNextSibling(item, c), n++)
    f(c);
  return n;
}

// Returns the text stored with the request. The flag tells a saved empty string from no saved data
// at all, which the returned string alone cannot.
std::string SavedText(const TRestReqContext* ptCtx, bool* pbHas) {
  *pbHas = ptCtx != nullptr && ptCtx->m_pExtraData != nullptr;
  if (!*pbHas) return std::string();
  // The length is bounded by m_dwExtraDataLen, so the data need not end in a zero byte; if there
  // is one earlier, the text stops there. With a length of 8 and the bytes "abc" followed by zeros
  // the result is "abc".
  return std::string(ptCtx->m_pExtraData, strnlen(ptCtx->m_pExtraData, ptCtx->m_dwExtraDataLen));
}

// Takes the first four bytes of the saved data as a number in the machine's own byte order.
// Missing or shorter data gives 0, so a saved id of 0 looks the same as none.
u32 SavedContextId(const TRestReqContext* ptCtx) {
  u32 dw = 0;
  // memcpy is used rather than a pointer cast because the buffer need not be aligned for a u32.
  if (ptCtx != nullptr && ptCtx->m_pExtraData != nullptr && ptCtx->m_dwExtraDataLen >= sizeof(dw))
    memcpy(&dw, ptCtx->m_pExtraData, sizeof(dw));
  return dw;
}

bool ChildIsTrue(const TiXmlElement* e) {
  uint32_t dwLen = 0;
  const char* pch = XmlGetChildText("success", e, &dwLen);
  // An exact, case-sensitive match: "True" and "1" both count as false. The length is tested
  // first, so memcmp does not read beyond a shorter text.
  return pch != nullptr && dwLen == 4 && memcmp(pch, "true", 4) == 0;
}

mt::TRestErrorInfo Header(u32 dwId) {
  mt::TRestErrorInfo t;
  t.set_errorid(dwId);
  return t;
}

// One department element into the page: id, its users (whole tree and one
// department only), then the rest.
void ReadDepartment(const TiXmlElement* e, mt::TMTWbParse_Velt_Department* ptOut,
                    mt::TMTWbParse_Velt_departmentUsers* ptUsers) {
  // The order matters: the id has to be in ptOut before the users are read, because it is copied
  // into every one of them.
  RestXmlRead(e, kDepartmentHead, ptOut);
  // A null ptUsers skips the users, which is how the company list gets departments only. Full user
  // pages may be posted from within this call, before the department itself goes out.
  if (ptUsers != nullptr) OnParseXMLDepartmentUsers(e, ptUsers, ptOut->departmentid());
  RestXmlRead(e, kDepartmentTail, ptOut);
}

// Posts whatever the page holds, also when it is empty; callers that do not want an empty page
// must test user_size() first.
void PostUserPage(mt::TMTWbParse_Velt_departmentUsers* ptPage) {
  ptPage->set_usernum(static_cast<u32>(ptPage->user_size()));
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain("Ev_MT_RestGetDepartmentUser_Rsp", {&tOk, ptPage});
  // Emptied after the post so that the same object collects the next page. usernum keeps its old
  // value until the next call sets it again.
  ptPage->clear_user();
}

// The department pages of the whole tree and the company list.
void PostDepartments(const TiXmlElement* ptRoot, mt::TMTWbParse_Velt_departmentUsers* ptUsers) {
  // One page object serves all departments, and the pager is given 20 as its page size. Users left
  // over in ptUsers are not posted here; that is up to the caller.
  mt::TMTWbParse_Velt_Departments tPage;
  CRestPager cPager(&tPage, &tPage, "department", "departmentnum", 20,
                    "Ev_MT_RestGetDepartmentCompany_Rsp");
  EachChild(ptRoot, "department", [&](const TiXmlElement* e) {
    // Add() returns a plain message pointer. The cast holds because the repeated field
    // "department" of this page has that entry type, so the field name and the cast must change
    // together.
    ReadDepartment(e, static_cast<mt::TMTWbParse_Velt_Department*>(cPager.Add()), ptUsers);
    cPager.Filled();
  });
  cPager.Flush(true);
  // Sent after the flush, so the closing notice follows the last department page. It goes out even
  // when the reply has no department.
  RestPostPlain("Ev_MT_RestGetDepartmentCompany_Fin_Ntf", {});
}

void Confirmation(const TiXmlElement* ptRoot, const char* pchLine, const char* pchRsp, bool bRead,
                  const google::protobuf::Message* ptPayload) {
  // The condition groups as (!bRead || ChildIsTrue) ? OK : error. With bRead false the reply is
  // not examined and the result is OK; otherwise a missing "success" child is reported just like
  // one that is not "true".
  const mt::TRestErrorInfo tInfo =
      Header(!bRead || ChildIsTrue(ptRoot) ? MT_REST_OK : MT_REST_ERR_UNREADABLE);
  // The line is passed as an argument and not as the format, so a percent sign in it would be
  // printed as it is. A null line logs nothing.
  if (pchLine != nullptr) MtLogInfo(MT_REST_LOG_TAG, "%s", pchLine);
  RestPostPlain(pchRsp, {&tInfo, ptPayload});
}

// A paged list of the directory: entries `item` of `list`, the closing message after.
void PagedList(const TiXmlElement* list, const char* pchItem, const TXmlTable& tEntry,
               google::protobuf::Message* ptMsg, const char* pchRepeated, const char* pchCount,
               u32 dwPage, const char* pchRsp, const char* pchFin) {
  // The page object belongs to the caller and must match pchRepeated and tEntry, as these are
  // joined by name only at run time. pchCount may be null, as it is for the public group lists.
  CRestPager cPager(ptMsg, ptMsg, pchRepeated, pchCount, dwPage, pchRsp);
  // Each entry is read completely between Add() and Filled(); Filled() tells the pager that the
  // entry is finished, so nothing may be written to it afterwards.
  EachChild(list, pchItem, [&](const TiXmlElement* e) {
    RestXmlRead(e, tEntry, cPager.Add());
    cPager.Filled();
  });
  cPager.Flush(false);
  // Posted also for a null or empty list, so a receiver waiting for the end of the list gets it in
  // that case too.
  RestPostPlain(pchFin, {});
}

}  // namespace

// Counts the keys from the array itself, so it follows any change to kUserKeys; the "depts" entry
// counts as one key.
u32 RestUserKeyCount() { return sizeof(kUserKeys) / sizeof(kUserKeys[0]); }

// The tables have static storage, so the pointers stay valid for the whole run. A new table at the
// top of the file has to be added here by hand; the small ones local to a function are not in the
// list.
std::vector<const TXmlTable*> RestDirXmlTables() {
  return {&kDept,           &kDepts,          &kUser,        &kDeptUser,
          &kDepartmentHead, &kDepartmentTail, &kAddress,     &kUserDomain,
          &kUserDomainDept, &kUserDomainUser, &kPublicGroup, &kPublicGroupUser};
}

// ---- Users and departments ---------------------------------------------------------------

void OnParseXMLEntDept(const TiXmlElement* ptDept, mt::TMTWbParseVeltDept* ptOut) {
  RestXmlRead(ptDept, kDept, ptOut);
}

void OnParseXMLEntUser(const TiXmlElement* ptUser, mt::TMTWbParse_Velt_EntUser* ptOut) {
  RestXmlRead(ptUser, kUser, ptOut);
  mt::TMTWbParseVeltDepts* ptDepts = ptOut->mutable_wbparseveltdepts();
  // The number comes from the entries actually read, not from a count in the XML. It is also what
  // both values in the log line show.
  const int nDepts = ptDepts->veltdept_size();
  MtLogInfo(MT_REST_LOG_TAG, "[OnParseXMLEntUser] veltdept_size[%d], dwIndex[%d]", nDepts, nDepts);
  ptDepts->set_deptnum(static_cast<u32>(nDepts));
}

void OnParseXMLDepartmentUsers(const TiXmlElement* ptDept,
                               mt::TMTWbParse_Velt_departmentUsers* ptPage, u32 dwDepartmentId) {
  // A department without a "users" child is simply skipped, since EachChild accepts null.
  EachChild(XmlGetChild("users", ptDept), "user", [&](const TiXmlElement* e) {
    mt::TMTWbParse_Velt_User* ptUser = ptPage->add_user();
    RestXmlRead(e, kDeptUser, ptUser);
    // Set for each user because one page can hold users of several departments.
    ptUser->set_departmentid(dwDepartmentId);
    // The page carries over from one department to the next. If the first has 7 users and the
    // second 5, the third user of the second fills the page of 10 and posts it, and 2 stay behind.
    // The caller has to post that rest.
    if (ptPage->user_size() == 10) PostUserPage(ptPage);
  });
}

void OnRestGetAccountInfoRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx) {
  mt::TMTWbParse_Velt_EntUser tUser;
  OnParseXMLEntUser(ptRoot, &tUser);
  mt::TMTAccountManagerSystem tAcc;
  // isadding is looked at only if the context could be read; without a readable context the reply
  // is treated as an ordinary query.
  const bool bAdding = RestAccountFromContext(ptCtx, &tAcc) && tAcc.isadding();
  // The account read from the context brings its password along, though only isadding is needed.
  // It is overwritten as soon as that flag is known; OPENSSL_cleanse is used because an ordinary
  // memset before destruction may be optimised away.
  if (!tAcc.password().empty())
    OPENSSL_cleanse(&(*tAcc.mutable_password())[0], tAcc.password().size());
  const mt::TRestErrorInfo tOk = RestOkHeader();
  // While an account is being added only the second message is sent; otherwise both go out, in
  // this order, with the same user.
  if (!bAdding) RestPostPlain("Ev_MT_RestGetAccountInfo_Rsp", {&tOk, &tUser});
  RestPostPlain("Ev_MT_ImQueryAccountInfo_Rsp", {&tOk, &tUser});
}

void OnRestQueryUserInfoRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  mt::TMTWbParse_Velt_EntUsers tPage;
  // User records are large, so far fewer go in a page than for departments: 14 users at a page
  // size of 6 make pages of 6, 6 and 2.
  CRestPager cPager(&tPage, &tPage, "user", "usernum", 6, "Ev_MT_RestQueryUserInfo_Rsp");
  EachChild(ptRoot, "user", [&](const TiXmlElement* e) {
    OnParseXMLEntUser(e, static_cast<mt::TMTWbParse_Velt_EntUser*>(cPager.Add()));
    cPager.Filled();
  });
  cPager.Flush(true);
  RestPostPlain("Ev_MT_RestQueryUserInfo_Fin_Ntf", {});
}

namespace {
// A template because the two result messages are unrelated types that merely share totalcount and
// users.
template <class T>
void ReadUserList(const TiXmlElement* ptRoot, T* ptOut, const char* pchLine) {
  // The total reported by the server, which can exceed the entries in this reply: a totalCount of
  // 120 with 20 "user" elements gives totalcount 120 and usernum 20.
  ptOut->set_totalcount(static_cast<u32>(XmlGetChildLong("totalCount", ptRoot)));
  mt::TMTWbParse_Velt_EntUsers* ptUsers = ptOut->mutable_users();
  const u32 n = EachChild(XmlGetChild("users", ptRoot), "user", [&](const TiXmlElement* e) {
    OnParseXMLEntUser(e, ptUsers->add_user());
  });
  // Here pchLine is the format itself, so it must contain exactly two %d, first for the total and
  // then for the number read.
  MtLogInfo(MT_REST_LOG_TAG, pchLine, static_cast<int>(ptOut->totalcount()), static_cast<int>(n));
  ptUsers->set_usernum(n);
}
}  // namespace

void OnRestUserListByStrRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx) {
  mt::TMTWbParse_Velt_SearchUsers tOut;
  bool bHas = false;
  const std::string str = SavedText(ptCtx, &bHas);
  // The search text saved with the request goes back with the result, so the receiver can tell
  // which search it answers. Without saved data the field stays unset.
  if (bHas) tOut.set_str(str);
  ReadUserList(ptRoot, &tOut, "OnRestUserListByStrRsp dwTotalNum[%d] dwIndex[%d]");
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain("Ev_MT_RestUserListByStr_Rsp", {&tOk, &tOut});
}

void OnRestConditionQueryRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  mt::TMTWBParse_Velt_QueryUsers tOut;
  ReadUserList(ptRoot, &tOut, "[OnRestConditionQueryRsp]dwTotalNum[%d], dwIndex[%d]");
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain("Ev_MT_RestConditionQuery_Rsp", {&tOk, &tOut});
}

void OnRestUpdateAccountInfoRsp(const TiXmlElement* ptRoot, const TRestReqContext* ptCtx) {
  mt::TU32 tId;
  // The id saved with the request is returned beside the result, also when the update is refused;
  // it is 0 if none was saved.
  tId.set_value(SavedContextId(ptCtx));
  Confirmation(ptRoot, "OnRestUpdateAccountInfoRsp successful. \n",
               "Ev_MT_RestUpdateAccountInfo_Rsp", true, &tId);
}

void OnRestUpdatePasswordRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  Confirmation(ptRoot, "OnRestUpdatePasswordRsp successful. \n", "Ev_MT_RestUpdatePassword_Rsp",
               true, nullptr);
}

void OnRestMotifyUserPortraitRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  // With bRead false the reply body is not consulted: reaching this handler is enough for an OK.
  Confirmation(ptRoot, "OnRestMotifyUserPortraitRsp successful. \n",
               "Ev_MT_RestMotifyUserPortrait_Rsp", false, nullptr);
}

void OnRestUpdateBriefRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  Confirmation(ptRoot, "OnRestUpdateBriefRsp successful. \n", "Ev_MT_RestUpdateBrief_Rsp", true,
               nullptr);
}

void OnRestPassWordByMailRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  Confirmation(ptRoot, nullptr, "Ev_MT_RestPassWordByMail_Rsp", true, nullptr);
}

void OnRestGetDepartmentVersionRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  mt::TU64 tVersion;
  // This version is carried in 64 bits, unlike that of the public groups, which is narrowed to 32.
  tVersion.set_value(static_cast<u64>(XmlGetChildLong("version", ptRoot)));
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain("Ev_MT_RestGetDepartmentVersion_Rsp", {&tOk, &tVersion});
}

void OnRestGetDepartmentAllRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  // Collects users across all departments, so it has to outlive the whole walk in PostDepartments.
  mt::TMTWbParse_Velt_departmentUsers tUsers;
  PostDepartments(ptRoot, &tUsers);
  // Sends the users that did not fill a page. It runs after the closing notice of the departments
  // and is not conditional: with exactly 20 users, two full pages are followed by an empty one.
  PostUserPage(&tUsers);
  RestPostPlain("Ev_MT_RestGetDepartmentAll_Fin_Ntf", {});
}

void OnRestGetDepartmentCompanyRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  PostDepartments(ptRoot, nullptr);
}

void OnRestGetDepartmentUserRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  mt::TMTWbParse_Velt_departmentUsers tUsers;
  mt::TMTWbParse_Velt_Departments tPage;
  // The root is itself the department here, not a list of them. Pages of 10 users are posted
  // during this call, ahead of the department: with 23 users the order is 10, 10, the department,
  // then 3.
  ReadDepartment(ptRoot, tPage.add_department(), &tUsers);
  tPage.set_departmentnum(1);
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain("Ev_MT_RestGetDepartmentCompany_Rsp", {&tOk, &tPage});
  // Unlike the whole-tree reply, an empty rest is not sent.
  if (tUsers.user_size() > 0) PostUserPage(&tUsers);
  mt::TU32 tParent;
  // Taken from the department just read, so the closing notice tells the receiver the parent and
  // not the department's own id.
  tParent.set_value(tPage.department(0).parentid());
  RestPostPlain("Ev_MT_RestGetDepartmentUser_Fin_Ntf", {&tParent});
}

// ---- Shared address book, user domains, groups --------------------------------------------

void OnSharedDirectoryVersionRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  uint32_t dwLen = 0;
  const char* pch = XmlGetChildText("version", ptRoot, &dwLen);
  std::string strKept;
  if (pch != nullptr && dwLen != 0) {
    // A version of up to 64 bytes is kept whole; a longer one is shortened with Utf8CutLength, so
    // that the cut respects UTF-8 characters.
    strKept.assign(pch, dwLen > 64 ? Utf8CutLength(pch, dwLen, 64) : dwLen);
    mt::TString tVersion;
    tVersion.set_value(strKept);
    const mt::TRestErrorInfo tOk = RestOkHeader();
    RestPostPlain("Ev_MT_RestGetSharedDirectoryVer_Rsp", {&tOk, &tVersion});
  } else {
    // A missing or empty version is answered under the same event name, so the requester gets a
    // reply either way.
    RestPostErrorReply(MT_REST_ERR_UNREADABLE, "Ev_MT_RestGetSharedDirectoryVer_Rsp",
                       mt::emPlatformAPI);
  }
  // The text comes from the server, hence the escaping before it is logged. After an error reply
  // strKept is still empty.
  MtLogInfo(MT_REST_LOG_TAG, "[OnSharedDirectoryVersionRsp] shared directory version:%s",
            redact::escapeForLog(strKept, 256).c_str());
}

void OnSharedDirectoryRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  mt::TMTAddressBooks tPage;
  // The count field is spelled "addressNum" because it is looked up by its name in the message
  // definition; the generated C++ accessor for it is the lower-case addressnum().
  CRestPager cPager(&tPage, &tPage, "address", "addressNum", 20,
                    "Ev_MT_RestGetSharedDirectory_Rsp");
  EachChild(ptRoot, "address", [&](const TiXmlElement* e) {
    auto* ptEntry = static_cast<mt::TMTAddressBook*>(cPager.Add());
    RestXmlRead(e, kAddress, ptEntry);
    NexPrintf(1, 0, "[REST: OnSharedDirectoryRsp]: \n");
    NexPrintf(1, 0, "[REST: OnSharedDirectoryRsp]: jid = %s, \n", ptEntry->jid().c_str());
    NexPrintf(1, 0, "[REST: OnSharedDirectoryRsp]: name = %s, \n", ptEntry->name().c_str());
    NexPrintf(1, 0, "[REST: OnSharedDirectoryRsp]: email = %s, \n", ptEntry->email().c_str());
    NexPrintf(1, 0, "[REST: OnSharedDirectoryRsp]: e164 = %s, \n", ptEntry->e164().c_str());
    cPager.Filled();
  });
  cPager.Flush(false);
  RestPostPlain("Ev_MT_RestGetSharedDirectory_Fin_Ntf", {});
}

void OnRestGetCompanyEmployeeCountRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  // Tested separately because a count of 0 would otherwise be indistinguishable from a reply
  // without the element.
  if (XmlGetChild("userCount", ptRoot) == nullptr) {
    RestPostErrorReply(MT_REST_ERR_UNREADABLE, "Ev_MT_RestGetCompanyEmployeeCount_Rsp",
                       mt::emPlatformAPI);
    return;
  }
  static constexpr TXmlKey kKeys[] = {XKey("userCount", "value", emXUnsigned)};
  static constexpr TXmlTable kCount = XTable("mt.TU32", kKeys);
  mt::TU32 tCount;
  // Gives the message a definite value before the table read.
  tCount.set_value(0);
  RestXmlRead(ptRoot, kCount, &tCount);
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain("Ev_MT_RestGetCompanyEmployeeCount_Rsp", {&tOk, &tCount});
}

void OnRestGetUserDomainAddressBookForPageRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  mt::TMTAddressBooks tOut;
  uint32_t dwLen = 0;
  const char* pch = XmlGetChildText("totalCount", ptRoot, &dwLen);
  // Here addressnum holds the total of the whole search, not the number of entries in this
  // message. Without a total it is left unset rather than filled from the entries.
  if (pch != nullptr && dwLen != 0)
    tOut.set_addressnum(static_cast<u32>(XmlGetChildLong("totalCount", ptRoot)));
  // The reply is already a single page, so all its addresses go out in one message and no closing
  // notice follows.
  EachChild(XmlGetChild("addressBook", ptRoot), "address",
            [&](const TiXmlElement* e) { RestXmlRead(e, kAddress, tOut.add_address()); });
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain("Ev_MT_RestGetUserDomainAddressBookForPage_Rsp", {&tOk, &tOut});
}

void OnRestGetUserDomainRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  mt::TMTUserDomains tPage;
  PagedList(ptRoot, "userDomain", kUserDomain, &tPage, "user_domain_info", "count", 16,
            "Ev_MT_RestGetUserDomain_Rsp", "Ev_MT_RestGetUserDomain_Fin_Rsp");
}

void OnRestGetUserDomainDepartmentsRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  mt::TMTUserDomainDepartments tPage;
  // The entries sit one level down, under "departments". If that element is missing, the list is
  // null and only the closing message has something to report.
  PagedList(XmlGetChild("departments", ptRoot), "department", kUserDomainDept, &tPage,
            "user_domain_dept_info", "count", 16, "Ev_MT_RestGetUserDomainDepartments_Rsp",
            "Ev_MT_RestGetUserDomainDepartments_Fin_Rsp");
}

void OnRestGetAllUserDomainUserRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  // Uses the same page message as the department users but its own table and events, so receivers
  // must go by the event name.
  mt::TMTWbParse_Velt_departmentUsers tPage;
  PagedList(XmlGetChild("users", ptRoot), "user", kUserDomainUser, &tPage, "user", "userNum", 10,
            "Ev_MT_RestGetAllUserDomainUser_Rsp", "Ev_MT_RestGetAllUserDomainUser_Fin_Rsp");
}

void OnRestGetGroupAllDepartmentUserCountRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  mt::TU32 tCount;
  tCount.set_value(static_cast<u32>(XmlGetChildLong("userCount", ptRoot)));
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain("Ev_MT_RestGetGroupAllDepartmentUserCount_Rsp", {&tOk, &tCount});
}

void OnRestGetGroupRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  static constexpr TXmlKey kKeys[] = {XKey("name", "value", emXTextAll)};
  // Static like its key array: a constexpr table can only refer to objects with static storage.
  // The single element "name" goes into the value field of the generic string message.
  static constexpr TXmlTable kName = XTable("mt.TString", kKeys);
  mt::TString tName;
  RestXmlRead(ptRoot, kName, &tName);
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain("Ev_MT_RestGetGroup_Rsp", {&tOk, &tName});
}

void OnRestGetPublicGroupVersionRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  mt::TU32 tVersion;
  // Only the low 32 bits of the number are kept, as the reply message is a TU32.
  tVersion.set_value(static_cast<u32>(XmlGetChildLong("version", ptRoot)));
  const mt::TRestErrorInfo tOk = RestOkHeader();
  RestPostPlain("Ev_MT_RestGetPublicGroupVersion_Rsp", {&tOk, &tVersion});
}

void OnRestGetPublicGroupRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  mt::TMTPublicGroups tPage;
  // Null for the count field: receivers take the number of groups from the size of group_info.
  PagedList(ptRoot, "publicGroup", kPublicGroup, &tPage, "group_info", nullptr, 16,
            "Ev_MT_RestGetPublicGroup_Rsp", "Ev_MT_RestGetPublicGroup_Fin_Rsp");
}

void OnRestGetPublicGroupUserRsp(const TiXmlElement* ptRoot, const TRestReqContext*) {
  mt::TMTPublicGroupUsers tPage;
  // The users hang directly below the root here, not under a "users" element as in the user domain
  // reply.
  PagedList(ptRoot, "user", kPublicGroupUser, &tPage, "user_info", nullptr, 16,
            "Ev_MT_RestGetPublicGroupUser_Rsp", "Ev_MT_RestGetPublicGroupUser_Fin_Rsp");
}
