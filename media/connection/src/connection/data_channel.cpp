// The data channel's messages: chat messages and numbered "signal" commands
// in, acknowledgements and texts out, and an unexpected close.
#include <string>

#include "connection/connection_internal.h"
#include "rtcmedia/media_provider.h"
#include "rtcutils/json_reads.h"
#include "runtime/json_text.h"

namespace QMRTCMediaSdk {

using nlohmann::json;

void QMRTCMediaConnection::ReceiveMsgFromRemoteDataChannel(const std::string& data) {
  Guarded("ReceiveMsgFromRemoteDataChannel", [&] { HandleDataChannelMessage(data); });
}

void QMRTCMediaConnection::HandleDataChannelMessage(const std::string& data) {
  json message;
  if (ParseReceivedJson(data, &message) && message.is_object() && message.contains("type")) {
    const std::string type = JsonText(message, "type");
    if (type == "chatMsg" && message.contains("content")) {
      RaiseText(kConnEventDataChannelMessage, qmp::CompactJson(message));
    } else if (type == "signal" && message.contains("content")) {
      const json& content = message["content"];
      // An acknowledgement of ours from the far side ends here.
      if (!JsonIsTrue(content, "response")) {
        // A seq that is no 32-bit integer counts as none.
        int32_t seq = 0;
        JsonInt32(JsonMember(content, "seq"), &seq);
        bool accepted;
        {
          std::lock_guard<std::mutex> lock(mu_);
          accepted = lastDataChannelSeq_ < seq;
          if (accepted) lastDataChannelSeq_ = seq;
        }
        if (accepted) {
          const json ack = {
              {"content", {{"cmd", JsonMember(content, "cmd")}, {"response", true}, {"seq", seq}}},
              {"type", "signal"}};
          SendDataChannelText(qmp::CompactJson(ack));
          RaiseText(kConnEventDataChannelMessage, qmp::CompactJson(message));
        }
      }
    }
  }
  LOG(INFO) << "ReceiveMsgFromRemoteDataChannel," << qmp::MaskedJsonText(data);
}

void QMRTCMediaConnection::SendDataChannelText(const std::string& text) {
  PostGated(gate_, "SendDataChannelText", [text] {
    LOG(INFO) << "send data from datachannel,msg:" << qmp::MaskedJsonText(text);
    QMRTCMediaprovider::GetInstance()->SendData(text);
  });
}

void QMRTCMediaConnection::RequestHdVideo(const std::string& feedId) {
  SendDataChannelText(qmp::CompactJson(
      {{"content", {{"cmd", "hd_video"}, {"feed_id", feedId}}}, {"type", "signal"}}));
}

void QMRTCMediaConnection::OnDataChannelStateChange(int state) {
  Guarded("OnDataChannelStateChange", [&] {
    if (state != corvid::kDataChannelClosed) return;
    QMRTCMediaprovider::PeerConnection pc = QMRTCMediaprovider::GetInstance()->GetPeerConnection();
    // A close after the peer connection itself closed is expected.
    if (pc != nullptr && pc->GetSignalingState() != corvid::kSignalingClosed)
      RaiseFixed(kTextDataChannelClosed);
  });
}

}  // namespace QMRTCMediaSdk
