// The reply readers beside hand-written walks of the same bodies, in one run:
// - a department tree ("/api5/department/all") of 1,000, 5,000 and 20,000
//   users in departments of 20 through ApiCallBack_, beside a plain TinyXML
//   walk that reads the same keys into the same pages;
// - a booked-conference list of 1,000 through ApiCallBack_Meeting, beside a
//   plain jsoncpp walk of the same body.
// Both sides encode every page as a bus message and hand it to a counting
// sink instead of the bus. ratio_vs_plain below 1: the reader is slower by
// that factor; the two run in turns, one of each in every iteration. The tree
// rows fit their growth (BigO); it must come out linear.
#include <benchmark/benchmark.h>
#include <json/json.h>
#include <tinyxml.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mtmsg/mtmsg.h"
#include "mtrest/mtrestreply.h"
#include "mtrestinner.h"
#include "nimbobench/processors.h"
#include "nimbobench/turns.h"
#include "structrest.pb.h"

namespace {

u64 g_qwBytes = 0;

// What the bus would get: the encoded message.
void Sink(const CMtMsg& m) {
  static std::vector<u8> s_vec(MT_MSG_MAX_LEN);
  u16 wLen = static_cast<u16>(s_vec.size());
  if (m.Encode(s_vec.data(), wLen)) g_qwBytes += wLen;
}

void Encode(const std::string& strName,
            std::initializer_list<const google::protobuf::Message*> lst) {
  CMtMsg m;
  m.SetMsgId(strName);
  for (const auto* p : lst) m.AddBody(const_cast<google::protobuf::Message*>(p));
  Sink(m);
}

// The reader and the plain walk, one of each in every iteration, in turns,
// each iteration on the next of the program's processors; the row's time is
// the reader's. ratio_vs_plain is the median of the iterations' plain time
// over the reader's.
template <class Reader, class Plain>
void InTurns(benchmark::State& state, Reader&& fnReader, Plain&& fnPlain) {
  nimbobench::ProcessorTurns processors;
  nimbobench::Turns turns;
  for (auto _ : state) {
    processors.Next();
    state.SetIterationTime(
        turns.Round([&] { return nimbobench::Seconds(fnReader); }, [&] { return nimbobench::Seconds(fnPlain); }));
  }
  if (turns.Ratio() > 0) state.counters["ratio_vs_plain"] = turns.InverseRatio();
  state.counters["plain_ms"] = turns.ReferenceMedian() * 1e3;
}

std::string Tree(int nUsers) {
  std::string s = "<departments>";
  for (int d = 0; d < nUsers / 20; d++) {
    const std::string id = std::to_string(d + 1);
    s += "<department><stid>d" + id + "</stid><departmentId>" + id +
         "</departmentId><departmentName>Dept " + id +
         "</departmentName><parentId>0</parentId><leaf>true</leaf><users>";
    for (int u = 0; u < 20; u++) {
      const std::string n = id + "-" + std::to_string(u);
      s += "<user><stid>u" + n + "</stid><jid>u" + n + "@im</jid><account>acc" + n +
           "</account><email>u" + n + "@mail</email><e164>0512" + n + "</e164><mobile>139" + n +
           "</mobile><name>User " + n + "</name><extNum>" + n + "</extNum><portrait64>/p/" + n +
           ".jpg</portrait64></user>";
    }
    s += "</users></department>";
  }
  return s + "</departments>";
}

const char* Text(const TiXmlElement* e) {
  const char* p = e->GetText();
  return p != nullptr ? p : "";
}

// The reference: one walk over the tree, every child read by name.
void PlainTree(const std::string& strBody) {
  TiXmlDocument doc;
  doc.Parse(strBody.c_str());
  const TiXmlElement* root = doc.RootElement();
  if (root == nullptr) return;
  mt::TRestErrorInfo tOk;
  tOk.set_errorid(1000);
  mt::TMTWbParse_Velt_Departments tDepts;
  mt::TMTWbParse_Velt_departmentUsers tUsers;
  for (const TiXmlElement* d = root->FirstChildElement("department"); d != nullptr;
       d = d->NextSiblingElement("department")) {
    mt::TMTWbParse_Velt_Department* ptDept = tDepts.add_department();
    for (const TiXmlElement* c = d->FirstChildElement(); c != nullptr;
         c = c->NextSiblingElement()) {
      const char* n = c->Value();
      if (strcmp(n, "stid") == 0) ptDept->set_stid(Text(c));
      if (strcmp(n, "departmentId") == 0)
        ptDept->set_departmentid(static_cast<u32>(strtoul(Text(c), nullptr, 10)));
      if (strcmp(n, "departmentName") == 0) ptDept->set_departmentname(Text(c));
      if (strcmp(n, "parentId") == 0)
        ptDept->set_parentid(static_cast<u32>(strtoul(Text(c), nullptr, 10)));
      if (strcmp(n, "leaf") == 0) ptDept->set_leaf(Text(c));
      if (strcmp(n, "users") != 0) continue;
      for (const TiXmlElement* u = c->FirstChildElement("user"); u != nullptr;
           u = u->NextSiblingElement("user")) {
        mt::TMTWbParse_Velt_User* ptUser = tUsers.add_user();
        for (const TiXmlElement* k = u->FirstChildElement(); k != nullptr;
             k = k->NextSiblingElement()) {
          const char* kn = k->Value();
          if (strcmp(kn, "stid") == 0)
            ptUser->set_stid(Text(k));
          else if (strcmp(kn, "jid") == 0)
            ptUser->set_jid(Text(k));
          else if (strcmp(kn, "account") == 0)
            ptUser->set_account(Text(k));
          else if (strcmp(kn, "email") == 0)
            ptUser->set_email(Text(k));
          else if (strcmp(kn, "e164") == 0)
            ptUser->set_e164(Text(k));
          else if (strcmp(kn, "mobile") == 0)
            ptUser->set_mobile(Text(k));
          else if (strcmp(kn, "name") == 0)
            ptUser->set_name(Text(k));
          else if (strcmp(kn, "extNum") == 0)
            ptUser->set_extnum(Text(k));
          else if (strcmp(kn, "portrait64") == 0)
            ptUser->set_portrait64(Text(k));
        }
        ptUser->set_departmentid(ptDept->departmentid());
        if (tUsers.user_size() == 10) {
          tUsers.set_usernum(10);
          Encode("Ev_MT_RestGetDepartmentUser_Rsp", {&tOk, &tUsers});
          tUsers.clear_user();
        }
      }
    }
    if (tDepts.department_size() == 20) {
      tDepts.set_departmentnum(20);
      Encode("Ev_MT_RestGetDepartmentCompany_Rsp", {&tOk, &tDepts});
      tDepts.clear_department();
    }
  }
  tDepts.set_departmentnum(static_cast<u32>(tDepts.department_size()));
  Encode("Ev_MT_RestGetDepartmentCompany_Rsp", {&tOk, &tDepts});
  Encode("Ev_MT_RestGetDepartmentCompany_Fin_Ntf", {});
  tUsers.set_usernum(static_cast<u32>(tUsers.user_size()));
  Encode("Ev_MT_RestGetDepartmentUser_Rsp", {&tOk, &tUsers});
  Encode("Ev_MT_RestGetDepartmentAll_Fin_Ntf", {});
}

void HookSink() {
  RestSetPostHook([](const CMtMsg& m) {
    Sink(m);
    return false;
  });
}

void BM_DepartmentTreeReader(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string strBody = Tree(n);
  HookSink();
  InTurns(
      state,
      [&] {
        auto* ptCtx = new TRestReqContext;
        ptCtx->m_strEventId = "Ev_MT_RestGetDepartmentAll_Req";
        ptCtx->m_eType = mt::emPlatformAPI;
        ApiCallBack_(0, 200, strBody.data(), strBody.size(), nullptr, 0, ptCtx);
      },
      [&] { PlainTree(strBody); });
  RestSetPostHook(nullptr);
  state.SetComplexityN(n);
}

std::string Booked(int n) {
  std::string s = "{\"success\":true,\"total\":" + std::to_string(n) + ",\"booked_confs\":[";
  for (int i = 0; i < n; i++) {
    const std::string id = std::to_string(i + 1);
    s +=
        std::string(i != 0 ? "," : "") + "{\"name\":\"Conference " + id + "\",\"conf_id\":\"" + id +
        "\",\"meeting_id\":\"m" + id +
        "\",\"conf_type\":1,\"start_time\":\"2024-03-01T09:00:00\",\"end_time\":"
        "\"2024-03-01T10:00:00\",\"duration\":60,\"bitrate\":2048,\"closed_conf\":0,\"safe_conf\":"
        "1,"
        "\"encrypted_type\":2,\"encrypted_auth\":false,\"password\":\"\",\"mute\":false,"
        "\"silence\":false,"
        "\"video_quality\":1,\"one_reforming\":0,\"encrypted_key\":\"\",\"dual_mode\":1,"
        "\"voice_activity_detection\":false,\"public_conf\":true,\"invited_mt_num\":8,\"max_join_"
        "mt\":192,"
        "\"creator\":{\"name\":\"alice\",\"account\":\"a1\",\"account_type\":1,\"telephone\":\"1\","
        "\"mobile\":\"139\"}}";
  }
  return s + "]}";
}

void PlainBooked(const std::string& strBody) {
  Json::CharReaderBuilder b;
  std::unique_ptr<Json::CharReader> r(b.newCharReader());
  Json::Value root;
  std::string strErr;
  if (!r->parse(strBody.data(), strBody.data() + strBody.size(), &root, &strErr)) return;
  mt::TRestErrorInfo tOk;
  tOk.set_errorid(1000);
  mt::TMTBookConferenceList tPage;
  tPage.set_total(root["total"].asUInt());
  const Json::Value& list = root["booked_confs"];
  for (Json::ArrayIndex i = 0; i < list.size(); i++) {
    const Json::Value& v = list[i];
    mt::TMTConferenceElement* e = tPage.add_bookconflist();
    e->set_name(v["name"].asString());
    e->set_confid(v["conf_id"].asString());
    e->set_meetingid(v["meeting_id"].asString());
    e->set_conftype(static_cast<mt::EmRestMeetingSafeType>(v["conf_type"].asInt()));
    e->set_startime(v["start_time"].asString());
    e->set_endtime(v["end_time"].asString());
    e->set_duration(v["duration"].asUInt());
    e->set_bitrate(v["bitrate"].asUInt());
    e->set_closeconf(static_cast<mt::EmClosedMeeting>(v["closed_conf"].asInt()));
    e->set_safeconf(static_cast<mt::EmMtOpenMode>(v["safe_conf"].asInt()));
    e->set_encryptedtype(static_cast<mt::EmEncryptArithmetic>(v["encrypted_type"].asInt()));
    e->set_encrypted_auth(v["encrypted_auth"].asBool());
    e->set_password(v["password"].asString());
    e->set_initmute(v["mute"].asBool());
    e->set_initsilence(v["silence"].asBool());
    e->set_vidoquality(static_cast<mt::EmRestVideoQuality>(v["video_quality"].asInt()));
    e->set_onereforming(v["one_reforming"].asUInt());
    e->set_encryptedkey(v["encrypted_key"].asString());
    e->set_dualmode(static_cast<mt::EmRestDualMode>(v["dual_mode"].asInt()));
    e->set_voiceactivitydetection(v["voice_activity_detection"].asBool());
    e->set_publicconf(v["public_conf"].asBool());
    e->set_invitedmtnum(v["invited_mt_num"].asUInt());
    e->set_maxjoinmt(v["max_join_mt"].asUInt());
    const Json::Value& c = v["creator"];
    mt::TMTConfInitiator* ptC = e->mutable_confinitiator();
    ptC->set_name(c["name"].asString());
    ptC->set_account(c["account"].asString());
    ptC->set_telephone(c["telephone"].asString());
    ptC->set_mobile(c["mobile"].asString());
    if (tPage.bookconflist_size() == 4) {
      tPage.set_count(4);
      Encode("Ev_MT_RestGetBookConferenceList_Rsp", {&tOk, &tPage});
      tPage.clear_bookconflist();
    }
  }
  if (tPage.bookconflist_size() != 0) {
    tPage.set_count(static_cast<u32>(tPage.bookconflist_size()));
    Encode("Ev_MT_RestGetBookConferenceList_Rsp", {&tOk, &tPage});
  }
  Encode("Ev_MT_RestGetBookConferenceList_Fin_Rsp", {});
}

void BM_BookedListReader(benchmark::State& state) {
  const std::string strBody = Booked(1000);
  HookSink();
  InTurns(
      state,
      [&] {
        auto* ptCtx = new TRestReqContext;
        ptCtx->m_strEventId = "Ev_MT_RestGetBookConferenceList_Req";
        ptCtx->m_eType = mt::emMeetingAPI;
        ptCtx->m_bFullForm = 1;
        ptCtx->m_bOwnReqPath = 1;
        ptCtx->m_wReqPathNum = 1;
        ptCtx->m_pReqPath = new std::string[1]{"7*1"};
        ApiCallBack_Meeting(0, 200, strBody.data(), strBody.size(), nullptr, 0, ptCtx);
      },
      [&] { PlainBooked(strBody); });
  RestSetPostHook(nullptr);
}

BENCHMARK(BM_DepartmentTreeReader)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.5)
    ->UseManualTime();
// Enough rounds of the largest tree for a median.
BENCHMARK(BM_BookedListReader)->Unit(benchmark::kMillisecond)->MinTime(1.5)->UseManualTime();

}  // namespace
