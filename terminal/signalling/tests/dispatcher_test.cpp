// The receive dispatcher's reading of the service's texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mtisvinner.h"
#include "signalling/mtisv.h"

namespace {

bool Read(const std::string& text, TMtIsvInbound* in) { return MtIsvReadServiceText(text.data(), text.size(), in); }

TEST(IsvDispatcher, TheTableHasTheEightTypes) {
  EXPECT_EQ(8u, MtIsvInboundTypeCount());
  // Hand-written rows: name, destination and extra payloads.
  const struct {
    const char* type;
    const char* name;
    bool to_instance;
    size_t extras;
  } rows[] = {
      {"CVS_MT_USER_REGIST_RSP", "Ev_InnerMtIsv_LoginRst_Ntf", true, 0},
      {"CVS_MT_USER_UNREG_RSP", "Ev_InnerMtIsv_LogOutRst_Ntf", true, 0},
      {"CVS_MT_CONF_INVATE_NTF", "Ev_MtIsv_InvitedFromCsv_Ntf", false, 2},
      {"CVS_MT_USER_ANOMALY_NTF", "Ev_MtIsv_UserAnomaly_Ntf", false, 0},
      {"CVS_MT_CONF_READYTOEND_NTF", "Ev_MtIsv_ConfWillEnd_Ntf", false, 1},
  };
  for (const auto& row : rows) {
    TMtIsvInbound in;
    ASSERT_TRUE(Read(std::string("{\"msg_type\":\"") + row.type + "\"}", &in)) << row.type;
    EXPECT_EQ(row.name, in.strName);
    EXPECT_EQ(row.to_instance, in.bToInstance);
    EXPECT_EQ(row.extras, in.vecExtra.size());
  }
}

TEST(IsvDispatcher, CommonKeysAreReadOnlyWithTheirTypes) {
  const struct {
    const char* keys;
    bool has_suc;
    bool suc;
    bool has_err;
    u32 err;
    bool has_seq;
  } rows[] = {
      {"\"success\":1,\"error_code\":0,\"seq\":\"2454\"", true, true, true, 0, true},
      {"\"success\":0,\"error_code\":30311", true, false, true, 30311, false},
      {"\"success\":7", true, true, false, 0, false},
      {"\"success\":true,\"error_code\":\"12\",\"seq\":2454", false, false, false, 0, false},
      {"\"success\":1.5,\"error_code\":4294967296", false, false, false, 0, false},
      {"\"error_code\":-2147483648", false, false, true, 0x80000000u, false},
  };
  for (const auto& row : rows) {
    TMtIsvInbound in;
    const std::string text = std::string("{\"msg_type\":\"CVS_MT_USER_REGIST_RSP\",") + row.keys + "}";
    ASSERT_TRUE(Read(text, &in)) << text;
    EXPECT_EQ(row.has_suc, in.tSuc.has_value()) << text;
    if (row.has_suc) {
      EXPECT_EQ(row.suc, in.tSuc.value()) << text;
    }
    EXPECT_EQ(row.has_err, in.tErr.has_value()) << text;
    if (row.has_err) {
      EXPECT_EQ(row.err, in.tErr.value()) << text;
    }
    EXPECT_EQ(row.has_seq, in.tSeq.has_value()) << text;
  }
}

TEST(IsvDispatcher, TextsThatAreNoMessageAreDropped) {
  const char* texts[] = {
      "",
      "{\"msg_type\":\"CVS_MT_USER_REG",
      "not json",
      "[\"msg_type\"]",
      "{\"msg_type\":5}",
      "{\"success\":1}",
      "{\"msg_type\":\"CVS_MT_NOT_A_TYPE\"}",
      "{\"msg_type\":\"CVS_MT_USER_REGIST_RSPX\"}",
      "{\"msg_type\":\"CVS_MT_USER_REGIST_RSP\"}{\"x\":1}",
  };
  for (const char* t : texts) {
    TMtIsvInbound in;
    EXPECT_FALSE(Read(t, &in)) << t;
  }
  const std::string deep = std::string(10000, '[') + std::string(10000, ']');
  TMtIsvInbound in;
  EXPECT_FALSE(Read(deep, &in));
  // Exactly the given bytes: what follows them is not read.
  const std::string whole = "{\"msg_type\":\"CVS_MT_CONF_OUT_NTF\"}garbage";
  EXPECT_TRUE(MtIsvReadServiceText(whole.data(), whole.size() - 7, &in));
}

TEST(IsvDispatcher, CommentsAreAllowed) {
  TMtIsvInbound in;
  EXPECT_TRUE(Read("// lead\n{\"msg_type\":\"CVS_MT_CONF_OUT_NTF\", /* e164 */ \"conf_e164\":\"5\"}", &in));
  auto* e164 = dynamic_cast<mt::TString*>(in.vecExtra.at(0).get());
  ASSERT_NE(nullptr, e164);
  EXPECT_EQ("5", e164->value());
}

TEST(IsvDispatcher, AMissingInvitationNameLeavesItsPayloadEmpty) {
  TMtIsvInbound in;
  ASSERT_TRUE(Read("{\"msg_type\":\"CVS_MT_CONF_INVATE_NTF\",\"conf_e164\":\"0512\",\"meeting_name\":3}", &in));
  ASSERT_EQ(2u, in.vecExtra.size());
  EXPECT_EQ("0512", dynamic_cast<mt::TString*>(in.vecExtra[0].get())->value());
  EXPECT_FALSE(dynamic_cast<mt::TString*>(in.vecExtra[1].get())->has_value());
}

TEST(IsvDispatcher, UserListsKeepTheirOrderAndSkipWrongTypes) {
  TMtIsvInbound in;
  ASSERT_TRUE(Read("{\"msg_type\":\"CVS_MT_GET_USER_RSP\",\"user_infos\":[{\"user_id\":\"a\",\"user_e164\":\"1\"},"
                   "7,{\"user_id\":9,\"user_name\":\"B\"}]}",
                   &in));
  auto* d = dynamic_cast<mt::TRpQenUserDetail*>(in.vecExtra.at(0).get());
  ASSERT_NE(nullptr, d);
  ASSERT_EQ(3, d->detail_size());
  EXPECT_EQ("a", d->detail(0).user_id());
  EXPECT_EQ("1", d->detail(0).user_e164());
  EXPECT_FALSE(d->detail(1).has_user_id());
  EXPECT_FALSE(d->detail(2).has_user_id());
  EXPECT_EQ("B", d->detail(2).user_name());
}

}  // namespace
