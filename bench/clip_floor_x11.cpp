// The floor of a clip below any toolkit: a bare X11 client (xcb, MIT-SHM)
// with a window per box that, at the clip's frame rate, writes the rectangle
// the clip's next frame changes into shared memory (a fill, no decoding) and
// puts just that rectangle on screen; boxes with the same rate are put
// together, with one flush. The rectangles are the clip's own, read from the
// file once before "ready". Whatever a program does to show a clip, the X
// server and the program pay at least this. Speaks bench/Peer.h's protocol.
//   clip_floor_x11 WxH@PERIOD_US@FILE ...     (run in the data folder)
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QRect>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "media/clip/AviClip.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Box {
  int width = 0, height = 0;
  std::chrono::microseconds period{83333};
  std::vector<QRect> changes;  // per frame, in playing order, the last one wrapping to the first
  xcb_window_t window = 0;
  xcb_gcontext_t gc = 0;
  xcb_shm_seg_t segment = 0;
  unsigned char* memory = nullptr;
  std::size_t next = 0;
  Clock::time_point due;
};

long long ProcessCpuNanos() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The rectangles a box repaints, frame after frame, as the program's decoder
// reports them (the first frame of a second run is a whole frame again).
std::vector<QRect> Changes(const std::string& file, int& width, int& height) {
  std::unique_ptr<media::AviClip> clip = media::AviClip::open(file);
  clip->setMatte(0xFFFFD2FFu);
  width = clip->width();
  height = clip->height();
  std::vector<QRect> changes;
  for (int i = 0; i < clip->frameCount(); ++i) {
    clip->frame(i);
    changes.push_back(clip->changedRect());
  }
  clip->frame(0);
  changes.push_back(clip->changedRect());
  changes.erase(changes.begin());  // the first frame is shown before the rounds
  return changes;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Box> boxes;
  for (int i = 1; i < argc; ++i) {
    int w = 0, h = 0, period = 0;
    char file[256] = {};
    if (std::sscanf(argv[i], "%dx%d@%d@%255s", &w, &h, &period, file) != 4) {
      std::fprintf(stderr, "usage: clip_floor_x11 WxH@PERIOD_US@FILE ...\n");
      return 2;
    }
    Box box;
    box.changes = Changes(file, box.width, box.height);
    box.period = std::chrono::microseconds(std::max(1, period));
    boxes.push_back(std::move(box));
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 1;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t top = xcb_generate_id(c);
  const std::uint32_t background[] = {0xFFD2FF, 1};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, top, screen->root, 0, 0, screen->width_in_pixels, screen->height_in_pixels,
                    0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                    background);
  int x = 40;
  for (Box& box : boxes) {
    box.window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, box.window, top, std::int16_t(x), 80, std::uint16_t(box.width),
                      std::uint16_t(box.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    x += box.width + 10;
    const std::size_t bytes = std::size_t(box.width) * std::size_t(box.height) * 4;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    box.memory = static_cast<unsigned char*>(shmat(id, nullptr, 0));
    box.segment = xcb_generate_id(c);
    xcb_shm_attach(c, box.segment, static_cast<std::uint32_t>(id), 1);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    shmctl(id, IPC_RMID, nullptr);
    std::memset(box.memory, 0x80, bytes);
    box.gc = xcb_generate_id(c);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(c, box.gc, box.window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    xcb_map_window(c, box.window);
  }
  xcb_map_window(c, top);
  xcb_flush(c);
  long long frames = 0;
  const Clock::time_point start = Clock::now() + std::chrono::milliseconds(300);
  for (Box& box : boxes) box.due = start + box.period;
  bool ready = false;
  for (;;) {
    Clock::time_point now = Clock::now();
    if (!ready && now >= start) {
      std::printf("ready floor\n");
      std::fflush(stdout);
      ready = true;
    }
    bool put = false;
    for (Box& box : boxes) {
      if (now < box.due) continue;
      const QRect r = box.changes[box.next];
      box.next = (box.next + 1) % box.changes.size();
      box.due += box.period;
      if (r.isEmpty()) continue;
      const unsigned char fill = static_cast<unsigned char>(box.next * 37);
      for (int y = r.top(); y <= r.bottom(); ++y)
        std::memset(box.memory + (std::size_t(y) * std::size_t(box.width) + std::size_t(r.left())) * 4, fill,
                    std::size_t(r.width()) * 4);
      xcb_shm_put_image(c, box.window, box.gc, std::uint16_t(box.width), std::uint16_t(box.height),
                        std::uint16_t(r.left()), std::uint16_t(r.top()), std::uint16_t(r.width()),
                        std::uint16_t(r.height()), std::int16_t(r.left()), std::int16_t(r.top()), 24,
                        XCB_IMAGE_FORMAT_Z_PIXMAP, 0, box.segment, 0);
      ++frames;
      put = true;
    }
    if (put) xcb_flush(c);
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) std::free(event);
    Clock::time_point due = ready ? Clock::time_point::max() : start;
    for (const Box& box : boxes) due = std::min(due, box.due);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count() + 1;
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
    if (poll(fds, 2, boxes.empty() ? -1 : static_cast<int>(std::max<long long>(0, wait))) > 0 &&
        (fds[0].revents & (POLLIN | POLLHUP))) {
      char buffer[256];
      if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) return 0;  // the harness has gone
      std::printf("%lld %lld\n", frames, ProcessCpuNanos());
      std::fflush(stdout);
    }
    if (xcb_connection_has_error(c)) return 1;
  }
}
