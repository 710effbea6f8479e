// The JSON bodies: conversion tables cross-checked with hand-picked rows,
// bodies compared as parsed JSON, and one body's exact text on the wire.
#include <gtest/gtest.h>

#include "mtrestinner.h"

namespace {

// A parse error fails the test with the parser's message but does not stop it; the caller still
// gets a value.
Json::Value Parse(const std::string& text) {
  Json::CharReaderBuilder b;
  Json::Value v;
  std::string err;
  std::unique_ptr<Json::CharReader> r(b.newCharReader());
  EXPECT_TRUE(r->parse(text.data(), text.data() + text.size(), &v, &err)) << err;
  return v;
}

TEST(RestJson, ConversionTablesHaveTheirSizesAndRows) {
  TRestTableSizes s = RestJsonTableSizes();
  EXPECT_EQ(14u, s.confResolution);
  EXPECT_EQ(13u, s.meetResolution);
  EXPECT_EQ(30u, s.confLayout);
  EXPECT_EQ(26u, s.meetStyle);
  EXPECT_EQ(7u, s.confAccount);
  EXPECT_EQ(6u, s.meetAccount);
  // Each row pairs a result with the number wanted. The conference and meeting bodies use
  // different numbers for the same input: resolution 51 gives 16 in one and 0 in the other. Some
  // conversions depend on a second argument, as audio format 10 gives 11 with 2 and 9 with 1.
  const struct {
    u32 got, want;
  } kRows[] = {
      {RestConfResolution(51), 16}, {RestConfResolution(13), 14}, {RestConfResolution(1), 0},
      {ConvertResolution2Json(0), 5}, {ConvertResolution2Json(20), 14}, {ConvertResolution2Json(51), 0},
      {RestConfLayout(64), 62},     {RestConfLayout(1), 0},         {RestMeetStyle(7), 23},
      {RestMeetStyle(6), 0},        {RestConfAccountType(2), 8},    {RestConfAccountType(9), 1},
      {static_cast<u32>(ConvertAccountType2Json(2)), 3}, {static_cast<u32>(ConvertAccountType2Json(9)), 3},
      {RestConfEncryptType(3), 4},  {RestConfEncryptType(6), 0},    {ConvertConfProtocol2Json(2), 1},
      {ConvertConfProtocol2Json(5), 0}, {RestConfCreateType(4), 5}, {RestConfCreateType(9), 1},
      {RestConfVideoFormat(4, 8), 4}, {RestConfVideoFormat(4, 1), 5}, {RestConfVideoFormat(6, 0), 6},
      {ConvertVideoFormat2Json(6, 0), 0}, {RestMeetDualVideoFormat(4), 4},
      {ConvertAudioFormat2Json(10, 2), 11}, {ConvertAudioFormat2Json(10, 1), 9},
      {RestConfAudioFormat(12, 0), 13}, {ConvertAudioFormat2Json(12, 0), 6},
  };
  // The index is printed on failure, as the row itself does not show which conversion it came
  // from.
  for (size_t i = 0; i < sizeof(kRows) / sizeof(kRows[0]); i++) EXPECT_EQ(kRows[i].want, kRows[i].got) << i;
}

TEST(RestJson, PersonalTemplateWithoutPartsAndItsDefaults) {
  mt::TMTPeronalTemplate t;
  t.set_initmute(true);
  t.set_safeconf(mt::emMt_Hide);
  t.set_emcallmode(mt::emChasingCall);
  auto* vf = t.add_videoformatlist();
  vf->set_resolution(static_cast<mt::EmMtResolution>(51));
  vf->set_frame(60);
  Json::Value v(Json::objectValue);
  ConvertStruct2JSon(t, v);
  // Writing and parsing again makes the checks see what the text holds, not the value as it was
  // built in memory.
  v = Parse(RestJsonWrite(v));
  // The two absent roles have no key at all, unlike the parts in the next line, which read as
  // null, and the member lists, which have size 0.
  EXPECT_FALSE(v.isMember("speaker"));
  EXPECT_FALSE(v.isMember("chairman"));
  for (const char* k : {"mix", "vmp", "poll", "recorder"}) EXPECT_TRUE(v[k].isNull()) << k;
  EXPECT_EQ(0, v["dcs"]["mode"].asInt());
  for (const char* k : {"invite_members", "vips", "keep_calling_members"}) EXPECT_EQ(0u, v[k].size()) << k;
  EXPECT_EQ(1, v["mute"].asInt());
  EXPECT_EQ(1, v["safe_conf"].asInt());
  EXPECT_EQ(2, v["call_mode"].asInt());
  EXPECT_EQ(16, v["video_formats"][0]["resolution"].asInt());
  // The frame rate was set to 60, but with resolution 51 the body carries 30. TemplateBodyRows has
  // the opposite case, where 21 keeps its 60.
  EXPECT_EQ(30, v["video_formats"][0]["frame"].asInt());
  EXPECT_TRUE(v.isMember("mute_fliter"));
}

TEST(RestJson, InstantConferenceForms) {
  mt::TMTInstantConference vendor;
  vendor.set_conf_vendor(mt::emQuenta);
  vendor.add_invitemembers()->set_account("a");
  vendor.add_invitemembers()->set_account("b");
  Json::Value v(Json::objectValue);
  ConvertStruct2JSon(vendor, v);
  // getMemberNames returns the keys sorted, so the expected list is alphabetical and also proves
  // that no other key was written.
  EXPECT_EQ((std::vector<std::string>{"conf_type", "duration", "mt", "name", "user_stid"}), v.getMemberNames());
  // Two members were invited, yet the list has three entries; the added one stands last and has
  // account type 7.
  EXPECT_EQ(3u, v["mt"].size());
  EXPECT_EQ(7, v["mt"][2]["account_type"].asInt());

  mt::TMTInstantConference tpl;
  tpl.set_vconfcreatetype(mt::emCreateConfByTemplate);
  tpl.set_vconfid("t1");
  Json::Value w(Json::objectValue);
  ConvertStruct2JSon(tpl, w);
  // Creating by template reduces the body to two keys, and the id set as vconfid goes out as
  // template_id.
  EXPECT_EQ((std::vector<std::string>{"create_type", "template_id"}), w.getMemberNames());
  EXPECT_EQ(2, w["create_type"].asInt());
}

TEST(RestJson, MeetingBodies) {
  mt::TVMeetingParam p;
  p.set_encryptedtype(mt::emAES);
  p.set_meetingsafe(mt::emMt_OPEN);
  Json::Value v(Json::objectValue);
  ConvertVMeetingParam2Json(p, v);
  // With no members set, this body writes an empty array, while the personal template below gives
  // null for the same key.
  EXPECT_TRUE(v["vipList"].isArray());
  EXPECT_EQ(0u, v["vipList"].size());
  EXPECT_EQ("", v["speaker"]["account"].asString());
  // An unset speaker still has an account type here, 7; in the personal template it is 0.
  EXPECT_EQ(7, v["speaker"]["accountType"].asInt());
  EXPECT_EQ(2, v["encryptedType"].asInt());
  EXPECT_EQ(0, v["meetingSafe"].asInt());

  mt::TMTPerTemplate per;
  per.set_encryptedtype(mt::emAES);
  Json::Value q(Json::objectValue);
  ConvertPerTemplate2Json(per, q);
  EXPECT_TRUE(q["members"].isNull());
  EXPECT_TRUE(q["vipList"].isNull());
  EXPECT_TRUE(q["mixInfo"]["mixMemberList"].isNull());
  EXPECT_EQ(0, q["speaker"]["accountType"].asInt());
  EXPECT_EQ(2, q["encryptedType"].asInt());

  mt::TMTPubTemplate pub;
  pub.set_encryptedtype(mt::emAES);
  pub.set_publicmeeting(true);
  auto* a = pub.add_audioformatlist();
  a->set_audioformat(mt::emAMpegAACLC);
  a->set_aaccnnlnum(mt::emCnNum2);
  Json::Value u(Json::objectValue);
  ConvertPubTemplate2Json(pub, u);
  // The same emAES is 2 in the two bodies above and 1 in the common template's body, so the
  // conversions cannot be shared.
  EXPECT_EQ(1, u["encryptedType"].asInt());
  // A real JSON boolean, unlike the mute switch of the conference bodies, which is written as 0 or
  // 1.
  EXPECT_TRUE(u["publicMeeting"].isBool());
  // The channel number takes part in the choice of the audio format, which is written under the
  // key "int".
  EXPECT_EQ(11, u["audioFormatList"][0]["int"].asInt());
}

TEST(RestJson, StartRecorderTextOnTheWire) {
  mt::TMTStartRecord r;
  r.set_videoname("v");
  r.set_emrecordtype(mt::emConferenceRecord);
  r.add_recordmembers()->set_mtid("m1");
  Json::Value v(Json::objectValue);
  ConvertStruct2JSon(r, v);
  // Compares text, not parsed values, so it also fixes the sorted keys, the indent of three
  // spaces, the space before each colon and the closing line feed.
  EXPECT_EQ(
      "{\n   \"anonymous\" : 0,\n   \"dual_stream\" : 0,\n   \"main_stream\" : 0,\n   \"members\" : [\n"
      "      {\n         \"mt_id\" : \"m1\"\n      }\n   ],\n   \"publish_mode\" : 0,\n"
      "   \"recorder_mode\" : 0,\n   \"recorder_type\" : 1,\n   \"video_name\" : \"v\",\n"
      "   \"vrs_id\" : \"\"\n}\n",
      RestJsonWrite(v));
}

TEST(RestJson, LoggedCopyBlanksSecretsAtAnyDepth) {
  Json::Value v(Json::objectValue);
  v["password"] = "p";
  v["encrypted_key"] = "k";
  v["name"] = "n";
  // Indexing builds the array and its object on the way, which puts the key two levels down.
  v["list"][0]["encryptedKey"] = "deep";
  Json::Value r = RestJsonRedacted(v);
  // Secrets are blanked, not removed: the key stays with an empty string.
  EXPECT_EQ("", r["password"].asString());
  EXPECT_EQ("", r["encrypted_key"].asString());
  EXPECT_EQ("", r["list"][0]["encryptedKey"].asString());
  EXPECT_EQ("n", r["name"].asString());
  // The redaction works on a copy; the value that is to be sent must keep its password.
  EXPECT_EQ("p", v["password"].asString());
}

}  // namespace

namespace {

// Rows of the template bodies: the open mode, a resolution kept with its
// frame rate, the common template's own key names, the name style rule.
TEST(RestJson, TemplateBodyRows) {
  mt::TMTPeronalTemplate per;
  per.set_safeconf(mt::emMt_OPEN);
  auto* vf = per.add_videoformatlist();
  // Resolution 21 becomes 13 and the frame rate passes through unchanged.
  vf->set_resolution(static_cast<mt::EmMtResolution>(21));
  vf->set_frame(60);
  mt::TMTConfVMPInfo* vmp = per.mutable_vmp();
  vmp->set_enable(true);
  vmp->mutable_mtnamestyle()->set_font_size(3);
  vmp->mutable_mtnamestyle()->set_position(1);
  Json::Value v(Json::objectValue);
  ConvertStruct2JSon(per, v);
  v = Parse(RestJsonWrite(v));
  EXPECT_EQ(0, v["safe_conf"].asInt());
  EXPECT_EQ(13, v["video_formats"][0]["resolution"].asInt());
  EXPECT_EQ(60, v["video_formats"][0]["frame"].asInt());
  ASSERT_TRUE(v["vmp"].isObject());
  EXPECT_FALSE(v["vmp"].isMember("mt_name_style")) << "an empty colour writes no name style";
  EXPECT_TRUE(v.isMember("mute_fliter"));
  // Tested with isMember because indexing a missing key also yields null and could not tell the
  // two apart.
  EXPECT_TRUE(v.isMember("recorder"));
  EXPECT_FALSE(v.isMember("mute_filter"));

  // vmp still points into per, so the second conversion differs from the first by the colour
  // alone, and that brings the whole name style in.
  vmp->mutable_mtnamestyle()->set_font_color("#ffffff");
  // A fresh object, so that no key of the first conversion can be left in the second result.
  Json::Value w(Json::objectValue);
  ConvertStruct2JSon(per, w);
  w = Parse(RestJsonWrite(w));
  EXPECT_EQ(3, w["vmp"]["mt_name_style"]["font_size"].asInt());
  EXPECT_EQ("#ffffff", w["vmp"]["mt_name_style"]["font_color"].asString());

  mt::TMTCommonTemplate common;
  common.set_safeconf(mt::emMt_Hide);
  common.set_mutefilter(true);
  Json::Value c(Json::objectValue);
  ConvertStruct2JSon(common, c);
  c = Parse(RestJsonWrite(c));
  EXPECT_EQ(1, c["safe_conf"].asInt());
  // The common template spells this key mute_filter and the personal one mute_fliter; likewise
  // record stands against recorder. Each body must keep its own names.
  EXPECT_EQ(1, c["mute_filter"].asInt());
  EXPECT_TRUE(c.isMember("record"));
  EXPECT_FALSE(c.isMember("mute_fliter"));
  EXPECT_FALSE(c.isMember("recorder"));
}

}  // namespace
