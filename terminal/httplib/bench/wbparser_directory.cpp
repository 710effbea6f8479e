// Parsing and reading a company directory reply: departments with their
// users into the record tree, as the reply side does for the department list.
// Reported per size: time, the bytes of the record tree (memSize) and the
// process's peak resident size; time and record bytes grow linearly.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "httplib/wbParser.h"
#include "nimbobench/processors.h"

namespace {

std::string DirectoryReply(int users, int departments) {
  std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><departments>";
  int perDept = users / departments;
  int next = 0;
  for (int d = 0; d < departments; ++d) {
    body += "<department><departmentId>" + std::to_string(d) +
            "</departmentId><departmentName>Department " + std::to_string(d) +
            "</departmentName><fullPath>/company/division/department-" + std::to_string(d) +
            "</fullPath><parentId>0</parentId><leaf>true</leaf><users>";
    for (int u = 0; u < perDept; ++u, ++next) {
      std::string id = std::to_string(next);
      body += "<user><id>" + id + "</id><name>User " + id + "</name><email>user" + id +
              "@example.com</email><uid>u" + id + "</uid><e164>0512" + id +
              "</e164><jid>u" + id + "@im.example.com</jid><online>true</online>"
              "<profile><jobTitle>Engineer</jobTitle><mobilePhone>1390000" + id +
              "</mobilePhone></profile><depts><dept><departmentId>" + std::to_string(d) +
              "</departmentId><departmentName>Department " + std::to_string(d) +
              "</departmentName></dept></depts></user>";
    }
    body += "</users></department>";
  }
  return body + "</departments>";
}

void BM_DirectoryReply(benchmark::State& state) {
  nimbobench::NextProcessor();
  const int users = static_cast<int>(state.range(0));
  const int departments = users / 20 > 0 ? users / 20 : 1;  // 10,000 users in 500
  const std::string body = DirectoryReply(users, departments);
  uint64_t mem = 0;
  for (auto _ : state) {
    wbParserNS::t_wbParse_Velt_Departments* rec = nullptr;
    auto* parser = wbParse_Velt_Departments_new(body.c_str(), static_cast<uint32_t>(body.size()),
                                                &mem, &rec);
    benchmark::DoNotOptimize(rec);
    if (rec == nullptr || rec->count != departments) state.SkipWithError("parse failed");
    wbParse_Velt_Departments_free(parser);
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["body_bytes"] = static_cast<double>(body.size());
  state.counters["record_bytes"] = static_cast<double>(mem);
  state.counters["peak_rss_kb"] = static_cast<double>(ru.ru_maxrss);
  state.SetItemsProcessed(state.iterations() * users);
  state.SetComplexityN(users);
}
// Each repetition on the next of the program's processors, which do not run
// alike on a shared machine: the median goes over them.
BENCHMARK(BM_DirectoryReply)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->MinTime(0.1)->Repetitions(6)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
