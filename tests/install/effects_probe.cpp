// Asks the installed media layer for the camera's background blur: it loads
// libLorisAI and its model from the install. Prints SetVideoEffects' result.
#include <rtc/peer_connection.h>

#include <cstdio>

int main() {
  auto created = corvid::PeerConnectionFactoryInterface::Create();
  if (created->factory == nullptr) return 2;
  auto pc = created->factory->CreatePeerConnection({}, nullptr, 0);
  if (pc == nullptr) return 2;
  auto camera = pc->CreateVideoTrack("video_probe", "camera", 320, 240, 15, nullptr);
  corvid::VideoEffects blur;
  blur.background = corvid::VideoEffects::kBlur;
  std::printf("%d\n", pc->SetVideoEffects(camera, blur));
  return 0;
}
