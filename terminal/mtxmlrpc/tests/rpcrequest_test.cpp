// The checks of a request's header and body before the library sees it.
#include <gtest/gtest.h>

#include <string>

#include "mtrpcrequest.h"
#include "mtxmlrpc/mtrpcserver.h"
#include "rpc_test_util.h"

namespace {

using rpctest::CallXml;
using rpctest::NestedParam;

// The fixed last CRLF is the blank line that ends the header, so every header line passed in must
// carry its own CRLF. Rows that need HTTP/1.0 or bare newlines spell out the whole head instead.
std::string Head(const std::string& lines) { return "POST /RPC2 HTTP/1.1\r\n" + lines + "\r\n"; }

TEST(RpcHead, RefusesPagesForeignHostsAndBadLengths) {
  const struct {
    const char* what;
    std::string head;
    int status;
  } rows[] = {
      {"plain", Head("Host: 127.0.0.1:8000\r\nContent-Length: 10\r\n"), 0},
      {"no host", Head("Content-Length: 10\r\n"), 0},
      {"localhost", Head("Host: LocalHost:12581\r\nContent-Length: 10\r\n"), 0},
      {"other loopback", Head("Host: 127.8.9.10\r\nContent-Length: 10\r\n"), 0},
      {"ipv6 loopback", Head("Host: [::1]:80\r\nContent-Length: 10\r\n"), 0},
      {"bare newlines", "POST /RPC2 HTTP/1.1\nHost: localhost\nContent-Length: 10\n\n", 0},
      {"origin", Head("Origin: http://page.example\r\nContent-Length: 10\r\n"), 403},
      {"referer any case", Head("rEfErEr: http://page.example/x\r\nContent-Length: 10\r\n"), 403},
      {"rebound name", Head("Host: rebind.example:12581\r\nContent-Length: 10\r\n"), 403},
      {"name ending in loopback", Head("Host: 127.0.0.1.rebind.example\r\nContent-Length: 10\r\n"), 403},
      {"localhost suffix", Head("Host: localhost.rebind.example\r\nContent-Length: 10\r\n"), 403},
      {"hex address", Head("Host: 0x7f.0.0.1\r\nContent-Length: 10\r\n"), 403},
      {"other ipv6", Head("Host: [::2]\r\nContent-Length: 10\r\n"), 403},
      {"bad port", Head("Host: 127.0.0.1:80x\r\nContent-Length: 10\r\n"), 403},
      {"empty host", Head("Host:\r\nContent-Length: 10\r\n"), 403},
      {"two hosts", Head("Host: 127.0.0.1\r\nHost: localhost\r\nContent-Length: 10\r\n"), 400},
      {"no length", Head("Host: 127.0.0.1\r\n"), 411},
      {"two lengths", Head("Content-Length: 10\r\nContent-Length: 10\r\n"), 400},
      {"signed length", Head("Content-Length: +10\r\n"), 400},
      {"zero length", Head("Content-Length: 0\r\n"), 400},
      {"chunked", Head("Transfer-Encoding: chunked\r\n"), 400},
      {"at the limit", Head("Content-Length: 65536\r\n"), 0},
      {"over the limit", Head("Content-Length: 65537\r\n"), 413},
      {"huge", Head("Content-Length: 999999999999\r\n"), 413},
  };
  for (const auto& r : rows) {
    // The rows write the limit out as 65536 and 65537, while the call passes MTRPC_BODY_MAX.
    // Changing that constant means changing those two rows and the length expected below.
    const TMtRpcHead h = MtRpcParseHead(r.head, MTRPC_BODY_MAX);
    EXPECT_EQ(h.nStatus, r.status) << r.what;
    if (r.status == 0) {
      // The row is picked by its label, so renaming "at the limit" would make it expect 10. Any
      // other accepted row has to declare a length of 10.
      EXPECT_EQ(h.dwLength, r.what == std::string("at the limit") ? 65536u : 10u) << r.what;
    }
  }
}

// HTTP/1.1 keeps the connection unless told to close, HTTP/1.0 closes it unless told to keep it.
// The body length of 1 is far below the limit of 100, so the length plays no part in the result.
TEST(RpcHead, KeepAliveFollowsTheVersion) {
  EXPECT_TRUE(MtRpcParseHead(Head("Content-Length: 1\r\n"), 100).bKeepAlive);
  EXPECT_FALSE(MtRpcParseHead(Head("Connection: close\r\nContent-Length: 1\r\n"), 100).bKeepAlive);
  EXPECT_FALSE(MtRpcParseHead("POST /RPC2 HTTP/1.0\r\nContent-Length: 1\r\n\r\n", 100).bKeepAlive);
  EXPECT_TRUE(MtRpcParseHead("POST /RPC2 HTTP/1.0\r\nConnection: keep-alive\r\nContent-Length: 1\r\n\r\n", 100)
                  .bKeepAlive);
}

// The levels are closed here, so the XML is well-formed and depth alone can fail it. At 43 bytes a
// level, 3000 arrays take 129000 bytes, more than a served body may have; that works because the
// check is called directly, without the header's length limit.
std::string Deep(int levels, char kind) { return CallXml("Echo", NestedParam(levels, kind)); }

// The limit counts arrays and structs, not elements: eight nested arrays are already 24 nested
// elements and pass, the ninth array is refused. The expected results also fix which finding wins
// when a body has more than one fault.
TEST(RpcBody, CountsTheStructureNotTheText) {
  // Text that looks like markup, in places the library's own parser would read it.
  std::string cdataFool = "<param><value><string><![CDATA[";
  // Counted as text, these 50 closing pairs would offset real nesting. The row puts 3000 real
  // arrays behind them and still expects the markup result, because the CDATA section comes first.
  for (int i = 0; i < 50; i++) cdataFool += "</array></struct>";
  cdataFool += "]]></string></value></param>";
  std::string words;
  // Escaped references are fine inside a value, while the "reference in name" row below refuses
  // one inside the method name.
  for (int i = 0; i < 20; i++) words += "<param><value><string>&lt;array&gt;&lt;struct&gt;</string></value></param>";
  std::string lookalikes = "<param><value>";
  // Twenty nested elements whose name merely begins with "array" go past eight levels and must
  // still pass, so names have to be compared whole, not by prefix.
  for (int i = 0; i < 20; i++) lookalikes += "<arrayish>";
  for (int i = 0; i < 20; i++) lookalikes += "</arrayish>";
  lookalikes += "</value></param>";
  // The entity would expand to just 60 characters, six times ten, so the refusal must come from
  // the declaration itself and not from the size of the result.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
      "<methodCall><methodName>Echo</methodName><params><param><value>&b;</value></param></params></methodCall>";
  // The "cut" row stops after 60 bytes, inside the closing tag of the method name ("</methodNam"),
  // so its three arrays are not reached. The "nested multicall" row holds three levels (array,
  // struct, array) and passes, since this check does not judge which method is called.
  const struct {
    const char* what;
    std::string body;
    EmMtRpcBody result;
  } rows[] = {
      {"flat", CallXml("SetData", "<param><value>k</value></param>"), emMtRpcBodyOk},
      {"no params", "<methodCall><methodName>system.listMethods</methodName></methodCall>", emMtRpcBodyOk},
      {"eight arrays", Deep(8, 'a'), emMtRpcBodyOk},
      {"eight mixed", Deep(8, 'm'), emMtRpcBodyOk},
      {"nine arrays", Deep(9, 'a'), emMtRpcBodyTooDeep},
      {"nine structs", Deep(9, 's'), emMtRpcBodyTooDeep},
      {"3000 arrays", Deep(3000, 'a'), emMtRpcBodyTooDeep},
      {"3000 structs", Deep(3000, 's'), emMtRpcBodyTooDeep},
      {"3000 mixed", Deep(3000, 'm'), emMtRpcBodyTooDeep},
      {"nested multicall", rpctest::NestedMulticall(0), emMtRpcBodyOk},  // refused by name, later
      {"escaped tag words", CallXml("Echo", words), emMtRpcBodyOk},
      {"look-alike elements", CallXml("Echo", lookalikes), emMtRpcBodyOk},
      {"cdata closing tags", CallXml("Echo", cdataFool + NestedParam(3000, 'a')), emMtRpcBodyMarkup},
      {"comment", "<methodCall><!-- <methodName>x</methodName> --><methodName>Echo</methodName></methodCall>",
       emMtRpcBodyMarkup},
      {"processing instruction", "<methodCall><?pi x?><methodName>Echo</methodName></methodCall>",
       emMtRpcBodyMarkup},
      {"entities", laughs, emMtRpcBodyMarkup},
      {"not xml", "hello, this is not XML", emMtRpcBodyNotXml},
      {"cut", Deep(3, 'a').substr(0, 60), emMtRpcBodyNotXml},
      {"junk after", CallXml("Echo", "") + "<x/>", emMtRpcBodyNotXml},
      {"not utf-8", "<methodCall><methodName>Get\xff\xfe</methodName></methodCall>", emMtRpcBodyNotXml},
      {"latin-1 name",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><methodCall><methodName>Get\xe9</methodName></methodCall>",
       emMtRpcBodyBadMethodName},
      {"response", "<methodResponse><params/></methodResponse>", emMtRpcBodyNotCall},
      {"no name", "<methodCall><params/></methodCall>", emMtRpcBodyNotCall},
      {"two names", "<methodCall><methodName>A</methodName><methodName>B</methodName></methodCall>",
       emMtRpcBodyNotCall},
      {"name deeper", "<methodCall><params><methodName>A</methodName></params></methodCall>", emMtRpcBodyNotCall},
      {"empty name", "<methodCall><methodName></methodName></methodCall>", emMtRpcBodyBadMethodName},
      {"blank in name", "<methodCall><methodName> Echo</methodName></methodCall>", emMtRpcBodyBadMethodName},
      {"reference in name", "<methodCall><methodName>Ec&#104;o</methodName></methodCall>",
       emMtRpcBodyBadMethodName},
      {"attribute on name", "<methodCall><methodName a=\"1\">Echo</methodName></methodCall>",
       emMtRpcBodyBadMethodName},
      {"long name", "<methodCall><methodName>" + std::string(200, 'a') + "</methodName></methodCall>",
       emMtRpcBodyBadMethodName},
  };
  for (const auto& r : rows) {
    // A fresh string for each row keeps a name found in one body from showing up in the next. The
    // name itself is compared once, after the loop.
    std::string method;
    EXPECT_EQ(MtRpcCheckBody(r.body.data(), r.body.size(), MTRPC_NESTING_MAX, &method), r.result) << r.what;
  }
  std::string method;
  const std::string flat = CallXml("SetData", "");
  ASSERT_EQ(MtRpcCheckBody(flat.data(), flat.size(), MTRPC_NESTING_MAX, &method), emMtRpcBodyOk);
  EXPECT_EQ(method, "SetData");
  // A null pointer with length zero must give a result like any other bad body. The string still
  // holds "SetData" from the call above, so nothing is asserted about it here.
  EXPECT_EQ(MtRpcCheckBody(nullptr, 0, MTRPC_NESTING_MAX, &method), emMtRpcBodyNotXml);
}

}  // namespace
