// A window of its own for an animation box's frames on X11: the frames are
// decoded into memory shared with the X server (MIT-SHM) and only the part
// that changed is put on screen, so a frame costs neither a paint of the
// stage's widgets nor a copy into the stage's backing store, nor the wait for
// the X server that Qt makes before each paint into it; frames that come
// round again can be copied by the server from its own copies. The window
// lies above everything drawn on the stage; when a box uses it, and whether
// it keeps frames, is decided by the box's ClipPlayer. This is the X11 side
// only.
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <map>

class ClipSurface : public QWidget {
 public:
  // Whether this display can take frames this way: X11 with MIT-SHM that a
  // segment can be attached to, a 24-bit true-colour visual of 32-bit pixels
  // in the frames' byte order, and no scaling. Decided once.
  static bool Available();

  // Covers `parent` (the box). `exposed` is called with the part of the
  // window that the window system asks for again (shown, or uncovered).
  ClipSurface(QWidget* parent, std::function<void(const QRegion&)> exposed);
  ~ClipSurface() override;

  // Shared memory for frames of `size` (Format_RGB32, rows without padding)
  // for the caller to decode into, holding the frame on show; nullptr if it
  // cannot be had (see Failed()). Valid until the next call with another
  // size, Release() or the surface's end. Each put sends the pixels in the
  // memory at the time the X server carries it out: the caller writes into
  // it only pixels that a later put sends.
  QRgb* Memory(QSize size);
  // Puts `region` of `frame` on screen (copied to the shared memory first
  // unless it lies there); returns false if it could not, in which case the
  // caller paints through Qt. The puts of all surfaces go to the X server
  // together with FlushPuts().
  bool Put(const QImage& frame, const QRegion& region);
  static void FlushPuts();
  // Frames kept on the X server: once a frame has been put after the frame
  // before it, the pixels of its changed rectangle are kept in a pixmap of
  // the server's, and when the clip comes round to it again after that same
  // frame the server copies them onto the window itself, with nothing
  // decoded or sent. Keep() also puts that rectangle into a pixmap (the
  // memory is then not written again until the server has read it); a clip
  // keeps at most kMaxKeptBytes. ShowKept() returns false for a frame not
  // kept, or whose rectangle meets `avoid` (parts of the box painted by Qt).
  // The memory then holds an earlier frame than the window, which is sound
  // as long as the caller decodes into it before any further put.
  //
  // What it buys, measured by bench/xbench on the title screen (two clips
  // played endlessly), 40 pairs, two runs each: CPU per frame, program and X
  // server, 0.47 and 0.49 of the Qt floor's with frames kept, 0.57 and 0.57
  // without (quartiles 0.06 to 0.09 apart); 1.42 and 1.36 of the bare X11
  // client's, against 1.75 and 1.79 (quartiles 0.27 to 0.36 apart). About
  // 0.03 ms a frame, more than the rows' spread.
  static constexpr std::size_t kMaxKeptBytes = 32u << 20;
  void Keep(int frame, const QRect& rect);
  bool ShowKept(int frame, const QRegion& avoid);
  // Gives the kept frames back (their pixels no longer hold: the screen's
  // colour changed, or the box is not on show).
  void ForgetKept();
  std::size_t KeptFrames() const { return kept_.size(); }
  // Gives back the shared memory and the kept frames (the box is not on
  // show).
  void Release();
  // A put has failed: this display cannot take frames this way.
  bool Failed() const { return failed_; }

  // A message box opens on the stage: every surface stands aside (the box is
  // drawn on the stage, beneath any window of a clip); the players ask for no
  // surface while the stage is covered (Stage::Covered).
  static void StandAside();

 protected:
  QPaintEngine* paintEngine() const override { return nullptr; }
  void paintEvent(QPaintEvent* event) override;

 private:
  bool Attach(QSize size);
  void ForgetWindowManagerNames();
  static void AwaitKeeps();

  struct Kept {
    unsigned pixmap;
    QRect rect;
    unsigned check;  // the sequence of its creation, until it is known to exist
  };

  std::function<void(const QRegion&)> exposed_;
  unsigned segment_ = 0;  // the X server's name of the shared memory
  unsigned gc_ = 0;
  unsigned char* memory_ = nullptr;
  QSize size_;
  std::map<int, Kept> kept_;
  std::size_t keptBytes_ = 0;
  bool failed_ = false;
};
