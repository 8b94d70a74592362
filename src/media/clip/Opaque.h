// The clip code's one way to write a colour of a frame or palette: fully
// opaque, from 8-bit channels.
#pragma once

#include <QRgb>

namespace media {

constexpr QRgb opaque(unsigned r, unsigned g, unsigned b) { return 0xff000000u | (r << 16) | (g << 8) | b; }

}  // namespace media
