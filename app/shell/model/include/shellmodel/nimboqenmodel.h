// The base of every model and the application's process-wide state: the
// signed-in user, whether the stack has started, whether a meeting is on,
// the terminal type name and version.
//
// Thread safety: the class-side getters and setters may be called from any
// thread; object values are replaced whole, so a reader always gets a
// complete object. The instance flag belongs to the main thread.
#ifndef SHELLMODEL_NIMBOQENMODEL_H
#define SHELLMODEL_NIMBOQENMODEL_H

#include <memory>
#include <string>

class LoginData;
class ContactData;

class NimboQenModel {
 public:
  NimboQenModel() = default;
  // Removes the model as observer of every notification of the default
  // centre, so no handler reaches a model that is gone.
  virtual ~NimboQenModel();
  NimboQenModel(const NimboQenModel&) = delete;
  NimboQenModel& operator=(const NimboQenModel&) = delete;

  // Whether the login form is the front view (the login model reads it).
  bool viewControllerIsFirstResponse() const { return viewControllerIsFirstResponse_; }
  void setViewControllerIsFirstResponse(bool front) { viewControllerIsFirstResponse_ = front; }

  static std::shared_ptr<LoginData> getLoginData();
  static void setLoginData(std::shared_ptr<LoginData> data);
  static std::shared_ptr<const ContactData> getLoginUserContactData();
  static void setLoginUserContactData(std::shared_ptr<const ContactData> data);
  static bool getLoginPlatformApiSuccess();
  static void setLoginPlatformApiSuccess(bool success);
  static bool getIsInMeeting();
  static void setIsInMeeting(bool inMeeting);
  static bool getMtStarted();
  static void setMtStarted(bool started);
  // Empty when none was set.
  static std::string getMtTerminalTypeName();
  static void setMtTerminalTypeName(const std::string& name);
  static std::string getMtAppVersion();
  static void setMtAppVersion(const std::string& version);

  // Back to the start values (tests).
  static void resetApplicationState();

 private:
  bool viewControllerIsFirstResponse_ = false;
};

#endif  // SHELLMODEL_NIMBOQENMODEL_H
