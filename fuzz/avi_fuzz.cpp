// libFuzzer target of the clip reader: open any bytes, then decode frames
// forwards, backwards and as plain RGB. AviError is the only way out, and in
// playing order no pixel outside a frame's changedRect() changes (what the
// clip windows rely on).
#include "media/clip/AviClip.h"

#include <QImage>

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
    const bool check = pixels <= (1u << 16);
    QImage before;
    for (int i = 0; i < n; ++i) {
      const QImage& now = clip->frame(i);
      if (!check) continue;
      const QRect changed = clip->changedRect();
      if (i > 0)
        for (int y = 0; y < now.height(); ++y)
          for (int x = 0; x < now.width(); ++x)
            if (!changed.contains(x, y) && now.pixel(x, y) != before.pixel(x, y)) __builtin_trap();
      before = now.copy();
    }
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
