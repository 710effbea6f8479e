// The account being signed in, as the login window fills it, and the signed-
// in account's record, as the platform gives it.
//
// Thread safety: LoginData belongs to the main thread (the login window, the
// settings window and the login model's logic all run there). A ContactData
// is not changed once it is published through NimboQenModel.
#ifndef SHELLMODEL_LOGINDATA_H
#define SHELLMODEL_LOGINDATA_H

#include <string>

class LoginData {
 public:
  ~LoginData() { clearPassword(); }

  std::string userName;
  // In memory only; wiped when cleared and when the object goes.
  std::string password;
  bool isSavePassword = false;
  bool isAutoLogin = false;
  std::string modelName;
  std::string version;
  bool isAutoLoginAddress = false;
  std::string address;

  void clearPassword();
};

class ContactData {
 public:
  std::string stid;
  std::string jid;
  std::string account;
  std::string email;
  std::string e164;
  std::string mobileNumber;
  std::string userDomainStid;
  std::string userDomainName;
  std::string deviceType;
  std::string name;
  std::string brief;
  std::string virtualRoomId;
};

#endif  // SHELLMODEL_LOGINDATA_H
