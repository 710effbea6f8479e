// Fixture of the channel tests: the call with one channel per type seeded
// into its count table, the doubles on the bus, and builders of the
// adapter's channel messages.
#ifndef MTSERVICE_MTCONF_TESTS_CHAN_TEST_UTIL_H
#define MTSERVICE_MTCONF_TESTS_CHAN_TEST_UTIL_H

#include <map>
#include <string>
#include <vector>

#include "call_test_util.h"
#include "mtchan.h"
#include "mtchanmgr.h"

namespace chantest {

using calltest::CallTest;
using srvtest::Got;

// Puts a call with a known number of channels on the service and lets a test play the adapter
// against it. StartChans seeds the counts, starts the call and subscribes the client, so it comes
// before Connect and Disconnect. The static builders make the message bodies, Connect and
// Disconnect send them as adapter notices, and Codec, CodecNum and LastMp read back what reached
// the media double. OnChan looks at a channel from inside the service.
class ChanTest : public CallTest {
 public:
  void TearDown() override {
    CallTest::TearDown();
    // The counts are set through the class and not through the fixture's object, so an empty map
    // drops them here before another test seeds its own.
    CMtCall::SeedChanNumForTest({});
  }
  // One channel of each type 0..9 unless told otherwise.
  void StartChans(std::map<u32, u32> mapNum = {}) {
    // A caller's map replaces the defaults as a whole: {{2, 3}} leaves the other types without an
    // entry. An empty map can't ask for no channels, since it is filled here.
    if (mapNum.empty())
      for (u32 t = 0; t < 10; t++) mapNum[t] = 1;
    // Seeded before StartCall, so that the call starts with these counts in place.
    CMtCall::SeedChanNumForTest(mapNum);
    StartCall();
    client().Subscribe({"Ev_MT_BLL_Conf_RemoteLoop_Ntf",
                        "Ev_MT_BLL_Conf_DualStreamSender_Ntf", "Ev_MT_BLL_Conf_AssSndSream_Status_Ntf",
                        "Ev_MT_BLL_Conf_AssRcvSream_Status_Ntf", "Ev_MT_BLL_Conf_PrimoVideoOff_Ntf",
                        "Ev_Rtc_Close_MainVid_Cmd"});
    Settle();
  }

  static mt::TMtConfHandle Handle(u32 type, u32 index, u32 chan) {
    mt::TMtConfHandle h;
    h.set_chan(chan);
    // The index fills the upper 16 bits and the type the lower 16: index 1 with type 2 gives
    // 0x10002. A type of 65536 or more would run into the index.
    h.set_app_chan((index << 16) | type);
    return h;
  }
  static mt::TNetAddr Addr(const char* ip, u32 port) {
    mt::TNetAddr a;
    a.set_ip(Ip(ip));
    a.set_port(port);
    return a;
  }
  static mt::TMtChanAddr ChanAddr() {
    mt::TMtChanAddr t;
    *t.mutable_local_rtp() = Addr("10.0.0.5", 5000);
    *t.mutable_local_rtcp() = Addr("10.0.0.5", 5001);
    *t.mutable_peer_rtp() = Addr("10.0.0.9", 6000);
    *t.mutable_peer_rtcp() = Addr("10.0.0.9", 6001);
    return t;
  }
  static mt::TAudChanParam Aud(mt::EmAudFormat format, u32 payload, const std::string& key = "") {
    mt::TAudChanParam a;
    a.set_audio_format(format);
    a.set_payload(payload);
    // With an empty key the submessage is not touched, so the parameter has no key at all instead
    // of a present but empty one.
    if (!key.empty()) a.mutable_encry_key()->set_key(key);
    return a;
  }
  // An audio offer; srtp: -1 off, otherwise on with that many crypto entries.
  static mt::TMtAVChanParam AudOffer(const std::vector<mt::TAudChanParam>& offer, int srtp = -1) {
    mt::TMtAVChanParam p;
    for (const auto& a : offer) *p.mutable_aud_chan_param()->add_aud_param() = a;
    mt::TSrtpParamSetting* s = p.mutable_aud_chan_param()->mutable_srtp_param();
    // 0 and -1 both add no crypto entry, but 0 still turns SRTP on.
    s->set_is_srtp_enable(srtp >= 0);
    for (int i = 0; i < srtp; i++) s->add_srtp_crypto_param()->set_srtp_crypto_type(static_cast<mt::EmSrtpCryptoType>(1));
    return p;
  }
  static mt::TVidChanParam Vid(mt::EmVidFormat format, u32 payload, mt::EmMtResolution res, u32 frameRate,
                               u32 maxBitrate = 768, const std::string& key = "") {
    mt::TVidChanParam v;
    v.set_video_format(format);
    v.set_payload(payload);
    v.set_video_resolution(res);
    v.set_frame_rate(frameRate);
    v.set_chan_max_bitrate(maxBitrate);
    if (!key.empty()) v.mutable_encry_key()->set_key(key);
    return v;
  }
  static mt::TMtAVChanParam VidOffer(const std::vector<mt::TVidChanParam>& offer, int srtp = -1) {
    mt::TMtAVChanParam p;
    for (const auto& v : offer) *p.mutable_vid_chan_param()->add_vid_param() = v;
    mt::TSrtpParamSetting* s = p.mutable_vid_chan_param()->mutable_srtp_param();
    s->set_is_srtp_enable(srtp >= 0);
    for (int i = 0; i < srtp; i++) s->add_srtp_crypto_param()->set_srtp_crypto_type(static_cast<mt::EmSrtpCryptoType>(1));
    return p;
  }
  void Connect(u32 type, u32 index, u32 chan, const mt::TMtAVChanParam& param) {
    mt::TMtConfHandle h = Handle(type, index, chan);
    mt::TMtChanAddr a = ChanAddr();
    mt::TMtAVChanParam p(param);
    // The list holds addresses, so the bodies are locals that live until FromPa returns.
    FromPa("Ev_Mtpa_ChanConnected_Ntf", {&h, &a, &p});
  }
  void Disconnect(u32 type, u32 index, u32 chan) {
    mt::TMtConfHandle h = Handle(type, index, chan);
    FromPa("Ev_Mtpa_ChanDisConnected_Ntf", {&h});
  }

  // The codec commands of a key from position from on, without the common
  // "Ev_MT_Codec" prefix and "_Cmd" suffix.
  std::vector<std::string> Codec(s32 comp, s32 idx, size_t from = 0) {
    std::vector<std::string> out;
    const std::vector<std::string> all = mp_->ByKey(comp, idx);
    // A from at or past the end gives an empty list. With 8 commands recorded, from 6 returns the
    // last two.
    for (size_t i = from; i < all.size(); i++) out.push_back(Short(all[i]));
    return out;
  }
  size_t CodecNum(s32 comp, s32 idx) { return mp_->ByKey(comp, idx).size(); }
  static std::string Short(std::string s) {
    // Searching backwards from position 0 can match just at the start, and 11 is the prefix
    // length: "Ev_MT_CodecChanStop_Cmd" ends up as "ChanStop". A name without the prefix loses at
    // most its suffix.
    if (s.rfind("Ev_MT_Codec", 0) == 0) s = s.substr(11);
    if (s.size() > 4 && s.compare(s.size() - 4, 4, "_Cmd") == 0) s.resize(s.size() - 4);
    return s;
  }
  // The last message of that name at the media double.
  Got LastMp(const std::string& name) {
    std::vector<Got> v = mp_->Named(name);
    // An empty Got stands for no such message, because back() on an empty vector is undefined.
    return v.empty() ? Got() : v.back();
  }
  // An API command with bodies kept alive by the caller.
  void ApiBodies(const std::string& name, const std::vector<std::shared_ptr<google::protobuf::Message>>& bodies) {
    CMtMsg m;
    m.SetMsgId(name);
    m.SetSessionId(srvtest::Client::Session());
    for (const auto& b : bodies) m.AddBody(b.get());
    // A failure here leaves this helper without settling, but the calling test runs on with the
    // failure recorded.
    ASSERT_EQ(0u, client().Post(m));
    Settle();
  }
  template <class T>
  static std::shared_ptr<google::protobuf::Message> Val(decltype(T().value()) v) {
    auto p = std::make_shared<T>();
    p->set_value(v);
    return p;
  }
  static std::shared_ptr<google::protobuf::Message> Id(u32 mcu, u32 ter) {
    auto p = std::make_shared<mt::TMtId>();
    p->set_mcu_id(mcu);
    p->set_ter_id(ter);
    return p;
  }
  CMtChanMgr* Mgr() { return CMtCall::Instance()->ChanMgr(); }
  template <class F>
  auto OnChan(u32 type, u32 index, F fn) {
    // The call inside decltype is not evaluated, so fn never sees this null pointer. It must
    // return a value that can be default-built.
    decltype(fn(static_cast<CMtChan*>(nullptr))) r{};
    // r is captured by reference and read right after, which relies on OnService running the
    // function before it returns.
    OnService([&] { r = fn(Mgr()->GetChan(type, index)); });
    return r;
  }
};

}  // namespace chantest

#endif  // MTSERVICE_MTCONF_TESTS_CHAN_TEST_UTIL_H
