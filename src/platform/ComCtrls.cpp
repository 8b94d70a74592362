#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "media/clip/AviClip.h"
#include "platform/ClipSurface.h"
#include "platform/ComCtrls.h"
#include "platform/Forms.h"

class AnimateWidget;

namespace {

// One timer for all boxes on show that play at the same rate: the boxes of a
// screen bring their frames up to date together, and the X server takes their
// frames in one go, so that the program and the server wake once per frame
// time, not once per box.
class ClipClock {
 public:
  static void Join(AnimateWidget* box, int periodMs);
  static void Leave(AnimateWidget* box);

 private:
  struct Beat {
    QTimer timer;
    std::vector<AnimateWidget*> boxes;
  };
  static std::map<int, std::unique_ptr<Beat>>& Beats() {
    static std::map<int, std::unique_ptr<Beat>> beats;
    return beats;
  }
};

}  // namespace

class AnimateWidget : public QWidget {
 public:
  AnimateWidget(TAnimate* animate, QWidget* parent) : QWidget(parent), animate_(animate) {
    setAttribute(Qt::WA_NoSystemBackground);
  }
  ~AnimateWidget() override { ClipClock::Leave(this); }
  void ClipOpened() {
    shown_ = 0;
    if (surface_) surface_->ForgetKept();
    if (isVisible()) Start();
    update();
  }

 protected:
  void showEvent(QShowEvent*) override { Start(); }
  // A box that is not on show gives back its decoded frame.
  void hideEvent(QHideEvent*) override {
    ClipClock::Leave(this);
    if (media::AviClip* clip = animate_->clip_.get()) {
      clip->releaseFrames();
      clip->setFrameMemory(nullptr);
    }
    if (surface_) surface_->Release();
    shown_ = 0;
  }
  void resizeEvent(QResizeEvent*) override {
    if (!surface_) return;
    surface_->setGeometry(rect());
    surface_->clearMask();  // set again for the new size at the next tick
  }
  void paintEvent(QPaintEvent* event) override {
    media::AviClip* clip = animate_->clip_.get();
    if (!clip) return;
    if (surface_ && surface_->isVisible()) {
      // The frames' own window shows them; only the parts of the box beneath
      // the controls that lie over it are drawn here.
      const QRegion beneath = event->region().intersected(holes_);
      if (beneath.isEmpty()) return;
      const QImage& image = Shown(clip);
      QPainter painter(this);
      for (const QRect& r : beneath) painter.drawImage(r.topLeft(), image, r);
      return;
    }
    // Normally the tick has decoded the frame and asked for its changed part;
    // a paint that comes first decodes it here and asks for the rest.
    const QImage& image = Decode(clip, Overlaps().graphicBeneath);
    QRegion rest = QRegion(clip->changedRect()).subtracted(event->region());
    if (!rest.isEmpty()) update(rest);
    ++animate_->paintedFrames_;
    QPainter painter(this);
    for (const QRect& r : event->region()) painter.drawImage(r.topLeft(), image, r);
  }

 private:
  void Start() {
    media::AviClip* clip = animate_->clip_.get();
    if (!clip) return;
    auto period = std::chrono::duration_cast<std::chrono::milliseconds>(clip->frameDuration()).count();
    ClipClock::Join(this, static_cast<int>(std::max<qint64>(period, 10)));
    // The first frame is painted with the screen; a window of the clip's own,
    // which takes a few requests to the X server with answers, is made at
    // the next tick, so that it does not hold up the screen's first paint.
    Tick(false);
    ClipSurface::FlushPuts();
  }

 public:
  void Tick(bool mayMakeSurface = true) {
    media::AviClip* clip = animate_->clip_.get();
    if (!clip) return;
    const Overlap overlap = Overlaps();
    const bool direct = UseSurface(mayMakeSurface, overlap);
    const int frame = animate_->CurrentFrame();
    // A frame on show in the screen's former colour is composed again.
    const bool recoloured = direct && MatteChanged();
    if (frame == shown_ && !recoloured) return;
    // The next frame in playing order can come from the X server's own copy.
    const bool step = shown_ > 0 && frame == (shown_ == animate_->stopFrame_ ? animate_->startFrame_ : shown_ + 1);
    if (direct && step && !recoloured && surface_->ShowKept(frame, holes_)) {
      shown_ = frame;
      ++animate_->paintedFrames_;
      return;
    }
    const QImage& image = Decode(clip, overlap.graphicBeneath);
    const QRegion changed(clip->changedRect());
    if (direct && surface_->Put(image, changed.subtracted(holes_))) {
      if (step && KeepsFrames()) surface_->Keep(frame, clip->changedRect());
      ++animate_->paintedFrames_;
      const QRegion beneath = changed.intersected(holes_);
      if (!beneath.isEmpty()) update(beneath);
      return;
    }
    update(changed);
  }
  // Brings the clip to the frame on show now. Where no label or picture lies
  // beneath the box, the frame is composed with the screen's colour and drawn
  // opaque, so that neither the screen beneath nor anything outside the
  // pixels that changed is painted again; otherwise its transparent pixels are
  // left out and show what lies beneath.
  const QImage& Decode(media::AviClip* clip, bool graphicBeneath) {
    const bool opaque = !graphicBeneath;
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    clip->setMatte(opaque ? std::optional<QRgb>(ToQColor(animate_->Form()->Color()).rgb()) : std::nullopt);
    const int frame = animate_->CurrentFrame();
    shown_ = frame;
    return Frame(clip, frame - 1);
  }
  // Whether the screen's colour differs from the one the frames on the X
  // server were composed with; they are given up if so.
  bool MatteChanged() {
    const QRgb matte = ToQColor(animate_->Form()->Color()).rgb();
    if (matte == keptMatte_) return false;
    keptMatte_ = matte;
    surface_->ForgetKept();
    return true;
  }
  // Keeping a frame on the X server costs about what putting it costs again,
  // so a clip keeps its frames only where they will be shown at least twice
  // more: played endlessly or three times and more.
  bool KeepsFrames() const { return animate_->repetitions_ == 0 || animate_->repetitions_ >= 3; }
  // The frame decoded last, for a part of the box asked for again.
  const QImage& Shown(media::AviClip* clip) {
    return shown_ ? Frame(clip, shown_ - 1) : Decode(clip, Overlaps().graphicBeneath);
  }
  // Where the box has a window of its own, frames are decoded straight into
  // the memory it shares with the X server.
  const QImage& Frame(media::AviClip* clip, int index) {
    if (surface_ && !surface_->Failed())
      clip->setFrameMemory(surface_->Memory(QSize(clip->width(), clip->height())));
    return clip->frame(index);
  }
  // What of the other controls on show lies in the box: whether a graphic
  // one (a label, a picture) lies beneath it, and the parts of the box (in
  // its own coordinates) that windowed controls made after it, and so lying
  // over it, cover.
  struct Overlap {
    bool graphicBeneath = false;
    QRegion above;
  };
  Overlap Overlaps() const {
    Overlap overlap;
    const QRect box = geometry();
    bool after = false;
    for (TControl* control : animate_->Form()->Controls()) {
      if (control == animate_) {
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
  // Frames go to a window of their own where they are opaque and no message
  // box is open; the window leaves out the parts of the box that controls lie
  // over, which are painted with the screen as before. The window is shown
  // or hidden accordingly. Whether it is used for this tick.
  bool UseSurface(bool mayMake, const Overlap& overlap) {
    if (!surface_ && !mayMake) return false;
    const bool wanted = ClipSurface::Available() && !ClipSurface::StageCovered() && !(surface_ && surface_->Failed()) &&
                        !overlap.graphicBeneath;
    if (wanted && !surface_)
      surface_ = new ClipSurface(this, [this]() -> const QImage& { return Shown(animate_->clip_.get()); });
    if (!surface_) return false;
    if (wanted) {
      if (overlap.above != holes_ || surface_->mask().isEmpty()) {
        holes_ = overlap.above;
        surface_->setMask(QRegion(rect()).subtracted(holes_));
      }
    }
    if (surface_->isHidden() == wanted) surface_->setVisible(wanted);
    return wanted;
  }

 private:
  TAnimate* animate_;
  ClipSurface* surface_ = nullptr;
  QRegion holes_;  // the parts of the box beneath other controls
  QRgb keptMatte_ = 0;
  int shown_ = 0;
};

void ClipClock::Join(AnimateWidget* box, int periodMs) {
  Leave(box);
  std::unique_ptr<Beat>& beat = Beats()[periodMs];
  if (!beat) {
    beat = std::make_unique<Beat>();
    beat->timer.setTimerType(Qt::CoarseTimer);
    Beat* b = beat.get();
    QObject::connect(&beat->timer, &QTimer::timeout, [b] {
      const std::vector<AnimateWidget*> boxes = b->boxes;  // a tick may end a box
      for (AnimateWidget* box : boxes)
        if (std::find(b->boxes.begin(), b->boxes.end(), box) != b->boxes.end()) box->Tick();
      ClipSurface::FlushPuts();
    });
  }
  beat->boxes.push_back(box);
  if (!beat->timer.isActive()) beat->timer.start(periodMs);
}

void ClipClock::Leave(AnimateWidget* box) {
  for (auto& [period, beat] : Beats()) {
    auto it = std::find(beat->boxes.begin(), beat->boxes.end(), box);
    if (it == beat->boxes.end()) continue;
    beat->boxes.erase(it);
    if (beat->boxes.empty()) beat->timer.stop();
  }
}

TAnimate::TAnimate(TForm* Owner) : TWinControl(Owner) {
  SetTabStop(false);
  Created();
}

void TAnimate::CreateWidget() {
  animate_ = new AnimateWidget(this, form_->Page());
  Adopt(animate_);
}

TAnimate::~TAnimate() = default;

void TAnimate::SetFileName(const QString& fileName) {
  fileName_ = fileName;
  if (active_) {
    active_ = false;
    SetActive(true);
  }
}

void TAnimate::SetActive(bool active) {
  if (active == active_) return;
  if (!active) {
    active_ = false;
    return;
  }
  try {
    clip_ = media::AviClip::open(fileName_.toStdString());
  } catch (const media::AviError& error) {
    clip_.reset();
    const QString detail =
        error.kind() == media::AviError::Kind::CannotOpen
            ? QStringLiteral("Die Datei %1 fehlt oder ist nicht lesbar").arg(fileName_)
            : QStringLiteral("Die Datei %1 ist kein abspielbarer Clip (%2)")
                  .arg(fileName_, QString::fromUtf8(error.what()));
    throw Exception(QStringLiteral("AVI kann nicht geöffnet werden\n\n") + detail);
  }
  if (stopFrame_ <= 0 || stopFrame_ > clip_->frameCount()) stopFrame_ = clip_->frameCount();
  if (startFrame_ < 1 || startFrame_ > stopFrame_) startFrame_ = 1;
  Resize(clip_->width(), clip_->height());
  clock_.start();
  active_ = true;
  if (animate_) animate_->ClipOpened();
}

int TAnimate::FrameCount() const { return clip_ ? clip_->frameCount() : 0; }

int TAnimate::CurrentFrame() const {
  if (!clip_) return 0;
  return FrameAt(clock_.nsecsElapsed() / 1000);
}

int TAnimate::FrameAt(qint64 elapsedMicroseconds) const {
  if (!clip_) return 0;
  qint64 period = std::max<qint64>(1, clip_->frameDuration().count());
  qint64 run = stopFrame_ - startFrame_ + 1;
  qint64 n = elapsedMicroseconds / period;
  if (!active_ || (repetitions_ > 0 && n >= run * repetitions_)) return stopFrame_;
  return startFrame_ + static_cast<int>(n % run);
}
