// The JSON of the terminal's registration requests.
#include <gtest/gtest.h>

#include "mtisvinner.h"
#include "signalling/mtisv.h"

namespace {

TEST(IsvJson, TheRegistrationCarriesItsFieldsInStyledForm) {
  mt::TMtRegistCsvInfo info;
  info.set_device_type("NimboMac");
  info.set_version("5.1");
  info.set_force_register(true);
  EXPECT_EQ(
      "{\n"
      "   \"device_type\" : \"NimboMac\",\n"
      "   \"force_register\" : true,\n"
      "   \"msg_type\" : \"MT_CVS_USER_REGIST_REQ\",\n"
      "   \"seq\" : \"2454\",\n"
      "   \"token\" : \"t\\\"1\",\n"
      "   \"version\" : \"5.1\"\n"
      "}\n",
      MtIsvRegisterJson("t\"1", info));
}

TEST(IsvJson, UnregistrationAndAnEmptyTokenBeforeAnyArrived) {
  EXPECT_EQ(
      "{\n"
      "   \"msg_type\" : \"MT_CVS_USER_UNREG_REQ\",\n"
      "   \"seq\" : \"2455\",\n"
      "   \"token\" : \"\"\n"
      "}\n",
      MtIsvUnregisterJson(""));
}

}  // namespace
