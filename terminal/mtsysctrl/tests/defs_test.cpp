// The linked-service table, the definition list, binding the stored
// definitions, and the console dumps.
#include <gtest/gtest.h>

#include <string>

#include "mtdss/mtdss.h"
#include "mtsysctrl/mtsysctrlins.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "sysctrl_test_util.h"

namespace systest {
namespace {

s32 AnyStart(void*) { return 1; }
s32 AnyEnd() { return 1; }

TEST(LoadLibTest, AddChecksInOrder) {
  CSysCtrlLoadLib* t = CSysCtrlLoadLib::GetInstance();
  t->Clear();
  Console console;
  const std::string a32(32, 'a');
  const std::string a33(33, 'a');
  const struct {
    const char* alias;
    TMtSrvStartFunc start;
    TMtSrvEndFunc end;
    u32 result;
    const char* says;
  } cases[] = {
      {nullptr, &AnyStart, &AnyEnd, 0, "[CSysCtrlLoadLib::OnAdd]: SysAlias = NULL. So Exit. "},
      {"", &AnyStart, &AnyEnd, 0, "unavaliable（ =0 or >32 ）. So Exit. "},
      {a33.c_str(), &AnyStart, &AnyEnd, 0, "unavaliable（ =0 or >32 ）. So Exit. "},
      {"x", nullptr, &AnyEnd, 0, "[CSysCtrlLoadLib::OnAdd]: StartFunc's Pointer = NULL. So Exit. "},
      {"x", &AnyStart, nullptr, 0, "[CSysCtrlLoadLib::OnAdd]: EndFunc's Pointer = NULL. So Exit. "},
      {a32.c_str(), &AnyStart, &AnyEnd, 1, "[CSysCtrlLoadLib::OnAdd]: achAlias = aaaa"},
      {"rest", &AnyStart, &AnyEnd, 1, "[CSysCtrlLoadLib::OnAdd]: achAlias = rest. "},
      {"rest", &AnyStart, &AnyEnd, 1, nullptr},  // again: no change
  };
  for (const auto& c : cases) {
    console.Clear();
    EXPECT_EQ(c.result, t->OnAdd(c.alias, c.start, c.end)) << (c.alias != nullptr ? c.alias : "null");
    if (c.says != nullptr) {
      EXPECT_NE(std::string::npos, console.Text().find(c.says)) << console.Text();
    }
  }
  EXPECT_EQ(2u, t->GetCount());
  for (int i = 2; i < 40; i++) EXPECT_EQ(1u, t->OnAdd(("s" + std::to_string(i)).c_str(), &AnyStart, &AnyEnd));
  console.Clear();
  EXPECT_EQ(0u, t->OnAdd("one-more", &AnyStart, &AnyEnd));
  EXPECT_NE(std::string::npos, console.Text().find("The Number of binded Service > 40. So Exit."));
  EXPECT_EQ(1u, t->OnAdd("rest", &AnyStart, &AnyEnd));
  EXPECT_EQ(40u, t->GetCount());
  t->Clear();
}

mt::TServiceDefInfo Def(const std::string& alias, const std::string& path, u32 mode = 1) {
  mt::TServiceDefInfo d;
  d.set_sysalias(alias);
  d.set_path(path);
  d.set_startmod(static_cast<mt::EmMtSysStartMod>(mode));
  d.set_srtfuncname("Start");
  d.set_endfuncname("End");
  return d;
}

class DefTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CSysCtrlLoadLib::GetInstance()->Clear();
    MtLogSetAllOn(1);
    h_.Start();
  }
  void Send(const char* name, const mt::TMutiTServiceDefInfo& list) {
    Msg m(name);
    m.Add(list);
    h_.HandleMsg(m.get(), MAKEIID(131, 1), 0);
  }
  void Add(std::initializer_list<mt::TServiceDefInfo> defs) {
    mt::TMutiTServiceDefInfo list;
    for (const auto& d : defs) *list.add_tservicedefinfo() = d;
    Send("Ev_MT_SrvAddSrvDefListCmd", list);
  }
  void Del(const std::string& alias) {
    Msg m("Ev_MT_SrvDelSrvDefListCmd");
    mt::TString s;
    s.set_value(alias);
    m.Add(s);
    h_.HandleMsg(m.get(), 0, 0);
  }
  std::vector<mt::TServiceDefInfo> Defs() {
    TMtSysCtrlView v;
    h_.FillView(&v);
    return std::vector<mt::TServiceDefInfo>(v.vecDef.begin(), v.vecDef.begin() + v.dwDefCount);
  }
  void BindStored() {
    Msg m("Ev_MT_GetDataShareSrvCmd");
    h_.HandleMsg(m.get(), 0, 0);
  }

  LogLines log_;
  CMtSysCtrlMsgHandler h_{nullptr};
};

TEST_F(DefTest, AddRefusesDuplicatesAndIncompleteDefinitions) {
  Add({Def("a", "/srv/a.so"), Def("b", "/srv/b.so")});
  ASSERT_EQ(2u, h_.GetDefCount());
  EXPECT_EQ(1u, Defs()[1].index());
  mt::TServiceDefInfo noStart = Def("c", "/srv/c.so");
  noStart.clear_srtfuncname();
  mt::TServiceDefInfo noEnd = Def("d", "/srv/d.so");
  noEnd.clear_endfuncname();
  const struct {
    mt::TServiceDefInfo def;
    u32 code;
  } cases[] = {
      {Def("a", "/srv/other.so"), 7}, {Def("other", "/srv/b.so"), 7}, {Def("", ""), 9},
      {noStart, 10},                  {noEnd, 11},                    {Def("m", "/srv/m.so", 3), 12},
      {Def(std::string(40, 'l'), "/srv/l.so"), 13},
  };
  for (const auto& c : cases) {
    log_.Clear();
    Add({c.def});
    EXPECT_EQ(2u, h_.GetDefCount()) << c.code;
    EXPECT_TRUE(log_.Has("emSysCtrlErrorCode = " + std::to_string(c.code) + "."))
        << c.code << "\n" << log_.All();
  }
}

TEST_F(DefTest, TheListHoldsFortyAndLooksNoFurther) {
  mt::TMutiTServiceDefInfo list;
  for (int i = 0; i < 45; i++) *list.add_tservicedefinfo() = Def("d" + std::to_string(i), "/srv/" + std::to_string(i));
  Send("Ev_MT_SrvAddSrvDefListCmd", list);
  EXPECT_EQ(40u, h_.GetDefCount());
  EXPECT_EQ(1u, log_.Count("m_dwDefBindSysTolIndex = 40. More than 40, So Exit."));
  EXPECT_EQ(40u, log_.Count("SrvInfoAvailableCheck]: Alias = d"));
}

TEST_F(DefTest, DeleteAndModify) {
  Add({Def("a", "/srv/a"), Def("b", "/srv/b"), Def("c", "/srv/c")});
  Del("b");
  std::vector<mt::TServiceDefInfo> d = Defs();
  ASSERT_EQ(2u, d.size());
  EXPECT_EQ("c", d[1].sysalias());
  EXPECT_EQ(2u, d[1].index());  // moved down with its index unchanged
  log_.Clear();
  Del("nope");
  EXPECT_EQ(2u, h_.GetDefCount());
  Del("");
  EXPECT_TRUE(log_.Has("achAlias's Length = 0. So Exit."));

  // One definition matching two stored ones (by alias, by path) replaces both.
  mt::TMutiTServiceDefInfo list;
  mt::TServiceDefInfo repl = Def("a", "/srv/c", 2);
  repl.set_index(9);
  *list.add_tservicedefinfo() = repl;
  *list.add_tservicedefinfo() = Def("", "");  // checked, refused, next
  Send("Ev_MT_SrvModifySrvDefListCmd", list);
  d = Defs();
  for (const auto& def : d) {
    EXPECT_EQ(repl.SerializeAsString(), def.SerializeAsString());
  }
  EXPECT_TRUE(log_.Has("The ServiceDefInfo[1] is unAvaliable. so Next."));

  Del("a");
  Del("a");
  EXPECT_EQ(0u, h_.GetDefCount());
  log_.Clear();
  Del("a");
  EXPECT_TRUE(log_.Has("m_dwDefBindSysTolIndex = 0. So Exit."));
}

TEST_F(DefTest, BindingTheStoredDefinitions) {
  // Nothing stored: both reads fail, nothing is bound.
  ASSERT_TRUE(mtcfgtest::PlatformEnv::FreshStore());
  BindStored();
  EXPECT_TRUE(log_.Has("get Def Service Info failed!"));
  EXPECT_TRUE(log_.Has("get Def Service Num failed!"));
  EXPECT_EQ(5u, h_.GetBindCount());

  // The defaults: one definition with only index 0, number 0.
  mt::TMutiTServiceDefInfo stored;
  stored.add_tservicedefinfo()->set_index(0);
  mt::TU32 num;
  num.set_value(0);
  ASSERT_EQ(0, mtDscSetData("emMt_Cfg_SysCtrlDefSrvInfo", &stored));
  ASSERT_EQ(0, mtDscSetData("emMt_Cfg_SysCtrlDefSrvNum", &num));
  BindStored();
  EXPECT_EQ(5u, h_.GetBindCount());

  stored.Clear();
  *stored.add_tservicedefinfo() = Def("m3", "/srv/m3", 3);
  *stored.add_tservicedefinfo() = Def("ok", "/srv/ok", 1);
  num.set_value(1000);  // more than the list holds
  ASSERT_EQ(0, mtDscSetData("emMt_Cfg_SysCtrlDefSrvInfo", &stored));
  ASSERT_EQ(0, mtDscSetData("emMt_Cfg_SysCtrlDefSrvNum", &num));
  log_.Clear();
  BindStored();
  EXPECT_TRUE(log_.Has("emSysCtrlErCod = 12. The 0 ServiceInfo is not avaliable, so Next."));
  EXPECT_EQ(6u, h_.GetBindCount());
  const mt::TServiceInfo& e = h_.Entry(5);
  EXPECT_EQ("ok", e.sysalias());
  EXPECT_EQ(5u, e.index());
  EXPECT_FALSE(e.has_srvstate());
  EXPECT_EQ(mt::emSysSrvState_Idle, e.srvstate());
  // The definition count and the list beyond the copied ones are unchanged.
  EXPECT_EQ(0u, h_.GetDefCount());

  // Idle: the start refuses it.
  Msg m("Ev_MT_SrvStart_Cmd");
  mt::TString s;
  s.set_value("ok");
  m.Add(s);
  h_.HandleMsg(m.get(), 0, 0);
  EXPECT_TRUE(log_.Has("m_atServiceInfo[5].srvstate() = 0(not Binded), so Next."));
}

TEST_F(DefTest, Dumps) {
  Add({Def("a", "/srv/a"), Def("b", "/srv/b", 2)});
  Msg bind("Ev_MT_SrvBind_Cmd");
  mt::TMutiTServiceInfo list;
  mt::TServiceInfoFromUI* item = list.add_tserviceinfo();
  item->set_sysalias("noaid");  // application id 0: not shown
  item->set_srtfuncname("S");
  item->set_endfuncname("E");
  bind.Add(list);
  h_.HandleMsg(bind.get(), 0, 0);
  TMtSysCtrlView v;
  h_.FillView(&v);
  Console console;
  MtSysCtrlDumpService(v);
  MtSysCtrlDumpDef(v);
  const std::string text = console.Text();
  EXPECT_NE(std::string::npos, text.find("m_dwBindSysTolIndex = 6\n"));
  EXPECT_NE(std::string::npos,
            text.find("m_atServiceInfo[1].Index = 1\nm_atServiceInfo[1].MtAid = 106\n"
                      "m_atServiceInfo[1].Alias = dispatch\nm_atServiceInfo[1].Path = mtdispatch.a\n"
                      "m_atServiceInfo[1].StartMod = 0\nm_atServiceInfo[1].SrtFuncName = MtDispatchStart\n"
                      "m_atServiceInfo[1].EndFuncname = \nm_atServiceInfo[1].SrvState = 2\n"
                      "m_atServiceInfo[1].SrvKeepLiveState = 1\nm_atServiceInfo[1].Time = 0\n"
                      "m_atServiceInfo[1].Time Stamp = 0\n"))
      << text;
  EXPECT_EQ(std::string::npos, text.find("noaid"));
  EXPECT_EQ(5u, CountOf(text, "].MtAid = "));
  EXPECT_NE(std::string::npos,
            text.find("m_dwDefBindSysTolIndex = 2\nm_atServiceInfo[0].Index = 0\nm_atServiceInfo[0].Alias = a\n"
                      "m_atServiceInfo[0].Path = /srv/a\nm_atServiceInfo[0].StartMod = 1\n"
                      "m_atServiceInfo[0].SrtFuncName = Start\nm_atServiceInfo[0].EndFuncname = End\n"
                      "m_atServiceInfo[1].Index = 1\n"))
      << text;
}

}  // namespace
}  // namespace systest
