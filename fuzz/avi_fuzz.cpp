// libFuzzer target of the clip reader: open any bytes, then decode frames
// forwards, backwards and as plain RGB. AviError is the only way out.
#include "media/clip/AviClip.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    auto clip = media::AviClip::fromBytes(std::vector<std::uint8_t>(data, data + size));
    // Cap the work per input: at most 64 frames, fewer for big frames.
    const std::size_t pixels = std::size_t(clip->width()) * std::size_t(clip->height());
    const int cap = pixels > (1u << 20) ? 2 : 64;
    const int n = std::min(clip->frameCount(), cap);
    for (int i = 0; i < n; ++i) clip->frame(i);
    clip->frame(0);
    clip->frame(n - 1);
    clip->frame(n / 2);
    if (pixels <= (1u << 16)) clip->frameRgb(n / 3);
    (void)clip->corruptFrames();
    (void)clip->transparentColor();
  } catch (const media::AviError&) {
  }
  return 0;
}
