// Takes a screenshot of an X display for the system tests: one GetImage of
// the root window (or of one window), written to standard output as a binary
// PPM. It asks the X server for nothing else and starts no threads, so it
// costs the same on a busy machine as on a quiet one.
//
//   screen_shot [WINDOW]
//
// WINDOW is a window id (decimal or 0x hex); without it the root window of
// the display in DISPLAY. Writes "P6 W H 255" and the pixels, row by row.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

int Fail(const char* what) {
  std::fprintf(stderr, "screen_shot: %s\n", what);
  return 1;
}

// The number of bits a channel mask is shifted by, and how many it has.
void MaskShape(uint32_t mask, int& shift, int& bits) {
  shift = 0;
  bits = 0;
  if (mask == 0) return;
  while (!(mask & 1U)) {
    mask >>= 1;
    ++shift;
  }
  while (mask & 1U) {
    mask >>= 1;
    ++bits;
  }
}

uint8_t Channel(uint32_t pixel, int shift, int bits) {
  if (bits == 0) return 0;
  const uint32_t value = (pixel >> shift) & ((1U << bits) - 1U);
  return static_cast<uint8_t>(bits >= 8 ? value >> (bits - 8) : value * 255U / ((1U << bits) - 1U));
}

const xcb_visualtype_t* FindVisual(const xcb_screen_t* screen, xcb_visualid_t id) {
  for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths)) {
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
      if (visuals.data->visual_id == id) return visuals.data;
    }
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) return Fail("usage: screen_shot [WINDOW]");
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(connection)) return Fail("cannot connect to the display in DISPLAY");
  const xcb_setup_t* setup = xcb_get_setup(connection);
  auto screens = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
  const xcb_screen_t* screen = screens.data;
  if (screen == nullptr) return Fail("the display has no such screen");

  xcb_drawable_t drawable = screen->root;
  if (argc == 2) {
    char* end = nullptr;
    const unsigned long id = std::strtoul(argv[1], &end, 0);
    if (end == argv[1] || *end != '\0' || id == 0 || id > UINT32_MAX) return Fail("WINDOW is not a window id");
    drawable = static_cast<xcb_drawable_t>(id);
  }

  Reply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, drawable), nullptr));
  if (!geometry) return Fail("no such window");
  const uint16_t width = geometry->width;
  const uint16_t height = geometry->height;

  Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
      connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, 0, 0, width, height, UINT32_MAX),
      nullptr));
  if (!image) return Fail("the X server gave no image (a window not mapped?)");

  // The pixel layout of the image's depth, and the colour masks of its
  // visual (a window's own, or the root window's for the root).
  int bits_per_pixel = 0;
  int scanline_pad = 0;
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
    if (formats.data->depth == image->depth) {
      bits_per_pixel = formats.data->bits_per_pixel;
      scanline_pad = formats.data->scanline_pad;
    }
  }
  const xcb_visualtype_t* visual = FindVisual(screen, image->visual != 0 ? image->visual : screen->root_visual);
  if (visual == nullptr || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR)
    return Fail("the image's visual is not a true-colour one");
  if (bits_per_pixel != 16 && bits_per_pixel != 24 && bits_per_pixel != 32)
    return Fail("the image has an unsupported number of bits per pixel");

  const size_t bytes_per_pixel = static_cast<size_t>(bits_per_pixel) / 8;
  const size_t pad = static_cast<size_t>(scanline_pad);
  const size_t stride = (static_cast<size_t>(width) * bits_per_pixel + pad - 1) / pad * pad / 8;
  const uint8_t* data = xcb_get_image_data(image.get());
  if (static_cast<size_t>(xcb_get_image_data_length(image.get())) < stride * height)
    return Fail("the X server gave a short image");
  const bool msb_first = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;

  int red_shift = 0, red_bits = 0, green_shift = 0, green_bits = 0, blue_shift = 0, blue_bits = 0;
  MaskShape(visual->red_mask, red_shift, red_bits);
  MaskShape(visual->green_mask, green_shift, green_bits);
  MaskShape(visual->blue_mask, blue_shift, blue_bits);

  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 3);
  uint8_t* to = out.data();
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* row = data + y * stride;
    for (size_t x = 0; x < width; ++x) {
      const uint8_t* p = row + x * bytes_per_pixel;
      uint32_t pixel = 0;
      for (size_t b = 0; b < bytes_per_pixel; ++b) {
        const size_t shift = 8 * (msb_first ? bytes_per_pixel - 1 - b : b);
        pixel |= static_cast<uint32_t>(p[b]) << shift;
      }
      *to++ = Channel(pixel, red_shift, red_bits);
      *to++ = Channel(pixel, green_shift, green_bits);
      *to++ = Channel(pixel, blue_shift, blue_bits);
    }
  }
  std::printf("P6\n%u %u\n255\n", static_cast<unsigned>(width), static_cast<unsigned>(height));
  const bool written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0;
  xcb_disconnect(connection);
  return written ? 0 : Fail("cannot write the image");
}
