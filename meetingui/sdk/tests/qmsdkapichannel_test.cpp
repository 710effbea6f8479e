// The signalling envelope: requests as sent and refused, received messages
// read member by member with their types checked, client responses, and
// events reduced to id, member and body.
#include "qmsdk/qmsdkapichannel.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "foundationtest/run_loop.h"

namespace api_channel_test {

using nlohmann::json;

TEST(SignallingEnvelope, RequestsCarryFreshUpperCaseIdsAndTheirTimeAndSendNineMembers) {
  foundationtest::TestRunLoop loop;
  loop.clock().SetWallNs(1700000000123456789);
  QMSDKApiChannelRequest r =
      QMSDKApiChannelRequest::requestWithTopic(QMSDKApiChannelTopicControl, "mute", {{"a", 1}});
  std::set<std::string> ids;
  for (const std::string& id : {*r.messageId, *r.requestId, QMSDKApiChannelRequest::createUUID()}) {
    ASSERT_EQ(36u, id.size()) << id;
    for (size_t i = 0; i < id.size(); i++) {
      if (i == 8 || i == 13 || i == 18 || i == 23) {
        EXPECT_EQ('-', id[i]) << id;
      } else {
        EXPECT_TRUE(isxdigit(static_cast<unsigned char>(id[i])) && !islower(id[i])) << id;
      }
    }
    EXPECT_EQ('4', id[14]) << id;
    ids.insert(id);
  }
  EXPECT_EQ(3u, ids.size());
  EXPECT_EQ(1700000000123, r.bornTime);
  EXPECT_EQ(r.bornTime, r.arriveTime);
  EXPECT_EQ(30.0, r.timeout);
  EXPECT_TRUE(r.callbackable);

  // Without "from" and "to" (the channel fills them) nothing is sent.
  EXPECT_FALSE(r.toJSONObject());
  EXPECT_FALSE(r.toJSONString());
  r.from = json{{"sessionId", "U1"}};
  r.to = json{{"sessionId", "system"}};
  const std::optional<json> wire = r.toJSONObject();
  ASSERT_TRUE(wire);
  EXPECT_EQ(9u, wire->size());
  EXPECT_EQ("mute", (*wire)["messageType"]);
  EXPECT_EQ(1700000000123, (*wire)["arriveTime"]);
  EXPECT_EQ(json({{"a", 1}}), (*wire)["body"]);
  ASSERT_TRUE(r.toJSONString());
  EXPECT_EQ(*wire, json::parse(*r.toJSONString()));

  // Each member missing, or an object member of another kind, refuses it.
  const struct {
    const char* member;
    void (*spoil)(QMSDKApiChannelRequest&);
  } kRows[] = {
      {"messageId", [](QMSDKApiChannelRequest& q) { q.messageId.reset(); }},
      {"requestId", [](QMSDKApiChannelRequest& q) { q.requestId.reset(); }},
      {"from", [](QMSDKApiChannelRequest& q) { q.from = json("U1"); }},
      {"to", [](QMSDKApiChannelRequest& q) { q.to.reset(); }},
      {"topic", [](QMSDKApiChannelRequest& q) { q.topic.reset(); }},
      {"messageType", [](QMSDKApiChannelRequest& q) { q.messageType.reset(); }},
      {"body", [](QMSDKApiChannelRequest& q) { q.body = json::array(); }},
  };
  for (const auto& row : kRows) {
    QMSDKApiChannelRequest spoilt = r;
    row.spoil(spoilt);
    EXPECT_FALSE(spoilt.toJSONObject()) << row.member;
    EXPECT_FALSE(spoilt.toJSONString()) << row.member;
  }
  // A text that is no UTF-8 cannot be written.
  QMSDKApiChannelRequest bad = r;
  bad.body = json{{"text", "\xff"}};
  EXPECT_TRUE(bad.toJSONObject());
  EXPECT_FALSE(bad.toJSONString());
}

TEST(SignallingEnvelope, ReceivedMembersAreReadByTheirTypeAndWrongOnesReadAsNone) {
  const QMSDKApiChannelResponse good(json::parse(R"({
      "messageId": "M", "requestId": "R", "topic": "meeting_control", "messageType": "mute",
      "responseMsg": "ok", "bornTime": 5, "arriveTime": 6.9, "response": true,
      "responseCode": 200, "from": "anything", "to": {"sessionId": "U1"},
      "data": {"x": 1}, "body": {"y": 2}})"));
  EXPECT_EQ("M", good.messageId);
  EXPECT_EQ("R", good.requestId);
  EXPECT_EQ("meeting_control", good.topic);
  EXPECT_EQ("mute", good.messageType);
  EXPECT_EQ("ok", good.responseMsg);
  EXPECT_EQ(5, good.bornTime);
  EXPECT_EQ(6, good.arriveTime);
  EXPECT_TRUE(good.response);
  EXPECT_EQ(200, good.responseCode);
  EXPECT_EQ(json("anything"), good.from);
  EXPECT_EQ(json({{"x", 1}}), good.data);
  EXPECT_EQ(json({{"y", 2}}), QMSDKApiChannelResponse(json{{"body", {{"y", 2}}}}).data);

  const QMSDKApiChannelResponse wrong(json::parse(R"({
      "messageId": 7, "requestId": 12, "topic": [], "messageType": {}, "responseMsg": false,
      "bornTime": "5", "arriveTime": null, "response": "true", "responseCode": "200"})"));
  EXPECT_FALSE(wrong.messageId);
  EXPECT_FALSE(wrong.requestId);
  EXPECT_FALSE(wrong.topic);
  EXPECT_FALSE(wrong.messageType);
  EXPECT_FALSE(wrong.responseMsg);
  EXPECT_EQ(0, wrong.bornTime);
  EXPECT_EQ(0, wrong.arriveTime);
  EXPECT_FALSE(wrong.response);
  EXPECT_EQ(0, wrong.responseCode);
  EXPECT_FALSE(wrong.data);
  // A number counts as a boolean; a receiver that is no object reads empty.
  EXPECT_TRUE(QMSDKApiChannelResponse(json{{"response", 1}}).response);
  const QMSDKApiChannelResponse none(json::array({1}));
  EXPECT_FALSE(none.requestId);
  EXPECT_FALSE(none.response);
}

TEST(SignallingEnvelope, AClientResponseHasElevenMembersAndNeverAMessageText) {
  QMSDKApiChannelResponse r(json::parse(R"({"messageId": "M", "requestId": "R", "topic": "t",
      "messageType": "appointmentlocknotify", "bornTime": 1, "arriveTime": 2, "response": false,
      "responseMsg": "hello", "data": {"appointmentLockFlag": true}})"));
  r.from = json{{"sessionId", "U1"}};
  r.to = json{{"sessionId", "system"}};
  r.response = true;
  r.responseCode = 200;
  const json out = r.toJSONObject();
  EXPECT_EQ(11u, out.size());
  EXPECT_FALSE(out.contains("responseMsg"));
  EXPECT_EQ(json({{"appointmentLockFlag", true}}), out["body"]);
  EXPECT_EQ(true, out["response"]);
  // Members without a value are left out.
  const json bare = QMSDKApiChannelResponse::responseWithCode(-1, "timeout").toJSONObject();
  EXPECT_EQ((json{{"bornTime", 0}, {"arriveTime", 0}, {"response", false}, {"responseCode", -1}}),
            bare);
}

TEST(SignallingEnvelope, EventsGiveTheirIdMemberAndBodyAndSummariesTheMemberBeforeTheMark) {
  const struct {
    const char* text;
    int64_t type;
    std::optional<std::string> member;
    bool body;
  } kRows[] = {
      {R"({"data": {"type": "event", "body": {"eventId": 3, "memberUUID": "U7"}}})", 3, "U7", true},
      {R"({"data": {"body": {"eventId": "21x", "memberUUID": 5}}})", 21, std::nullopt, true},
      {R"({"data": {"body": {"eventId": 7.9}}})", 7, std::nullopt, true},
      {R"({"data": {"body": {"eventId": {"a": 1}, "memberUUID": null}}})", 0, std::nullopt, true},
      {R"({"data": {"type": "summary", "body": {"eventId": 3, "sessionId": "U9vedurozarozozX1"}}})",
       11, "U9", true},
      {R"({"data": {"type": "summary", "body": {"sessionId": "vedurozarozoz"}}})", 11, "", true},
      {R"({"data": {"type": "summary", "body": {"sessionId": "U9", "memberUUID": "U1"}}})", 11,
       std::nullopt, true},
      {R"({"data": {"type": "summary", "body": {"sessionId": 4}}})", 11, std::nullopt, true},
      {R"({"data": null, "body": {"eventId": 1}})", 0, std::nullopt, false},
      {R"({"data": {"body": "text"}})", 0, std::nullopt, true},
      {R"({"data": [1]})", 0, std::nullopt, false},
      {R"({})", 0, std::nullopt, false},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.text);
    const json message = json::parse(row.text);
    const QMSignalingMessage m(kQMSignalingMessageSourceChannel, message);
    EXPECT_EQ(1, m.source);
    EXPECT_EQ(row.type, m.messageType);
    EXPECT_EQ(row.member, m.memberUUID);
    EXPECT_EQ(row.body, m.messBody.has_value());
    EXPECT_FALSE(m.isPrevented);
    EXPECT_FALSE(m.isInvalid);
  }
  // Another source keeps the body only.
  QMSignalingMessage other(2,
                           json::parse(R"({"data": {"body": {"eventId": 3, "memberUUID": "U"}}})"));
  EXPECT_EQ(0, other.messageType);
  EXPECT_FALSE(other.memberUUID);
  EXPECT_EQ(json({{"eventId", 3}, {"memberUUID", "U"}}), other.messBody);
  other.preventDefault();
  other.invalidate();
  EXPECT_TRUE(other.isPrevented && other.isInvalid);
}

}  // namespace api_channel_test
