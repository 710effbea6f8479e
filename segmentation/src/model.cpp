#include <stb_image.h>

#include <cstdio>
#include <cstring>
#include <limits>

#include "segmodel.h"

#ifndef LORIS_MODEL_XOR_KEY
#error "LORIS_MODEL_XOR_KEY: the obfuscation byte of model files comes from the build"
#endif

namespace loris {

namespace {

class TensilModel : public SegModel {
 public:
  TensilModel(std::unique_ptr<Tensil::Interpreter> net, Tensil::Session* session)
      : net_(std::move(net)), session_(session) {
    input_ = net_->getSessionInput(session_, nullptr);
    output_ = net_->getSessionOutput(session_, "output");
  }
  ~TensilModel() override { net_->releaseSession(session_); }

  int width() const override { return input_->width(); }
  int height() const override { return input_->height(); }
  int channels() const override { return input_->channel(); }

  bool Run(const Tensil::Tensor& input, std::vector<float>* planes) override {
    if (!input_->copyFromHostTensor(&input)) return false;
    if (net_->runSession(session_) != Tensil::kNoError) return false;
    Tensil::Tensor host(output_, output_->getDimensionType());
    if (!output_->copyToHostTensor(&host)) return false;
    const size_t n = static_cast<size_t>(width()) * height();
    if (host.elementCount() != 2 * n) return false;
    if (host.getDimensionType() == Tensil::kNCHW) {
      planes->assign(host.host(), host.host() + 2 * n);
    } else {
      planes->resize(2 * n);
      for (size_t i = 0; i < n; ++i) {
        (*planes)[i] = host.host()[2 * i];
        (*planes)[n + i] = host.host()[2 * i + 1];
      }
    }
    return true;
  }

 private:
  std::unique_ptr<Tensil::Interpreter> net_;
  Tensil::Session* session_;
  Tensil::Tensor* input_ = nullptr;
  Tensil::Tensor* output_ = nullptr;
};

std::unique_ptr<SegModel> Refuse(std::string* error, const std::string& why) {
  if (error) *error = why;
  return nullptr;
}

}  // namespace

std::unique_ptr<SegModel> OpenObfuscatedModel(std::vector<uint8_t> bytes, std::string* error) {
  if (bytes.empty() || bytes.size() > kMaxModelBytes)
    return Refuse(error, "the model file is empty or larger than 64 MiB");
  const uint8_t key = static_cast<uint8_t>(LORIS_MODEL_XOR_KEY);
  for (uint8_t& b : bytes) b ^= key;
  std::string why;
  auto net = Tensil::Interpreter::createFromBuffer(bytes.data(), bytes.size(), &why);
  bytes.clear();
  bytes.shrink_to_fit();
  if (!net) return Refuse(error, "the model was refused: " + why);
  Tensil::BackendConfig backend;
  backend.memory = Tensil::MemoryMode::kNormal;
  backend.power = Tensil::PowerMode::kLow;
  backend.precision = Tensil::PrecisionMode::kLow;
  Tensil::ScheduleConfig config;
  config.type = Tensil::ForwardType::kCpu;
  config.numThread = 1;
  config.backendConfig = &backend;
  Tensil::Session* session = net->createSession(config, &why);
  if (!session) return Refuse(error, "the model does not run: " + why);
  const Tensil::Tensor* in = net->getSessionInput(session, nullptr);
  const Tensil::Tensor* out = net->getSessionOutput(session, "output");
  if (!in || (in->channel() != 3 && in->channel() != 4) ||
      static_cast<int64_t>(in->width()) * in->height() > kMaxModelPixels)
    return Refuse(error, "the model input is not 3 or 4 channels of a usable size");
  if (!out) return Refuse(error, "the model has no output \"output\"");
  if (out->channel() != 2 || out->height() != in->height() || out->width() != in->width() ||
      out->batch() != 1)
    return Refuse(error, "the output \"output\" is not two planes of the input's size");
  net->releaseModel();
  return std::make_unique<TensilModel>(std::move(net), session);
}

bool DecodePicture(const unsigned char* data, size_t size, Picture* picture) {
  if (!data || size == 0 || size > static_cast<size_t>(std::numeric_limits<int>::max()))
    return false;
  const int len = static_cast<int>(size);
  int w = 0, h = 0, n = 0;
  if (!stbi_info_from_memory(data, len, &w, &h, &n)) return false;
  if (w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide ||
      static_cast<int64_t>(w) * h > kMaxPicturePixels)
    return false;
  unsigned char* px = stbi_load_from_memory(data, len, &w, &h, &n, 3);
  if (!px) return false;
  picture->width = w;
  picture->height = h;
  picture->rgb.assign(px, px + static_cast<size_t>(w) * h * 3);
  stbi_image_free(px);
  return true;
}

}  // namespace loris
