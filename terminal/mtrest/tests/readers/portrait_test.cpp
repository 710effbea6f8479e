// The portrait download: the body becomes "<folder><name>.jpg", private to the
// user, and names or paths that could leave the folder are refused.
#include <sys/stat.h>
#include <unistd.h>

#include "nimbotest/temp_dir.h"
#include "readers_test_util.h"

namespace resttest {
namespace {

class PortraitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RestSessionClear();
    folder_ = dir_.path() + "/";
    RestSetPortraitPath(folder_);
  }
  void TearDown() override { RestSetPortraitPath(""); }

  // Runs the parse-body entry with a record of the name and kind given.
  Got Download(const std::string& strName, const std::string& strBody, u32 dwKind = 2,
               int64_t status = 200) {
    TRestPortraitRecord rec{};
    rec.m_dwKind = dwKind;
    snprintf(rec.m_achPortrait, sizeof(rec.m_achPortrait), "%s", "/pic/p64.jpg");
    snprintf(rec.m_achFileName, sizeof(rec.m_achFileName), "%s", strName.c_str());
    rec.m_dwRequestId = 77;
    got_.Clear();
    const RestApiDesc d = RestGetApiDesc(53);
    d.pfParseBody(status, strBody.empty() ? nullptr : strBody.data(), strBody.size(), &rec);
    EXPECT_EQ(1u, got_.All().size());
    return got_.Last("Ev_MT_RestGetUserPortrait_Rsp");
  }
  static std::string Read(const std::string& strPath) {
    std::ifstream f(strPath, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  nimbotest::TempDir dir_{"mtrestportrait"};
  std::string folder_;
  Captured got_;
};

TEST_F(PortraitTest, BodyIsWrittenWholeIntoThePortraitFolder) {
  std::string picture("\xFF\xD8\x00jpeg\x00", 8);
  picture += std::string(70000, 'p');
  const Got g = Download("alice", picture, 7);
  EXPECT_EQ(1000u, g.ErrorId());
  const auto* q = g.Body<mt::TMTQueryPortrait>(1);
  ASSERT_NE(nullptr, q);
  EXPECT_EQ(mt::mtportrait64, q->mtportrait()) << "kinds of 5 and more read as the largest";
  EXPECT_EQ("/pic/p64.jpg", q->portraitstr());
  EXPECT_EQ("alice", q->filename());
  EXPECT_EQ(77u, q->requestpointer());
  const std::string path = folder_ + "alice.jpg";
  EXPECT_EQ(picture, Read(path));
  struct stat st {};
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);

  // A second download replaces the file; a smaller kind is kept.
  EXPECT_EQ(mt::EmMtPortrait(2),
            Download("alice", "short").Body<mt::TMTQueryPortrait>(1)->mtportrait());
  EXPECT_EQ("short", Read(path));
}

TEST_F(PortraitTest, RefusedNamesAndPathsWriteNothing) {
  const std::string outside = dir_.path() + "/outside";
  ASSERT_EQ(0, mkdir(outside.c_str(), 0700));
  // A link in the folder's place of the file must not be followed.
  ASSERT_EQ(0, symlink((outside + "/target").c_str(), (folder_ + "link.jpg").c_str()));
  const struct {
    std::string name;
    std::string folder;
  } kRows[] = {
      {"", folder_},
      {"a/b", folder_},
      {"../outside/x", folder_},
      {"..", folder_},
      {"x..y", folder_},
      {std::string("a\x01", 2), folder_},
      {std::string("a\x7F", 2), folder_},
      {"link", folder_},
      {"fine", ""},
  };
  for (const auto& r : kRows) {
    RestSetPortraitPath(r.folder);
    const Got g = Download(r.name, "picture");
    EXPECT_EQ(3001u, g.ErrorId()) << r.name;
    const auto* e = g.Body<mt::TRestErrorInfo>(0);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ("failed to open file", e->errorinfo()) << r.name;
  }
  EXPECT_NE(0, access((outside + "/target").c_str(), F_OK)) << "the link was not followed";
  EXPECT_NE(0, access((outside + "/x.jpg").c_str(), F_OK));
  EXPECT_NE(0, access("fine.jpg", F_OK));
  // The path limit itself: 320 characters pass, 321 do not.
  const std::string name64(60, 'q');
  EXPECT_EQ(320u, RestPortraitFilePath(std::string(256, 'f'), name64).size());
  EXPECT_EQ("", RestPortraitFilePath(std::string(256, 'f'), name64 + "q"));
}

TEST_F(PortraitTest, FailedTransfersAnswerWithTheirStatus) {
  EXPECT_EQ(404u, Download("alice", "gone", 2, 404).ErrorId());
  EXPECT_EQ(200u, Download("alice", "", 2, 200).ErrorId())
      << "an empty picture is a failed transfer";
  EXPECT_NE(0, access((folder_ + "alice.jpg").c_str(), F_OK));
  // Without a record the query reads as all zero and no file name is accepted.
  got_.Clear();
  RestGetApiDesc(53).pfParseBody(200, "x", 1, nullptr);
  EXPECT_EQ(3001u, got_.Last("Ev_MT_RestGetUserPortrait_Rsp").ErrorId());
}

}  // namespace
}  // namespace resttest
