// The web view and its bridge against the page host's test pages, on a real
// WebEngine (Xvfb when the tests run as the suite does).
#include "webview/webview.h"

#include <gtest/gtest.h>

#include <QWebEngineProfile>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>
#include <QWebEngineView>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloudsim/page_host.h"
#include "uikittest/kit_test.h"
#include "webview/scriptbridge.h"
#include "webviewtest/sanitizer_options.h"

namespace {

constexpr int kPageMs = 60000;

class WebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    webview::WebView::setTrustedCaFile(ca_.ca_file());
    view_ = std::make_unique<webview::WebView>();
    view_->resize(400, 300);
    view_->show();
    view_->setFinishLoadHandler([this] { ++finished_; });
    view_->setWindowObjectClearedHandler([this] { ++resets_; });
    view_->setLoadFailedHandler([this](const webview::LoadFailure& f) { failures_.push_back(f); });
  }
  void TearDown() override {
    bridge_.reset();
    view_.reset();
    webview::WebView::setTrustedCaFile("");
  }

  // The page's value of script, as JSON text.
  std::string evaluate(const std::string& script) {
    std::optional<std::string> out;
    view_->runJavaScript("JSON.stringify(" + script + ")",
                         [&out](const std::string& v) { out = v; });
    loop_.runUntil([&] { return out.has_value(); }, kPageMs);
    return out.value_or("<no answer>");
  }
  bool waitFor(const std::function<bool()>& done) { return loop_.runUntil(done, kPageMs); }

  uikittest::KitRunLoop loop_;
  cloudsim::TestCa ca_;
  cloudsim::PageHost host_{ca_};
  std::unique_ptr<webview::WebView> view_;
  std::unique_ptr<webview::ScriptBridge> bridge_;
  int finished_ = 0;
  int resets_ = 0;
  std::vector<webview::LoadFailure> failures_;
};

TEST(WebViewOrigin, IsTheHttpsOriginOfTheAddressOnly) {
  EXPECT_EQ("https://cdn.example:443", webview::httpsOriginOf("https://CDN.example/a/b?x=1"));
  EXPECT_EQ("https://127.0.0.1:8443", webview::httpsOriginOf("https://127.0.0.1:8443/x"));
  EXPECT_EQ(std::nullopt, webview::httpsOriginOf("http://cdn.example/a"));
  EXPECT_EQ(std::nullopt, webview::httpsOriginOf("file:///etc/passwd"));
  EXPECT_EQ(std::nullopt, webview::httpsOriginOf("not an address"));
}

// The sandbox counts as off only when the environment turns it off.
TEST(WebViewSandbox, IsOffOnlyWhenTheEnvironmentSaysSo) {
  struct Env {
    const char* name;
    std::optional<std::string> saved;
  } env[] = {{"QTWEBENGINE_CHROMIUM_FLAGS", {}}, {"QTWEBENGINE_DISABLE_SANDBOX", {}}};
  for (Env& e : env) {
    if (const char* v = getenv(e.name)) e.saved = v;
  }
  struct Case {
    const char* flags;
    const char* disable;
    bool off;
  };
  const Case cases[] = {
      {nullptr, nullptr, false},
      {"--enable-logging --no-sandbox", nullptr, true},
      {"--disable-gpu", nullptr, false},
      {nullptr, "1", true},
      {nullptr, "0", false},
      {nullptr, "", false},
  };
  const auto put = [](const char* name, const char* value) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  for (const Case& c : cases) {
    put(env[0].name, c.flags);
    put(env[1].name, c.disable);
    EXPECT_EQ(c.off, webview::sandboxDisabled())
        << (c.flags ? c.flags : "-") << " / " << (c.disable ? c.disable : "-");
  }
  for (const Env& e : env) put(e.name, e.saved ? e.saved->c_str() : nullptr);
}

// Calls made before the page side is ready wait, in order; the page gets
// them as objects, its answer reaches the reply callback, and a page call
// reaches the handler of its name only.
// A web pane costs a page only once it loads, and a view of the page only
// once it is seen.
TEST(WebViewContexts, TheLibraryAsksForSharedGlContextsBeforeTheApplication) {
  uikittest::KitRunLoop loop;
  EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
}

TEST_F(WebViewTest, APageIsMadeByTheFirstLoadAndItsViewByTheFirstShow) {
  EXPECT_EQ(nullptr, view_->findChild<QWebEngineView*>());
  EXPECT_EQ("", view_->currentAddress());
  bool ran = false;
  view_->runJavaScript("1", [&](const std::string&) { ran = true; });
  loop_.runUntilIdle();
  EXPECT_FALSE(ran);

  view_->hide();
  const std::string url = host_.Url(cloudsim::PageHost::kChatRoomPath);
  view_->loadRequest(url);
  ASSERT_TRUE(waitFor([&] { return finished_ >= 1; }))
      << (failures_.empty() ? "" : failures_[0].reason);
  EXPECT_EQ(nullptr, view_->findChild<QWebEngineView*>());
  EXPECT_EQ("2", evaluate("1 + 1"));
  view_->show();
  auto* engine = view_->findChild<QWebEngineView*>();
  ASSERT_NE(nullptr, engine);
  EXPECT_EQ(engine->geometry(), view_->rect());
  EXPECT_EQ(url, view_->currentAddress());
}

// The pages' profile lives while a page does: two views share it, it goes
// after the last view, and a view after that loads with a new one.
TEST_F(WebViewTest, TheProfileGoesWithTheLastPageAndComesBackForTheNext) {
  const auto profiles = [] { return QCoreApplication::instance()->findChildren<QWebEngineProfile*>().size(); };
  const std::string url = host_.Url(cloudsim::PageHost::kChatRoomPath);
  view_->loadRequest(url);
  ASSERT_TRUE(waitFor([&] { return finished_ >= 1; })) << (failures_.empty() ? "" : failures_[0].reason);
  auto other = std::make_unique<webview::WebView>();
  int otherFinished = 0;
  other->setFinishLoadHandler([&] { ++otherFinished; });
  other->loadRequest(url);
  ASSERT_TRUE(waitFor([&] { return otherFinished >= 1; }));
  EXPECT_EQ(profiles(), 1);
  other.reset();
  loop_.runUntilIdle();
  EXPECT_EQ(profiles(), 1);
  EXPECT_EQ("2", evaluate("1 + 1"));

  view_.reset();
  EXPECT_TRUE(waitFor([&] { return profiles() == 0; }));
  // The next page gets a profile of its own.
  view_ = std::make_unique<webview::WebView>();
  view_->setFinishLoadHandler([this] { ++finished_; });
  view_->loadRequest(url);
  ASSERT_TRUE(waitFor([&] { return finished_ >= 2; }));
  EXPECT_EQ(profiles(), 1);
  EXPECT_EQ("2", evaluate("1 + 1"));
}

TEST_F(WebViewTest, QueuedCallsReachThePageInOrderAndPageCallsReachTheirHandler) {
  bridge_ = webview::ScriptBridge::bridgeForWebView(view_.get());
  std::vector<std::string> sent;
  bridge_->registerHandler("sendMessage", [&](const std::string& d) { sent.push_back(d); });
  view_->addWindowProperty("qenmeetingMac");
  std::vector<nlohmann::json> replies;
  bridge_->callHandler("msgInvoke", {{"action", "first"}, {"param", "1"}});
  bridge_->callHandler("msgInvoke", {{"action", "second"}, {"param", "\"'\\\n</script>"}},
                       [&](const nlohmann::json& r) { replies.push_back(r); });
  EXPECT_EQ(2u, bridge_->queuedCalls());
  view_->loadRequest(host_.Url(cloudsim::PageHost::kChatRoomPath));
  ASSERT_TRUE(waitFor([&] { return replies.size() == 1 && finished_ >= 1; }))
      << (failures_.empty() ? "" : failures_[0].reason);
  EXPECT_EQ(1, resets_);
  EXPECT_EQ(0u, bridge_->queuedCalls());
  EXPECT_EQ(nlohmann::json({{"received", 2}}), replies[0]);
  EXPECT_EQ(R"([{"action":"first","param":"1"},{"action":"second","param":"\"'\\\n</script>"}])",
            evaluate("window.nimboReceived"));
  // The window property is a plain object with nothing to call.
  EXPECT_EQ(R"("object:0:true")",
            evaluate("typeof window.qenmeetingMac + ':' + Object.keys(window.qenmeetingMac).length"
                     " + ':' + Object.isFrozen(window.qenmeetingMac)"));

  evaluate("document.getElementById('box').value = 'hello', "
           "document.getElementById('sendButton').click(), "
           "nimboBridge.callHandler('elsewhere', 'x'), 1");
  ASSERT_TRUE(waitFor([&] { return !sent.empty(); }));
  EXPECT_EQ(std::vector<std::string>{R"({"text":"hello"})"}, sent);
  EXPECT_TRUE(failures_.empty());
}

// A reload is a new document: the property is there again and calls wait
// for the new page side.
TEST_F(WebViewTest, EveryNewDocumentGetsThePropertyAndTheBridgeAgain) {
  bridge_ = webview::ScriptBridge::bridgeForWebView(view_.get());
  view_->addWindowProperty("qenmeetingMac");
  view_->loadRequest(host_.Url(cloudsim::PageHost::kSubtitlePath));
  ASSERT_TRUE(waitFor([&] { return resets_ == 1 && finished_ == 1; }));
  view_->loadRequest(host_.Url(cloudsim::PageHost::kSubtitlePath) + "?again=1");
  ASSERT_TRUE(waitFor([&] { return resets_ == 2 && finished_ == 2; }));
  EXPECT_EQ("\"object\"", evaluate("typeof window.qenmeetingMac"));
  int answered = 0;
  bridge_->callHandler("msgInvoke", {{"action", "onScrollBottom"}, {"param", "zh"}},
                       [&](const nlohmann::json&) { ++answered; });
  ASSERT_TRUE(waitFor([&] { return answered == 1; }));
  EXPECT_EQ(R"([{"action":"onScrollBottom","param":"zh"}])", evaluate("window.nimboReceived"));
}

// Another origin never loads, in the main frame or in a sub-frame, and a
// non-https address is refused before anything loads. Each blocked attempt
// is followed by an allowed one whose end the test waits for.
TEST_F(WebViewTest, OtherOriginsAndPlainAddressesAreRefused) {
  cloudsim::PageHost other(ca_);
  const std::string page = host_.Url(cloudsim::PageHost::kSubtitlePath);
  view_->loadRequest(page);
  ASSERT_TRUE(waitFor([&] { return finished_ == 1; }));
  const std::string otherPage = nlohmann::json(other.Url(cloudsim::PageHost::kSubtitlePath)).dump();
  evaluate("(function () {"
           " var a = document.createElement('iframe'); a.src = " + otherPage + ";"
           " document.body.appendChild(a);"
           " var b = document.createElement('iframe'); b.src = " + nlohmann::json(page + "?frame=1").dump() + ";"
           " b.onload = function () { window.nimboFrameLoaded = true; };"
           " document.body.appendChild(b); return 1; })()");
  ASSERT_TRUE(waitFor([&] { return evaluate("window.nimboFrameLoaded === true") == "true"; }));
  evaluate("location.href = " + otherPage);
  evaluate("location.href = " + nlohmann::json(page + "?after=1").dump());
  ASSERT_TRUE(waitFor([&] { return finished_ == 2; }));
  EXPECT_EQ(page + "?after=1", view_->currentAddress());
  EXPECT_EQ(0u, other.server().RequestCount());

  view_->loadRequest("http://127.0.0.1:1/x");
  ASSERT_TRUE(waitFor([&] { return !failures_.empty(); }));
  EXPECT_EQ("not an https address", failures_.back().reason);
}

// A certificate the CA file does not vouch for fails the load; without the
// CA file even the test CA's certificate does.
TEST_F(WebViewTest, CertificatesOutsideTheTrustedCaFailTheLoad) {
#if defined(__SANITIZE_THREAD__)
  // Chromium's threads handle the refused certificate in strings of the C++
  // library, whose copies the race checker sees while Chromium's own locks
  // are left out (they are the library's, called_from_lib): it reads them
  // as racing. Nothing of ours runs on those threads.
  GTEST_SKIP() << "Chromium's certificate threads are not followed by the race checker";
#endif
  cloudsim::HttpServer untrusted(cloudsim::ServerOptions::Https(ca_, cloudsim::CertKind::kUntrusted));
  untrusted.Route("GET", "/p", cloudsim::Response::Text(200, "<p>x</p>", "text/html"));
  view_->loadRequest(untrusted.Url("/p"));
  ASSERT_TRUE(waitFor([&] { return failures_.size() == 1; }));
  EXPECT_EQ(0, finished_);

  webview::WebView::setTrustedCaFile("");
  cloudsim::PageHost fresh(ca_);
  view_->loadRequest(fresh.Url(cloudsim::PageHost::kSubtitlePath));
  ASSERT_TRUE(waitFor([&] { return failures_.size() == 2; }));
  EXPECT_EQ(0, finished_);
  EXPECT_EQ(0u, fresh.server().RequestCount());
}

TEST_F(WebViewTest, AlertsGoToTheHandlerWithoutAPanel) {
  std::vector<std::string> alerts;
  view_->setAlertHandler([&](const std::string& m) { alerts.push_back(m); });
  view_->loadRequest(host_.Url(cloudsim::PageHost::kSubtitlePath));
  ASSERT_TRUE(waitFor([&] { return finished_ == 1; }));
  evaluate("alert('hi there'), 1");
  EXPECT_EQ(std::vector<std::string>{"hi there"}, alerts);
}

}  // namespace
