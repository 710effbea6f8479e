// The store's node sets and key map, without the server.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dssinner.h"
#include "dssstore.h"
#include "mtdss/mtdss.h"

namespace {

// Which set (index) holds the key's node; -1 for none.
int SetOf(const CDssStore& s, const std::string& key) {
  const TDssNode* n = s.FindNode(key);
  if (n == nullptr) return -1;
  for (int i = 0; i < kDssNodeSetNum; i++) {
    if (n->ptOwner == &s.NodeSet(i)) return i;
  }
  return -2;
}

std::string Value(const CDssStore& s, const std::string& key) {
  std::vector<char> buf(MTDSS_VALUE_MAX);
  u32 len = static_cast<u32>(buf.size());
  if (s.Get(key, buf.data(), &len) != MTDSS_OK) return "<none>";
  return std::string(buf.data(), len);
}

// Every node on exactly one list of its own set, used nodes = keys.
void ExpectConsistent(const CDssStore& s) {
  u32 used = 0;
  for (int i = 0; i < kDssNodeSetNum; i++) {
    const TDssNodeSet& t = s.NodeSet(i);
    EXPECT_EQ(t.wNodeNum, g_atDssNodeSetTable[i].wNodeNum);
    EXPECT_EQ(CDssStore::CountList(t.ptUsed) + CDssStore::CountList(t.ptFree), t.wNodeNum) << i;
    for (const TDssNode* n = t.ptUsed; n != nullptr; n = n->ptNext) {
      EXPECT_EQ(n->ptOwner, &t);
      EXPECT_EQ(n->dwInUse, 1u);
      EXPECT_LE(n->dwLen, t.dwNodeSize);
      if (n->ptNext != nullptr) {
        EXPECT_EQ(n->ptNext->ptPrev, n);
      }
    }
    for (const TDssNode* n = t.ptFree; n != nullptr; n = n->ptNext) EXPECT_EQ(n->dwInUse, 0u);
    used += CDssStore::CountList(t.ptUsed);
  }
  EXPECT_EQ(used, s.KeyCount());
}

TEST(DssStore, PortVariableStartsAtTheFirstPort) {
  // Holds before any server of this process started (this file's tests run first).
  EXPECT_EQ(DssGetPortVar(), MTDSS_FIRST_PORT);
}

TEST(DssStore, NodeSetsAsBuilt) {
  std::unique_ptr<CDssStore> s(new CDssStore());
  u32 nodes = 0, bytes = 0;
  for (int i = 0; i < kDssNodeSetNum; i++) {
    const TDssNodeSet& t = s->NodeSet(i);
    nodes += t.wNodeNum;
    bytes += t.wNodeNum * t.dwNodeSize;
    // Free in array order, node 0 first.
    EXPECT_EQ(t.ptFree, &t.ptNodes[0]);
    EXPECT_EQ(t.ptFree->ptNext, &t.ptNodes[1]);
    EXPECT_EQ(t.ptNodes[1].pbyData, t.pbyData + t.dwNodeSize);
  }
  EXPECT_EQ(nodes, 1305u);
  EXPECT_EQ(bytes, 2969600u);
  ExpectConsistent(*s);
}

TEST(DssStore, SizesPickTheSmallestLargerNode) {
  std::unique_ptr<CDssStore> s(new CDssStore());
  struct Row {
    u32 len;
    u32 status;
    int set;  // for a new key
  };
  const Row rows[] = {
      {0, MTDSS_OK, 0},            {1, MTDSS_OK, 0},     {1023, MTDSS_OK, 0},
      {1024, MTDSS_OK, 1},         {4096, MTDSS_OK, 3},  {16383, MTDSS_OK, 4},
      {16384, MTDSS_OK, 5},        {16385, MTDSS_ERR_TOO_LONG, -1},
      {20480, MTDSS_ERR_TOO_LONG, -1}, {20481, MTDSS_ERR_TOO_LONG, -1},
  };
  const std::string big(20481, 'v');
  for (const Row& r : rows) {
    const std::string key = "emMt_Rt_len" + std::to_string(r.len);
    EXPECT_EQ(s->Set(key, big.data(), r.len), r.status) << r.len;
    EXPECT_EQ(SetOf(*s, key), r.set) << r.len;
  }
  // A new key takes an empty value (above) and reads it back whole.
  EXPECT_EQ(Value(*s, "emMt_Rt_len0"), "");
  // An existing key takes an empty value, and a full node, in place.
  EXPECT_EQ(s->Set("emMt_Rt_len1023", "", 0), MTDSS_OK);
  EXPECT_EQ(Value(*s, "emMt_Rt_len1023"), "");
  EXPECT_EQ(s->Set("emMt_Rt_len1023", big.data(), 1024), MTDSS_OK);
  EXPECT_EQ(SetOf(*s, "emMt_Rt_len1023"), 0);
  // A value of the largest node's size is still refused: no get returns it.
  EXPECT_EQ(s->Set("emMt_Rt_len16384", big.data(), 16385), MTDSS_ERR_TOO_LONG);
  EXPECT_EQ(Value(*s, "emMt_Rt_len16384"), big.substr(0, 16384));
  // Keys differ by case.
  EXPECT_EQ(s->Set("emMt_Cfg_A", "upper", 5), MTDSS_OK);
  EXPECT_EQ(s->Set("emmt_cfg_a", "lower", 5), MTDSS_OK);
  EXPECT_EQ(Value(*s, "emMt_Cfg_A"), "upper");
  EXPECT_EQ(Value(*s, "emmt_cfg_a"), "lower");
  ExpectConsistent(*s);
}

TEST(DssStore, GrowingMovesAndFreesTheNodeForReuse) {
  std::unique_ptr<CDssStore> s(new CDssStore());
  const std::string a(1000, 'a'), b(1500, 'b'), c(500, 'c');
  ASSERT_EQ(s->Set("k1", a.data(), 1000), MTDSS_OK);
  const TDssNode* first = s->FindNode("k1");
  ASSERT_EQ(SetOf(*s, "k1"), 0);
  ASSERT_EQ(s->Set("k1", b.data(), 1500), MTDSS_OK);
  EXPECT_EQ(SetOf(*s, "k1"), 1);
  EXPECT_EQ(Value(*s, "k1"), b);
  EXPECT_EQ(s->NodeSet(0).ptFree, first);  // freed to the front
  ASSERT_EQ(s->Set("k2", c.data(), 500), MTDSS_OK);
  EXPECT_EQ(s->FindNode("k2"), first);
  // Shrinking stays in the larger node.
  ASSERT_EQ(s->Set("k1", c.data(), 500), MTDSS_OK);
  EXPECT_EQ(SetOf(*s, "k1"), 1);
  ExpectConsistent(*s);
}

TEST(DssStore, ExhaustedSetsRefuseAndKeepTheOldValue) {
  std::unique_ptr<CDssStore> s(new CDssStore());
  const std::string v(8192, 'x');
  // 1000 keys fill the 1024-byte set, the next one goes up a set.
  for (int i = 0; i < 1000; i++) ASSERT_EQ(s->Set("c" + std::to_string(i), v.data(), 1000), MTDSS_OK) << i;
  ASSERT_EQ(s->Set("next", v.data(), 1000), MTDSS_OK);
  EXPECT_EQ(SetOf(*s, "next"), 1);
  // Fill every set with larger nodes than 8191 bytes: 8192, 16384, 20480.
  for (int i = 0; i < 105; i++) ASSERT_EQ(s->Set("e" + std::to_string(i), v.data(), 8191), MTDSS_OK) << i;
  EXPECT_EQ(s->Set("e-over", v.data(), 8191), MTDSS_ERR_NO_NODE);
  EXPECT_EQ(s->FindNode("e-over"), nullptr);
  // An existing small key that would need to grow keeps its value.
  EXPECT_EQ(s->Set("c5", v.data(), 8191), MTDSS_ERR_NO_NODE);
  EXPECT_EQ(Value(*s, "c5"), v.substr(0, 1000));
  // Deleting frees a node for the next one.
  EXPECT_EQ(s->Del("e3"), MTDSS_OK);
  EXPECT_EQ(s->Del("e3"), MTDSS_ERR_NO_KEY);
  EXPECT_EQ(s->Set("e-over", v.data(), 8191), MTDSS_OK);
  ExpectConsistent(*s);
}

TEST(DssStore, GetBufferBounds) {
  std::unique_ptr<CDssStore> s(new CDssStore());
  ASSERT_EQ(s->Set("k", "hello", 5), MTDSS_OK);
  char buf[8] = "zzzzzzz";
  u32 len = 4;
  EXPECT_EQ(s->Get("k", buf, &len), MTDSS_ERR_BUF_SMALL);
  EXPECT_EQ(len, 4u);
  EXPECT_STREQ(buf, "zzzzzzz");
  len = 5;
  EXPECT_EQ(s->Get("k", buf, &len), MTDSS_OK);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_EQ(s->Get("missing", buf, &len), MTDSS_ERR_NO_KEY);
  EXPECT_EQ(s->Get("k", buf, nullptr), MTDSS_ERR_BUF_SMALL);
  EXPECT_EQ(s->Set("n", nullptr, 3), MTDSS_ERR_NO_NODE);
}

}  // namespace
