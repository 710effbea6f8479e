// Media lookup tables, far-control ids, peer version tests, the H.323 calling
// port picker and the debug settings file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

#include "mtcfgtestutil.h"
#include "mtconfigservice/mtcfgmedia.h"
#include "mtconfigservice/mtcfgpath.h"
#include "mtutils/mtutils.h"
#include "structdevice.pb.h"

namespace {

using mtcfgtest::Console;
using mtcfgtest::TempDir;
using mtcfgtest::WriteFile;

// Feeds fixed inputs to the lookups and compares the results with literal values, running opposite
// conversions both ways where they can be reversed. The far-control test writes a list into the
// data-share store for the functions to search, while the debug file tests write a settings file,
// load it and read the published port back from the store. This initialiser registers the
// environment that starts the platform and store before the first test. The store outlives a
// single test, so tests that depend on its content write it first.
const bool g_media_platform = mtcfgtest::UsePlatformEnv();

TEST(Media, AudioTables) {
  struct Case {
    u32 format;
    u16 kbps;
    u32 payload;
  };
  // The last two rows are unknown formats: they still succeed, with 64 kbps and payload 255.
  const Case cases[] = {{0, 64, 8},  {1, 64, 0},   {2, 64, 9},    {3, 6, 4},     {4, 16, 15},
                        {5, 8, 18},  {6, 48, 96},  {7, 64, 2},    {8, 40, 98},   {9, 24, 99},
                        {10, 96, 102}, {11, 96, 103}, {12, 64, 127}, {13, 64, 255}, {99, 64, 255}};
  for (const Case& c : cases) {
    u16 kbps = 0;
    EXPECT_EQ(MtAudFormatToBitrate(c.format, &kbps), 0u);
    EXPECT_EQ(kbps, c.kbps) << c.format;
    EXPECT_EQ(MtAudFormatToPayload(c.format), c.payload) << c.format;
    // 255 stands for "no payload" and is shared by formats 13 and 99, so it cannot be turned back.
    if (c.payload != 255) {
      EXPECT_EQ(MtPayloadToAudFormat(c.payload), c.format);
    }
  }
  EXPECT_EQ(MtPayloadToAudFormat(0), 1u);
  EXPECT_EQ(MtPayloadToAudFormat(8), 0u);
  EXPECT_EQ(MtPayloadToAudFormat(256 + 8), 0u);  // the low byte is compared
  // An unknown payload gives 13, one past the known formats 0 to 12.
  EXPECT_EQ(MtPayloadToAudFormat(100), 13u);
  EXPECT_EQ(MtAudFormatToPayload(256 + 0), 255u);  // formats compare whole
  // A null output is accepted and still reports success.
  EXPECT_EQ(MtAudFormatToBitrate(7, nullptr), 0u);
}

TEST(Media, VideoPayloads) {
  const std::pair<u32, u32> rows[] = {{97, 5}, {31, 0}, {33, 1}, {34, 2}, {101, 3}, {106, 4}, {108, 6}};
  for (const auto& r : rows) {
    EXPECT_EQ(MtPayloadToVidFormat(r.first), r.second);
    EXPECT_EQ(MtVidFormatToPayload(r.second), r.first);
    // Adding 512 leaves the low byte alone: 97 + 512 = 609 = 0x261, whose low byte 0x61 is 97
    // again.
    EXPECT_EQ(MtPayloadToVidFormat(r.first + 512), r.second);
  }
  EXPECT_EQ(MtVidFormatToPayload(7), 255u);
  EXPECT_EQ(MtPayloadToVidFormat(96), 7u);
}

TEST(Media, ResolutionSizes) {
  // Non-zero start values show that a failed lookup writes 0 to both outputs.
  u32 w = 9, h = 9;
  EXPECT_EQ(MtResolutionToSize(8, &w, &h), 1u);
  EXPECT_EQ(w, 0u);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(MtResolutionToSize(48, &w, &h), 0u);
  EXPECT_EQ(w, 3840u);
  EXPECT_EQ(h, 2160u);
  EXPECT_EQ(MtResolutionToSize(1, &w, &h), 0u);
  EXPECT_EQ(w, 128u);
  EXPECT_EQ(MtResolutionToSize(50, &w, &h), 0u);
  EXPECT_EQ(w, 1360u);
  EXPECT_EQ(MtResolutionToSize(51, &w, &h), 1u);
  EXPECT_EQ(MtResolutionToSize(0, &w, &h), 1u);

  // The lowest value of a size wins.
  struct Case {
    u32 w, h, res;
  };
  const Case sizes[] = {{1920, 1080, 20}, {1280, 720, 17}, {960, 544, 27}, {640, 368, 28},
                        {720, 480, 39},   {720, 576, 41},  {352, 288, 3},  {1360, 768, 50}};
  for (const Case& c : sizes) {
    // Reset for each row, so a result left from the row before cannot pass.
    u32 res = 999;
    EXPECT_EQ(MtSizeToResolution(c.w, c.h, &res), 0u);
    EXPECT_EQ(res, c.res) << c.w << "x" << c.h;
  }
  u32 res = 999;
  EXPECT_EQ(MtSizeToResolution(1, 1, &res), 1u);
  // On failure the output keeps its value, unlike the opposite lookup, which zeroes its outputs.
  EXPECT_EQ(res, 999u);
  // Every row maps back to a value of the same size.
  for (u32 r = 0; r < 100; r++) {
    if (MtResolutionToSize(r, &w, &h) != 0) continue;
    u32 back = 0;
    ASSERT_EQ(MtSizeToResolution(w, h, &back), 0u);
    u32 w2 = 0, h2 = 0;
    MtResolutionToSize(back, &w2, &h2);
    // Several values can share one size, so the sizes are compared, not the values; the value that
    // comes back may be lower than r.
    EXPECT_EQ(w2, w);
    EXPECT_EQ(h2, h);
    EXPECT_LE(back, r);
  }
}

TEST(Media, SizeTextIsBoundedAndTerminated) {
  char buf[16];
  memset(buf, '#', sizeof(buf));
  // "1280*720" takes 8 characters and the terminator one more, so 9 is the smallest size accepted.
  EXPECT_EQ(MtResolutionToSizeStr(17, buf, 9), 0u);
  EXPECT_STREQ(buf, "1280*720");
  // No room for the terminator: refused, nothing written.
  memset(buf, '#', sizeof(buf));
  EXPECT_EQ(MtResolutionToSizeStr(17, buf, 8), 1u);
  EXPECT_EQ(MtResolutionToSizeStr(17, buf, 7), 1u);
  EXPECT_EQ(MtResolutionToSizeStr(17, buf, 0), 1u);
  EXPECT_EQ(buf[0], '#');
  // A value without a size succeeds here with "0*0", although MtResolutionToSize returns 1 for it.
  EXPECT_EQ(MtResolutionToSizeStr(8, buf, sizeof(buf)), 0u);
  EXPECT_STREQ(buf, "0*0");
  EXPECT_EQ(MtResolutionToSizeStr(48, buf, sizeof(buf)), 0u);
  EXPECT_STREQ(buf, "3840*2160");
  EXPECT_EQ(MtResolutionToSizeStr(48, nullptr, 16), 1u);
}

TEST(Media, MediaResolutionCodes) {
  EXPECT_EQ(MtMediaResToResolution(35), 20u);
  EXPECT_EQ(MtMediaResToResolution(7), 0u);
  EXPECT_EQ(MtMediaResToResolution(55), 37u);
  EXPECT_EQ(MtMediaResToResolution(256 + 55), 37u);
  // An unmatched media code gives 100, because 0 is already the answer for code 7.
  EXPECT_EQ(MtMediaResToResolution(99), 100u);
  EXPECT_EQ(MtResolutionToMediaRes(17), 32u);
  EXPECT_EQ(MtResolutionToMediaRes(16), 31u);
  EXPECT_EQ(MtResolutionToMediaRes(25), 41u);
  // Not a strict inverse: 21 gives 35, but 35 goes back to 20.
  EXPECT_EQ(MtResolutionToMediaRes(21), 35u);
  EXPECT_EQ(MtResolutionToMediaRes(0), 7u);
  EXPECT_EQ(MtResolutionToMediaRes(48), 0u);
}

TEST(Media, FeccComponentsAndChannels) {
  const u8 codes[] = {0x30, 0x20, 0x80, 0xC0};
  for (u32 d = 0; d < 4; d++) {
    EXPECT_EQ(MtFeccDirToH281Code(d), codes[d]);
    EXPECT_EQ(MtH281CodeToFeccDir(codes[d]), d);
  }
  EXPECT_EQ(MtFeccDirToH281Code(4), 0u);
  EXPECT_EQ(MtH281CodeToFeccDir(0x31), 10u);
  // The code is compared whole: 0x130 has the low byte 0x30 and still gives the unknown value 10,
  // unlike the payload lookups.
  EXPECT_EQ(MtH281CodeToFeccDir(0x130), 10u);

  // Indexed by component. Components 4 and 5 have no channel and give the unknown value 12.
  const u32 chan_of[] = {2, 3, 0, 1, 12, 12, 6, 7, 4, 5};
  for (u32 c = 0; c < 10; c++) EXPECT_EQ(MtCodecComponentToChanType(c), chan_of[c]) << c;
  EXPECT_EQ(MtCodecComponentToChanType(10), 12u);
  EXPECT_EQ(MtCodecComponentToChanType(20), 12u);
  const u32 comp_of[] = {2, 3, 0, 1, 8, 9, 6, 7};
  for (u32 t = 0; t < 8; t++) {
    EXPECT_EQ(MtChanTypeToCodecComponent(t), comp_of[t]) << t;
    // The round trip starts from the channel, since components 4 and 5 share 12 and could not be
    // told apart on the way back.
    EXPECT_EQ(MtCodecComponentToChanType(comp_of[t]), t);
  }
  EXPECT_EQ(MtChanTypeToCodecComponent(8), 20u);
  EXPECT_EQ(MtChanTypeToCodecComponent(12), 20u);

  std::string key = "untouched";
  EXPECT_EQ(MtGetChanPortsKey(8, key), 0u);
  EXPECT_EQ(key, "PORTS_RecvFecc");
  EXPECT_EQ(MtGetChanPortsKey(9, key), 0u);
  EXPECT_EQ(key, "PORTS_RecvFecc");
  EXPECT_EQ(MtGetChanPortsKey(0, key), 0u);
  EXPECT_EQ(key, "PORTS_SendAud0");
  EXPECT_EQ(MtGetChanPortsKey(7, key), 0u);
  EXPECT_EQ(key, "PORTS_RecvAssVid");
  key = "untouched";
  // An unknown channel also returns 0; the unchanged string is the one sign that no key was found.
  EXPECT_EQ(MtGetChanPortsKey(10, key), 0u);
  EXPECT_EQ(key, "untouched");
}

TEST(Media, AddressTypes) {
  // The results are 0 for a dotted address, 1 for digits and 2 for other text or null.
  EXPECT_EQ(MtGetAddrType("10.0.0.1", 8), 0u);
  EXPECT_EQ(MtGetAddrType("12345", 5), 1u);
  EXPECT_EQ(MtGetAddrType("alice", 5), 2u);
  EXPECT_EQ(MtGetAddrType(nullptr, 5), 2u);
  // Only the given length is read, and never past a terminator.
  EXPECT_EQ(MtGetAddrType("123abc", 3), 1u);
  EXPECT_EQ(MtGetAddrType("123", 1000), 1u);
}

TEST(Media, PeerVersions) {
  struct Case {
    const char* text;
    bool mt;
  };
  // The first "MT-" decides, wherever it stands, so "a MT-10 b MT-90" counts as 10. Spaces and a
  // plus sign may precede the number, a second minus makes it fail, and a number too long for an
  // integer still counts as at least 50.
  const Case cases[] = {
      {"terminal MT-50", true}, {"xMT-49.1", false},   {"MT-  51", true},       {"MT-+60", true},
      {"MT-a50", false},        {"MT50", false},       {"", false},             {"MT-", false},
      {"MT-99999999999999999999999", true}, {"MT--50", false}, {"a MT-10 b MT-90", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MtIsMtVerAtLeast50(c.text) != FALSE, c.mt) << c.text;
  EXPECT_FALSE(MtIsMtVerAtLeast50(nullptr));
  // This marker is lower-case "mcu" with no dash, and its case matters.
  EXPECT_TRUE(MtIsMcuVerAtLeast50("mcu55"));
  EXPECT_FALSE(MtIsMcuVerAtLeast50("MCU55"));
  EXPECT_FALSE(MtIsMcuVerAtLeast50("mcu 4"));
  EXPECT_FALSE(MtIsMcuVerAtLeast50(nullptr));
  EXPECT_EQ(MtCfgGetSixty(), 60u);
  u16 port = 0;
  MtGetDefH225ListenPort(&port);
  EXPECT_EQ(port, 1720u);
}

TEST(Media, CallingPortPicker) {
  // Must exist before the calls below, as it captures log output only while it lives.
  Console console;
  // Fewer than two ports: refused at once.
  EXPECT_EQ(MtGetH323CallingPortFromRange(5000, 5000), 0u);
  EXPECT_EQ(MtGetH323CallingPortFromRange(5001, 5000), 0u);
  EXPECT_NE(console.Text().find("[MtGetH323CallingPortFromRange] invalid range"), std::string::npos);

  std::set<u16> seen;
  for (int i = 0; i < 50; i++) {
    const u16 port = MtGetH323CallingPortFromRange(40000, 40009);
    EXPECT_GE(port, 40000u);
    EXPECT_LE(port, 40009u);
    seen.insert(port);
  }
  // Rejects a picker that keeps returning the same free port of the ten.
  EXPECT_GT(seen.size(), 1u);
  for (int i = 0; i < 20; i++) {
    // The top of the 16-bit range: a step past 65535 would wrap to 0 and fail the lower bound, and
    // a u16 needs no upper check.
    const u16 port = MtGetH323CallingPortFromRange(65534, 65535);
    EXPECT_GE(port, 65534u);
  }
  // This range holds 65536 ports, a count that wraps to 0 in 16 bits. Any u16 lies inside it, so
  // the call just has to return.
  const u16 any = MtGetH323CallingPortFromRange(0, 65535);
  (void)any;
  EXPECT_NE(console.Text().find("[MtGetH323CallingPortFromRange] times="), std::string::npos);
}

// ---- Far-control ids ----------------------------------------------------------------

TEST(FarControl, GroupsFromTheStore) {
  // Two groups: main encoder/first holds DVI1 = 4 and VGA1 = 5, second-stream encoder/second holds
  // HDMI1 = 4. Id 4 means a different input in each, so a search that ignored the group would give
  // wrong answers. The added messages belong to list and are not freed here.
  mt::TMTVidSrc2FarCtrlIdList list;
  mt::TMTVidSrc2FarCtrlIdGroup* g = list.add_video_list();
  g->set_video_type(mt::emVidMainEncoder);
  g->set_video_id(mt::em1st);
  mt::TMTVidSrc2FarCtrlId* id = g->add_video_list();
  id->set_inner_video_src(mt::emMtVidDVI1);
  id->set_video_src_id(4);
  id = g->add_video_list();
  id->set_inner_video_src(mt::emMtVidVGA1);
  id->set_video_src_id(5);
  g = list.add_video_list();
  g->set_video_type(mt::emVidAssEncoder);
  g->set_video_id(mt::em2nd);
  id = g->add_video_list();
  id->set_inner_video_src(mt::emMtVidHDMI1);
  id->set_video_src_id(4);
  // Must come before the lookups, which search the stored list and take no list argument.
  ASSERT_EQ(mtDscSetData("emHD_Rt_VidSrc2FarCtrlId", &list), 0);

  mt::TMTVidSrc2FarCtrlIdGroup out;
  EXPECT_TRUE(MtFindFarCtrlGroup(&out, mt::emVidAssEncoder, mt::em2nd));
  EXPECT_EQ(out.video_list_size(), 1);
  // Type and number must both match; this type exists, but with em2nd.
  EXPECT_FALSE(MtFindFarCtrlGroup(&out, mt::emVidAssEncoder, mt::em1st));
  // With a null output the call just tells whether the group exists.
  EXPECT_TRUE(MtFindFarCtrlGroup(nullptr, mt::emVidMainEncoder, mt::em1st));

  EXPECT_EQ(MtGetFarCtrlSrcId(mt::emMtVidVGA1, mt::emVidMainEncoder, mt::em1st), 5u);
  // HDMI1 is present, but in the other group. Not found is all ones here and 0 in the reverse
  // lookup below.
  EXPECT_EQ(MtGetFarCtrlSrcId(mt::emMtVidHDMI1, mt::emVidMainEncoder, mt::em1st), 0xFFFFFFFFu);
  EXPECT_EQ(MtGetFarCtrlSrcId(mt::emMtVidHDMI1, mt::emVidAssEncoder, mt::em2nd), 4u);
  EXPECT_EQ(MtGetFarCtrlVidPort(4, mt::emVidMainEncoder, mt::em1st), static_cast<u32>(mt::emMtVidDVI1));
  EXPECT_EQ(MtGetFarCtrlVidPort(4, mt::emVidAssEncoder, mt::em2nd), static_cast<u32>(mt::emMtVidHDMI1));
  EXPECT_EQ(MtGetFarCtrlVidPort(6, mt::emVidMainEncoder, mt::em1st), 0u);
  // Id 4 exists, but no group has this type, which gives the same 0 as an unknown id.
  EXPECT_EQ(MtGetFarCtrlVidPort(4, mt::emVidMainDecoder, mt::em1st), 0u);
}

// ---- Debug settings file --------------------------------------------------------------

class DebugFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    // Both roots, 0 and 1, are pointed at the temporary directory before the directories are made
    // and the file path is asked for, so path_ belongs to this test's root.
    MtCfgSetRootDir(root_.path().c_str(), 0);
    MtCfgSetRootDir(root_.path().c_str(), 1);
    ASSERT_EQ(MtCfgMakePaths(), TRUE);
    char buf[MTCFG_PATH_MAX];
    ASSERT_EQ(MtCfgGetFilePath(MTCFG_FILE_DEBUGCFG, buf, sizeof(buf), 0), TRUE);
    path_ = buf;
  }
  // The published port, or -1.
  static int Published() {
    u8 bytes[8] = {};
    // Goes in as the buffer's capacity and comes back as the stored size, which must be exactly 2.
    u32 len = sizeof(bytes);
    if (GetData(MTCFG_DEBUGCFG_KEY, bytes, &len) != 0 || len != 2) return -1;
    // The low byte is first: 1820 is 0x071C, stored as 0x1C, 0x07, and 28 + 7 * 256 = 1820.
    return bytes[0] | (bytes[1] << 8);
  }
  TempDir root_;
  std::string path_;
};

TEST_F(DebugFile, PortFromTheFile) {
  // The leading "//" line is not standard JSON, so the loader must accept comments.
  WriteFile(path_, "// debug settings\n{ \"TCommonDebug\": { \"wH225ListenPort\": 1820 } }\n");
  LoadDebugCfgFile();
  EXPECT_TRUE(MtCfgDebugCfgParsed());
  EXPECT_EQ(Published(), 1820);
}

TEST_F(DebugFile, BadFilesPublishTheDefault) {
  struct Case {
    const char* what;
    std::string text;
    bool parsed;
  };
  // parsed tells whether the text was accepted as JSON, not whether the port was usable: a bad
  // port in well-formed text still gives true. 67356 is 65536 + 1820, so cutting it to 16 bits
  // would wrongly publish 1820.
  const Case cases[] = {
      {"garbage", "{ not json", false},
      {"no member", "{ \"TCommonDebug\": { } }", true},
      {"not an object", "{ \"TCommonDebug\": 5 }", true},
      {"text port", "{ \"TCommonDebug\": { \"wH225ListenPort\": \"1820\" } }", true},
      {"port above 16 bits", "{ \"TCommonDebug\": { \"wH225ListenPort\": 67356 } }", true},
      {"negative port", "{ \"TCommonDebug\": { \"wH225ListenPort\": -3 } }", true},
      {"fraction", "{ \"TCommonDebug\": { \"wH225ListenPort\": 18.5 } }", true},
      {"array root", "[1, 2]", true},
      // 5000 bytes: over the limit whatever it holds (also modulo 65536).
      {"too large", "{\"TCommonDebug\":{\"wH225ListenPort\":1820}}" + std::string(4960, ' '), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    // A valid file is loaded first so that the store holds 1999. A load that failed without
    // publishing would leave that value behind and be caught by the 1720 check.
    WriteFile(path_, "{ \"TCommonDebug\": { \"wH225ListenPort\": 1999 } }");
    LoadDebugCfgFile();
    ASSERT_EQ(Published(), 1999);
    WriteFile(path_, c.text);
    LoadDebugCfgFile();
    EXPECT_EQ(MtCfgDebugCfgParsed() != FALSE, c.parsed) << c.what;
    EXPECT_EQ(Published(), 1720) << c.what;
  }
}

TEST_F(DebugFile, MissingFilePublishesTheDefault) {
  WriteFile(path_, "{ \"TCommonDebug\": { \"wH225ListenPort\": 1999 } }");
  LoadDebugCfgFile();
  ASSERT_EQ(Published(), 1999);
  ASSERT_EQ(unlink(path_.c_str()), 0);
  LoadDebugCfgFile();
  // The flag describes the latest load: the valid file read before must not leave it set.
  EXPECT_FALSE(MtCfgDebugCfgParsed());
  EXPECT_EQ(Published(), 1720);
  // A file of exactly the limit is read.
  std::string text = "{\"TCommonDebug\":{\"wH225ListenPort\":2001}}";
  // Pads with trailing spaces, which JSON allows after the root value, so the text reaches the
  // limit exactly and still parses.
  text.resize(MTCFG_DEBUGCFG_MAX, ' ');
  WriteFile(path_, text);
  LoadDebugCfgFile();
  EXPECT_EQ(Published(), 2001);
}

}  // namespace
