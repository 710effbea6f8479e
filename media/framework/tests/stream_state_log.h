// A stream delegate that keeps every state it is told, with its info.
#ifndef QMRTC_TESTS_STREAM_STATE_LOG_H
#define QMRTC_TESTS_STREAM_STATE_LOG_H

#include <nlohmann/json.hpp>

#include <vector>

#include "qmrtc/qmrtcmediastream.h"

class StreamStateLog : public qmrtc::QMRTCMediaStreamDelegate {
 public:
  void rtcStream(qmrtc::QMRTCMediaStream&, int state, const nlohmann::json& info) override {
    states.push_back(state);
    infos.push_back(info);
  }
  std::vector<int> states;
  std::vector<nlohmann::json> infos;
};

#endif  // QMRTC_TESTS_STREAM_STATE_LOG_H
