// The handle API and its transfer layer against the loopback fake.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cloudsim/cloudsim.h"
#include "http_stack/lohttp.h"
#include "http_stack/lohttpinner.h"
#include "httplib/loHttpHandle.h"
#include "httplib/wbSdk.h"
#include "test_support.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"
#include "nimbotest/temp_dir.h"

using namespace std::chrono_literals;
using cloudsim::Response;

namespace {

// What a handle reported, in order. A reply's fields are stored before its
// event, so a test that saw "response" reads them.
class Probe {
 public:
  // Calls onState last and outside mu_, so a hook may destroy the handle from inside the report;
  // the release it causes is then recorded after this state.
  static void State(int32_t state, int32_t result, const TLoHttpInfo* info, void* user) {
    auto* p = static_cast<Probe*>(user);
    if (info != nullptr) {
      std::lock_guard<std::mutex> g(p->mu_);
      p->infoUrl_ = info->url;
    }
    p->events_.Add("state" + std::to_string(state));
    if (p->onState) p->onState(state);
  }
  // Copies body and headers by length into the probe's own strings, so a test can still read them
  // once the handle and its response are gone. The lock ends before onReply runs, as that hook may
  // destroy the handle too.
  static void Reply(TLoHttpResponse* r, void* user) {
    auto* p = static_cast<Probe*>(user);
    {
      std::lock_guard<std::mutex> g(p->mu_);
      p->status_ = r->status;
      p->body_.assign(r->body, r->bodyLen);
      p->headers_.assign(r->headers, r->headersLen);
      // Compares with the thread that constructed the probe, so a probe has to be built on the
      // test's own thread for this to mean anything.
      p->onNetworkThread_ = std::this_thread::get_id() != p->owner_;
    }
    p->events_.Add("response");
    if (p->onReply) p->onReply();
  }
  static void Release(void* user) { static_cast<Probe*>(user)->events_.Add("release"); }
  // Compares the whole string, so a state must be spelled the way State builds it, such as
  // "state4". The timeout is only an upper bound.
  bool WaitFor(const std::string& event, std::chrono::milliseconds timeout = 10s) {
    return events_.WaitMatch([&](const std::string& e) { return e == event; }, nullptr,
                             static_cast<int>(timeout.count()));
  }
  std::vector<std::string> Events() { return events_.Snapshot(); }
  int64_t Status() {
    std::lock_guard<std::mutex> g(mu_);
    return status_;
  }
  std::string Body() {
    std::lock_guard<std::mutex> g(mu_);
    return body_;
  }
  std::string Headers() {
    std::lock_guard<std::mutex> g(mu_);
    return headers_;
  }
  bool OnNetworkThread() {
    std::lock_guard<std::mutex> g(mu_);
    return onNetworkThread_;
  }

  // The hooks are read without a lock, possibly on the network thread. Set them only while no
  // request of the handle is running.
  std::function<void(int)> onState;
  std::function<void()> onReply;

 private:
  nimbotest::Recorder<std::string> events_;
  std::mutex mu_;
  // Starts at -1 so that the 0 reported for a failed transfer can be told from no reply at all.
  int64_t status_ = -1;
  std::string body_, headers_, infoUrl_;
  std::thread::id owner_ = std::this_thread::get_id();
  bool onNetworkThread_ = false;
};

// The handle keeps a raw pointer to the probe, so the probe must outlive the handle or be replaced
// through the user data option. In these tests kind 0 sends a GET, 2 a form POST and 3 a multipart
// upload, while 1, 4 and 5 send nothing. The checks are EXPECTs because gtest's fatal ASSERTs
// cannot be used in a function that returns a value.
TLoHttpHandle* NewHandle(Probe* probe, const std::string& url, int kind) {
  TLoHttpHandle* h = loHttpHandleCreate();
  EXPECT_NE(h, nullptr);
  EXPECT_EQ(loHttpHandleSetOpt(h, emLoHttpOpt_StateCb, &Probe::State), 0);
  EXPECT_EQ(loHttpHandleSetOpt(h, emLoHttpOpt_ResponseCb, &Probe::Reply), 0);
  EXPECT_EQ(loHttpHandleSetOpt(h, emLoHttpOpt_ReleaseCb, &Probe::Release), 0);
  EXPECT_EQ(loHttpHandleSetOpt(h, emLoHttpOpt_UserData, static_cast<void*>(probe)), 0);
  EXPECT_EQ(loHttpHandleSetOpt(h, emLoHttpOpt_Kind, kind), 0);
  EXPECT_EQ(loHttpHandleSetUrl(h, url.c_str()), 0);
  return h;
}

// Log lines of the HTTP client, for tests that look for secrets in them.
std::mutex g_logMu;
// Global because the hook is a plain function without a user pointer. Guarded by g_logMu, as lines
// may come from the network thread while a test searches them.
std::vector<std::string> g_log;
void LogHook(const char* line) {
  std::lock_guard<std::mutex> g(g_logMu);
  g_log.push_back(line);
}
bool LogHas(const std::string& text) {
  std::lock_guard<std::mutex> g(g_logMu);
  for (const auto& l : g_log)
    if (l.find(text) != std::string::npos) return true;
  return false;
}
// Polls, because a log line may be written on another thread some time after the event a test
// waited for.
bool WaitLog(const std::string& text, std::chrono::milliseconds timeout = 10s) {
  return nimbotest::Eventually([&] { return LogHas(text); }, static_cast<int>(timeout.count()));
}

// Gives each test its own server, so request counts start at zero, and resets the process-wide
// proxy and log hook that the tests share.
class Handle : public ::testing::Test {
 protected:
  void SetUp() override {
    // A test that stopped at a failed ASSERT may have left its proxy set.
    loHttpSetProxy(nullptr);
    loHttpSetLogHook(&LogHook);
    {
      std::lock_guard<std::mutex> g(g_logMu);
      g_log.clear();
    }
  }
  void TearDown() override { loHttpSetLogHook(nullptr); }
  // The first use adds the catch-all route, after the routes a test added
  // (the first matching route answers).
  std::string Url(const std::string& path) {
    if (!routed_) server.Route("*", "*", Response::Text(200, "ok"));
    routed_ = true;
    return server.Url(path);
  }
  cloudsim::HttpServer server;

 private:
  bool routed_ = false;
};

TEST_F(Handle, GetAppendsTheParameterText) {
  Probe probe;
  TLoHttpHandle* h = NewHandle(&probe, Url("/p"), 0);
  loHttpHandleSetOpt(h, emLoHttpOpt_AddParam, "a", "1", 0);
  loHttpHandleSetOpt(h, emLoHttpOpt_AddParam, "b", "", 0);
  loHttpHandleSetOpt(h, emLoHttpOpt_AddParam, "s", "a b", emLoHttpParam_EncodeValue);
  loHttpHandleSetOpt(h, emLoHttpOpt_AddParam, "g", "\xD6\xD0",
                     emLoHttpParam_GbkValue | emLoHttpParam_EncodeValue);
  loHttpHandleSetOpt(h, emLoHttpOpt_AddParam, "", "skipped", 0);
  ASSERT_EQ(loHttpHandlePerform(h), 0);
  ASSERT_TRUE(probe.WaitFor("response"));
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "GET");
  // An empty value leaves the bare name "b" without '='. The space becomes %20 through the encode
  // flag. The GBK bytes D6 D0 are U+4E2D, which is E4 B8 AD in UTF-8, and those bytes are then
  // percent-encoded. The parameter with the empty name is dropped.
  EXPECT_EQ(reqs[0].target, "/p?a=1&b&s=a%20b&g=%E4%B8%AD");
  EXPECT_EQ(reqs[0].Header("User-Agent").value_or(""), "Stellon SDK/1.0");
  EXPECT_EQ(reqs[0].Header("Accept").value_or(""), "*/*");
  EXPECT_EQ(probe.Status(), 200);
  EXPECT_EQ(probe.Body(), "ok");
  EXPECT_TRUE(probe.OnNetworkThread());
  // a plain perform reports no state 4
  ASSERT_TRUE(http_test::WaitLoopPasses());
  // The loop passes before this give a wrongly sent state 4 time to show up; without them its
  // absence would prove little.
  EXPECT_EQ(probe.Events(), (std::vector<std::string>{"state1", "state2", "response"}));
  // This call only lends the response: it stays with the handle and is not freed here.
  TLoHttpResponse* r = loHttpHandleResponse(h);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(loHttpResponseStatus(r), 200);
  loHttpHandleDestroy(h);
}

TEST_F(Handle, PostMovesTheQueryIntoTheBody) {
  Probe probe;
  TLoHttpHandle* h = NewHandle(&probe, Url("/p?x=1&y=2&flag"), 2);
  loHttpHandleSetOpt(h, emLoHttpOpt_AddParam, "z", "3", 0);
  ASSERT_EQ(loHttpHandlePerform(h), 0);
  ASSERT_TRUE(probe.WaitFor("response"));
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].target, "/p");
  // Added parameters come first, then the URL's query in its own order: "z=3" followed by
  // "x=1&y=2&flag".
  EXPECT_EQ(reqs[0].body, "z=3&x=1&y=2&flag");
  EXPECT_EQ(reqs[0].Header("Content-Type").value_or(""), "application/x-www-form-urlencoded");

  // raw body bytes win over the parameters; option 13 empties them again
  Probe second;
  // A fresh probe for each perform keeps WaitFor from being satisfied by the response of the
  // previous one.
  loHttpHandleSetOpt(h, emLoHttpOpt_UserData, static_cast<void*>(&second));
  loHttpHandleSetOpt(h, emLoHttpOpt_AppendBody, "raw=1", 5);
  ASSERT_EQ(loHttpHandlePerform(h), 0);
  ASSERT_TRUE(second.WaitFor("response"));
  loHttpHandleSetOpt(h, emLoHttpOpt_ClearBody);
  // Parameters stay on the handle between performs, so clearing the body alone would bring the old
  // ones back. After this call the URL's x, y and flag are gone as well: the third body is just
  // "only=me".
  loHttpHandleSetOpt(h, emLoHttpOpt_ClearParams);
  loHttpHandleSetOpt(h, emLoHttpOpt_AddParam, "only", "me", 0);
  Probe third;
  loHttpHandleSetOpt(h, emLoHttpOpt_UserData, static_cast<void*>(&third));
  ASSERT_EQ(loHttpHandlePerform(h), 0);
  ASSERT_TRUE(third.WaitFor("response"));
  reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[1].body, "raw=1");
  EXPECT_EQ(reqs[2].body, "only=me");
  loHttpHandleDestroy(h);
}

TEST_F(Handle, NotifyPerformReportsStateFourAfterTheResponse) {
  Probe probe;
  TLoHttpHandle* h = NewHandle(&probe, Url("/n"), 0);
  EXPECT_EQ(loHttpHandlePerformNotify(h, nullptr), 0);
  // State 4 is the last report of a notify perform, so the event list is complete once it is seen.
  ASSERT_TRUE(probe.WaitFor("state4"));
  EXPECT_EQ(probe.Events(),
            (std::vector<std::string>{"state1", "state2", "response", "state4"}));
  loHttpHandleDestroy(h);
  // The release callback has run by the time destroy returns, so no wait is needed here.
  EXPECT_EQ(probe.Events().back(), "release");
}

TEST_F(Handle, HeadersAreTrimmedAndEmptyOnesDropped) {
  Probe probe;
  TLoHttpHandle* h = NewHandle(&probe, Url("/h"), 0);
  EXPECT_EQ(loHttpHandleSetOpt(h, emLoHttpOpt_AddHeader, "  X-A ", "  1  "), 0);
  // An empty or null value is accepted with 0, yet no header of that name is sent.
  EXPECT_EQ(loHttpHandleSetOpt(h, emLoHttpOpt_AddHeader, "X-B", ""), 0);
  EXPECT_EQ(loHttpHandleSetOpt(h, emLoHttpOpt_AddHeader, "X-C", nullptr), 0);
  // A line break in a value would start a header of its own, so the option is refused when it is
  // set. The handle stays usable and the perform below still succeeds.
  EXPECT_EQ(loHttpHandleSetOpt(h, emLoHttpOpt_AddHeader, "X-D", "v\r\nX-Evil: 1"), -1);
  ASSERT_EQ(loHttpHandlePerform(h), 0);
  ASSERT_TRUE(probe.WaitFor("response"));
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].Header("X-A").value_or("missing"), "1");
  EXPECT_FALSE(reqs[0].Header("X-B").has_value());
  EXPECT_FALSE(reqs[0].Header("X-C").has_value());
  EXPECT_FALSE(reqs[0].Header("X-Evil").has_value());
  loHttpHandleDestroy(h);
}

TEST_F(Handle, RefusedPerforms) {
  Probe probe;
  EXPECT_EQ(loHttpHandleSetOpt(nullptr, emLoHttpOpt_Kind, 0), -1);
  EXPECT_EQ(loHttpHandlePerform(nullptr), -1);
  TLoHttpHandle* h = NewHandle(&probe, Url("/x"), 0);
  // Option numbers 19 and 0 are unknown and give -1 without any value being passed.
  EXPECT_EQ(loHttpHandleSetOpt(h, 19), -1);
  EXPECT_EQ(loHttpHandleSetOpt(h, 0), -1);
  // The two values just outside the kinds 0 to 5. The perform is what has to refuse them, so the
  // result of setting the option is not checked.
  for (int kind : {-1, 6}) {
    loHttpHandleSetOpt(h, emLoHttpOpt_Kind, kind);
    EXPECT_EQ(loHttpHandlePerform(h), -1) << kind;
  }
  loHttpHandleSetOpt(h, emLoHttpOpt_Kind, 3);  // multipart without a form
  EXPECT_EQ(loHttpHandlePerform(h), -1);
  loHttpHandleSetOpt(h, emLoHttpOpt_Kind, 0);
  const std::string longUrl = Url("/") + std::string(2100, 'a');
  EXPECT_EQ(loHttpHandleSetUrl(h, longUrl.c_str()), -1);  // refused, not cut
  // The refused URL does not leave the earlier "/x" in place: with none set, the perform fails
  // too.
  EXPECT_EQ(loHttpHandlePerform(h), -1);
  // The notify variant returns 0 even when it performs nothing, so its result cannot tell a
  // refusal; the empty event list further down does.
  EXPECT_EQ(loHttpHandlePerformNotify(h, nullptr), 0);  // no URL: nothing happens
  ASSERT_EQ(loHttpHandleSetUrl(h, Url("/x").c_str()), 0);
  // The URL and the parameter are each accepted alone; only joined for the GET do they pass the
  // length limit.
  loHttpHandleSetOpt(h, emLoHttpOpt_AddParam, "q", std::string(2100, 'q').c_str(), 0);
  EXPECT_EQ(loHttpHandlePerform(h), -1);  // the GET URL with its query is too long
  // Not even state 1 was reported: these refusals all come before the first callback.
  EXPECT_TRUE(probe.Events().empty());
  ASSERT_TRUE(http_test::WaitLoopPasses());
  // Counted after the loop passes, so that a request sent by mistake would have had time to
  // arrive.
  EXPECT_EQ(server.RequestCount(), 0u);
  loHttpHandleDestroy(h);
}

TEST_F(Handle, KindsWithoutTransferReportTwoStatesOnly) {
  // These kinds stop after state 2: no response, and no state 4 either, although the notify
  // variant is used.
  for (int kind : {1, 4, 5}) {
    Probe probe;
    TLoHttpHandle* h = NewHandle(&probe, Url("/none?a=1"), kind);
    loHttpHandleSetOpt(h, emLoHttpOpt_UploadTexts, "one", "two");
    EXPECT_EQ(loHttpHandlePerformNotify(h, nullptr), 0);
    // Read without waiting, since both states are reported on the calling thread before the
    // perform returns.
    EXPECT_EQ(probe.Events(), (std::vector<std::string>{"state1", "state2"})) << kind;
    loHttpHandleDestroy(h);
  }
  ASSERT_TRUE(http_test::WaitLoopPasses());
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(Handle, StopCancelsOnlyWhilePreparing) {
  Probe probe;
  TLoHttpHandle* h = NewHandle(&probe, Url("/s"), 0);
  // The stop comes from inside the state 1 report, while the perform is still preparing. State 3
  // then takes the place of state 2 and the perform returns -1.
  probe.onState = [h](int state) {
    if (state == 1) {
      EXPECT_EQ(loHttpHandleStop(h, 1000), 0);
    }
  };
  EXPECT_EQ(loHttpHandlePerform(h), -1);
  EXPECT_EQ(probe.Events(), (std::vector<std::string>{"state1", "state3"}));
  // Otherwise the hook would stop the next perform in the same way.
  probe.onState = nullptr;
  // once handed to the stack a stop changes nothing
  ASSERT_EQ(loHttpHandlePerform(h), 0);
  // The stop returns 0 here as well, so the result does not show whether it cancelled anything;
  // the response and the request count do.
  EXPECT_EQ(loHttpHandleStop(h, 1000), 0);
  ASSERT_TRUE(probe.WaitFor("response"));
  EXPECT_EQ(server.RequestCount(), 1u);
  loHttpHandleDestroy(h);
}

TEST_F(Handle, ResponsesCanBeTakenAndArePerPerform) {
  // The two replies are given out in turn, so the status tells which perform a response belongs
  // to.
  server.Route("GET", "/seq", cloudsim::Sequence({Response::Text(200, "one"),
                                                  Response::Text(201, "two")}));
  Probe probe;
  TLoHttpHandle* h = NewHandle(&probe, Url("/seq"), 0);
  ASSERT_EQ(loHttpHandlePerform(h), 0);
  ASSERT_TRUE(probe.WaitFor("response"));
  // Taking moves ownership to the caller: the handle then has no response, and the test must free
  // this one itself.
  TLoHttpResponse* first = loHttpHandleTakeResponse(h);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(loHttpHandleResponse(h), nullptr);
  uint64_t len = 0;
  ASSERT_EQ(loHttpResponseBodyLength(first, &len), 1);
  EXPECT_EQ(len, 3u);
  char part[2];
  uint64_t pos = 0;
  std::string read;
  // The two-byte buffer forces several reads: "on", then "e", then 0, which ends the loop. The
  // call moves pos forward, so the same variable must be passed each time.
  for (uint64_t n; (n = loHttpResponseReadBody(first, &pos, part, sizeof(part))) > 0;)
    read.append(part, n);
  EXPECT_EQ(read, "one");
  ASSERT_EQ(loHttpResponseHeaderLength(first, &len), 1);
  EXPECT_NE(std::string(first->headers).find("HTTP/1.1 200"), std::string::npos);
  loHttpResponseFree(first);

  Probe again;
  loHttpHandleSetOpt(h, emLoHttpOpt_UserData, static_cast<void*>(&again));
  ASSERT_EQ(loHttpHandlePerform(h), 0);
  ASSERT_TRUE(again.WaitFor("response"));
  EXPECT_EQ(again.Status(), 201);
  // The second perform stores a response of its own on the handle, although the first one was
  // taken away and freed.
  EXPECT_EQ(loHttpResponseStatus(loHttpHandleResponse(h)), 201);
  loHttpHandleDestroy(h);
}

TEST_F(Handle, FailedTransferStillDeliversAResponse) {
  // Sends bytes that are no HTTP reply and then resets the connection.
  server.Route("GET", "/reset", [](const cloudsim::RecordedRequest&) {
    Response r = Response::Raw("not a reply\r\n\r\n");
    r.reset_after = true;
    return r;
  });
  Probe probe;
  TLoHttpHandle* h = NewHandle(&probe, Url("/reset"), 0);
  EXPECT_EQ(loHttpHandlePerformNotify(h, nullptr), 0);
  ASSERT_TRUE(probe.WaitFor("state4"));
  // 0 instead of the probe's initial -1 shows that the response callback did run for the failed
  // transfer.
  EXPECT_EQ(probe.Status(), 0);
  loHttpHandleDestroy(h);
}

// A head of 200 with its body cut off is no reply either.
TEST_F(Handle, AReplyCutOffInItsBodyIsNone) {
  server.Route("GET", "/cut", [](const cloudsim::RecordedRequest&) {
    // Announces 50 body bytes but sends only the 8 of {"ok":1} before closing. The 200 has already
    // been received by then, and must still not be reported as the status.
    Response r = Response::Raw("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{\"ok\":1}");
    r.close = true;
    return r;
  });
  Probe probe;
  TLoHttpHandle* h = NewHandle(&probe, Url("/cut"), 0);
  EXPECT_EQ(loHttpHandlePerformNotify(h, nullptr), 0);
  ASSERT_TRUE(probe.WaitFor("state4"));
  EXPECT_EQ(probe.Status(), 0);
  loHttpHandleDestroy(h);
}

TEST_F(Handle, ReleaseRunsOnceAndFreesTheUploadForm) {
  // Static because the release lambda has to convert to a plain function pointer and so cannot
  // capture a local. It is reset by hand, as a static keeps its value if the test is repeated in
  // one process.
  static int releasedForms = 0;
  releasedForms = 0;
  Probe probe;
  TLoHttpHandle* h = NewHandle(&probe, Url("/x"), 3);
  auto release = [](void* form) {
    ++releasedForms;
    wbFreeUploadForm(form);
  };
  // The build function can stay null because this handle is never performed; only the releasing of
  // the forms is under test.
  TLoHttpUploadDesc first{nullptr, release, wbNewUploadForm()};
  TLoHttpUploadDesc second{nullptr, release, wbNewUploadForm()};
  loHttpHandleSetOpt(h, emLoHttpOpt_Upload, &first);
  loHttpHandleSetOpt(h, emLoHttpOpt_Upload, &second);  // the first one goes
  EXPECT_EQ(releasedForms, 1);
  loHttpHandleDestroy(h);
  // Destroying releases the form still attached, the second one, which makes two in all. The first
  // was released when it was replaced and must not be released again.
  EXPECT_EQ(releasedForms, 2);
  EXPECT_EQ(probe.Events(), (std::vector<std::string>{"release"}));
}

// ---- multipart ------------------------------------------------------------------------

using nimbotest::TempDir;

// strncpy writes no terminator when the text fills the N - 1 bytes it is given, so the last byte
// is set by hand. Longer text is cut.
template <size_t N>
void SetText(char (&field)[N], const std::string& text) {
  strncpy(field, text.c_str(), N - 1);
  field[N - 1] = '\0';
}

TEST_F(Handle, MultipartSendsFieldsAndFiles) {
  TempDir dir;
  TWbSdkUploadForm* form = wbNewUploadForm();
  ASSERT_NE(form, nullptr);
  // Splitting comes before decoding: %41 becomes "A", and the %26 in d becomes an '&' inside the
  // value instead of starting a new field. "c" has no '=' and yields no part, which leaves three
  // fields.
  SetText(form->formText, "a=1&b=%41&c&d=x%26y");
  // The second file's content looks like a multipart delimiter, to check that file data arrives
  // byte for byte.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"photo.jpg", "JPEGDATA"},  {"dir/readme.txt", "hello\r\n--boundary-like"},
      {"a.tar.gz", "tar"},        {"x.JPG", "upper"},
      {"noext", "plain"},         {"f5.png", "5"},
      {"f6.gif", "6"},            {"f7.bmp", "7"},
      {"f8.txt", "8"},            {"f9.txt", "9"},
      {"f10.txt", "ten"}};  // the eleventh is one too many
  form->fileCount = static_cast<int32_t>(files.size());
  for (size_t i = 0; i < files.size() && i < 10; ++i)
    SetText(form->paths[i], dir.Write(files[i].first, files[i].second));
  // The count claims one file more than the ten paths filled in, so the builder has to cap it: 3
  // fields and 10 files are expected.
  form->fileCount = 11;
  Probe probe;
  TLoHttpHandle* h = NewHandle(&probe, Url("/up?ignored=1"), 3);
  // The handle takes over the form and frees it through the given release function, so the test
  // does not free it.
  TLoHttpUploadDesc desc{reinterpret_cast<void*>(&wbBuildUploadForm), &wbFreeUploadForm, form};
  loHttpHandleSetOpt(h, emLoHttpOpt_Upload, &desc);
  ASSERT_EQ(loHttpHandlePerformNotify(h, nullptr), 0);
  ASSERT_TRUE(probe.WaitFor("state4"));
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  // Unlike the form POST, a multipart upload does not carry the URL's query: "ignored=1" shows up
  // neither in the path nor among the parts.
  EXPECT_EQ(reqs[0].path, "/up");
  auto parts = cloudsim::ParseMultipart(reqs[0]);
  ASSERT_TRUE(parts.has_value());
  ASSERT_EQ(parts->size(), 3u + 10u);
  EXPECT_EQ((*parts)[0].name, "a");
  EXPECT_EQ((*parts)[0].data, "1");
  EXPECT_EQ((*parts)[1].name, "b");
  EXPECT_EQ((*parts)[1].data, "A");
  EXPECT_EQ((*parts)[2].name, "d");
  EXPECT_EQ((*parts)[2].data, "x&y");
  struct Want {
    const char* filename;
    const char* type;
  } want[] = {{"photo.jpg", "image/jpeg"}, {"readme.txt", "text/plain"}, {"a.tar.gz", "unknown"},
              {"x.JPG", "unknown"},        {"noext", "unknown"},         {"f5.png", "image/png"},
              {"f6.gif", "image/gif"},     {"f7.bmp", "image/bmp"},      {"f8.txt", "text/plain"},
              {"f9.txt", "text/plain"}};
  // The file parts follow the three fields, in the order of the paths. Directories are stripped
  // from the names. The type goes by the last extension with its case: photo.jpg is image/jpeg,
  // but x.JPG and a.tar.gz are "unknown".
  for (size_t i = 0; i < 10; ++i) {
    const auto& p = (*parts)[3 + i];
    EXPECT_EQ(p.name, "file");
    EXPECT_EQ(p.filename, want[i].filename);
    EXPECT_EQ(p.content_type, want[i].type);
    EXPECT_EQ(p.data, files[i].second);
  }
  loHttpHandleDestroy(h);
}

// ---- destroying with a request in flight -------------------------------------------------

TEST_F(Handle, DestroyWhileTheRequestIsWithTheStackDropsTheReply) {
  // The gate holds the reply back on the server until the test opens it, which keeps the request
  // in flight for as long as needed.
  auto gate = std::make_shared<cloudsim::Gate>();
  Response held = Response::Text(200, "late");
  held.gate = gate;
  server.Route("GET", "/held", held);
  Probe probe;
  TLoHttpHandle* h = NewHandle(&probe, Url("/held"), 0);
  ASSERT_EQ(loHttpHandlePerformNotify(h, nullptr), 0);
  // Without this wait the destroy could come before the request was sent, which is a different
  // case.
  ASSERT_TRUE(server.WaitForRequests(1, 10s));
  loHttpHandleDestroy(h);
  gate->Open();
  // The log line is the only sign that the late reply came in and was discarded. After it the
  // event list can be checked for a response that must not be there.
  ASSERT_TRUE(WaitLog("reply dropped: its handle was destroyed"));
  EXPECT_EQ(probe.Events(), (std::vector<std::string>{"state1", "state2", "release"}));
}

TEST_F(Handle, CallbacksMayDestroyTheirOwnHandle) {
  // from the state 4 report, as the web SDK's reply side does
  {
    Probe probe;
    TLoHttpHandle* h = NewHandle(&probe, Url("/a"), 0);
    // The callback destroys the handle, so the test must not do it again; it waits for "release"
    // instead of calling destroy.
    probe.onState = [h](int state) {
      if (state == 4) loHttpHandleDestroy(h);
    };
    ASSERT_EQ(loHttpHandlePerformNotify(h, nullptr), 0);
    ASSERT_TRUE(probe.WaitFor("release"));
    EXPECT_EQ(probe.Events(),
              (std::vector<std::string>{"state1", "state2", "response", "state4", "release"}));
  }
  // from the response: no state 4 follows
  {
    Probe probe;
    TLoHttpHandle* h = NewHandle(&probe, Url("/b"), 0);
    probe.onReply = [h] { loHttpHandleDestroy(h); };
    ASSERT_EQ(loHttpHandlePerformNotify(h, nullptr), 0);
    ASSERT_TRUE(probe.WaitFor("release"));
    // Gives a wrongly reported state 4 time to arrive, since "release" alone does not show that
    // nothing follows.
    ASSERT_TRUE(http_test::WaitLoopPasses());
    EXPECT_EQ(probe.Events(),
              (std::vector<std::string>{"state1", "state2", "response", "release"}));
  }
  // from state 1, on the performing thread: nothing is sent
  {
    Probe probe;
    TLoHttpHandle* h = NewHandle(&probe, Url("/never"), 0);
    probe.onState = [h](int state) {
      if (state == 1) loHttpHandleDestroy(h);
    };
    EXPECT_EQ(loHttpHandlePerformNotify(h, nullptr), 0);
    // The handle is still in use by the perform when it is destroyed, so state 3 is reported first
    // and "release" comes only after it.
    EXPECT_EQ(probe.Events(), (std::vector<std::string>{"state1", "state3", "release"}));
  }
  // from state 2, just before the hand-off: nothing is sent either
  {
    Probe probe;
    TLoHttpHandle* h = NewHandle(&probe, Url("/two"), 0);
    probe.onState = [h](int state) {
      if (state == 2) loHttpHandleDestroy(h);
    };
    EXPECT_EQ(loHttpHandlePerform(h), -1);
    // Destroying in state 2 skips state 3, unlike in state 1, and the plain perform returns -1.
    EXPECT_EQ(probe.Events(), (std::vector<std::string>{"state1", "state2", "release"}));
  }
  // the stack still serves other handles
  Probe last;
  TLoHttpHandle* h = NewHandle(&last, Url("/last"), 0);
  ASSERT_EQ(loHttpHandlePerform(h), 0);
  ASSERT_TRUE(last.WaitFor("response"));
  loHttpHandleDestroy(h);
  // Checked only after a later request has completed, so one sent earlier for a destroyed handle
  // would have had time to show up.
  for (const auto& r : server.Requests()) {
    EXPECT_NE(r.path, "/never");
    EXPECT_NE(r.path, "/two");
  }
}

TEST_F(Handle, DestroyFromAnotherThreadWaitsForARunningCallback) {
  Probe probe;
  TLoHttpHandle* h = NewHandle(&probe, Url("/slow"), 0);
  std::atomic<bool> inCallback{false};
  std::atomic<bool> callbackDone{false};
  // The sleep keeps the callback running long enough that a destroy which did not wait would
  // return first and find callbackDone still false.
  probe.onReply = [&] {
    inCallback = true;
    std::this_thread::sleep_for(100ms);
    callbackDone = true;
  };
  ASSERT_EQ(loHttpHandlePerform(h), 0);
  // Makes sure the callback has been entered, so the destroy really meets it running on the other
  // thread.
  ASSERT_TRUE(nimbotest::Eventually([&] { return inCallback.load(); }));
  // Must block until the callback has returned, because the callback uses this test's local
  // variables through references.
  loHttpHandleDestroy(h);
  EXPECT_TRUE(callbackDone.load());
}

// ---- logs -------------------------------------------------------------------------------

TEST_F(Handle, LogsLeaveOutCookieValuesBodiesAndQueries) {
  Response r = Response::Text(200, "body-secret");
  r.headers.push_back(cloudsim::SetCookie("SESSION", "cookie-secret", {"Path=/"}));
  server.Route("GET", "/log", r);
  Probe probe;
  TLoHttpHandle* h = NewHandle(&probe, Url("/log"), 0);
  loHttpHandleSetOpt(h, emLoHttpOpt_AddParam, "account_token", "token-secret", 0);
  ASSERT_EQ(loHttpHandlePerform(h), 0);
  ASSERT_TRUE(probe.WaitFor("response"));
  EXPECT_NE(probe.Headers().find("cookie-secret"), std::string::npos);  // the caller gets it
  // The body is logged as its length alone: "body-secret" has 11 characters. Waiting for this line
  // first makes the checks for absent text below meaningful.
  EXPECT_TRUE(WaitLog("Received data:\n11"));
  // The name of the cookie header may be logged, its value may not.
  EXPECT_TRUE(LogHas("Set-Cookie:"));
  EXPECT_FALSE(LogHas("cookie-secret"));
  EXPECT_FALSE(LogHas("body-secret"));
  EXPECT_FALSE(LogHas("token-secret"));
  loHttpHandleDestroy(h);
}

// ---- the process-wide SOCKS5 proxy --------------------------------------------------------

TEST_F(Handle, RequestsUseTheProcessWideSocks5Proxy) {
  cloudsim::Socks5Options options;
  options.user = "pu";
  options.password = "pp";
  cloudsim::Socks5Proxy proxy(options);
  // Zeroed first, so that fields not set below hold no stray values.
  TLoHttpProxy settings{};
  settings.type = 1;
  strcpy(settings.host, "127.0.0.1");
  settings.port = proxy.port();
  strcpy(settings.username, "pu");
  strcpy(settings.password, "pp");
  loHttpSetProxy(&settings);
  Probe probe;
  TLoHttpHandle* h = NewHandle(&probe, Url("/via"), 0);
  ASSERT_EQ(loHttpHandlePerform(h), 0);
  ASSERT_TRUE(probe.WaitFor("response"));
  EXPECT_EQ(probe.Status(), 200);
  auto records = proxy.Records();
  // The proxy's own record proves that the request went through it; a 200 alone would also come
  // from a direct connection.
  ASSERT_FALSE(records.empty());
  EXPECT_TRUE(records[0].auth_ok);
  EXPECT_EQ(records[0].dest_port, server.port());
  // The setting is process-wide while the proxy object is local, so it is cleared before the proxy
  // goes away.
  loHttpSetProxy(nullptr);
  loHttpHandleDestroy(h);
}

// ---- header blocks ------------------------------------------------------------------------

TEST(HeaderReader, ReadsStatusLineAndRepeatedHeaders) {
  TLoHttpHeaders* r = loHttpHeadersCreate();
  ASSERT_NE(r, nullptr);
  // Mixes surrounding spaces, a repeated name, a line without a colon, an empty value and a last
  // line without its line end.
  const std::string block =
      "  HTTP/1.1 200 OK  \r\nContent-Length: 12\r\nSet-Cookie: a=1\r\n  Set-Cookie:   b=2  \r\n"
      "no colon here\r\nEmpty:\r\ncode: x\r\nTrailing: not read";
  loHttpHeadersParse(r, block.data(), block.size());
  EXPECT_STREQ(loHttpHeadersStatusLine(r), "HTTP/1.1 200 OK");
  uint64_t length = 0;
  ASSERT_EQ(loHttpHeadersContentLength(r, &length), 1);
  EXPECT_EQ(length, 12u);
  EXPECT_EQ(loHttpHeadersCount(r, "Set-Cookie"), 2u);
  EXPECT_STREQ(loHttpHeadersValue(r, "Set-Cookie", 0), "a=1");
  EXPECT_STREQ(loHttpHeadersValue(r, "Set-Cookie", 1), "b=2");
  EXPECT_EQ(loHttpHeadersValue(r, "Set-Cookie", 2), nullptr);
  EXPECT_EQ(loHttpHeadersCount(r, "Code"), 0u);  // names compare with case
  EXPECT_EQ(loHttpHeadersCount(r, "Empty"), 1u);
  EXPECT_STREQ(loHttpHeadersValue(r, "Empty", 0), "");
  EXPECT_EQ(loHttpHeadersCount(r, "Trailing"), 0u);
  // A null name counts all headers: Content-Length, two Set-Cookie, Empty and code make 5. The
  // line without a colon and the unfinished last line are not among them.
  EXPECT_EQ(loHttpHeadersCount(r, nullptr), 5u);
  const std::string longStatus = std::string(100, 'S') + "\r\n";
  loHttpHeadersParse(r, longStatus.data(), longStatus.size());  // empties the reader first
  // The status line is kept in limited space: of the 100 characters the first 63 remain.
  EXPECT_EQ(strlen(loHttpHeadersStatusLine(r)), 63u);
  EXPECT_EQ(loHttpHeadersCount(r, nullptr), 0u);
  // The Content-Length of the first block must not survive the second parse.
  EXPECT_EQ(loHttpHeadersContentLength(r, &length), 0);
  loHttpHeadersFree(r);
  loHttpHeadersFree(nullptr);
  EXPECT_EQ(loHttpHeadersCount(nullptr, nullptr), 0u);
}

TEST(HeaderReader, ResponseVisitorsAndEmptyResponses) {
  TLoHttpResponse* r = loHttpResponseAlloc();
  ASSERT_NE(r, nullptr);
  // A value the calls would not produce here, to show that they leave the output alone when they
  // return 0.
  uint64_t len = 99;
  EXPECT_EQ(loHttpResponseBodyLength(r, &len), 0);
  EXPECT_EQ(loHttpResponseHeaderLength(r, &len), 0);
  EXPECT_EQ(len, 99u);
  static int calls = 0;
  calls = 0;
  auto body = [](int64_t status, const char*, uint64_t, void* a) {
    ++calls;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(a, reinterpret_cast<void*>(7));
  };
  // The visitor runs even for an empty response, with status 0, and the user pointer is passed
  // through unchanged. A missing visitor gives 0.
  EXPECT_EQ(loHttpResponseForBody(r, body, reinterpret_cast<void*>(7)), 1);
  EXPECT_EQ(loHttpResponseForBody(r, nullptr, nullptr), 0);
  EXPECT_EQ(loHttpResponseForHeader(r, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(calls, 1);
  char out[4];
  uint64_t pos = 0;
  EXPECT_EQ(loHttpResponseReadBody(r, &pos, out, sizeof(out)), 0u);
  loHttpResponseFree(r);
  loHttpResponseFree(nullptr);
}

}  // namespace
