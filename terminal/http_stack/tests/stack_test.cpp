// The transfer manager and the stack's front: routing, the queue limit,
// refusals, closing everything, the debug picture, start-up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http_stack/httpstack.h"
#include "http_stack/lohttp.h"
#include "nimbotest/eventually.h"
#include "test_support.h"

using namespace lohttp;

namespace {

struct Done {
  int result;
  int64_t status;
  std::string body;
  void* context;
};

std::mutex g_mu;
std::vector<Done> g_done;

int Collect(int result, int64_t status, const char* body, uint64_t len, const char*, uint64_t,
            void* ctx) {
  std::lock_guard<std::mutex> g(g_mu);
  g_done.push_back({result, status, std::string(body, len), ctx});
  return 0;
}

std::vector<Done> TakeDone() {
  std::lock_guard<std::mutex> g(g_mu);
  std::vector<Done> d;
  d.swap(g_done);
  return d;
}

CHttpRequest Get(const std::string& url) {
  return CHttpRequest(url, HTTP_METHOD_GET, "", 0, &Collect);
}

// Host names keep transfers waiting for their look-up: nothing touches the network.
TEST(TransferManager, RoutesBySchemeProxyAndCredentials) {
  TakeDone();
  CHttpTransferManager m;
  EXPECT_TRUE(AddRequest(&m, Get("http://svc.test:8080/a"), nullptr));
  EXPECT_TRUE(AddRequest(&m, Get("http://svc.test:8080/b"), nullptr));  // same server
  EXPECT_EQ(1u, m.TransferCount());
  EXPECT_EQ(2u, m.TransferAt(0)->TransactionCount());
  EXPECT_TRUE(AddRequest(&m, Get("https://svc.test:8080/a"), nullptr));  // TLS differs
  EXPECT_EQ(2u, m.TransferCount());
  EXPECT_EQ(TRANSFER_STATE_GETTING_HOST_NAME, m.TransferAt(1)->m_eState);
  CHttpRequest s = Get("http://svc.test:8080/a");
  s.m_nProxyMode = HTTP_PROXY_SOCKS5;
  s.m_strProxyHost = "proxy.test";
  s.m_wProxyPort = 1080;
  s.m_strProxyUser = "u";
  s.m_strProxyPassword = "p1";
  EXPECT_TRUE(AddRequest(&m, s, nullptr));
  EXPECT_TRUE(AddRequest(&m, s, nullptr));
  EXPECT_EQ(3u, m.TransferCount());
  s.m_strProxyPassword = "p2";  // another password: its own transfer
  EXPECT_TRUE(AddRequest(&m, s, nullptr));
  EXPECT_EQ(4u, m.TransferCount());
  s.m_strUrl = "http://other.test/";  // another destination through the same proxy
  s.m_strProxyPassword = "p1";
  EXPECT_TRUE(AddRequest(&m, s, nullptr));
  EXPECT_EQ(5u, m.TransferCount());
  CHttpTransfer* socks = m.TransferAt(2);
  EXPECT_TRUE(socks->m_bUseSock5);
  EXPECT_EQ("proxy.test", socks->m_cPeerAddr.m_strHost);
  EXPECT_EQ("svc.test", socks->m_cDestAddr.m_strHost);
  EXPECT_EQ(8080, socks->m_cDestAddr.m_wPort);
  // plain HTTP through an HTTP proxy shares one connection for any server
  CHttpRequest h = Get("http://one.test/");
  h.m_nProxyMode = HTTP_PROXY_HTTP;
  h.m_strProxyHost = "hproxy.test";
  h.m_wProxyPort = 3128;
  EXPECT_TRUE(AddRequest(&m, h, nullptr));
  h.m_strUrl = "http://two.test/";
  EXPECT_TRUE(AddRequest(&m, h, nullptr));
  EXPECT_EQ(6u, m.TransferCount());
  h.m_strUrl = "https://two.test/";  // https through it: a tunnel per destination
  EXPECT_TRUE(AddRequest(&m, h, nullptr));
  EXPECT_EQ(7u, m.TransferCount());

  m.CloseAll();  // every queued request ends with -1, on this thread
  std::vector<Done> done = TakeDone();
  EXPECT_EQ(10u, done.size());
  for (const Done& d : done) EXPECT_EQ(-1, d.result);
  for (size_t i = 0; i < m.TransferCount(); ++i) {
    EXPECT_EQ(TRANSFER_STATE_IDLE, m.TransferAt(i)->m_eState);
    EXPECT_EQ(0u, m.TransferAt(i)->TransactionCount());
  }
  EXPECT_TRUE(AddRequest(&m, Get("http://third.test/"), nullptr));
  EXPECT_EQ(7u, m.TransferCount());  // an idle transfer is taken for any server
  m.CloseAll();
  TakeDone();
}

TEST(TransferManager, QueueLimitDropsWithACallback) {
  TakeDone();
  CHttpTransferManager m;
  int ctx[1001];
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(AddRequest(&m, Get("http://busy.test/"), &ctx[i]));
  EXPECT_TRUE(TakeDone().empty());
  EXPECT_FALSE(AddRequest(&m, Get("http://busy.test/"), &ctx[1000]));
  std::vector<Done> done = TakeDone();
  ASSERT_EQ(1u, done.size());  // the dropped one, at once
  EXPECT_EQ(-1, done[0].result);
  EXPECT_EQ(&ctx[1000], done[0].context);
  EXPECT_EQ(1000u, m.TransferAt(0)->TransactionCount());
  m.CloseAll();
  EXPECT_EQ(1000u, TakeDone().size());
}

TEST(TransferManager, RefusedRequestsEndWithACallback) {
  TakeDone();
  CHttpTransferManager m;
  CHttpRequest bad = Get("http://h.test/");
  bad.SetHeader("X-A", "1\r\nInjected: 2");
  EXPECT_FALSE(AddRequest(&m, bad, nullptr));
  EXPECT_FALSE(AddRequest(&m, Get("http://h.test:99999/"), nullptr));
  EXPECT_FALSE(AddRequest(&m, Get("http:///nohost"), nullptr));
  CHttpRequest proxyless = Get("http://h.test/");
  proxyless.m_nProxyMode = HTTP_PROXY_SOCKS5;  // without a proxy address
  EXPECT_FALSE(AddRequest(&m, proxyless, nullptr));
  std::vector<Done> done = TakeDone();
  ASSERT_EQ(4u, done.size());
  for (const Done& d : done) EXPECT_EQ(-1, d.result);
  EXPECT_EQ(0u, m.TransferCount());
}

std::vector<std::string>* g_log = nullptr;
void CaptureLog(const char* line) { g_log->push_back(line); }

TEST(TransferManager, DebugPicture) {
  std::vector<std::string> log;
  g_log = &log;
  loHttpSetLogHook(&CaptureLog);
  {
    CHttpTransferManager empty;
    empty.DumpDebugInfo();
  }
  ASSERT_EQ(1u, log.size());
  EXPECT_NE(std::string::npos, log[0].find("] no debug information! \n"));
  CHttpTransferManager m;
  AddRequest(&m, Get("http://dbg.test:81/path?token=secret"), nullptr);
  log.clear();
  m.DumpDebugInfo();
  loHttpSetLogHook(nullptr);
  g_log = nullptr;
  ASSERT_EQ(1u, log.size());
  const std::string& pic = log[0];
  EXPECT_NE(std::string::npos,
            pic.find("\n1th transfer: \n    peer address: dbg.test:81\n"
                     "    state: TRANSFER_STATE_GETTING_HOST_NAME\n    1th transaction: \n"
                     "        url: http://dbg.test:81/path\n"
                     "        state: TRANSACTION_STATE_NONE\n"));
  EXPECT_EQ(std::string::npos, pic.find("secret"));
  m.CloseAll();
  TakeDone();
}

uint64_t ResolveNothing(const std::string&) { return kHttpIpUnknown; }
int GlobalA(int, int64_t, const char*, uint64_t, const char*, uint64_t, void*) { return 0; }

TEST(Stack, StartsOnceAndEndsEveryRequest) {
  TakeDone();
  HttpStackInit(nullptr);
  EXPECT_TRUE(HttpStackIsInit());
  EXPECT_EQ(nullptr, HttpStackGlobalCallback());
  HttpStackInit(&GlobalA);
  EXPECT_EQ(&GlobalA, HttpStackGlobalCallback());
  HttpStackInit(nullptr);  // null changes nothing
  EXPECT_EQ(&GlobalA, HttpStackGlobalCallback());

  // a name that does not resolve: result 0, status 0
  http_test::ScopedResolver nothing(&ResolveNothing);
  int ctx = 0;
  ASSERT_EQ(0, loHttpRequest("http://nowhere.test/x", "a=1", 0, &Collect, &ctx, nullptr, 0,
                             nullptr));
  std::vector<Done> done;
  for (int i = 0; i < 300 && done.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    done = TakeDone();
  }
  ASSERT_EQ(1u, done.size());
  EXPECT_EQ(0, done[0].result);
  EXPECT_EQ(0, done[0].status);
  EXPECT_EQ(&ctx, done[0].context);

  // queued for the network thread, then the stack ends: nothing is dropped silently
  HttpStackQueueRequest(Get("http://never.test/"), &ctx);
  HttpStackEnd();
  EXPECT_FALSE(HttpStackIsInit());
  done = TakeDone();
  ASSERT_EQ(1u, done.size());
  EXPECT_TRUE(done[0].result == -1 || done[0].result == 0);
  loHttpCloseAll();  // after the end: nothing to do
}

// A name server that never answers "stuck.test" until the test lets it go;
// every other name fails at once.
struct Stuck {
  std::mutex mu;
  std::condition_variable cv;
  bool released = false;
  int asked = 0;
  int answered = 0;
};
Stuck g_stuck;

uint64_t ResolveStuck(const std::string& name) {
  if (name != "stuck.test") return kHttpIpUnknown;
  std::unique_lock<std::mutex> lk(g_stuck.mu);
  ++g_stuck.asked;
  g_stuck.cv.wait(lk, [] { return g_stuck.released; });
  ++g_stuck.answered;
  return htonl(INADDR_LOOPBACK);
}

void ReleaseStuck() {
  std::lock_guard<std::mutex> lk(g_stuck.mu);
  g_stuck.released = true;
  g_stuck.cv.notify_all();
}

template <typename F>
bool Locked(F f) {
  std::lock_guard<std::mutex> lk(g_stuck.mu);
  return f();
}

TEST(Stack, ALookupThatNeverAnswersHoldsNeitherTheLookupsBehindItNorTheEnd) {
  TakeDone();
  http_test::ScopedResolver stuck(&ResolveStuck);
  HttpStackInit(nullptr);
  int first = 0, second = 0, third = 0;
  ASSERT_EQ(0, loHttpRequest("http://stuck.test/x", "", 0, &Collect, &first, nullptr, 0, nullptr));
  ASSERT_TRUE(nimbotest::Eventually([] { return Locked([] { return g_stuck.asked == 1; }); }, 10000));
  ASSERT_EQ(0, loHttpRequest("http://after.test/x", "", 0, &Collect, &second, nullptr, 0, nullptr));
  ASSERT_EQ(0, loHttpRequest("http://later.test/x", "", 0, &Collect, &third, nullptr, 0, nullptr));
  std::vector<Done> done;
  EXPECT_TRUE(nimbotest::Eventually(
      [&] {
        for (Done& d : TakeDone()) done.push_back(d);
        return done.size() >= 2;
      },
      10000));
  ASSERT_EQ(2u, done.size());
  for (const Done& d : done) {
    EXPECT_TRUE(d.context == &second || d.context == &third);
    EXPECT_EQ(0, d.result);  // did not resolve
  }

  std::atomic<bool> ended{false};
  std::thread end([&] {
    HttpStackEnd();
    ended = true;
  });
  const bool endedWhileStuck = nimbotest::Eventually([&] { return ended.load(); }, 10000);
  ReleaseStuck();  // either way, so that the thread ends
  end.join();
  EXPECT_TRUE(endedWhileStuck);
  done = TakeDone();
  ASSERT_EQ(1u, done.size());
  EXPECT_EQ(&first, done[0].context);
  EXPECT_EQ(-1, done[0].result);  // ended with the stack
  // Its late answer, after the end, is dropped.
  EXPECT_TRUE(nimbotest::Eventually([] { return Locked([] { return g_stuck.answered == 1; }); }, 10000));
}

}  // namespace
