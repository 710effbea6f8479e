// The remote data share by itself: its identity, the cache's initial values,
// every handler row against a body of its type and one of another type, the
// rows that differ, the getters' own shapes, the requests caught on the bus,
// the share after Uninit and after destruction, and getters racing the
// handlers.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <atomic>
#include <set>
#include <thread>

#include "api_test_util.h"
#include "mtbaseapi/mtbaseapiif.h"
#include "mtbaseapi/mtrmtdatashare.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structdcs.pb.h"
#include "structnet.pb.h"

namespace apitest {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// A message that owns copies of its bodies, whatever their type.
class AnyMsg {
 public:
  explicit AnyMsg(const std::string& name) { msg_.SetMsgId(name); }
  AnyMsg& Add(const Message& b) {
    Message* c = b.New();
    c->CopyFrom(b);
    bodies_.emplace_back(c);
    msg_.AddBody(c);
    return *this;
  }
  CMtMsg* get() { return &msg_; }

 private:
  std::vector<std::unique_ptr<Message>> bodies_;
  CMtMsg msg_;
};

std::unique_ptr<AnyMsg> Make(const std::string& name, const std::vector<const Message*>& bodies) {
  std::unique_ptr<AnyMsg> m(new AnyMsg(name));
  for (const Message* b : bodies) m->Add(*b);
  return m;
}

// A share as the function set gets it: from the factory, Init run, one
// reference.
struct Share {
  CMtRmtDataShare* p = nullptr;
  Share() {
    const u32 mode = 1;
    IMtApiIF* obj = nullptr;
    EXPECT_EQ(0u, CreateBaseObject(MtClsId(emMtCls_RmtDataShare), &obj, &mode));
    p = dynamic_cast<CMtRmtDataShare*>(obj);
    EXPECT_NE(nullptr, p);
    p->SetNotifyCallback(&Observer::Callback);
  }
  ~Share() {
    if (p != nullptr) p->Release();
  }
  CMtRmtDataShare* operator->() { return p; }
  std::string Item(u32 i) {
    std::string s(MtRmtDsItemAt(i)->dwSize, '\0');
    p->ReadItem(i, &s[0], static_cast<u32>(s.size()));
    return s;
  }
  std::string Item(const char* name) {
    for (u32 i = 0; i < MtRmtDsItemCount(); i++)
      if (strcmp(MtRmtDsItemAt(i)->pchItem, name) == 0) return Item(i);
    ADD_FAILURE() << name;
    return "";
  }
  u32 Handle(AnyMsg& m) { return p->HandleMsg(m.get(), 0, 0); }
};

u32 ItemIndex(const char* name) {
  for (u32 i = 0; i < MtRmtDsItemCount(); i++)
    if (strcmp(MtRmtDsItemAt(i)->pchItem, name) == 0) return i;
  return MT_RMTDS_NO_ITEM;
}

// Every field set to something other than its default, a level deep into
// sub-messages and one element of each list, so a converter has something
// to carry.
void Fill(Message* m, int depth = 0) {
  const Descriptor* d = m->GetDescriptor();
  const Reflection* r = m->GetReflection();
  for (int i = 0; i < d->field_count(); i++) {
    const FieldDescriptor* f = d->field(i);
    const bool rep = f->is_repeated();
    switch (f->cpp_type()) {
      case FieldDescriptor::CPPTYPE_INT32:
        rep ? r->AddInt32(m, f, 3) : r->SetInt32(m, f, 3);
        break;
      case FieldDescriptor::CPPTYPE_INT64:
        rep ? r->AddInt64(m, f, 3) : r->SetInt64(m, f, 3);
        break;
      case FieldDescriptor::CPPTYPE_UINT32:
        rep ? r->AddUInt32(m, f, 3) : r->SetUInt32(m, f, 3);
        break;
      case FieldDescriptor::CPPTYPE_UINT64:
        rep ? r->AddUInt64(m, f, 3) : r->SetUInt64(m, f, 3);
        break;
      case FieldDescriptor::CPPTYPE_BOOL:
        rep ? r->AddBool(m, f, true) : r->SetBool(m, f, true);
        break;
      case FieldDescriptor::CPPTYPE_STRING:
        rep ? r->AddString(m, f, "hunter2-secret") : r->SetString(m, f, "hunter2-secret");
        break;
      case FieldDescriptor::CPPTYPE_ENUM: {
        const auto* e = f->enum_type();
        const auto* v = e->value(e->value_count() > 1 ? 1 : 0);
        rep ? r->AddEnum(m, f, v) : r->SetEnum(m, f, v);
        break;
      }
      case FieldDescriptor::CPPTYPE_MESSAGE:
        if (depth < 3) Fill(rep ? r->AddMessage(m, f) : r->MutableMessage(m, f), depth + 1);
        break;
      default:
        break;
    }
  }
}

std::unique_ptr<Message> NewBody(const std::string& full) {
  const Descriptor* d = google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(full);
  EXPECT_NE(nullptr, d) << full;
  if (d == nullptr) return nullptr;
  return std::unique_ptr<Message>(google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
}

class RmtDsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMtMsgLib();
    Observer::Clear();
    Observer::SetHook(nullptr);
  }
  u32 Handle(Share& s, AnyMsg& m) { return s->HandleMsg(m.get(), 0, 0); }
};

// ---- Tables and identity --------------------------------------------------------------------

TEST_F(RmtDsTest, TablesCountTheirRowsAndKeepHandWrittenOnes) {
  EXPECT_EQ(179u, MtRmtDsItemCount());
  EXPECT_EQ(181u, MtRmtDsMsgCount());
  std::set<std::string> names;
  u32 responseOnly = 0;
  for (u32 i = 0; i < MtRmtDsMsgCount(); i++) {
    const TMtRmtDsMsgRow* r = MtRmtDsMsgAt(i);
    for (u32 n = 0; n < r->dwNameNum; n++) EXPECT_TRUE(names.insert(r->apchName[n]).second) << r->apchName[n];
    if (r->dwNameNum == 1 && strstr(r->apchName[0], "_Rsp") != nullptr &&
        strcmp(r->pchItem, "FastCallListCfg") != 0)
      responseOnly++;
  }
  EXPECT_EQ(359u, names.size());
  EXPECT_EQ(9u, responseOnly);
  EXPECT_EQ(nullptr, MtRmtDsMsgAt(181));
  EXPECT_EQ(nullptr, MtRmtDsItemAt(179));

  Share s;
  for (const std::string& n : names) EXPECT_TRUE(s->IsMsgRegistered(n)) << n;

  struct Golden {
    const char* name;
    const char* item;
    const char* body;
    u32 event;
    EmMtRmtDsPost post;
  };
  const Golden golden[] = {
      {"Ev_MT_BLL_SetIPQoSCfg_Ntf", "IPQoSCfg", "mt.TMTIPQoS", 1057, emRmtDsPostCopy},
      {"Ev_MT_BLL_GetIPQoSCfg_Rsp", "IPQoSCfg", "mt.TMTIPQoS", 1058, emRmtDsPostCopy},
      {"Ev_MT_BLL_GetSusManuCfg_Rsp", "SUSCfg", "mt.TMtSUSAddr", 1077, emRmtDsPostCopy},
      {"Ev_MT_BLL_BandwidthTestResult_Ntf", "BandWidthRt", "mt.TMTNetStatus", 1050, emRmtDsPostItem},
      {"Ev_MT_BLL_SetPlatformApiRt_Ntf", "PlatformApiRt", "mt.TMtPlatformApiAddr", 1190, emRmtDsPostItem},
      {"Ev_MT_BLL_HD_GetMainFstDisplayRatioCfg_Rsp", "MainFstDisplayRatioCfg", "mt.TMTDisplayRatio", 1285,
       emRmtDsPostItem},
      {"Ev_MT_BLL_HD_SetFastCallListCfg_Ntf", "FastCallListCfg", "mt.TFastCallList", 1447, emRmtDsPostItem},
      {"Ev_MT_BLL_HD_GetFastCallListCfg_Rsp", "FastCallListCfg", "mt.TFastCallList", 1448, emRmtDsPostItem},
      {"Ev_MT_BLL_GetIsGkRigistedRt_Rsp", "None", "mt.TBOOL32", 1445, emRmtDsPostValue},
      {"Ev_MT_BLL_SetVidImgParam_Ntf", "None", "mt.TS32", 1370, emRmtDsPostBuffer},
      {"Ev_MT_BLL_SetSipConnectionCfg_Ntf", "SipConnectionCfg", "mt.TU32", 1457, emRmtDsPostItem},
      {"Ev_MT_BLL_GetDCSSrvStateRt_Rsp", "DCSSrvStateRt", "mt.TDCSSrvState", 1481, emRmtDsPostItem},
  };
  for (const Golden& g : golden) {
    bool found = false;
    for (u32 i = 0; i < MtRmtDsMsgCount(); i++) {
      const TMtRmtDsMsgRow* r = MtRmtDsMsgAt(i);
      for (u32 n = 0; n < r->dwNameNum; n++) {
        if (strcmp(r->apchName[n], g.name) != 0) continue;
        found = true;
        EXPECT_STREQ(g.item, r->pchItem) << g.name;
        EXPECT_STREQ(g.body, r->pchBody) << g.name;
        EXPECT_EQ(g.event, r->adwEvent[n]) << g.name;
        EXPECT_EQ(g.post, r->emPost) << g.name;
      }
    }
    EXPECT_TRUE(found) << g.name;
  }
}

TEST_F(RmtDsTest, AnswersItsThreeInterfacesWithOneObjectAndARefEach) {
  Share s;
  EXPECT_EQ(1, s->GetRefCount());
  const TMtApiGuid ids[] = {MtIID(emMtCls_LocDataShare), MT_IID_GENERIC, MtIID(emMtCls_RmtDataShare)};
  int expect = 1;
  for (const TMtApiGuid& id : ids) {
    IMtApiIF* out = nullptr;
    EXPECT_EQ(0u, s->QueryInterface(id, &out, 0));
    EXPECT_EQ(static_cast<IMtApiIF*>(s.p), out);
    EXPECT_EQ(++expect, s->GetRefCount());
  }
  IMtApiIF* out = s.p;
  EXPECT_EQ(1u, s->QueryInterface(MtClsId(emMtCls_RmtDataShare), &out, 0));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(expect, s->GetRefCount());
  for (int i = 1; i < expect; i++) s->Release();
}

// Every getter reads an item of its record's size, except the one that
// reads nothing.
TEST_F(RmtDsTest, EveryGetterFindsItsItem) {
  std::vector<std::string> missing;
#define MT_DSG_REC(name, key, msg, rec, preset, br) \
  if (MtRmtDsItemForKey(key, sizeof(rec)) == MT_RMTDS_NO_ITEM) missing.push_back(#name);
#define MT_DSG_BOOL(name, key, br) \
  if (MtRmtDsItemForKey(key, sizeof(BOOL32)) == MT_RMTDS_NO_ITEM) missing.push_back(#name);
#define MT_DSG_U32(name, key, fb, br) \
  if (MtRmtDsItemForKey(key, sizeof(u32)) == MT_RMTDS_NO_ITEM) missing.push_back(#name);
#define MT_DSG_OWN(name, key, msg, br)
#include "mtbaseapi/mtdsgetters.def"
#undef MT_DSG_REC
#undef MT_DSG_BOOL
#undef MT_DSG_U32
#undef MT_DSG_OWN
  EXPECT_EQ(std::vector<std::string>{"GetVidEncQcModeCfg"}, missing);
}

TEST_F(RmtDsTest, AFreshShareHoldsTheInitialValues) {
  Share s;
  const std::map<std::string, u32> init = {
      {"AudVolInCfg", 16},  {"AudVolOutCfg", 16},       {"KeepAliveItrvlCfg", 3000}, {"MTUCfg", 1024},
      {"UseHTTPCfg", 1},    {"CallProtocolCfg", 1},     {"AudioPrecedenceCfg", 1},   {"DispModeCfg", 1},
      {"CallInRingCfg", 15}, {"CallOutRingCfg", 15},    {"CallInRingRt", 15},        {"CallOutRingRt", 15}};
  for (u32 i = 0; i < MtRmtDsItemCount(); i++) {
    const TMtRmtDsItemRow* r = MtRmtDsItemAt(i);
    std::string want(r->dwSize, '\0');
    auto it = init.find(r->pchItem);
    if (it != init.end()) memcpy(&want[0], &it->second, 4);
    EXPECT_EQ(want, s.Item(i)) << r->pchItem;
  }
  // Through the getters.
  EXPECT_EQ(1024u, s->GetMTUCfg());
  EXPECT_EQ(3000u, s->GetKeepAliveItrvlCfg());
  EXPECT_EQ(16u, s->GetAudVolOutCfg());
  EXPECT_EQ(TRUE, s->GetUseHTTPCfg());
  EXPECT_EQ(1u, s->GetDispModeCfg());
  EXPECT_EQ(15u, s->GetCallOutRingRt());
  EXPECT_EQ(0u, s->GetSmoothSendCfg());
  TMTIPQoS_Api q;
  memset(&q, 0x5a, sizeof(q));
  EXPECT_EQ(0u, s->GetIPQoSCfg(&q));
  EXPECT_EQ(std::string(sizeof(q), '\0'), std::string(reinterpret_cast<char*>(&q), sizeof(q)));
  std::cout << "cache " << CMtRmtDataShare::CacheSize() << " bytes\n";
}

// ---- Handlers -------------------------------------------------------------------------------

// Every row, every name, with a filled body of its type: the event of that
// name, the row's length, the data the item now holds.
TEST_F(RmtDsTest, EveryRowStoresAFilledBodyAndTellsItsEvent) {
  Share s;
  for (u32 i = 0; i < MtRmtDsMsgCount(); i++) {
    const TMtRmtDsMsgRow* r = MtRmtDsMsgAt(i);
    const u32 item = ItemIndex(r->pchItem);
    const bool pack = r->emPost == emRmtDsPostBuffer;
    for (u32 n = 0; n < r->dwNameNum; n++) {
      SCOPED_TRACE(r->apchName[n]);
      std::unique_ptr<Message> body = NewBody(r->pchBody);
      ASSERT_NE(nullptr, body);
      Fill(body.get());
      AnyMsg m(r->apchName[n]);
      for (int b = 0; b < (pack ? 4 : 1); b++) m.Add(*body);
      Observer::Clear();
      EXPECT_EQ(pack || r->emPost == emRmtDsPostValue ? 1u : 7u, Handle(s, m));
      std::vector<Event> all = Observer::All();
      ASSERT_EQ(1u, all.size());
      EXPECT_EQ(r->adwEvent[n], all[0].id);
      EXPECT_EQ(r->dwLen, all[0].len1);
      EXPECT_TRUE(all[0].null2);
      EXPECT_EQ(0u, all[0].len2);
      if (item != MT_RMTDS_NO_ITEM) {
        EXPECT_EQ(s.Item(item), all[0].data1);
        EXPECT_NE(std::string(s.Item(item).size(), '\0'), s.Item(item)) << "nothing stored";
      }
    }
  }
}

// Any body of another type, on every row: nothing changes, nothing is told.
TEST_F(RmtDsTest, ABodyOfAnotherTypeChangesNothingOnEveryRow) {
  Share s;
  for (u32 i = 0; i < MtRmtDsMsgCount(); i++) {
    const TMtRmtDsMsgRow* r = MtRmtDsMsgAt(i);
    const u32 item = ItemIndex(r->pchItem);
    for (u32 n = 0; n < r->dwNameNum; n++) {
      SCOPED_TRACE(r->apchName[n]);
      // mt.TU32 and mt.TBOOL32 share a wire form: each stands in for the other.
      const std::string other = strcmp(r->pchBody, "mt.TU32") == 0 ? "mt.TBOOL32" : "mt.TU32";
      std::unique_ptr<Message> body = NewBody(other);
      Fill(body.get());
      const std::string before = item == MT_RMTDS_NO_ITEM ? "" : s.Item(item);
      AnyMsg m(r->apchName[n]);
      m.Add(*body);
      if (r->emPost == emRmtDsPostBuffer) m.Add(*body).Add(*body).Add(*body);
      Observer::Clear();
      EXPECT_EQ(0u, Handle(s, m));
      EXPECT_TRUE(Observer::All().empty());
      if (item != MT_RMTDS_NO_ITEM) {
        EXPECT_EQ(before, s.Item(item));
      }
      // No body at all: the same.
      AnyMsg bare(r->apchName[n]);
      EXPECT_EQ(0u, Handle(s, bare));
      EXPECT_TRUE(Observer::All().empty());
    }
  }
}

TEST_F(RmtDsTest, RowsOfTheirOwnShape) {
  Share s;
  auto u32Msg = [](const char* name, u32 v) {
    mt::TU32 b;
    b.set_value(v);
    return Make(name, {&b});
  };
  // The Manu names share their partner's item.
  {
    mt::TMtSUSAddr sus;
    Fill(&sus);
    std::unique_ptr<AnyMsg> m = Make("Ev_MT_BLL_SetSusManuCfg_Ntf", {&sus});
    Observer::Clear();
    s.Handle(*m);
    EXPECT_EQ(1076u, Observer::All().at(0).id);
    TMTSUSAddr_Api a, b;
    s->GetSUSCfg(&a);
    s->GetSusManuCfg(&b);
    EXPECT_EQ(0, memcmp(&a, &b, sizeof(a)));
    EXPECT_EQ(Observer::All().at(0).data1, std::string(reinterpret_cast<char*>(&a), sizeof(a)));
  }
  // CallRateLvCfg keeps whether the value is non-zero.
  for (u32 v : {5u, 0u, 1u}) {
    std::unique_ptr<AnyMsg> m = u32Msg("Ev_MT_BLL_SetCallRateLvCfg_Ntf", v);
    s.Handle(*m);
    EXPECT_EQ(v != 0 ? 1u : 0u, s->GetCallRateLvCfg()) << v;
  }
  // The calling port keeps its low 16 bits and tells 2 bytes.
  {
    mt::TU16 port;
    port.set_value(70000);
    std::unique_ptr<AnyMsg> m = Make("Ev_MT_BLL_SetH323CallingPortRt_Ntf", {&port});
    Observer::Clear();
    s.Handle(*m);
    EXPECT_EQ(4464u, s->GetH323CallingPortRt());
    EXPECT_EQ(2u, Observer::Last(1236).len1);
    EXPECT_EQ(4464u, Observer::Last(1236).As1<u16>());
  }
  // An address of 60 characters: 49 and a NUL, told as 50 bytes.
  {
    mt::TString mail;
    mail.set_value(std::string(60, 'm'));
    std::unique_ptr<AnyMsg> m = Make("Ev_MT_BLL_GetEmailCfg_Rsp", {&mail});
    Observer::Clear();
    s.Handle(*m);
    const Event e = Observer::Last(1343);
    EXPECT_EQ(50u, e.len1);
    EXPECT_EQ(std::string(49, 'm') + '\0', e.data1);
  }
  // The static picture keeps the send flag alone.
  {
    mt::TStaticPicCfg pic;
    pic.set_enable_send(true);
    pic.set_pic_path("/tmp/picture.jpg");
    std::unique_ptr<AnyMsg> m = Make("Ev_MT_BLL_SetStaticPicCfg_Ntf", {&pic});
    Observer::Clear();
    s.Handle(*m);
    EXPECT_EQ(TRUE, s->GetStaticPicCfg());
    EXPECT_EQ(4u, Observer::Last(1135).len1);
  }
  // Four values packed in body order; three are not enough.
  {
    mt::TS32 v[4];
    for (int i = 0; i < 4; i++) v[i].set_value(i == 2 ? -7 : 10 + i);
    std::unique_ptr<AnyMsg> three = Make("Ev_MT_BLL_GetVidImgParam_Rsp", {&v[0], &v[1], &v[2]});
    Observer::Clear();
    EXPECT_EQ(0u, s.Handle(*three));
    EXPECT_TRUE(Observer::All().empty());
    std::unique_ptr<AnyMsg> four = Make("Ev_MT_BLL_GetVidImgParam_Rsp", {&v[0], &v[1], &v[2], &v[3]});
    EXPECT_EQ(1u, s.Handle(*four));
    const Event e = Observer::Last(1371);
    ASSERT_EQ(16u, e.len1);
    const s32 want[4] = {10, 11, -7, 13};
    EXPECT_EQ(0, memcmp(want, e.data1.data(), 16));
  }
  // Registration answers are told and kept nowhere.
  {
    mt::TBOOL32 on;
    on.set_value(true);
    std::unique_ptr<AnyMsg> m = Make("Ev_MT_BLL_GetIsGkRigistedRt_Rsp", {&on});
    Observer::Clear();
    EXPECT_EQ(1u, s.Handle(*m));
    EXPECT_EQ(TRUE, Observer::Last(1445).As1<BOOL32>());
    EXPECT_EQ(4u, Observer::Last(1445).len1);
  }
  // Items no message fills stay zero.
  {
    TNetAddr_Api csv;
    memset(&csv, 1, sizeof(csv));
    EXPECT_EQ(0u, s->GetCsvRt(&csv));
    EXPECT_EQ(std::string(sizeof(csv), '\0'), std::string(reinterpret_cast<char*>(&csv), sizeof(csv)));
    std::unique_ptr<TMTVideoEncoderParamCfg_Api> enc(new TMTVideoEncoderParamCfg_Api());
    memset(enc.get(), 1, sizeof(*enc));
    s->GetVideoEncoderParamCfg(enc.get());
    EXPECT_EQ(std::string(sizeof(*enc), '\0'), std::string(reinterpret_cast<char*>(enc.get()), sizeof(*enc)));
    std::unique_ptr<TServerLoginPort_Api> port(new TServerLoginPort_Api());
    memset(port.get(), 1, sizeof(*port));
    s->GetServerLoginPortCfg(port.get());
    EXPECT_EQ(std::string(sizeof(*port), '\0'), std::string(reinterpret_cast<char*>(port.get()), sizeof(*port)));
  }
  // Without an observer the item is stored all the same.
  {
    s->SetNotifyCallback(nullptr);
    std::unique_ptr<AnyMsg> m = u32Msg("Ev_MT_BLL_SetMTUCfg_Ntf", 1400);
    EXPECT_EQ(1u, s.Handle(*m));
    EXPECT_EQ(1400u, s->GetMTUCfg());
  }
}

TEST_F(RmtDsTest, GettersOfTheirOwnShape) {
  Share s;
  mt::TString mail;
  mail.set_value("ops@example.org");
  std::unique_ptr<AnyMsg> m = Make("Ev_MT_BLL_SetEmailCfg_Ntf", {&mail});
  s.Handle(*m);
  std::string want = "ops@example.org";
  want.resize(50, '\0');
  struct Case {
    u8 len;
    u32 result;
  };
  for (const Case& c : {Case{49, 1}, Case{50, 0}, Case{255, 0}}) {
    std::string buf(255, 'x');
    EXPECT_EQ(c.result, s->GetEmailCfg(&buf[0], c.len)) << int(c.len);
    if (c.result == 1)
      EXPECT_EQ(std::string(255, 'x'), buf);
    else
      EXPECT_EQ(want + std::string(205, 'x'), buf) << int(c.len);
  }
  EXPECT_EQ(FALSE, s->GetCommEnableListCfg(0));
  EXPECT_EQ(FALSE, s->GetCommEnableListCfg(1000));
  EXPECT_EQ(0u, s->GetVidEncQcModeCfg());
  std::unique_ptr<TMTBannerInfoList_Api> banners(new TMTBannerInfoList_Api());
  memset(banners.get(), 1, sizeof(*banners));
  EXPECT_EQ(0u, s->GetMtcBannerInfoCfg(banners.get()));
  EXPECT_EQ(s.Item("MtcBannerInfoCfg"), std::string(reinterpret_cast<char*>(banners.get()), sizeof(*banners)));
}

TEST_F(RmtDsTest, AfterUninitMessagesAreDismissedAndTheGettersServe) {
  Share s;
  mt::TU32 v;
  v.set_value(1500);
  std::unique_ptr<AnyMsg> m = Make("Ev_MT_BLL_SetMTUCfg_Ntf", {&v});
  s.Handle(*m);
  EXPECT_EQ(0u, s->Uninit());
  v.set_value(576);
  std::unique_ptr<AnyMsg> later = Make("Ev_MT_BLL_SetMTUCfg_Ntf", {&v});
  Observer::Clear();
  EXPECT_EQ(0u, s.Handle(*later));
  EXPECT_TRUE(Observer::All().empty());
  EXPECT_EQ(1500u, s->GetMTUCfg());
}

TEST_F(RmtDsTest, SecretsNeverReachALogAndAreWipedWithTheShare) {
  LogLines lines;
  alignas(CMtRmtDataShare) static unsigned char storage[sizeof(CMtRmtDataShare)];
  CMtRmtDataShare* p = new (storage) CMtRmtDataShare();
  p->Init(nullptr);
  const char* secrets[][2] = {{"Ev_MT_BLL_SetLoginPwdCfg_Ntf", "mt.TMtLoginPlatformPwdCfg"},
                              {"Ev_MT_BLL_SetSocks5PxyCfg_Ntf", "mt.TSocks5Cfg"},
                              {"Ev_MT_BLL_GetLoginIMParamCfg_Rsp", "mt.TImUserLogin"},
                              {"Ev_MT_BLL_HD_SetWifiClientCfgCfg_Ntf", "mt.TWifiConfiguration"}};
  for (auto& sec : secrets) {
    std::unique_ptr<Message> body = NewBody(sec[1]);
    Fill(body.get());
    AnyMsg m(sec[0]);
    m.Add(*body);
    p->HandleMsg(m.get(), 0, 0);
  }
  TMtLoginPlatformPwdCfg_Api pwd;
  p->GetLoginPwdCfg(&pwd);
  const std::string raw(reinterpret_cast<char*>(&pwd), sizeof(pwd));
  ASSERT_NE(std::string::npos, raw.find("hunter2-secret"));
  p->~CMtRmtDataShare();
  const std::string after(reinterpret_cast<char*>(storage), sizeof(storage));
  EXPECT_EQ(std::string::npos, after.find("hunter2"));
  for (const auto& l : lines.All()) EXPECT_EQ(std::string::npos, l.text.find("hunter2")) << l.text;
}

// ---- Requests -------------------------------------------------------------------------------

class RmtDsRequestTest : public PlatformTest {};

TEST_F(RmtDsRequestTest, RequestsNeedARouteAndCarryNoBodies) {
  Peer terminal(APITEST_SERVICE_APPID);
  Share s;
  EXPECT_EQ(1u, s->GetMTUCfgReq());
  EXPECT_EQ(1u, s->GetVidImgParamReq(1, 2, 3));
  s->SetRouteInfo(0, MAKEIID(MT_API_APPID, 9), 0, terminal.Iid());
  u32 n = 0;
#define MT_DSR(op, req, ev, br)                  \
  EXPECT_EQ(0u, s->op()) << #op;                 \
  n++;                                           \
  ASSERT_TRUE(terminal.Wait(req, 1 + (strcmp(#op, "GetBandWidthRtReq_2") == 0 ? 1 : 0))) << #op;
#define MT_DSR_OWN(op, req, ev, br)
#include "mtbaseapi/mtdsrequests.def"
#undef MT_DSR
#undef MT_DSR_OWN
  EXPECT_EQ(0u, s->GetVidImgParamReq(1, 2, 3));
  ASSERT_TRUE(terminal.Wait("Ev_MT_BLL_GetVidImgParam_Req"));
  EXPECT_EQ(184u, n);
  const std::vector<std::string> names = terminal.Names();
  EXPECT_EQ(185u, names.size());
  std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(184u, distinct.size());
  EXPECT_EQ(2u, terminal.Count("Ev_MT_BLL_GetBandWidthRt_Req"));
  for (const Got& g : terminal.All()) {
    if (g.name == "Ev_MT_BLL_GetVidImgParam_Req") {
      ASSERT_EQ(3u, g.bodies.size());
      for (int i = 0; i < 3; i++) {
        ASSERT_NE(nullptr, g.Body<mt::TS32>(i));
        EXPECT_EQ(i + 1, g.Body<mt::TS32>(i)->value());
      }
    } else {
      EXPECT_TRUE(g.bodies.empty()) << g.name;
      EXPECT_TRUE(g.name.rfind("Ev_MT_BLL_Get", 0) == 0 || g.name.rfind("Ev_MT_BLL_HD_Get", 0) == 0) << g.name;
    }
  }
}

// In local mode the session's data share is the local one: no cache, and
// its request entry points refuse.
class RmtDsLocalModeTest : public SessionTest {};

TEST_F(RmtDsLocalModeTest, ALocalSessionHoldsTheLocalShare) {
  std::shared_ptr<const CMtApiSessionSnap> snap = MtApiSessionSnapshot();
  IMtFSet* fset = snap->Find(1);
  ASSERT_NE(nullptr, fset);
  IMtApiIF* ds = fset->FindObjectByIID(MtIID(emMtCls_LocDataShare));
  ASSERT_NE(nullptr, ds);
  EXPECT_EQ(nullptr, dynamic_cast<CMtRmtDataShare*>(ds));
  EXPECT_EQ(nullptr, dynamic_cast<IMtRmtDataShare*>(ds));
  EXPECT_EQ(1u, VtxMt_GetIPQoSCfgReq(1));
  EXPECT_EQ(0u, service().Count("Ev_MT_BLL_GetIPQoSCfg_Req"));
}

// ---- Getters racing the handler -------------------------------------------------------------

TEST_F(RmtDsTest, AGetterSeesTheOldOrTheNewItemNeverAMixture) {
  Share s;
  s->SetNotifyCallback(nullptr);
  // A filled scheme list and an empty one.
  mt::TMTAllVideoMatrixScheme a;
  Fill(&a);
  std::unique_ptr<TMTAllVideoMatrixScheme_Api> zero(new TMTAllVideoMatrixScheme_Api());
  memset(zero.get(), 0, sizeof(*zero));
  const std::string empty(reinterpret_cast<char*>(zero.get()), sizeof(*zero));
  // The record of list A as the share stores it, and of an empty list B.
  std::unique_ptr<AnyMsg> ma = Make("Ev_MT_BLL_HD_SetVideoMatrixSchemeCfg_Ntf", {&a});
  s.Handle(*ma);
  const std::string recA = s.Item("VideoMatrixSchemeCfg");
  ASSERT_NE(empty, recA);
  mt::TMTAllVideoMatrixScheme none;
  std::unique_ptr<AnyMsg> mb = Make("Ev_MT_BLL_HD_SetVideoMatrixSchemeCfg_Ntf", {&none});
  s.Handle(*mb);
  ASSERT_EQ(empty, s.Item("VideoMatrixSchemeCfg"));

  std::atomic<bool> stop{false};
  std::atomic<int> reads{0}, mixed{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 2; t++) {
    readers.emplace_back([&] {
      std::unique_ptr<TMTAllVideoMatrixScheme_Api> out(new TMTAllVideoMatrixScheme_Api());
      while (!stop.load()) {
        s->GetVideoMatrixSchemeCfg(out.get());
        const std::string got(reinterpret_cast<char*>(out.get()), sizeof(*out));
        if (got != recA && got != empty) mixed++;
        reads++;
      }
    });
  }
  for (int i = 0; i < 400 || reads.load() < 200; i++) s.Handle(i % 2 ? *ma : *mb);
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(0, mixed.load());
}

}  // namespace
}  // namespace apitest
