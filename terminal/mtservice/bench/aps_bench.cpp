// The kind-3 login reader on a reply with 100 backup entries, beside
// jsoncpp's parse of the same body: the parse alone as its own row, and in
// the reader's row a batch of each in every iteration, in turns, so both
// meet the same load: ratio_vs_parse, the median of the iterations' ratios,
// above 1 means the reader takes that many parses' time.
#include <benchmark/benchmark.h>
#include <json/reader.h>

#include <memory>
#include <string>

#include "mtsrvapsjson.h"
#include "mtsrvapsreply.h"
#include "nimbobench/turns.h"

namespace {

std::string Body() {
  std::string s = "{\"m_dwErrorId\":0,\"server_info\":{";
  s += "\"plat_api\":{\"ip\":\"10.0.0.1\",\"domain\":\"api\",\"port\":80,\"tlsport\":443},";
  s += "\"sus\":{\"ip\":\"10.0.0.2\",\"domain\":\"sus\",\"port\":81,\"tlsport\":8443},";
  s += "\"cvs\":{\"ip\":\"10.0.0.3\",\"domain\":\"cvs\",\"port\":82,\"tlsport\":9443},";
  s += "\"aps_backup_list\":[";
  for (int i = 0; i < 100; i++) {
    if (i != 0) s += ",";
    s += "{\"ip\":\"10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1) +
         "\",\"domain\":\"aps" + std::to_string(i) + "\",\"port\":80,\"tlsport\":443,\"priority\":" +
         std::to_string(100 - i) + ",\"timeout\":30000}";
  }
  s += "]},\"mt_info\":{\"e164\":\"0512\",\"email\":\"a@x\",\"token\":\"t\",\"keepalive_duration\":30}}";
  return s;
}

// Reads and parses a batch takes in turns.
constexpr int kBatch = 20;

void BM_JsoncppParse(benchmark::State& state) {
  const std::string body = Body();
  Json::CharReaderBuilder b;
  std::unique_ptr<Json::CharReader> r(b.newCharReader());
  for (auto _ : state) {
    Json::Value v;
    std::string err;
    benchmark::DoNotOptimize(r->parse(body.data(), body.data() + body.size(), &v, &err));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_QenLoginReader(benchmark::State& state) {
  const std::string body = Body();
  u32 n = 0;
  const TMtSrvApsKeyRow* rows = MtSrvQenMtInfoRows(&n);
  Json::CharReaderBuilder b;
  std::unique_ptr<Json::CharReader> r(b.newCharReader());
  auto read = [&] {
    Json::Value root;
    MtSrvApsParseRoot(body, &root);
    u32 code = 0;
    MtSrvApsErrorId(root, &code);
    const Json::Value& info = *MtSrvJsonMember(root, "server_info");
    mt::TMTSrvInfoFromAps srv;
    ReadQenApsList(*MtSrvJsonMember(info, "aps_backup_list"), &srv);
    ParseQenServerInfo(info, &srv);
    TMtSrvApsAccount account;
    MtSrvReadAccount(*MtSrvJsonMember(root, "mt_info"), rows, n, &account);
    benchmark::DoNotOptimize(srv.aps_list_size());
  };
  auto parse = [&] {
    Json::Value v;
    std::string err;
    benchmark::DoNotOptimize(r->parse(body.data(), body.data() + body.size(), &v, &err));
  };
  nimbobench::Turns turns;
  for (auto _ : state)
    state.SetIterationTime(turns.Round([&] { return nimbobench::Seconds(read, kBatch); },
                                       [&] { return nimbobench::Seconds(parse, kBatch); }));
  state.SetItemsProcessed(state.iterations() * kBatch);
  if (turns.Ratio() > 0) state.counters["ratio_vs_parse"] = turns.Ratio();
}

BENCHMARK(BM_JsoncppParse);
BENCHMARK(BM_QenLoginReader)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
