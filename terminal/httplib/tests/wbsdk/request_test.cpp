// Request objects of the web SDK: options, and whole requests against the
// loopback fake with the reply side's habit of freeing on state 4.
#include <gtest/gtest.h>

#include <cstdarg>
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
#include "httplib/wbSdk.h"
#include "nimbotest/temp_dir.h"

using namespace std::chrono_literals;
using cloudsim::Response;

namespace {

template <size_t N>
void Set(char (&field)[N], const std::string& text) {
  strncpy(field, text.c_str(), N - 1);
  field[N - 1] = '\0';
}

// ---- options ----------------------------------------------------------------------------

TEST(WbRequest, OptionResults) {
  EXPECT_EQ(wbSetOption(nullptr, emWbOpt_Mode, 2), -1);
  TWbSdkRequest* r = wbNewRequest();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->settings.mode, emWbMode_OAuth);
  EXPECT_EQ(wbSetOption(r, 0), -1);
  EXPECT_EQ(wbSetOption(r, 17), -1);
  EXPECT_EQ(wbSetOption(r, emWbOpt_None4), 0);

  TWbSdkMeetingIdParams p;
  memset(&p, 0, sizeof(p));
  p.meetingId = 7;
  ASSERT_EQ(wbSetOption(r, emWbOpt_Api, 80, &p), 0);
  void* copy = wbResultBody(r);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &p);
  EXPECT_EQ(static_cast<TWbSdkMeetingIdParams*>(copy)->meetingId, 7);
  for (int bad : {0, 100}) {
    EXPECT_EQ(wbSetOption(r, emWbOpt_Api, bad, &p), -1);
    EXPECT_EQ(wbResultBody(r), copy);
    EXPECT_EQ(r->apiId, 80);
  }
  EXPECT_EQ(wbSetOption(r, emWbOpt_HeaderValue, 5), 0);
  EXPECT_EQ(static_cast<TWbSdkParamHeader*>(copy)->headerValue, 5);

  const std::string longToken(300, 't');
  EXPECT_EQ(wbSetOption(r, emWbOpt_AccountToken, longToken.c_str()), 0);
  EXPECT_EQ(strlen(r->settings.accountToken), 255u);
  EXPECT_EQ(wbSetOption(r, emWbOpt_AccountToken, static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(strlen(r->settings.accountToken), 255u);  // a null text changes nothing
  EXPECT_EQ(wbSetOption(r, emWbOpt_BaseUrl, "http://example:8080"), 0);
  EXPECT_STREQ(r->settings.baseUrl, "http://example:8080");
  EXPECT_EQ(wbSetOption(r, emWbOpt_Text3, "kept"), 0);
  EXPECT_STREQ(r->settings.texts[2], "kept");
  EXPECT_EQ(wbFreeResult(r), 0);
  EXPECT_EQ(wbFreeResult(nullptr), -1);
  EXPECT_EQ(wbStop(nullptr), -96);
  EXPECT_EQ(wbPerform(nullptr, 1), -97);
}

std::vector<void*> g_destroyed;
void Destroy(void* p) { g_destroyed.push_back(p); }

TEST(WbRequest, DestructorAndUserData) {
  g_destroyed.clear();
  int a = 0, b = 0;
  TWbSdkRequest* r = wbNewRequest();
  wbSetOption(r, emWbOpt_Destructor, &Destroy);
  wbSetOption(r, emWbOpt_UserData, static_cast<void*>(&a));
  wbSetOption(r, emWbOpt_UserData, static_cast<void*>(&b));  // a is released, the destructor goes
  EXPECT_EQ(g_destroyed, (std::vector<void*>{&a}));
  EXPECT_EQ(r->destructor, nullptr);
  wbSetOption(r, emWbOpt_Destructor, &Destroy);
  TWbSdkNoParams p;
  memset(&p, 0, sizeof(p));
  wbSetOption(r, emWbOpt_Api, 93, &p);
  // never started: the copy and the object go, the destructor runs on b
  EXPECT_EQ(wbFreeResult(r), 0);
  EXPECT_EQ(g_destroyed, (std::vector<void*>{&a, &b}));
}

TEST(WbRequest, CookieTextTakesFourCookiesOfThePath) {
  TLoHttpCookieEntry store[3];
  memset(store, 0, sizeof(store));
  Set(store[0].path, "/api");
  Set(store[0].cookies[0].name, "x");
  Set(store[0].cookies[0].value, "0");
  Set(store[1].path, "/MeetingAPI");
  Set(store[1].cookies[0].name, "a");
  Set(store[1].cookies[0].value, "1");
  Set(store[1].cookies[2].name, "b");
  Set(store[1].cookies[2].value, "2");
  Set(store[2].path, "/");
  for (int i = 0; i < 4; ++i) {
    Set(store[2].cookies[i].name, std::string(1, static_cast<char>('c' + i)));
    Set(store[2].cookies[i].value, std::to_string(3 + i));
  }
  TWbSdkRequest* r = wbNewRequest();
  wbSetOption(r, emWbOpt_Cookies, store, 3, "/meetingapi");
  EXPECT_STREQ(r->settings.cookies, "a=1;b=2;c=3;d=4;");
  wbSetOption(r, emWbOpt_Cookies, store, 0, "/api");  // count 0: unchanged
  EXPECT_STREQ(r->settings.cookies, "a=1;b=2;c=3;d=4;");
  wbSetOption(r, emWbOpt_Cookies, store, 1, "/none");  // nothing taken: unchanged
  EXPECT_STREQ(r->settings.cookies, "a=1;b=2;c=3;d=4;");
  wbSetOption(r, emWbOpt_Cookies, store, 1, "/api");
  EXPECT_STREQ(r->settings.cookies, "x=0;");
  wbFreeResult(r);
}

TEST(WbRequest, StartRefusesMissingArguments) {
  TWbSdkNoParams p;
  memset(&p, 0, sizeof(p));
  EXPECT_EQ(WbSdkStartRequest(nullptr, 93, &p), -1);
  TWbSdkRequest* r = wbNewRequest();
  EXPECT_EQ(WbSdkStartRequest(r, 93, nullptr), -1);
  EXPECT_EQ(r->transfer, nullptr);
  EXPECT_EQ(wbRequestApi76(r, nullptr, nullptr), -1);
  // id 1 has no URL: the start fails quietly, the object stays with its creator
  EXPECT_EQ(WbSdkStartRequest(r, 1, &p), 0);
  EXPECT_EQ(wbPerform(r, 0), -98);
  r->apiId = 0;
  EXPECT_EQ(wbPerform(r, 0), -99);
  EXPECT_EQ(wbFreeResult(r), 0);
}

// ---- whole requests ------------------------------------------------------------------------

struct Outcome {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<int> states;
  int64_t status = -1;
  std::string body;
  std::string startDay;  // read back through wbResultBody
  bool freed = false;
  bool freeOnFour = true;

  bool Wait(std::chrono::milliseconds timeout = 10s) {
    std::unique_lock<std::mutex> g(mu);
    return cv.wait_for(g, timeout, [&] {
      for (int s : states)
        if (s == 4) return true;
      return false;
    });
  }
};

Outcome* g_outcome = nullptr;

void OnStatus(int32_t state, int32_t result, void* userData, TWbSdkRequest* request) {
  Outcome* o = g_outcome;
  bool free = false;
  {
    std::lock_guard<std::mutex> g(o->mu);
    o->states.push_back(state);
    free = state == 4 && o->freeOnFour && userData != nullptr;
    o->freed = o->freed || free;
    if (!free) o->cv.notify_all();
  }
  if (!free) return;
  wbFreeResult(request);  // as the reply side does
  std::lock_guard<std::mutex> g(o->mu);  // the waiter may end the test once woken
  o->cv.notify_all();
}

void OnBody(int64_t status, const char* body, uint64_t length, void* userData) {
  Outcome* o = g_outcome;
  std::lock_guard<std::mutex> g(o->mu);
  o->status = status;
  o->body.assign(body, length);
  auto* request = static_cast<TWbSdkRequest*>(userData);
  if (request->apiId == 76)
    o->startDay = static_cast<TWbSdkMeetingListParams*>(wbResultBody(request))->startDay;
}

template <typename T>
T Record() {
  T p;
  memset(&p, 0, sizeof(p));
  p.header.statusCallback = &OnStatus;
  p.header.bodyCallback = &OnBody;
  return p;
}

std::mutex g_logMu;
std::vector<std::string> g_log;
void LogHook(const char* line) {
  std::lock_guard<std::mutex> g(g_logMu);
  g_log.push_back(line);
}

class WbRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    g_outcome = &outcome;
    loHttpSetProxy(nullptr);
    loHttpSetLogHook(&LogHook);
    std::lock_guard<std::mutex> g(g_logMu);
    g_log.clear();
  }
  void TearDown() override {
    loHttpSetLogHook(nullptr);
    loHttpSetHeaderHook(nullptr);
    g_outcome = nullptr;
  }
  // As the REST application makes them.
  TWbSdkRequest* NewRequest(int mode) {
    TWbSdkRequest* r = wbNewRequest();
    wbSetOption(r, emWbOpt_AccountToken, "tok-secret");
    wbSetOption(r, emWbOpt_Mode, mode);
    TLoHttpCookieEntry store[1];
    memset(store, 0, sizeof(store));
    Set(store[0].path, "/");
    Set(store[0].cookies[0].name, "SSO");
    Set(store[0].cookies[0].value, "s1");
    wbSetOption(r, emWbOpt_Cookies, store, 1, "/meetingapi");
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    wbSetOption(r, emWbOpt_BaseUrl, base.c_str());
    return r;
  }
  Outcome outcome;
  cloudsim::HttpServer server;
};

TEST_F(WbRoundTrip, GetInCookieModeCarriesQueryAndCookie) {
  server.Route("GET", "/meetingapi/meeting/list",
               Response::Text(200, "<meetings/>", "application/xml"));
  TWbSdkRequest* r = NewRequest(emWbMode_Cookie);
  auto p = Record<TWbSdkMeetingListParams>();
  Set(p.startDay, "2020-01-01");
  p.isConfirm = 1;
  p.count = 20;
  p.start = 0;
  p.order = 1;
  ASSERT_EQ(wbRequestApi76(r, r, &p), 0);
  ASSERT_TRUE(outcome.Wait());
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].target,
            "/meetingapi/meeting/list?account_token=tok-secret&startDay=2020-01-01&isConfirm=1"
            "&count=20&start=0&order=1");
  EXPECT_EQ(reqs[0].Header("Cookie").value_or(""), "SSO=s1;");
  EXPECT_EQ(reqs[0].Header("User-Agent").value_or(""), "Stellon SDK/1.0");
  std::lock_guard<std::mutex> g(outcome.mu);
  EXPECT_EQ(outcome.states, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(outcome.status, 200);
  EXPECT_EQ(outcome.body, "<meetings/>");
  EXPECT_EQ(outcome.startDay, "2020-01-01");
  EXPECT_TRUE(outcome.freed);
}

TEST_F(WbRoundTrip, PostInPlainModeSendsAFormBodyWithoutCookie) {
  server.Route("POST", "/meetingapi/meeting/delete", Response::Text(200, "<ok/>"));
  TWbSdkRequest* r = NewRequest(emWbMode_Plain);
  auto p = Record<TWbSdkMeetingIdParams>();
  p.meetingId = 7;
  ASSERT_EQ(WbSdkStartRequest(r, 80, &p), 0);
  ASSERT_TRUE(outcome.Wait());
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].target, "/meetingapi/meeting/delete");
  EXPECT_EQ(reqs[0].body, "account_token=tok-secret&meetingId=7");
  EXPECT_FALSE(reqs[0].Header("Cookie").has_value());
  // the set-up's log line has neither the query nor the token
  std::lock_guard<std::mutex> g(g_logMu);
  bool seen = false;
  for (const auto& l : g_log) {
    EXPECT_EQ(l.find("tok-secret"), std::string::npos) << l;
    if (l.find("HTTP URL(Set):") != std::string::npos) {
      seen = true;
      EXPECT_NE(l.find("/meetingapi/meeting/delete post length 36"), std::string::npos) << l;
    }
  }
  EXPECT_TRUE(seen);
}

TEST_F(WbRoundTrip, ASecondStartReusesTheHandleWithFreshParameters) {
  server.Route("POST", "/meetingapi/meeting/end", Response::Text(200, "<ok/>"));
  outcome.freeOnFour = false;
  TWbSdkRequest* r = NewRequest(emWbMode_Plain);
  auto p = Record<TWbSdkMeetingIdParams>();
  p.meetingId = 7;
  ASSERT_EQ(WbSdkStartRequest(r, 82, &p), 0);
  ASSERT_TRUE(outcome.Wait());
  TLoHttpHandle* first = r->transfer->handle;
  {
    std::lock_guard<std::mutex> g(outcome.mu);
    outcome.states.clear();
  }
  p.meetingId = 8;
  ASSERT_EQ(WbSdkStartRequest(r, 82, &p), 0);
  ASSERT_TRUE(outcome.Wait());
  EXPECT_EQ(r->transfer->handle, first);
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].body, "account_token=tok-secret&meetingId=8");
  EXPECT_EQ(wbFreeResult(r), 0);
}

TEST_F(WbRoundTrip, DestructorRunsOnceWhenAStartedObjectIsFreed) {
  server.Route("GET", "/meetingapi/meeting/getDeadLine", Response::Text(200, "<ok/>"));
  g_destroyed.clear();
  outcome.freeOnFour = false;
  int data = 0;
  TWbSdkRequest* r = NewRequest(emWbMode_Plain);
  wbSetOption(r, emWbOpt_Destructor, &Destroy);
  auto p = Record<TWbSdkNoParams>();
  p.header.bodyCallback = nullptr;  // OnBody reads its user data as the request
  ASSERT_EQ(wbRequestApi(r, &data, 93, &p), 0);
  ASSERT_TRUE(outcome.Wait());
  EXPECT_EQ(wbStop(r), 0);  // handed on long ago: changes nothing
  EXPECT_EQ(wbFreeResult(r), 0);
  EXPECT_EQ(g_destroyed, (std::vector<void*>{&data}));
}

void HeaderHook(int64_t status, const char* headers, uint64_t len, void* userData) {
  Outcome* o = g_outcome;
  std::lock_guard<std::mutex> g(o->mu);
  o->states.push_back(static_cast<int>(100 + status / 100));  // 102 for a 2xx reply
  EXPECT_NE(std::string(headers, len).find("X-Hook: yes"), std::string::npos);
  EXPECT_NE(userData, nullptr);
}

TEST_F(WbRoundTrip, HeaderHookSeesEveryReply) {
  Response resp = Response::Text(200, "<ok/>");
  resp.headers.push_back({"X-Hook", "yes"});
  server.Route("GET", "/meetingapi/meeting/getDeadLine", resp);
  loHttpSetHeaderHook(&HeaderHook);
  TWbSdkRequest* r = NewRequest(emWbMode_Plain);
  auto p = Record<TWbSdkNoParams>();
  ASSERT_EQ(WbSdkStartRequest(r, 93, &p), 0);
  ASSERT_TRUE(outcome.Wait());
  std::lock_guard<std::mutex> g(outcome.mu);
  EXPECT_EQ(outcome.states, (std::vector<int>{1, 2, 102, 4}));
}

using nimbotest::TempDir;

TEST_F(WbRoundTrip, PortraitUploadSendsFieldsAndThePicture) {
  TempDir dir;
  server.Route("POST", "/api5/users/confirmPortrait", Response::Text(200, "<ok/>"));
  TWbSdkRequest* r = NewRequest(emWbMode_Cookie);
  auto p = Record<TWbSdkPortraitParams>();
  p.x1 = 1;
  p.y1 = 2;
  p.width = 30;
  p.height = 40;
  Set(p.path, dir.Write("me.png", std::string("\x89PNG\0data", 9)));
  ASSERT_EQ(wbRequestApi55(r, r, &p), 0);
  ASSERT_TRUE(outcome.Wait());
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].target, "/api5/users/confirmPortrait");
  EXPECT_EQ(reqs[0].Header("Cookie").value_or(""), "SSO=s1;");
  auto parts = cloudsim::ParseMultipart(reqs[0]);
  ASSERT_TRUE(parts.has_value());
  ASSERT_EQ(parts->size(), 6u);
  const char* names[] = {"account_token", "x1", "y1", "width", "height"};
  const char* values[] = {"tok-secret", "1", "2", "30", "40"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ((*parts)[i].name, names[i]);
    EXPECT_EQ((*parts)[i].data, values[i]);
  }
  EXPECT_EQ((*parts)[5].name, "file");
  EXPECT_EQ((*parts)[5].filename, "me.png");
  EXPECT_EQ((*parts)[5].content_type, "image/png");
  EXPECT_EQ((*parts)[5].data, std::string("\x89PNG\0data", 9));
}

TEST_F(WbRoundTrip, MessageUploadSendsTheStatusAndEveryFile) {
  TempDir dir;
  server.Route("POST", "/tsoapi/messages/upload", Response::Text(200, "<ok/>"));
  TWbSdkRequest* r = NewRequest(emWbMode_Plain);
  auto p = Record<TWbSdkUploadParams>();
  Set(p.status, "50% done & more");
  p.fileCount = 2;
  Set(p.paths[0], dir.Write("one.txt", "first"));
  Set(p.paths[1], dir.Write("two.gif", "second"));
  ASSERT_EQ(wbRequestApi57(r, r, &p), 0);
  ASSERT_TRUE(outcome.Wait());
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  auto parts = cloudsim::ParseMultipart(reqs[0]);
  ASSERT_TRUE(parts.has_value());
  ASSERT_EQ(parts->size(), 4u);
  EXPECT_EQ((*parts)[1].name, "status");
  EXPECT_EQ((*parts)[1].data, "50%25 done & more");  // decoded once, as the protocol has it
  EXPECT_EQ((*parts)[2].filename, "one.txt");
  EXPECT_EQ((*parts)[2].data, "first");
  EXPECT_EQ((*parts)[3].filename, "two.gif");
  EXPECT_EQ((*parts)[3].content_type, "image/gif");
}

// ---- the form-adding interface -------------------------------------------------------

struct FormLog {
  std::vector<std::string> items;
};

int FormAdd(void* context, void* arg, ...) {
  auto* log = static_cast<FormLog*>(context);
  EXPECT_EQ(arg, reinterpret_cast<void*>(5));
  va_list ap;
  va_start(ap, arg);
  std::string item;
  const char* buffer = nullptr;
  for (;;) {
    const int code = va_arg(ap, int);
    if (code == emWbForm_End) break;
    if (code == emWbForm_BufferLength) {
      const long n = va_arg(ap, long);
      item += "len=" + std::to_string(n) + ";" + std::string(buffer, static_cast<size_t>(n)) + ";";
    } else if (code == emWbForm_BufferPtr) {
      buffer = va_arg(ap, const char*);
    } else {
      item += std::to_string(code) + "=" + va_arg(ap, const char*) + ";";
    }
  }
  va_end(ap);
  log->items.push_back(item);
  return 0;
}

TEST(WbUploadForm, BuildAddsFieldsAndReadableFiles) {
  TempDir dir;
  TWbSdkUploadForm* form = wbNewUploadForm();
  Set(form->fieldName, "file");
  Set(form->formText, "a=x%20y&b=&=c&d=%zz&e");
  form->fileCount = 4;
  Set(form->paths[0], dir.Write("f1.txt", "one"));
  Set(form->paths[1], "/nonexistent/file");
  Set(form->paths[2], "");
  Set(form->paths[3], dir.Write("f2.txt", "two"));
  FormLog log;
  EXPECT_EQ(wbBuildUploadForm(&log, reinterpret_cast<void*>(5), &FormAdd, form), 4);
  ASSERT_EQ(log.items.size(), 4u);
  EXPECT_EQ(log.items[0], "1=a;4=x y;");
  EXPECT_EQ(log.items[1], "1=d;4=%zz;");
  EXPECT_EQ(log.items[2], "1=file;11=" + std::string(form->paths[0]) + ";len=3;one;");
  EXPECT_EQ(log.items[3], "1=file;11=" + std::string(form->paths[3]) + ";len=3;two;");
  EXPECT_EQ(form->length, 3u);
  wbFreeUploadForm(form);  // both files' contents go with it
  wbFreeUploadForm(nullptr);
}

}  // namespace
