// Encode and decode of one terminal message with one payload of 100 bytes,
// 4 KB and 60 KB: the codec's share of every hop through the bus; and the
// encode beside protobuf's own serialization of the payload alone, which no
// envelope can go below, 64 of each a round in turns on this thread's
// processor time (x_body: the median of the rounds' ratios). A decode has no
// such floor: it need not parse the payload before a reader asks for it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "mtmsg/mtmsg.h"
#include "nimbobench/processors.h"
#include "nimbobench/turns.h"
#include "structbase.pb.h"

namespace {

void Fill(CMtMsg* msg, mt::TBytes* blob, size_t size) {
  blob->set_value(std::string(size, 'p'));
  msg->SetMsgId("Ev_MT_Bench_Req");
  msg->SetSessionId("13238273*0");
  msg->PushReqPath("6946817*0");
  msg->AddBody(blob);
}

void BM_Encode(benchmark::State& state) {
  nimbobench::NextProcessor();
  InitMtMsgLib();
  CMtMsg msg;
  mt::TBytes blob;
  Fill(&msg, &blob, static_cast<size_t>(state.range(0)));
  std::vector<u8> buf(65535);
  for (auto _ : state) {
    u16 len = 65535;
    benchmark::DoNotOptimize(msg.Encode(buf.data(), len));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
// Each repetition on the next of the program's processors, which do not run
// alike on a shared machine: the median goes over them.
BENCHMARK(BM_Encode)->Arg(100)->Arg(4096)->Arg(61440)->MinTime(0.1)->Repetitions(6);

void BM_Decode(benchmark::State& state) {
  nimbobench::NextProcessor();
  InitMtMsgLib();
  CMtMsg msg;
  mt::TBytes blob;
  Fill(&msg, &blob, static_cast<size_t>(state.range(0)));
  std::vector<u8> buf(65535);
  u16 len = 65535;
  msg.Encode(buf.data(), len);
  CMtMsg out;
  for (auto _ : state) benchmark::DoNotOptimize(out.Decode(buf.data(), len));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Decode)->Arg(100)->Arg(4096)->Arg(61440)->MinTime(0.1)->Repetitions(6);

constexpr int kRound = 64;

void BM_EncodeVsBody(benchmark::State& state) {
  nimbobench::NextProcessor();
  InitMtMsgLib();
  CMtMsg msg;
  mt::TBytes blob;
  Fill(&msg, &blob, static_cast<size_t>(state.range(0)));
  std::vector<u8> buf(65535);
  nimbobench::Turns turns;
  for (auto _ : state) {
    turns.Round(
        [&] {
          return nimbobench::ThreadCpuSeconds(
              [&] {
                u16 len = 65535;
                benchmark::DoNotOptimize(msg.Encode(buf.data(), len));
              },
              kRound);
        },
        [&] {
          return nimbobench::ThreadCpuSeconds(
              [&] { benchmark::DoNotOptimize(blob.SerializeToArray(buf.data(), static_cast<int>(buf.size()))); },
              kRound);
        });
  }
  state.counters["x_body"] = turns.Ratio();
}
BENCHMARK(BM_EncodeVsBody)->Arg(100)->Arg(4096)->Arg(61440)->MinTime(0.1)->Repetitions(6);

}  // namespace

BENCHMARK_MAIN();
