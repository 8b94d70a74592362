#include "platform/ClipPlayer.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "media/clip/AviClip.h"
#include "platform/ClipSurface.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Stage.h"

// One timer for all boxes on show that play at the same rate: the boxes of a
// screen bring their frames up to date together, and the X server takes their
// frames in one go, so that the program and the server wake once per frame
// time, not once per box.
class ClipClock {
 public:
  static void Join(ClipPlayer* player, int periodMs);
  static void Leave(ClipPlayer* player);

 private:
  struct Beat {
    QTimer timer;
    std::vector<ClipPlayer*> players;
  };
  static std::map<int, std::unique_ptr<Beat>>& Beats() {
    static std::map<int, std::unique_ptr<Beat>> beats;
    return beats;
  }
};

void ClipClock::Join(ClipPlayer* player, int periodMs) {
  Leave(player);
  std::unique_ptr<Beat>& beat = Beats()[periodMs];
  if (!beat) {
    beat = std::make_unique<Beat>();
    beat->timer.setTimerType(Qt::CoarseTimer);
    Beat* b = beat.get();
    QObject::connect(&beat->timer, &QTimer::timeout, [b] {
      const std::vector<ClipPlayer*> players = b->players;  // a tick may end a box
      for (ClipPlayer* player : players)
        if (std::find(b->players.begin(), b->players.end(), player) != b->players.end()) player->Tick();
      ClipSurface::FlushPuts();
    });
  }
  beat->players.push_back(player);
  if (!beat->timer.isActive()) beat->timer.start(periodMs);
}

void ClipClock::Leave(ClipPlayer* player) {
  for (auto& [period, beat] : Beats()) {
    auto it = std::find(beat->players.begin(), beat->players.end(), player);
    if (it == beat->players.end()) continue;
    beat->players.erase(it);
    if (beat->players.empty()) beat->timer.stop();
  }
}

ClipPlayer::ClipPlayer(QWidget* box, ClipBox* animate) : box_(box), animate_(animate) {}

ClipPlayer::~ClipPlayer() { ClipClock::Leave(this); }

void ClipPlayer::Opened() {
  shown_ = 0;
  if (window_) window_->ForgetKept();
  if (box_->isVisible()) Shown();
  box_->update();
}

void ClipPlayer::Shown() {
  media::AviClip* clip = animate_->OpenClip();
  if (!clip) return;
  const auto period = std::chrono::duration_cast<std::chrono::milliseconds>(clip->frameDuration()).count();
  ClipClock::Join(this, static_cast<int>(std::max<qint64>(period, 10)));
  // The first frame is painted with the screen; the window, if any, is made
  // at the next tick.
  Tick(false);
  ClipSurface::FlushPuts();
}

void ClipPlayer::Hidden() {
  ClipClock::Leave(this);
  if (media::AviClip* clip = animate_->OpenClip()) {
    clip->releaseFrames();
    clip->setFrameMemory(nullptr);
  }
  if (window_) window_->Release();
  shown_ = 0;
}

void ClipPlayer::Resized() {
  if (!window_) return;
  window_->setGeometry(box_->rect());
  window_->clearMask();  // set again for the new size at the next tick
}

ClipPlayer::Overlap ClipPlayer::Overlaps() const {
  Overlap overlap;
  const QRect box = box_->geometry();
  bool after = false;
  for (TControl* control : animate_->BoxControl()->Form()->Controls()) {
    if (control == animate_->BoxControl()) {
      after = true;
      continue;
    }
    const QRect r(control->Left(), control->Top(), control->Width(), control->Height());
    if (!control->Visible() || !r.intersects(box)) continue;
    if (!dynamic_cast<TWinControl*>(control)) overlap.graphicBeneath = true;
    else if (after) overlap.above += r.intersected(box).translated(-box.topLeft());
  }
  return overlap;
}

ClipPlayer::Route ClipPlayer::Choose(const Overlap& overlap, bool mayMakeWindow) {
  if (window_ && window_->Failed()) windowFailed_ = true;
  Route route = overlap.graphicBeneath ? Route::BlendedPaint : Route::OpaquePaint;
  if (route == Route::OpaquePaint && !windowFailed_ && (window_ || mayMakeWindow) && ClipSurface::Available() &&
      !(Stage::Instance() && Stage::Instance()->Covered()))
    route = Route::Window;
  if (route == Route::Window && !window_)
    window_ = new ClipSurface(box_, [this](const QRegion& region) { Exposed(region); });
  if (window_) {
    const bool visible = route == Route::Window;
    if (visible && (overlap.above != holes_ || window_->mask().isEmpty())) {
      holes_ = overlap.above;
      window_->setMask(QRegion(box_->rect()).subtracted(holes_));
    }
    if (window_->isHidden() == visible) window_->setVisible(visible);
  }
  return route_ = route;
}

const QImage& ClipPlayer::Decode(Route route) {
  media::AviClip* clip = animate_->OpenClip();
  const bool opaque = route != Route::BlendedPaint;
  box_->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
  clip->setMatte(opaque ? std::optional<QRgb>(ToQColor(animate_->BoxControl()->Form()->Color()).rgb()) : std::nullopt);
  // Where the box has a window, frames are decoded straight into the memory
  // it shares with the X server.
  if (window_ && !windowFailed_) clip->setFrameMemory(window_->Memory(QSize(clip->width(), clip->height())));
  shown_ = animate_->CurrentFrame();
  return clip->frame(shown_ - 1);
}

const QImage& ClipPlayer::OnShow() {
  media::AviClip* clip = animate_->OpenClip();
  if (!shown_) return Decode(route_);
  if (window_ && !windowFailed_) clip->setFrameMemory(window_->Memory(QSize(clip->width(), clip->height())));
  return clip->frame(shown_ - 1);
}

bool ClipPlayer::NextInPlayingOrder(int frame) const {
  return shown_ > 0 && frame == (shown_ == animate_->StopFrame() ? animate_->StartFrame() : shown_ + 1);
}

// Keeping a frame on the X server costs about what putting it costs again,
// so a clip keeps its frames only where they will be shown at least twice
// more: played endlessly or three times and more. What keeping buys is
// written at ClipSurface::Keep.
bool ClipPlayer::KeepsFrames() const { return animate_->Repetitions() == 0 || animate_->Repetitions() >= 3; }

void ClipPlayer::Tick(bool mayMakeWindow) {
  if (!animate_->OpenClip()) return;
  const Route route = Choose(Overlaps(), mayMakeWindow);
  const int frame = animate_->CurrentFrame();
  // Frames in the window composed with the screen's former colour (the one
  // on show and those kept on the server) are given up, and the frame on
  // show is composed again.
  bool recoloured = false;
  if (route == Route::Window) {
    const QRgb matte = ToQColor(animate_->BoxControl()->Form()->Color()).rgb();
    if (matte != windowMatte_) {
      windowMatte_ = matte;
      window_->ForgetKept();
      recoloured = true;
    }
  }
  if (frame == shown_ && !recoloured) return;
  // The next frame in playing order can come from the X server's own copy.
  const bool step = NextInPlayingOrder(frame);
  if (route == Route::Window && step && !recoloured && window_->ShowKept(frame, holes_)) {
    shown_ = frame;
    animate_->FramePainted();
    return;
  }
  const QImage& image = Decode(route);
  const QRect changedRect = animate_->OpenClip()->changedRect();
  const QRegion changed(changedRect);
  if (route != Route::Window) {
    box_->update(changed);
    return;
  }
  if (!window_->Put(image, changed.subtracted(holes_))) {
    // This display cannot take frames this way after all.
    GiveUpWindow();
    window_->hide();
    box_->update();
    return;
  }
  if (step && KeepsFrames()) window_->Keep(frame, changedRect);
  animate_->FramePainted();
  const QRegion beneath = changed.intersected(holes_);
  if (!beneath.isEmpty()) box_->update(beneath);
}

void ClipPlayer::Paint(QPaintEvent* event) {
  if (!animate_->OpenClip()) return;
  if (window_ && window_->isVisible()) {
    // The window shows the frames; only the parts of the box beneath the
    // controls that lie over it are drawn here.
    const QRegion beneath = event->region().intersected(holes_);
    if (beneath.isEmpty()) return;
    const QImage& image = OnShow();
    QPainter painter(box_);
    for (const QRect& r : beneath) painter.drawImage(r.topLeft(), image, r);
    return;
  }
  // Normally the tick has decoded the frame and asked for its changed part;
  // a paint that comes first decodes it here and asks for the rest.
  const QImage& image = Decode(Overlaps().graphicBeneath ? Route::BlendedPaint : Route::OpaquePaint);
  const QRegion rest = QRegion(animate_->OpenClip()->changedRect()).subtracted(event->region());
  if (!rest.isEmpty()) box_->update(rest);
  animate_->FramePainted();
  QPainter painter(box_);
  for (const QRect& r : event->region()) painter.drawImage(r.topLeft(), image, r);
}

void ClipPlayer::GiveUpWindow() {
  windowFailed_ = true;
  // The frame goes back to the clip's own memory.
  if (media::AviClip* clip = animate_->OpenClip()) clip->setFrameMemory(nullptr);
}

void ClipPlayer::Exposed(const QRegion& region) {
  const bool put = !windowFailed_ && window_->Put(OnShow(), region);
  ClipSurface::FlushPuts();
  if (put) return;
  // This display cannot take frames this way after all: they are painted
  // through Qt from now on.
  GiveUpWindow();
  QMetaObject::invokeMethod(
      window_, [w = window_] { w->hide(); }, Qt::QueuedConnection);
}
