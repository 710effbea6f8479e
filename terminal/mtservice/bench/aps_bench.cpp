// The kind-3 login reader on a reply with 100 backup entries, beside
// jsoncpp's parse of the same body (the reference, run first):
// ratio_vs_parse above 1 means the reader takes that many parses' time.
#include <benchmark/benchmark.h>
#include <json/reader.h>

#include <memory>
#include <string>

#include "mtsrvapsjson.h"
#include "mtsrvapsreply.h"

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

double g_parseNs = 0;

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
  for (auto _ : state) {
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
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_JsoncppParse);
BENCHMARK(BM_QenLoginReader);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  struct Reporter : benchmark::ConsoleReporter {
    void ReportRuns(const std::vector<Run>& runs) override {
      std::vector<Run> copy = runs;
      for (Run& r : copy) {
        const double ns = r.GetAdjustedRealTime();
        if (r.benchmark_name() == "BM_JsoncppParse") g_parseNs = ns;
        if (r.benchmark_name() == "BM_QenLoginReader" && g_parseNs > 0)
          r.counters["ratio_vs_parse"] = ns / g_parseNs;
      }
      ConsoleReporter::ReportRuns(copy);
    }
  } reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
