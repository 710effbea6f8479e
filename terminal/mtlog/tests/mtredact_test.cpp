// The redacting printer: the name rule against the real field names of the
// schema, no secret value left in the print of any schema message at any
// depth, the text form of DebugString otherwise, and the message log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include "message.pb.h"
#include "mtlog/mtlog.h"
#include "mtlog/mtredact.h"
#include "mtpbstruct/mtpbstruct.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace pb = google::protobuf;

namespace {

// These names are the whole reach of the schema-wide tests: AllMessages looks them up in the
// generated descriptor pool, and the classification, leak and DebugString tests walk what it
// returns. A schema file left out of the list is tested only as far as its messages are fields of
// listed ones.
constexpr const char* kSchemaFiles[] = {
    "message.proto",    "structmp.proto",  "structdevice.proto", "structcommon.proto",
    "structrest.proto", "structcontacts.proto", "structbase.proto", "structnet.proto",
    "structcfg.proto",  "enum.proto",      "structim.proto",     "structdcs.proto",
    "port.proto",       "structconf.proto", "structagent.proto",
};

// Gives the top-level messages of the listed files, in list order. Message types nested inside
// another message are not listed and are reached only through fields that use them.
std::vector<const pb::Descriptor*> AllMessages() {
  MtPbStructInit();
  std::vector<const pb::Descriptor*> out;
  for (const char* f : kSchemaFiles) {
    const pb::FileDescriptor* fd = pb::DescriptorPool::generated_pool()->FindFileByName(f);
    EXPECT_NE(nullptr, fd) << f;
    // EXPECT_NE records the failure but does not stop, so a missing file must be skipped here
    // before fd is dereferenced; the remaining files are still tested.
    if (fd == nullptr) continue;
    for (int i = 0; i < fd->message_type_count(); i++) out.push_back(fd->message_type(i));
  }
  return out;
}

TEST(MtRedactRule, NamesOfTheRuleTable) {
  struct Row {
    const char* name;
    bool secret;
  };
  // Containing "key" is not enough, and neither is ending in it: "monkey" and "hotkey" are plain.
  // What follows the word counts as well: "key_type" and "dwKeyLen" describe a key and are plain,
  // while "key_list" holds keys and is secret.
  const Row rows[] = {
      {"account_token", true},   {"achPassword", true},     {"encrypted_key", true},
      {"keyboard", false},       {"monkey", false},         {"achmonkey", false},
      {"userpwd", true},         {"sock5password", true},   {"md5password", true},
      {"XMLKey", true},          {"szApiToken", true},      {"oauth_consumer_secret", true},
      {"PASSWD", true},          {"wifi_psk", true},        {"user_credentials", true},
      {"passphrase", true},      {"key", true},             {"keyframe_interval", false},
      {"max_key_frame_interval", false}, {"key_type", false}, {"dwKeyLen", false},
      {"pwdlen", false},         {"pwd_len", false},        {"crypto_keyid", false},
      {"pubkey_alg", false},     {"hotkey", false},         {"secretary", false},
      {"tokenizer", false},      {"session_id", false},     {"passport_no", false},
      {"", false},               {"_", false},              {"key_list", true},
  };
  for (const Row& r : rows) EXPECT_EQ(r.secret, MtIsSecretFieldName(r.name)) << r.name;
  EXPECT_FALSE(MtIsSecretFieldName(nullptr));
}

// Every field name of the schema that looks like a secret, with the rule's
// answer. A new name of that look fails the test until it is classified here.
TEST(MtRedactRule, EveryLikelyNameOfTheSchemaIsClassified) {
  // The value is the answer to the name alone. Whether a value is masked also depends on the
  // field's type, which is why some names marked true are still printed. Case matters in the
  // lookup, so "Password" and "password" are separate entries.
  const std::map<std::string, bool> expected = {
      {"Password", true},
      {"bkrtcp_crypto_key", true},
      {"bkrtcp_crypto_keyid", false},
      {"bkrtcp_crypto_keyid_len", false},
      {"bneed_pwd", true},  // a truth value: printed all the same
      {"conf_pwd", true},
      {"conf_token", true},
      {"crypto_key", true},
      {"crypto_keyid", false},
      {"crypto_keyid_len", false},
      {"enckey", true},
      {"encry_key", true},
      {"encryp_key", true},
      {"encryptedkey", true},
      {"formkey", true},
      {"gk_pwd", true},
      {"h264_keyframe_interval", false},
      {"h265_keyframe_interval", false},
      {"is_enc_pwd", true},
      {"is_need_pwd", true},
      {"is_resetpwd", true},
      {"key", true},
      {"key_code", true},  // an enumeration: printed all the same
      {"key_count", false},
      {"key_list", true},
      {"key_path", false},
      {"key_source", false},
      {"key_type", false},
      {"keyframe_interval", false},
      {"max_key_frame_interval", false},
      {"md5password", true},
      {"meetingformkey", true},
      {"mtKeyRealPT", true},
      {"mtKeyRmtActivePT", true},
      {"needPassword", true},
      {"newpwd", true},
      {"oauth_consumer_key", true},
      {"oauth_consumer_secret", true},
      {"oldpwd", true},
      {"password", true},
      {"pubkey_alg", false},
      {"pwd", true},
      {"pwdlen", false},
      {"qenappkey", true},
      {"sent_usrpwd", true},
      {"sock5password", true},
      {"svr_usrpwd", true},
      {"templatekey", true},
      {"token", true},
      {"userpwd", true},
      {"xmpp_pwd", true},
  };
  // Substrings searched for in the lower-cased name. They are looser than the rule on purpose of
  // the check: "h264_keyframe_interval" is caught by "key" and then has to be listed above as
  // false.
  const char* const looks[] = {"pass", "pwd", "secret", "token", "key", "cred", "psk"};
  std::set<std::string> seen;
  for (const pb::Descriptor* d : AllMessages()) {
    for (int i = 0; i < d->field_count(); i++) {
      const std::string name = d->field(i)->name();
      std::string lower = name;
      // The unsigned char parameter matters: tolower is undefined for negative values other than
      // EOF, which a plain char may hold.
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char c) { return static_cast<char>(tolower(c)); });
      bool likely = false;
      for (const char* w : looks) likely = likely || lower.find(w) != std::string::npos;
      // The reverse guard: a name with none of these looks must not be secret to the rule. If the
      // rule learns a new word, this fails until the word is added to looks.
      if (!likely) {
        EXPECT_FALSE(MtIsSecretFieldName(name.c_str())) << d->full_name() << "." << name;
        continue;
      }
      seen.insert(name);
      auto it = expected.find(name);
      if (it == expected.end()) {
        // A non-fatal failure, so one run reports all the unclassified names.
        ADD_FAILURE() << "unclassified field name " << d->full_name() << "." << name;
        continue;
      }
      EXPECT_EQ(it->second, MtIsSecretFieldName(name.c_str())) << name;
    }
  }
  // Keeps the table from going stale: an entry whose field was renamed or removed from the schema
  // fails here.
  for (const auto& e : expected) EXPECT_TRUE(seen.count(e.first)) << "not in the schema: " << e.first;
}

// ---- Filling every field of a message ---------------------------------------------------

constexpr const char* kSecretText = "S3CR3T-VALUE";
// Fits in a signed 32-bit integer (the limit is 2147483647), so the four integer types all hold it
// unchanged and one decimal text finds it in the print.
constexpr int64_t kSecretNumber = 987654321;
constexpr const char* kPlainText = "plain-value";

// Asks the rule under test itself, so the filled messages cannot show that the rule misjudges a
// name; the two name tests above do that. The print tests show that the printer obeys the rule.
bool SecretNamed(const pb::FieldDescriptor* f) { return MtIsSecretFieldName(f->name().c_str()); }

// Declared ahead because Fill and SetValue call each other, one step down the message tree at a
// time.
void SetValue(pb::Message* m, const pb::FieldDescriptor* f, int depth);

void Fill(pb::Message* m, int depth) {
  const pb::Descriptor* d = m->GetDescriptor();
  for (int i = 0; i < d->field_count(); i++) {
    const pb::FieldDescriptor* f = d->field(i);
    // Two elements in a repeated field, so that masking and layout are also tried beyond the first
    // one.
    const int n = f->is_repeated() ? 2 : 1;
    for (int k = 0; k < n; k++) SetValue(m, f, depth);
  }
}

void SetValue(pb::Message* m, const pb::FieldDescriptor* f, int depth) {
  const pb::Reflection* r = m->GetReflection();
  const bool secret = SecretNamed(f);
  const bool rep = f->is_repeated();
  switch (f->cpp_type()) {
    case pb::FieldDescriptor::CPPTYPE_INT32:
      rep ? r->AddInt32(m, f, secret ? kSecretNumber : 7) : r->SetInt32(m, f, secret ? kSecretNumber : 7);
      break;
    case pb::FieldDescriptor::CPPTYPE_INT64:
      rep ? r->AddInt64(m, f, secret ? kSecretNumber : 7) : r->SetInt64(m, f, secret ? kSecretNumber : 7);
      break;
    case pb::FieldDescriptor::CPPTYPE_UINT32:
      rep ? r->AddUInt32(m, f, secret ? kSecretNumber : 7)
          : r->SetUInt32(m, f, secret ? kSecretNumber : 7);
      break;
    case pb::FieldDescriptor::CPPTYPE_UINT64:
      rep ? r->AddUInt64(m, f, secret ? kSecretNumber : 7)
          : r->SetUInt64(m, f, secret ? kSecretNumber : 7);
      break;
    case pb::FieldDescriptor::CPPTYPE_DOUBLE:
      rep ? r->AddDouble(m, f, 1.5) : r->SetDouble(m, f, 1.5);
      break;
    case pb::FieldDescriptor::CPPTYPE_FLOAT:
      rep ? r->AddFloat(m, f, 2.25f) : r->SetFloat(m, f, 2.25f);
      break;
    case pb::FieldDescriptor::CPPTYPE_BOOL:
      rep ? r->AddBool(m, f, true) : r->SetBool(m, f, true);
      break;
    case pb::FieldDescriptor::CPPTYPE_ENUM: {
      const pb::EnumDescriptor* e = f->enum_type();
      // The last value exists in any enum, since protobuf requires at least one.
      const pb::EnumValueDescriptor* v = e->value(e->value_count() - 1);
      rep ? r->AddEnum(m, f, v) : r->SetEnum(m, f, v);
      break;
    }
    // Covers both string and bytes fields. The condition below groups as (secret || bytes) ?
    // kSecretText : kPlainText, because || binds tighter than the conditional operator.
    case pb::FieldDescriptor::CPPTYPE_STRING: {
      // Bytes carry the secret too: only its size may show.
      const std::string v = secret || f->type() == pb::FieldDescriptor::TYPE_BYTES
                                ? kSecretText
                                : kPlainText;
      rep ? r->AddString(m, f, v) : r->SetString(m, f, v);
      break;
    }
    case pb::FieldDescriptor::CPPTYPE_MESSAGE:
      // The depth limit ends the recursion for types that contain themselves. The root is depth 0
      // and sub-messages are filled down to depth 3; message fields of a depth 3 message stay
      // unset.
      if (depth < 3) Fill(rep ? r->AddMessage(m, f) : r->MutableMessage(m, f), depth + 1);
      break;
  }
}

// Walks with the same depth limit as Fill, so it looks at every level Fill can put a value in.
// Bytes count too, because the printer gives their size where DebugString gives their content.
bool HasSecretOrBytes(const pb::Descriptor* d, int depth) {
  for (int i = 0; i < d->field_count(); i++) {
    const pb::FieldDescriptor* f = d->field(i);
    if (SecretNamed(f) || f->type() == pb::FieldDescriptor::TYPE_BYTES) return true;
    if (f->message_type() != nullptr && depth < 3 && HasSecretOrBytes(f->message_type(), depth + 1))
      return true;
  }
  return false;
}

TEST(MtRedactPrint, NoSecretValueOfAnySchemaMessageIsPrinted) {
  pb::MessageFactory* factory = pb::MessageFactory::generated_factory();
  size_t withSecrets = 0;
  for (const pb::Descriptor* d : AllMessages()) {
    // GetPrototype returns an instance the factory keeps; New makes a fresh one that the caller
    // must delete, hence the unique_ptr.
    std::unique_ptr<pb::Message> m(factory->GetPrototype(d)->New());
    Fill(m.get(), 0);
    const std::string full = MtRedactedDebugString(*m);
    const std::string shortForm = MtRedactedShortDebugString(*m);
    for (const std::string* s : {&full, &shortForm}) {
      EXPECT_EQ(std::string::npos, s->find(kSecretText)) << d->full_name() << "\n" << *s;
      EXPECT_EQ(std::string::npos, s->find(std::to_string(kSecretNumber))) << d->full_name();
    }
    if (full.find("<redacted>") != std::string::npos) withSecrets++;
    // A TMessage can carry the message in one of its bodies.
    mt::TMessage env;
    mt::TMsgBody* body = env.add_body();
    body->set_name(d->full_name());
    // The partial form does not insist on required fields, which Fill may have left unset below
    // its depth limit. The content is a bytes field, so the printer must decode it by the body's
    // name to apply the rule inside.
    body->set_content(m->SerializePartialAsString());
    const std::string wrapped = MtRedactedShortDebugString(env);
    EXPECT_EQ(std::string::npos, wrapped.find(kSecretText)) << d->full_name() << "\n" << wrapped;
  }
  // A floor against an empty success: if Fill stopped setting secrets or the walk found few
  // messages, the searches above would pass without testing anything.
  EXPECT_GT(withSecrets, 40u);
}

TEST(MtRedactPrint, MessagesWithoutSecretsPrintAsDebugString) {
  pb::MessageFactory* factory = pb::MessageFactory::generated_factory();
  size_t compared = 0;
  for (const pb::Descriptor* d : AllMessages()) {
    // Exact equality can be asked only where nothing is masked or replaced by a size, so messages
    // with such a field at a filled level are left out.
    if (HasSecretOrBytes(d, 0)) continue;
    std::unique_ptr<pb::Message> m(factory->GetPrototype(d)->New());
    Fill(m.get(), 0);
    EXPECT_EQ(m->DebugString(), MtRedactedDebugString(*m)) << d->full_name();
    EXPECT_EQ(m->ShortDebugString(), MtRedactedShortDebugString(*m)) << d->full_name();
    compared++;
  }
  // Shows that the filter above did not skip nearly everything.
  EXPECT_GT(compared, 300u);
  mt::TMsgHeader empty;
  EXPECT_EQ("", MtRedactedDebugString(empty));
  EXPECT_EQ("", MtRedactedShortDebugString(empty));
}

TEST(MtRedactPrint, SecretsAtDepthInRepeatedFieldsAndInsideEnvelopes) {
  mt::TMtApsLoginParam login;
  login.set_username("alice");
  login.set_password("hunter2");
  login.set_md5password("0123abcd");
  EXPECT_EQ("username: \"alice\" password: <redacted> md5password: <redacted>",
            MtRedactedShortDebugString(login));
  EXPECT_EQ("username: \"alice\"\npassword: <redacted>\nmd5password: <redacted>\n",
            MtRedactedDebugString(login));

  // A secret sub-message is masked as a whole; a key inside one too.
  mt::TOneChanDSInfo chan;
  chan.set_bactive(true);
  // The field name encry_key is secret, so the printer writes one marker for the whole sub-message
  // and does not open it. Printed on its own below, the same type shows its field name and masks
  // just the value.
  chan.mutable_encry_key()->set_key("raw-key-bytes");
  EXPECT_EQ("bactive: true encry_key: <redacted>", MtRedactedShortDebugString(chan));
  mt::TEncryptKey key;
  key.set_key("raw-key-bytes");
  EXPECT_EQ("key: <redacted>", MtRedactedShortDebugString(key));

  // Three bodies take the three paths of the printer: a known type that parses is printed as a
  // nested message, while an unknown type name and bytes that do not parse both fall back to the
  // size.
  mt::TMessage env;
  env.mutable_header()->set_msg_id("Ev_MT_BLL_LoginApsSvr_Cmd");
  env.mutable_header()->add_req_path("1*0");
  env.mutable_header()->add_req_path("2*0");
  mt::TMsgBody* b1 = env.add_body();
  b1->set_name("mt.TMtApsLoginParam");
  b1->set_content(login.SerializeAsString());
  mt::TMsgBody* b2 = env.add_body();
  b2->set_name("mt.NoSuchMessage");
  // Seven bytes under a type name that cannot be resolved, hence "<7 bytes>" in the expected text.
  b2->set_content("hunter2");
  mt::TMsgBody* b3 = env.add_body();
  b3->set_name("mt.TMtApsLoginParam");
  // The first four bytes, ff ff ff 20, form one tag whose low three bits are 7, a wire type that
  // does not exist, so parsing fails at once. The size is 3 + 1 + 7 = 11 bytes.
  b3->set_content("\xff\xff\xff hunter2");
  EXPECT_EQ(
      "header {\n"
      "  msg_id: \"Ev_MT_BLL_LoginApsSvr_Cmd\"\n"
      "  req_path: \"1*0\"\n"
      "  req_path: \"2*0\"\n"
      "}\n"
      "body {\n"
      "  name: \"mt.TMtApsLoginParam\"\n"
      "  content {\n"
      "    username: \"alice\"\n"
      "    password: <redacted>\n"
      "    md5password: <redacted>\n"
      "  }\n"
      "}\n"
      "body {\n"
      "  name: \"mt.NoSuchMessage\"\n"
      "  content: <7 bytes>\n"
      "}\n"
      "body {\n"
      "  name: \"mt.TMtApsLoginParam\"\n"
      "  content: <11 bytes>\n"
      "}\n",
      MtRedactedDebugString(env));
  EXPECT_EQ(std::string::npos, MtRedactedShortDebugString(env).find("hunter2"));
}

// The tag of field 1000 is 1000 * 8 + 2 = 8002, as a varint c2 3e, followed by the length 7.
TEST(MtRedactPrint, UnknownFieldsShowNoContent) {
  // Field 1000, length-delimited "hunter2", then field 1 of TMtApsLoginParam.
  std::string wire = "\xc2\x3e\x07hunter2";
  // The literal is split because a hex escape takes as many hex digits as follow: "\x03bob" would
  // read the first b as part of the number.
  wire += "\x0a\x03" "bob";
  mt::TMtApsLoginParam m;
  ASSERT_TRUE(m.ParseFromString(wire));
  // The known field comes first although it was last in the bytes; the unknown one shows its
  // number but neither its text nor its length.
  EXPECT_EQ("username: \"bob\" 1000: <unknown>", MtRedactedShortDebugString(m));
}

// Collects the log lines for the test. Hook is static so that it fits a plain function pointer,
// and gets its object back through ctx; the mutex guards lines should the hook be called from
// several threads.
struct Hooked {
  std::vector<std::string> lines;
  std::mutex mu;
  static void Hook(u32, const char*, const char* text, void* ctx) {
    auto* self = static_cast<Hooked*>(ctx);
    std::lock_guard<std::mutex> g(self->mu);
    self->lines.push_back(text);
  }
};

TEST(MtRedactLog, MessageLinesAreRedactedGatedAndBounded) {
  Hooked h;
  // The log keeps a raw pointer to h, so the hook must be removed before h goes out of scope.
  MtLogHookSet(&Hooked::Hook, &h);
  mt::TMtApsLoginParam login;
  login.set_username("alice");
  login.set_password("hunter2");
  MtLogInfoMsg("MDL_REDACT", login, "[Login] param(%d):", 3);
  // The text formats to nothing, and the line must then start with the message itself, without the
  // space that otherwise joins the two.
  MtLogWarnMsg("MDL_REDACT", login, "%s", "");
  MtLogErrorMsg("MDL_REDACT", login, "err");
  // Expected to leave no line: five calls are made and four lines are counted below.
  MtLogDebugMsg("MDL_REDACT", login, "debug is shielded");
  // Makes the printed message longer than a log line may be; the last line must then be cut to
  // exactly MT_LOG_TEXT_MAX characters.
  login.set_oem_info(std::string(9000, 'o'));
  MtLogWarnMsg("MDL_REDACT", login, "long");
  // Done before the assertion below, which returns from the test on failure and would otherwise
  // leave the log with a pointer to a destroyed h.
  MtLogHookSet(nullptr, nullptr);
  ASSERT_EQ(4u, h.lines.size());
  EXPECT_EQ("[Login] param(3): username: \"alice\" password: <redacted>", h.lines[0]);
  EXPECT_EQ("username: \"alice\" password: <redacted>", h.lines[1]);
  EXPECT_EQ("err username: \"alice\" password: <redacted>", h.lines[2]);
  EXPECT_EQ(static_cast<size_t>(MT_LOG_TEXT_MAX), h.lines[3].size());
  for (const std::string& l : h.lines) EXPECT_EQ(std::string::npos, l.find("hunter2"));
}

}  // namespace
