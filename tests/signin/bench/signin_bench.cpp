// The sign-in on loopback, on the whole stack of the acceptance test:
//   BM_CurlTwoRequests  the reference, run first: the access point's two
//                       HTTPS requests (unsigned, then signed) sent with
//                       libcurl on one connection, the digest made here;
//   BM_SigninRound      one access-point round through the stack, from
//                       "Ev_MT_BLL_LoginApsSvr_Cmd" to
//                       "Ev_MT_BLL_ApsLoginResult_Ntf";
//   BM_SigninChain      the acceptance test's sign-in chain: the round, the
//                       account token, the platform login, the account and
//                       the signalling registration (and its logout, so the
//                       next one registers anew).
// Each reports ratio_vs_curl, its time over the reference's. Real time sets
// the iteration counts: the stack's time is mostly waits on its threads.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <Poco/Net/HTTPAuthenticationParams.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "bench_ratio.h"
#include "cloudsim/digest.h"
#include "signin_stack.h"

namespace {

using signintest::SigninStack;

SigninStack& Stack() {
  static SigninStack* s_stack = [] {
    auto* s = new SigninStack;
    std::string why;
    if (!s->Start(&why)) {
      fprintf(stderr, "bench_signin: the stack did not start: %s\n", why.c_str());
      exit(1);
    }
    return s;
  }();
  return *s_stack;
}

size_t Collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// The two requests of a kind-3 login, as the terminal sends them.
bool CurlLogin(CURL* curl, const std::string& url, const std::string& ca,
               const signintest::TestAccount& acc) {
  std::string headers;
  std::string body;
  const std::string first = "username=" + acc.user;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, first.c_str());
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  if (curl_easy_perform(curl) != CURLE_OK) return false;
  const size_t at = headers.find("WWW-Authenticate: Digest ");
  if (at == std::string::npos) return false;
  const std::string value = headers.substr(at + 25, headers.find("\r\n", at) - at - 25);
  Poco::Net::HTTPAuthenticationParams p(value);
  const std::string second = first + "&version=5.0.1&device_type=Nimbo&aps_ip=127.0.0.1&oem_mark=oem";
  const std::string uri = "/aps/v1/login?" + second;
  const std::string cnonce = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";
  const std::string response = cloudsim::ComputeDigestResponse(
      cloudsim::DigestVariant::kMd5, false, acc.user, p.get("realm"), acc.password, "POST", uri,
      p.get("nonce"), "00000001", cnonce, "auth");
  const std::string auth = "Authorization: Digest username=\"" + acc.user + "\", realm=\"" +
                           p.get("realm") + "\", nonce=\"" + p.get("nonce") + "\", uri=\"" + uri +
                           "\", cnonce=\"" + cnonce + "\", algorithm=MD5, qop=auth, opaque=\"" +
                           p.get("opaque") + "\", nc=00000001, response=\"" + response + "\"";
  curl_slist* list = curl_slist_append(nullptr, auth.c_str());
  body.clear();
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, second.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  const bool ok = curl_easy_perform(curl) == CURLE_OK;
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(list);
  return ok && status == 200 && body.find("\"token\"") != std::string::npos;
}

void BM_CurlTwoRequests(benchmark::State& state) {
  SigninStack& s = Stack();
  const std::string url = "https://127.0.0.1:" + std::to_string(s.aps().port()) + "/aps/v1/login";
  for (auto _ : state) {
    CURL* curl = curl_easy_init();
    if (!CurlLogin(curl, url, s.ca().ca_file(), s.account())) state.SkipWithError("curl login failed");
    curl_easy_cleanup(curl);
  }
}

void BM_SigninRound(benchmark::State& state) {
  SigninStack& s = Stack();
  for (auto _ : state) {
    const size_t n = s.session().Count("Ev_MT_BLL_ApsLoginResult_Ntf");
    s.LoginAps();
    if (!s.session().Wait("Ev_MT_BLL_ApsLoginResult_Ntf", n + 1, 15000)) state.SkipWithError("no result");
  }
}

void BM_SigninChain(benchmark::State& state) {
  SigninStack& s = Stack();
  srvtest::Client& c = s.session();
  auto step = [&](const char* name, const std::function<void()>& post) {
    const size_t n = c.Count(name);
    post();
    return c.Wait(name, n + 1, 15000);
  };
  for (auto _ : state) {
    bool ok = step("Ev_MT_BLL_ApsLoginResult_Ntf", [&] { s.LoginAps(); }) &&
              step("Ev_MT_BLL_RestGetPlatformAccountToken_Rsp", [&] { s.GetAccountToken(); }) &&
              step("Ev_MtIsv_Token_Ntf", [&] { s.PlatformApiLogin(); }) &&
              step("Ev_MT_BLL_RestGetAccountInfo_Rsp", [&] { s.GetAccountInfo(); }) &&
              step("Ev_MtIsv_LoginRst_Ntf", [&] { s.RegisterSignalling(); });
    state.PauseTiming();
    ok = ok && step("Ev_MtIsv_LoginRst_Ntf", [&] { s.Post("Ev_MtIsv_Logout_Cmd"); });
    state.ResumeTiming();
    if (!ok) state.SkipWithError("the chain stopped");
  }
}

BENCHMARK(BM_CurlTwoRequests)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SigninRound)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SigninChain)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  bench::AddRatio("BM_SigninRound", "BM_CurlTwoRequests", "ratio_vs_curl", "real_time");
  bench::AddRatio("BM_SigninChain", "BM_CurlTwoRequests", "ratio_vs_curl", "real_time");
  const int rc = bench::RunWithRatios(argc, argv);
  // The stack is process-wide; it goes down before the clock it reads.
  Stack().Stop();
  curl_global_cleanup();
  return rc;
}
