// A window of its own for an animation box's frames on X11: the frames are
// decoded into memory shared with the X server (MIT-SHM) and only the part
// that changed is put on screen, so a frame costs neither a paint of the
// stage's widgets nor a copy into the stage's backing store, nor the wait for
// the X server that Qt makes before each paint into it. The window lies above
// everything drawn on the stage; when a box uses it is decided by its
// ClipPlayer. This is the X11 side only.
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <cstddef>
#include <functional>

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
  // Gives back the shared memory (the box is not on show).
  void Release();
  // A put has failed: this display cannot take frames this way.
  bool Failed() const { return failed_; }

  // While a message box is open on the stage, every surface stands aside
  // (the box is drawn on the stage, beneath any window of a clip).
  static void SetStageCovered(bool covered);
  static bool StageCovered();

 protected:
  QPaintEngine* paintEngine() const override { return nullptr; }
  void paintEvent(QPaintEvent* event) override;

 private:
  bool Attach(QSize size);
  void ForgetWindowManagerNames();

  std::function<void(const QRegion&)> exposed_;
  unsigned segment_ = 0;   // the X server's name of the shared memory
  unsigned gc_ = 0;
  unsigned char* memory_ = nullptr;
  QSize size_;
  bool failed_ = false;
};
