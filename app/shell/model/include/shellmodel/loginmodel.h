// The login model: signs in and out through the bridge, keeps the progress
// in the login state, guards it with a 60-second login timer and a
// 10-second logout timer, follows the network, keeps the last user and
// publishes the signed-in account.
//
// Sign-in: address (DNS) -> access point (1375) -> account token (4071) ->
// platform API (1402) -> account information (6086) and signalling
// registration (2109, reason 100 = signed in).
//
// States: 0 idle, 1 signing in, 2 cancelled, 3 signed in, 4 signing out.
//
// A refusal of any step ends the sign-in when it arrives; the login timer is
// for silence. A sign-in that fails or is cancelled with the login form in
// front signs out of every server it reached, so nothing stays signed in or
// keeps trying behind the form; behind the main panel the timer still gives
// up an access-point login that got no answer, closing its connection.
//
// Thread safety: the operations may be called from any thread; the model's
// logic, its timers and every block call run on the main queue. The DNS
// lookup runs on a worker of the global queue; bridge notifications are
// copied on the bridge queue and handled on the main queue. Construct and
// destroy on the main thread.
#ifndef SHELLMODEL_LOGINMODEL_H
#define SHELLMODEL_LOGINMODEL_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/notification.h"
#include "foundation/timer.h"
#include "mtconvert/mtapirecords.h"
#include "shellmodel/nimboqenmodel.h"

class LoginData;

enum : int32_t {
  kLoginStateIdle = 0,
  kLoginStateLoggingIn = 1,
  kLoginStateCancelled = 2,
  kLoginStateLoggedIn = 3,
  kLoginStateLoggingOut = 4,
};

// The generic failure code of the login result.
constexpr uint64_t kLoginFailGeneric = 21000;
// The access point's code of a wrong user name or password; the model
// reports it too for a password the access point cannot take.
constexpr uint64_t kLoginFailWrongPassword = 22001;
// The access point's codes for a login that got no reply to read, by what
// the connection met, and for a success reply without the servers the
// sign-in goes on with.
constexpr uint64_t kLoginFailNoConnection = 24001;
constexpr uint64_t kLoginFailCertUntrusted = 24002;
constexpr uint64_t kLoginFailCertWrongHost = 24003;
constexpr uint64_t kLoginFailTls = 24004;
constexpr uint64_t kLoginFailNoReply = 24005;
constexpr uint64_t kLoginFailIncompleteReply = 24006;
// The platform's account information did not come, or could not be read
// (no user, no name, another account): the panel would not know whom it
// shows.
constexpr uint64_t kLoginFailAccountInfo = 24007;
// The password fields of the terminal's records hold this many bytes.
constexpr size_t kPasswordMaxBytes = 64;

// The login window's line for a failed sign-in's code: the wrong-password
// text, the other-device text, the connection text for no connection at
// all, else "try again later"; nothing for 159. The reason itself goes to
// the log only.
std::optional<std::string> LoginFailText(uint64_t code);

class LoginModel : public NimboQenModel {
 public:
  static constexpr std::chrono::seconds kLoginTimeout{60};
  static constexpr std::chrono::seconds kLogoutTimeout{10};
  static constexpr std::chrono::seconds kReloginDelay{2};

  LoginModel();
  ~LoginModel() override;

  std::shared_ptr<LoginData> loginData() const { return loginData_; }
  int32_t loginState() const { return loginState_; }
  bool logoutInitiative() const { return logoutInitiative_; }
  bool isAutoLoginPasswordWrong() const { return isAutoLoginPasswordWrong_; }
  TMtXAPSvr_Api tMtXApsServer() const { return tMtXApsServer_; }
  bool loginTimerRunning() const { return loginTimeoutTimer_ != nullptr; }
  bool logoutTimerRunning() const { return logoutTimeoutTimer_ != nullptr; }

  // Set on the main thread; called on the main queue.
  std::function<void(bool success, uint64_t code)> loginResultBlock;
  std::function<void(bool resolved, bool)> loginPrepareBlock;
  std::function<void(bool signedInElsewhere, bool byUser)> logoutResultBlock;
  std::function<void(bool available)> netWorkBlock;
  std::function<void(int32_t state)> loginStateBlock;
  std::function<void(bool)> getLoginUserInfoBlock;
  // Once a run: a password that was to be remembered could not be kept (no
  // password store answered); the sign-in goes on.
  std::function<void()> passwordNotRememberedBlock;

  // Neither flag changes the sign-in.
  void login(bool foreground, bool isForeground);
  void autoLogin();
  bool isAutoLogin() const;
  void cancelLogin();
  // The second flag is not used.
  void logout(bool byUser, bool isBackground);
  void logoutWhenAutoLoginPasswordWrong();
  void reLoginCsvByLoginAtOtherDevice();

  // The texts of the account record the account information carries.
  static void translateMicroBlogInfo(const TMTWbParse_Velt_EntUser_Api& info, ContactData* data);

 private:
  void readLastUserInformation();
  void runLogin();
  void setApsAddress();
  void addressResolved(uint64_t generation, uint32_t ip);
  void loginAps();
  void loginCsv();
  void logoutCsv();
  // Signs out of the signalling service, the platform API and the access
  // point, which stops their retries, heartbeat and keep-alive too.
  void logoutServers();
  void logoutAllServer();
  void logoutResult();
  void saveLoginUserInformation();
  void passwordNotRemembered();
  // Reports a failed sign-in (its state already set) and stops the timer;
  // with the form in front it also signs out of every server.
  void loginFailed(uint64_t code);
  void loginTimeout();
  void startLoginTimer();
  void stopLoginTimer();
  void startLogoutTimer();
  void stopLogoutTimer();
  bool staleResult() const;

  void setLoginState(int32_t state);
  bool changeLoginState(int32_t from, int32_t to);

  void apsLoginResult(const TMtApsLoginErrcode_Api& result);
  void restGetPlatformAccountToken(const TRestErrorInfo_Api& error);
  void restPlatformApiLogin(const TRestErrorInfo_Api& error);
  void csvLoginResult(int32_t reason);
  // The registration's success, once the account information is read too.
  void csvSignedIn();
  void restGetAccountInfo(const TMTWbParse_Velt_EntUser_Api& info);
  void accountInfoFailed(const char* why);
  void receiveUserAnomalyNotify(int32_t code);
  void reachabilityChanged(int32_t status);

  std::shared_ptr<LoginData> loginData_;
  int32_t loginState_ = kLoginStateIdle;
  bool logoutInitiative_ = false;
  bool isAutoLoginPasswordWrong_ = false;
  TMtXAPSvr_Api tMtXApsServer_{};
  std::shared_ptr<foundation::Timer> loginTimeoutTimer_;
  std::shared_ptr<foundation::Timer> logoutTimeoutTimer_;
  int32_t lastNetworkStatus_ = 0;
  bool passwordNotRememberedReported_ = false;
  // Whether the access point answered this sign-in; at the time-out a
  // request still waiting is given up.
  bool apsAnswered_ = false;
  // The token or platform-login step waits on the platform: at the time-out
  // its request is given up too.
  bool platformWaiting_ = false;
  // Moves with every sign-in, so a lookup of an earlier one is dropped.
  uint64_t loginGeneration_ = 0;
  // The account information of this sign-in: the registration's success is
  // reported only once it is read, and a failure to read it fails the
  // sign-in.
  enum class AccountStep { kNone, kAsked, kRead, kFailed };
  AccountStep accountStep_ = AccountStep::kNone;
  bool csvSignedInWaiting_ = false;
  // Blocks queued on the main queue find the model gone through this.
  std::shared_ptr<bool> alive_;
};

#endif  // SHELLMODEL_LOGINMODEL_H
