// Kept apart so that only its callers pull the XML helpers in.
#include <cstring>

#include "httplib/loHttpUtil.h"
#include "httplib/xmlhelper.h"

int loHttpXmlSelfTest() {
  TiXmlElement* root = XmlParseRoot("<root><hello>&gt;&lt;</hello></root>", "selftest.xml");
  if (root == nullptr) return -1;
  int ok = 0;
  for (int i = 0; i < 2; ++i) {
    uint32_t len = 0;
    const char* text = XmlGetChildText("hello", root, &len);
    if (text != nullptr && len == 2 && strcmp(text, "><") == 0) ++ok;
  }
  XmlFreeNode(root);
  return ok == 2 ? 0 : -1;
}
