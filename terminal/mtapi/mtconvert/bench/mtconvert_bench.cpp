// The converters on their largest and smallest records, each beside
// protobuf's own copy (and serialization) of the same message: the counter
// vs_copy is the converter's processor time over the reference's, the two
// timed in turns in the same run, so it stays comparable across machines.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mtconvengine.h"
#include "mtconvert/mtconverttool.h"
#include "nimbobench/turns.h"
#include "mtpbstruct/mtpbstruct.h"
#include "structconf.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace {

// Times conversions in both directions: protobuf messages into plain API records, and such records
// into messages. Each benchmark builds its input once ahead of the library's timed loop, then
// after the loop runs the same conversion again through InTurns beside a copy of an equal message,
// which gives vs_copy without touching the library's own timing. The large inputs come from
// builders that fill the member lists and set the counts beside them by hand. Records start
// zeroed, on the heap through NewZeroed, whose memset overwrites every byte and so suits plain
// records only.
template <typename T>
std::unique_ptr<T> NewZeroed() {
  std::unique_ptr<T> pt(new T);
  std::memset(pt.get(), 0, sizeof(T));
  return pt;
}

// nRuns of convert against nRuns of its reference, in eleven rounds that run
// the two in turns: the median of the rounds' ratios of this thread's
// processor time, the first round a warm-up left out. Processor time leaves
// out the waits of a busy machine, which fall on either side unevenly.
template <typename Convert, typename Reference>
double InTurns(int nRuns, Convert&& convert, Reference&& reference) {
  // Ten counted rounds plus the one warm-up given as the last argument make the eleven. Both sides
  // do the same nRuns, so the ratio is also that of a single run: 2 means the converter takes
  // twice the reference's time.
  return nimbobench::InTurns(
             10, [&] { return nimbobench::ThreadCpuSeconds(convert, nRuns); },
             [&] { return nimbobench::ThreadCpuSeconds(reference, nRuns); }, 1)
      .Ratio();
}

void FillMember(mt::TMTTemplateMember* ptMember, int i) {
  ptMember->set_name("member name " + std::to_string(i));
  ptMember->set_account("1000" + std::to_string(i));
  ptMember->set_accounttype(mt::emAddrE164);
}

// A conference whose picture composition is full: 128 members with a poll of
// 100 members each, and every other list at its capacity.
mt::TMTConfInfoById FullConfInfo() {
  mt::TMTConfInfoById tMsg;
  tMsg.set_id(7);
  tMsg.set_subject("quarterly review");
  tMsg.set_brief(std::string(1500, 'b'));
  for (int i = 0; i < 10; ++i) tMsg.mutable_confinforooms()->add_roominfo()->set_name("room");
  // Protobuf doesn't tie this count to the list, so it has to be kept equal to the ten rooms added
  // above.
  tMsg.mutable_confinforooms()->set_roomcount(10);
  mt::TMTVideoConferenceInfo* ptConf = tMsg.mutable_videoconfinfo();
  ptConf->set_templatename("template");
  for (int i = 0; i < 16; ++i) ptConf->add_videoformatlist()->set_frame(30);
  for (int i = 0; i < 16; ++i) ptConf->add_audioformatlist();
  for (int i = 0; i < 8; ++i) ptConf->add_dualformatlist();
  ptConf->mutable_mixinfo()->set_enable(true);
  for (int i = 0; i < 64; ++i) FillMember(ptConf->mutable_mixinfo()->add_mixmemberlist(), i);
  mt::TMTTemplateVmp* ptVmp = ptConf->mutable_vmp();
  ptVmp->set_enable(true);
  for (int m = 0; m < 128; ++m) {
    mt::TMTTemplateVmpMember* ptMember = ptVmp->add_memberlist();
    ptMember->set_name("composition member");
    ptMember->set_account("2000" + std::to_string(m));
    ptMember->set_index(static_cast<u32>(m));
    mt::TMTConfPollInfo* ptPoll = ptMember->mutable_poll();
    ptPoll->set_enable(true);
    ptPoll->set_num(100);
    // This inner loop makes up most of the message: 128 times 100 gives 12800 members, against 448
    // in the mix, poll, VIP and call-chase lists together.
    for (int p = 0; p < 100; ++p) FillMember(ptPoll->add_memberlist(), p);
  }
  ptConf->mutable_poll()->set_enable(true);
  for (int i = 0; i < 128; ++i) FillMember(ptConf->mutable_poll()->add_memberlist(), i);
  for (int i = 0; i < 128; ++i) FillMember(ptConf->add_viplist(), i);
  for (int i = 0; i < 128; ++i) FillMember(ptConf->add_callchasememberlist(), i);
  return tMsg;
}

void BM_ConfInfoById_Proto2Struct(benchmark::State& state) {
  // Each benchmark does this for itself, since a filter on the command line may run any one of
  // them alone.
  MtPbStructInit();
  const mt::TMTConfInfoById tMsg = FullConfInfo();
  auto ptRec = NewZeroed<TMTConfInfoById_Api>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(CConvertTool::Proto2Struct(&tMsg, ptRec.get()));
    // Makes the compiler treat the record's memory as read, so the conversion's writes can't be
    // dropped as unused.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["vs_copy"] = InTurns(
      10, [&] { CConvertTool::Proto2Struct(&tMsg, ptRec.get()); },
      [&] {
        // Built and destroyed in every run, so the reference pays for its allocations, while the
        // converter writes into one record that already exists.
        mt::TMTConfInfoById tCopy;
        tCopy.CopyFrom(tMsg);
        benchmark::DoNotOptimize(tCopy.id());
      });
}
BENCHMARK(BM_ConfInfoById_Proto2Struct)->Unit(benchmark::kMillisecond);

void SetConfMember(TMTCreateConfMember_Api* ptMember, int i) {
  std::snprintf(ptMember->achName, sizeof ptMember->achName, "member name %d", i);
  std::snprintf(ptMember->achAccount, sizeof ptMember->achAccount, "1000%d", i);
  ptMember->emAccountType = mt::emAddrE164;
}

// A create-conference record with every member list full.
std::unique_ptr<TMtCreateConfParam_Api> FullCreateConf() {
  auto ptConf = NewZeroed<TMtCreateConfParam_Api>();
  std::strcpy(ptConf->achConfName, "all hands");
  ptConf->emOpenMode = mt::emMt_OPEN;
  ptConf->emDualMode = mt::MT_DUAL_MODE_EVERYONE;
  ptConf->atVideoFormat[0].emVideoProfile = mt::emHigh;
  // The counts are set by hand here and below, and each must match the number of slots its loop
  // fills.
  ptConf->dwMemberNum = 192;
  for (int i = 0; i < 192; ++i) SetConfMember(&ptConf->atMember[i], i);
  ptConf->dwVipNum = 192;
  ptConf->dwCallChaseNum = 192;
  for (int i = 0; i < 192; ++i) {
    // The VIPs are the same 192 members in reverse, so slot 0 holds member 191; the call-chase
    // list keeps the members' own order.
    SetConfMember(&ptConf->atVip[i], 191 - i);
    SetConfMember(&ptConf->atCallChase[i], i);
  }
  ptConf->tMix.dwMixMemberListNum = 64;
  // Every third member: the last index is 63 * 3 = 189, still below 192, so each mix member is
  // also a conference member.
  for (int i = 0; i < 64; ++i) SetConfMember(&ptConf->tMix.atMixMemberList[i], i * 3);
  ptConf->tPoll.bEnable = 1;
  ptConf->tPoll.dwMemberListNum = 128;
  for (int i = 0; i < 128; ++i) SetConfMember(&ptConf->tPoll.atMemberList[i], i);
  ptConf->tVmp.bEnable = 1;
  ptConf->tVmp.emStyle = 7;
  ptConf->tVmp.dwMemberListNum = 128;
  for (int i = 0; i < 128; ++i) {
    // Only the account and the follow type are set; the other fields stay zero from NewZeroed. The
    // accounts are those of the first 128 members.
    std::snprintf(ptConf->tVmp.atMemberList[i].achAccount,
                  sizeof ptConf->tVmp.atMemberList[i].achAccount, "1000%d", i);
    ptConf->tVmp.atMemberList[i].emFollowType = mt::emVMPMmbPoll;
  }
  return ptConf;
}

void BM_CreateConf_Struct2ProtoAndSerialize(benchmark::State& state) {
  MtPbStructInit();
  auto ptConf = FullCreateConf();
  std::string strWire;
  for (auto _ : state) {
    // A new message in each round, so its construction and destruction are timed along with the
    // conversion and the serialization. strWire lives outside the loop and can reuse its buffer.
    mt::TMtCreateConfParam tMsg;
    benchmark::DoNotOptimize(CConvertTool::Struct2Proto(ptConf.get(), &tMsg));
    tMsg.SerializeToString(&strWire);
    benchmark::DoNotOptimize(strWire.data());
  }
  state.SetItemsProcessed(state.iterations());
  mt::TMtCreateConfParam tSample;
  // The reference copies the converter's own result, so both sides serialize the same content and
  // differ only in how the message was filled.
  CConvertTool::Struct2Proto(ptConf.get(), &tSample);
  state.counters["vs_copy"] = InTurns(
      200,
      [&] {
        mt::TMtCreateConfParam tMsg;
        CConvertTool::Struct2Proto(ptConf.get(), &tMsg);
        tMsg.SerializeToString(&strWire);
      },
      [&] {
        mt::TMtCreateConfParam tMsg;
        tMsg.CopyFrom(tSample);
        tMsg.SerializeToString(&strWire);
      });
  // strWire still holds the last run's bytes; either side of InTurns leaves the same size.
  state.counters["wire_bytes"] = static_cast<double>(strWire.size());
}
BENCHMARK(BM_CreateConf_Struct2ProtoAndSerialize)->Unit(benchmark::kMicrosecond);

mt::TRestErrorInfo SmallError() {
  mt::TRestErrorInfo tMsg;
  tMsg.set_errorinfo("meeting room locked");
  tMsg.set_errorid(20405);
  tMsg.set_nackeventid(4117);
  tMsg.add_params(3);
  tMsg.add_params(9);
  return tMsg;
}

void BM_RestErrorInfo_Proto2Struct(benchmark::State& state) {
  MtPbStructInit();
  const mt::TRestErrorInfo tMsg = SmallError();
  TRestErrorInfo_Api tRec;
  for (auto _ : state) {
    // The clearing is part of the time the library reports, but the runs behind vs_copy leave it
    // out.
    std::memset(&tRec, 0, sizeof tRec);
    benchmark::DoNotOptimize(CConvertTool::Proto2Struct(&tMsg, &tRec));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["vs_copy"] = InTurns(
      20000, [&] { CConvertTool::Proto2Struct(&tMsg, &tRec); },
      [&] {
        mt::TRestErrorInfo tCopy;
        tCopy.CopyFrom(tMsg);
        benchmark::DoNotOptimize(tCopy.errorid());
      });
}
BENCHMARK(BM_RestErrorInfo_Proto2Struct);

// The other way, through its table (the API receives this record only).
void BM_RestErrorInfo_Struct2Proto(benchmark::State& state) {
  MtPbStructInit();
  const mt::TRestErrorInfo tSample = SmallError();
  TRestErrorInfo_Api tRec;
  std::memset(&tRec, 0, sizeof tRec);
  // The record is made from the sample itself, so the conversion back and the copy of tSample
  // produce the same small message.
  CConvertTool::Proto2Struct(&tSample, &tRec);
  for (auto _ : state) {
    mt::TRestErrorInfo tMsg;
    // Calls the engine directly with the record's descriptor, not through CConvertTool as the
    // other benchmarks do.
    benchmark::DoNotOptimize(MtConvS2P(g_tMtDesc_TRestErrorInfo_Api, &tRec, &tMsg));
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["vs_copy"] = InTurns(
      20000,
      [&] {
        mt::TRestErrorInfo tMsg;
        MtConvS2P(g_tMtDesc_TRestErrorInfo_Api, &tRec, &tMsg);
      },
      [&] {
        mt::TRestErrorInfo tMsg;
        tMsg.CopyFrom(tSample);
        benchmark::DoNotOptimize(tMsg.errorid());
      });
}
BENCHMARK(BM_RestErrorInfo_Struct2Proto);

}  // namespace

// Supplies main, which runs the benchmarks registered above and reads the library's command-line
// options.
BENCHMARK_MAIN();
