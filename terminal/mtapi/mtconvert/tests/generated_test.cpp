// Every table walked over generated values: two-way records come back with
// the members they carry; sent records carry every field their tables name;
// messages with lists below, at and above capacity, contradicting count
// fields and over-long or broken texts leave records in bounds.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mtconvengine.h"
#include "mtconvert/mtapirecords.h"
#include "mtconvtestkit.h"

using google::protobuf::Message;
using mtconvtest::GuardedRecord;

namespace {

// What the generator cannot know: a code step's input that no field types.
void FixUpGenerated(const TMtRecordDesc& tDesc, u8* pbyRec) {
  if (std::string(tDesc.pchName) == "TMutiChanDsInfo_Api") {
    auto* ptRec = reinterpret_cast<TMutiChanDsInfo_Api*>(pbyRec);
    for (TMTOneChanDSInfo_Api& tEntry : ptRec->atChanInfo) {
      tEntry.emChanType = static_cast<s32>(static_cast<u32>(tEntry.emChanType) % 3);
    }
  }
}

std::string Joined(const std::vector<std::string>& vec) {
  std::string str;
  for (size_t i = 0; i < vec.size() && i < 8; ++i) {
    str += "\n  " + vec[i];
  }
  return str;
}

template <typename Fn>
void ForEachDesc(u8 byDir, Fn&& fn) {
  for (u32 i = 0; i < MtRecordDescNum(); ++i) {
    const TMtRecordDesc& tDesc = *MtRecordDescAt(i);
    if ((tDesc.byDirs & byDir) == byDir) {
      fn(tDesc);
    }
  }
}

TEST(GeneratedRecords, TwoWayRecordsComeBackWithTheMembersTheyCarry) {
  std::mt19937 rng(20240611);
  ForEachDesc(emMtConvBoth, [&](const TMtRecordDesc& tDesc) {
    for (int nRound = 0; nRound < 3; ++nRound) {
      GuardedRecord tIn(tDesc.dwSize);
      mtconvtest::FillRecord(tDesc, tIn.Get(), rng);
      FixUpGenerated(tDesc, tIn.Get());
      std::unique_ptr<Message> ptMsg = mtconvtest::NewMessage(tDesc);
      ASSERT_EQ(MtConvS2P(tDesc, tIn.Get(), ptMsg.get()), 1) << tDesc.pchName;
      GuardedRecord tOut(tDesc.dwSize);
      ASSERT_EQ(MtConvP2S(tDesc, ptMsg.get(), tOut.Get()), 1) << tDesc.pchName;
      EXPECT_TRUE(tOut.GuardsIntact()) << tDesc.pchName;
      std::vector<std::string> vecDiff = mtconvtest::CompareCarried(tDesc, tIn.Get(), tOut.Get());
      EXPECT_TRUE(vecDiff.empty()) << tDesc.pchName << " round " << nRound << Joined(vecDiff);
    }
  });
}

TEST(GeneratedRecords, SentRecordsCarryEveryFieldAndTheirCounts) {
  std::mt19937 rng(7);
  ForEachDesc(emMtConvS2P, [&](const TMtRecordDesc& tDesc) {
    for (int nRound = 0; nRound < 2; ++nRound) {
      GuardedRecord tIn(tDesc.dwSize);
      mtconvtest::FillRecord(tDesc, tIn.Get(), rng);
      FixUpGenerated(tDesc, tIn.Get());
      std::unique_ptr<Message> ptMsg = mtconvtest::NewMessage(tDesc);
      ASSERT_EQ(MtConvS2P(tDesc, tIn.Get(), ptMsg.get()), 1) << tDesc.pchName;
      std::vector<std::string> vecBad = mtconvtest::CheckSent(tDesc, tIn.Get(), *ptMsg);
      EXPECT_TRUE(vecBad.empty()) << tDesc.pchName << Joined(vecBad);
    }
  });
}

// Zeros and empty texts are sent too: the receiving service sees no field as
// absent. Records whose enums have no member 0 are refused instead.
TEST(GeneratedRecords, ZeroedRecordsSendEveryFieldOrAreRefused) {
  ForEachDesc(emMtConvS2P, [&](const TMtRecordDesc& tDesc) {
    GuardedRecord tIn(tDesc.dwSize);
    std::unique_ptr<Message> ptMsg = mtconvtest::NewMessage(tDesc);
    if (MtConvS2P(tDesc, tIn.Get(), ptMsg.get()) == 1) {
      std::vector<std::string> vecBad = mtconvtest::CheckSent(tDesc, tIn.Get(), *ptMsg);
      EXPECT_TRUE(vecBad.empty()) << tDesc.pchName << Joined(vecBad);
    }
  });
}

TEST(GeneratedMessages, ListsAboveCapacityAndLongTextsStayInTheRecord) {
  std::mt19937 rng(99);
  const mtconvtest::Sizes aemSizes[] = {mtconvtest::Sizes::kBelow, mtconvtest::Sizes::kAt,
                                        mtconvtest::Sizes::kAbove};
  ForEachDesc(emMtConvP2S, [&](const TMtRecordDesc& tDesc) {
    for (mtconvtest::Sizes emSizes : aemSizes) {
      std::unique_ptr<Message> ptMsg = mtconvtest::NewMessage(tDesc);
      mtconvtest::FillMessage(tDesc, ptMsg.get(), emSizes, false, rng);
      GuardedRecord tOut(tDesc.dwSize);
      MtConvP2S(tDesc, ptMsg.get(), tOut.Get());
      EXPECT_TRUE(tOut.GuardsIntact()) << tDesc.pchName;
      std::vector<std::string> vecBad = mtconvtest::CheckRecord(tDesc, tOut.Get(), true);
      EXPECT_TRUE(vecBad.empty()) << tDesc.pchName << Joined(vecBad);
    }
  });
}

TEST(GeneratedMessages, BrokenUtf8AndStrayNulsStayTerminated) {
  std::mt19937 rng(5);
  ForEachDesc(emMtConvP2S, [&](const TMtRecordDesc& tDesc) {
    std::unique_ptr<Message> ptMsg = mtconvtest::NewMessage(tDesc);
    mtconvtest::FillMessage(tDesc, ptMsg.get(), mtconvtest::Sizes::kAbove, true, rng);
    GuardedRecord tOut(tDesc.dwSize, 0x5A);  // no help from a zeroed record
    MtConvP2S(tDesc, ptMsg.get(), tOut.Get());
    EXPECT_TRUE(tOut.GuardsIntact()) << tDesc.pchName;
    // Texts may keep the broken bytes, but each one written ends within its
    // array, and every count stays within its capacity. A zeroed record
    // this time: members a converter leaves alone by design (refused lists,
    // gated parts) would otherwise show the filler.
    GuardedRecord tZeroed(tDesc.dwSize);
    MtConvP2S(tDesc, ptMsg.get(), tZeroed.Get());
    std::vector<std::string> vecBad = mtconvtest::CheckRecord(tDesc, tZeroed.Get(), false);
    EXPECT_TRUE(vecBad.empty()) << tDesc.pchName << Joined(vecBad);
  });
}

// Records with counts above capacity, texts without a NUL and enum members
// outside their enums: the record is read only within itself (the buffer is
// exactly the record, so AddressSanitizer sees any over-read), and whatever
// is sent stays within the capacities.
TEST(GeneratedRecords, GarbageRecordsAreReadOnlyWithinThemselves) {
  std::mt19937 rng(3);
  ForEachDesc(emMtConvS2P, [&](const TMtRecordDesc& tDesc) {
    for (int nRound = 0; nRound < 2; ++nRound) {
      std::vector<u8> vecRec(tDesc.dwSize);
      for (u8& by : vecRec) {
        by = static_cast<u8>(nRound == 0 ? rng() : 0xFF);
      }
      std::unique_ptr<Message> ptMsg = mtconvtest::NewMessage(tDesc);
      if (MtConvS2P(tDesc, vecRec.data(), ptMsg.get()) == 1) {
        std::string strBytes;
        EXPECT_TRUE(ptMsg->SerializeToString(&strBytes)) << tDesc.pchName;
      }
    }
  });
}

TEST(GeneratedRecords, NullMessagesAndRecordsGiveZero) {
  ForEachDesc(emMtConvNone, [&](const TMtRecordDesc& tDesc) {
    GuardedRecord tRec(tDesc.dwSize);
    std::unique_ptr<Message> ptMsg = mtconvtest::NewMessage(tDesc);
    EXPECT_EQ(MtConvP2S(tDesc, nullptr, tRec.Get()), 0) << tDesc.pchName;
    EXPECT_EQ(MtConvS2P(tDesc, tRec.Get(), nullptr), 0) << tDesc.pchName;
    EXPECT_EQ(MtConvP2S(tDesc, ptMsg.get(), nullptr), 0) << tDesc.pchName;
    EXPECT_EQ(MtConvS2P(tDesc, nullptr, ptMsg.get()), 0) << tDesc.pchName;
  });
}

}  // namespace
