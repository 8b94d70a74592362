// ClipPlayer: brings an animation box's clip to the screen, frame by frame,
// and is the one place that picks how a frame gets there. Each tick it
// decodes the frame on show now (media::AviClip) and sends just the part the
// frame changed (changedRect()) one of three ways:
//
// - Window: the box's own X11 window (ClipSurface), the frame composed with
//   the screen's colour straight into memory shared with the X server and
//   put from there, without a paint of the stage; a clip played three rounds
//   or more has the server keep its frames in the first round and copy them
//   from then on. Taken where no label or
//   picture lies beneath the box, no message box is open on the stage and
//   the display takes such windows. The parts of the box that windowed
//   controls made after it lie over are cut out of the window and painted
//   through Qt, beneath those controls.
// - Opaque paint: through Qt, the frame composed with the screen's colour and
//   drawn opaque (nothing but the screen's colour lies beneath the box).
// - Blended paint: through Qt, the frame's transparent pixels left out, so
//   that the labels and pictures beneath the box show through.
//
// A window is made at the box's second tick, not with the screen's first
// paint: making it takes requests to the X server that wait for answers.
#pragma once

#include <QRegion>
#include <QRgb>

class QImage;
class QPaintEvent;
class QWidget;
class ClipSurface;
class TControl;
namespace media {
class AviClip;
}

// What a player reads of the animation box it plays in (TAnimate is one).
class ClipBox {
 public:
  // The open clip, or nullptr.
  virtual media::AviClip* OpenClip() const = 0;
  // The 1-based frame on show now (0 when no clip is open), and what the box
  // plays: frames StartFrame..StopFrame, Repetitions times (0: endlessly).
  virtual int CurrentFrame() const = 0;
  virtual int StartFrame() const = 0;
  virtual int StopFrame() const = 0;
  virtual int Repetitions() const = 0;
  // The box as a control of its screen.
  virtual const TControl* BoxControl() const = 0;
  // A frame of the box was put on screen.
  virtual void FramePainted() = 0;

 protected:
  ~ClipBox() = default;
};

class ClipPlayer {
 public:
  // Plays `animate`'s clip on `box`, the control's widget.
  ClipPlayer(QWidget* box, ClipBox* animate);
  ~ClipPlayer();
  ClipPlayer(const ClipPlayer&) = delete;
  ClipPlayer& operator=(const ClipPlayer&) = delete;

  // The box's clip was opened (again).
  void Opened();
  // The box was shown (its clip plays) or hidden (its decoded frame and
  // display memory are given back).
  void Shown();
  void Hidden();
  void Resized();
  // The box's part `event` is to be painted through Qt.
  void Paint(QPaintEvent* event);

 private:
  friend class ClipClock;
  enum class Route { Window, OpaquePaint, BlendedPaint };
  // What of the other controls on show lies in the box: whether a graphic
  // one (a label, a picture) lies beneath it, and the parts of the box (in
  // its own coordinates) that windowed controls made after it, and so lying
  // over it, cover.
  struct Overlap {
    bool graphicBeneath = false;
    QRegion above;
  };

  // Brings the box to the frame on show now.
  void Tick(bool mayMakeWindow = true);
  Overlap Overlaps() const;
  // The one choice of the way; makes, shapes, shows or hides the window to
  // match.
  Route Choose(const Overlap& overlap, bool mayMakeWindow);
  // Decodes the frame on show now, composed for `route`.
  const QImage& Decode(Route route);
  // The frame decoded last, for a part of the box asked for again.
  const QImage& OnShow();
  // The frame's window was exposed: puts `region` again, or gives up the
  // window if this display cannot take frames that way after all.
  void Exposed(const QRegion& region);
  // From now on the frames are painted through Qt.
  void GiveUpWindow();
  // Whether `frame` follows the frame decoded last in playing order.
  bool NextInPlayingOrder(int frame) const;
  bool KeepsFrames() const;

  QWidget* box_;
  ClipBox* animate_;
  ClipSurface* window_ = nullptr;  // a child of box_
  bool windowFailed_ = false;
  Route route_ = Route::OpaquePaint;
  QRegion holes_;         // the parts of the box beneath other controls
  QRgb windowMatte_ = 0;  // the screen's colour the window's frames were composed with
  int shown_ = 0;         // the 1-based frame decoded last; 0: none yet
};
