#include "platform/ClipSurface.h"

#include <QGuiApplication>
#include <QPaintEvent>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace {

std::vector<ClipSurface*> surfaces;
bool unsentPuts = false;
// Frames were put into pixmaps since the last request with an answer; that
// request, until its answer has been read.
bool unansweredKeeps = false;
bool answerAwaited = false;
unsigned answerSequence = 0;

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// A visual whose pixels are QImage::Format_RGB32 words: 24-bit true colour,
// red, green and blue in the bytes 2, 1 and 0 of a 32-bit pixel stored in
// this machine's byte order.
bool IsRgb32Visual(xcb_connection_t* c, xcb_visualid_t visual) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const bool hostLittleEndian = [] {
    const std::uint16_t probe = 1;
    std::uint8_t first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
  }();
  if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != hostLittleEndian) return false;
  bool pixels32 = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == 24) pixels32 = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
  if (!pixels32) return false;
  for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
    for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
      if (d.data->depth != 24) continue;
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
        if (v.data->visual_id == visual)
          return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000u &&
                 v.data->green_mask == 0xff00u && v.data->blue_mask == 0xffu;
    }
  return false;
}

}  // namespace

bool ClipSurface::Available() {
  static const bool available = [] {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    // A way back to painting through Qt, should a display show these
    // windows wrongly.
    if (qEnvironmentVariable("EINSTUFUNG_CLIP_WINDOWS") == QLatin1String("0")) return false;
    if (qGuiApp->devicePixelRatio() != 1.0) return false;
    xcb_connection_t* c = Connection();
    if (!c) return false;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (!shm || !shm->present) return false;
    Reply<xcb_shm_query_version_reply_t> version(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
    if (!version) return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen && IsRgb32Visual(c, screen->root_visual);
  }();
  return available;
}

ClipSurface::ClipSurface(QWidget* parent, std::function<void(const QRegion&)> exposed)
    : QWidget(parent), exposed_(std::move(exposed)) {
  // A window of its own, a child of the stage's: the box and its screen stay
  // drawn on the stage without windows of their own.
  setAttribute(Qt::WA_DontCreateNativeAncestors);
  setAttribute(Qt::WA_NativeWindow);
  setAttribute(Qt::WA_PaintOnScreen);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Clicks go to the box, which hands them on to the screen.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(parent->rect());
  surfaces.push_back(this);
  ForgetWindowManagerNames();
}

// Qt names every window it makes for the window manager (title, class,
// process), as if it were one of the program's own windows; this one is part
// of the stage, and tools that look for the program's windows by these names
// are not to find it.
void ClipSurface::ForgetWindowManagerNames() {
  xcb_connection_t* c = Connection();
  if (!c) return;
  const xcb_window_t window = static_cast<xcb_window_t>(winId());
  const char* const names[] = {"WM_NAME",           "_NET_WM_NAME", "WM_ICON_NAME", "_NET_WM_ICON_NAME", "WM_CLASS",
                               "WM_CLIENT_MACHINE", "_NET_WM_PID",  "WM_COMMAND",   "WM_LOCALE_NAME"};
  xcb_intern_atom_cookie_t cookies[std::size(names)];
  for (std::size_t i = 0; i < std::size(names); ++i)
    cookies[i] = xcb_intern_atom(c, 1, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
  for (xcb_intern_atom_cookie_t cookie : cookies) {
    Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(c, cookie, nullptr));
    if (atom && atom->atom != XCB_ATOM_NONE) xcb_delete_property(c, window, atom->atom);
  }
  xcb_flush(c);
}

ClipSurface::~ClipSurface() {
  surfaces.erase(std::remove(surfaces.begin(), surfaces.end(), this), surfaces.end());
  Release();
}

void ClipSurface::StandAside() {
  for (ClipSurface* surface : surfaces) surface->hide();
}

bool ClipSurface::Attach(QSize size) {
  const std::size_t bytes = std::size_t(size.width()) * std::size_t(size.height()) * 4;
  xcb_connection_t* c = Connection();
  if (!c) return false;
  const xcb_window_t window = static_cast<xcb_window_t>(winId());
  Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
  if (!attributes || !IsRgb32Visual(c, attributes->visual)) return false;
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return false;
  void* memory = shmat(id, nullptr, 0);
  const xcb_shm_seg_t segment = xcb_generate_id(c);
  Reply<xcb_generic_error_t> error(memory == reinterpret_cast<void*>(-1)
                                       ? nullptr
                                       : xcb_request_check(c, xcb_shm_attach_checked(c, segment, id, 1)));
  // Marked for removal at once: the memory goes when both sides have let go
  // of it, also if the program ends abruptly.
  shmctl(id, IPC_RMID, nullptr);
  if (memory == reinterpret_cast<void*>(-1)) return false;
  if (error) {
    shmdt(memory);
    return false;
  }
  memory_ = static_cast<unsigned char*>(memory);
  size_ = size;
  segment_ = segment;
  gc_ = xcb_generate_id(c);
  const std::uint32_t noExposures = 0;
  xcb_create_gc(c, gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  return true;
}

// The X server reads the shared memory when it carries out a put, after the
// program has gone on, so a frame may be decoded into the memory while the
// server still reads the frame before: the program does not wait for it.
// That is sound because the memory always holds the frame on show and a
// frame writes only pixels of its own changed region, which its own put
// sends again: a pixel the server reads early is a later frame's, and every
// pixel written after a put is sent by a later one, so the window ends up
// showing exactly the frame in the memory. (A put never reads pixels beyond
// the memory: the server checks the rectangle against the segment.)
void ClipSurface::FlushPuts() {
  xcb_connection_t* c = Connection();
  if (!unsentPuts || !c) return;
  unsentPuts = false;
  if (unansweredKeeps) {
    unansweredKeeps = false;
    answerSequence = xcb_get_input_focus(c).sequence;
    answerAwaited = true;
  }
  xcb_flush(c);
}

// A frame put into a pixmap must be read from the memory as it was: the
// memory is written again only once the server has answered a request sent
// after that put (at a clip's frame rate the answer is long there).
void ClipSurface::AwaitKeeps() {
  if (unansweredKeeps) FlushPuts();
  if (!answerAwaited) return;
  answerAwaited = false;
  if (xcb_connection_t* c = Connection()) {
    Reply<xcb_get_input_focus_reply_t> answer(
        xcb_get_input_focus_reply(c, xcb_get_input_focus_cookie_t{answerSequence}, nullptr));
  }
}

void ClipSurface::Keep(int frame, const QRect& rect) {
  xcb_connection_t* c = Connection();
  const std::size_t bytes = std::size_t(rect.width()) * std::size_t(rect.height()) * 4;
  if (!c || !memory_ || rect.isEmpty() || kept_.count(frame) || keptBytes_ + bytes > kMaxKeptBytes) return;
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  const unsigned check =
      xcb_create_pixmap_checked(c, 24, pixmap, static_cast<xcb_window_t>(winId()),
                                static_cast<std::uint16_t>(rect.width()), static_cast<std::uint16_t>(rect.height()))
          .sequence;
  xcb_shm_put_image(c, pixmap, gc_, static_cast<std::uint16_t>(size_.width()),
                    static_cast<std::uint16_t>(size_.height()), static_cast<std::uint16_t>(rect.left()),
                    static_cast<std::uint16_t>(rect.top()), static_cast<std::uint16_t>(rect.width()),
                    static_cast<std::uint16_t>(rect.height()), 0, 0, 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
  kept_[frame] = Kept{pixmap, rect, check};
  keptBytes_ += bytes;
  unsentPuts = unansweredKeeps = true;
}

bool ClipSurface::ShowKept(int frame, const QRegion& avoid) {
  auto it = kept_.find(frame);
  xcb_connection_t* c = Connection();
  if (it == kept_.end() || !c || avoid.intersects(it->second.rect)) return false;
  Kept& kept = it->second;
  if (kept.check) {
    // Made the loop before, so the server has long answered for it: this
    // seldom waits. A pixmap the server could not make is not used.
    Reply<xcb_generic_error_t> error(xcb_request_check(c, xcb_void_cookie_t{kept.check}));
    kept.check = 0;
    if (error) {
      keptBytes_ -= std::size_t(kept.rect.width()) * std::size_t(kept.rect.height()) * 4;
      kept_.erase(it);
      return false;
    }
  }
  xcb_copy_area(c, kept.pixmap, static_cast<xcb_window_t>(winId()), gc_, 0, 0,
                static_cast<std::int16_t>(kept.rect.left()), static_cast<std::int16_t>(kept.rect.top()),
                static_cast<std::uint16_t>(kept.rect.width()), static_cast<std::uint16_t>(kept.rect.height()));
  unsentPuts = true;
  return true;
}

void ClipSurface::ForgetKept() {
  xcb_connection_t* c = Connection();
  for (auto& [frame, kept] : kept_) {
    if (!c) break;
    if (kept.check) xcb_discard_reply(c, kept.check);  // nobody asks whether it was made
    xcb_free_pixmap(c, kept.pixmap);
  }
  kept_.clear();
  keptBytes_ = 0;
}

QRgb* ClipSurface::Memory(QSize size) {
  if (failed_ || size.isEmpty()) return nullptr;
  if (memory_ && size_ != size) Release();
  if (!memory_ && !Attach(size)) {
    failed_ = true;
    return nullptr;
  }
  AwaitKeeps();
  return reinterpret_cast<QRgb*>(memory_);
}

bool ClipSurface::Put(const QImage& frame, const QRegion& region) {
  xcb_connection_t* c = Connection();
  if (failed_ || !c || frame.format() != QImage::Format_RGB32 || frame.bytesPerLine() != frame.width() * 4)
    return false;
  const bool inPlace = memory_ && frame.constBits() == memory_;
  if (!inPlace && !Memory(frame.size())) return false;
  const QRegion parts = region.intersected(frame.rect());
  if (parts.isEmpty()) return true;
  const xcb_window_t window = static_cast<xcb_window_t>(winId());
  const std::size_t stride = static_cast<std::size_t>(frame.bytesPerLine());
  for (const QRect& r : parts) {
    if (!inPlace)
      for (int y = r.top(); y <= r.bottom(); ++y) {
        const std::size_t at = std::size_t(y) * stride + std::size_t(r.left()) * 4;
        std::memcpy(memory_ + at, frame.constBits() + at, std::size_t(r.width()) * 4);
      }
    xcb_shm_put_image(c, window, gc_, static_cast<std::uint16_t>(frame.width()),
                      static_cast<std::uint16_t>(frame.height()), static_cast<std::uint16_t>(r.left()),
                      static_cast<std::uint16_t>(r.top()), static_cast<std::uint16_t>(r.width()),
                      static_cast<std::uint16_t>(r.height()), static_cast<std::int16_t>(r.left()),
                      static_cast<std::int16_t>(r.top()), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
  }
  unsentPuts = true;
  return true;
}

void ClipSurface::Release() {
  ForgetKept();
  if (!memory_) return;
  AwaitKeeps();
  if (xcb_connection_t* c = Connection()) {
    xcb_shm_detach(c, segment_);
    xcb_free_gc(c, gc_);
    xcb_flush(c);
  }
  shmdt(memory_);
  memory_ = nullptr;
  size_ = QSize();
}

// The window was exposed (shown, or uncovered by another window).
void ClipSurface::paintEvent(QPaintEvent* event) { exposed_(event->region()); }
