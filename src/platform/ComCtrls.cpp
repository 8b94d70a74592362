#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include "media/clip/AviClip.h"
#include "platform/ComCtrls.h"
#include "platform/Forms.h"

class AnimateWidget : public QWidget {
 public:
  AnimateWidget(TAnimate* animate, QWidget* parent) : QWidget(parent), animate_(animate) {
    setAttribute(Qt::WA_NoSystemBackground);
    ticker_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&ticker_, &QTimer::timeout, this, [this] { Tick(); });
  }
  void ClipOpened() {
    shown_ = 0;
    if (isVisible()) Start();
    update();
  }

 protected:
  void showEvent(QShowEvent*) override { Start(); }
  // A box that is not on show gives back its decoded frame.
  void hideEvent(QHideEvent*) override {
    ticker_.stop();
    if (media::AviClip* clip = animate_->clip_.get()) clip->releaseFrames();
    shown_ = 0;
  }
  void paintEvent(QPaintEvent* event) override {
    media::AviClip* clip = animate_->clip_.get();
    if (!clip) return;
    // Normally the tick has decoded the frame and asked for its changed part;
    // a paint that comes first decodes it here and asks for the rest.
    const QImage& image = Decode(clip);
    QRegion rest = QRegion(clip->changedRect()).subtracted(event->region());
    if (!rest.isEmpty()) update(rest);
    QPainter painter(this);
    for (const QRect& r : event->region()) painter.drawImage(r.topLeft(), image, r);
  }

 private:
  void Start() {
    media::AviClip* clip = animate_->clip_.get();
    if (!clip) return;
    auto period = std::chrono::duration_cast<std::chrono::milliseconds>(clip->frameDuration()).count();
    ticker_.start(static_cast<int>(std::max<qint64>(period, 10)));
    Tick();
  }
  void Tick() {
    media::AviClip* clip = animate_->clip_.get();
    if (!clip || animate_->CurrentFrame() == shown_) return;
    Decode(clip);
    update(clip->changedRect());
  }
  // Brings the clip to the frame on show now. Where no label or picture lies
  // beneath the box, the frame is composed with the screen's colour and drawn
  // opaque, so that neither the screen beneath nor anything outside the
  // pixels that changed is painted again; otherwise its transparent pixels are
  // left out and show what lies beneath.
  const QImage& Decode(media::AviClip* clip) {
    const bool opaque = !GraphicControlBeneath();
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    clip->setMatte(opaque ? std::optional<QRgb>(ToQColor(animate_->Form()->Color()).rgb()) : std::nullopt);
    const int frame = animate_->CurrentFrame();
    shown_ = frame;
    return clip->frame(frame - 1);
  }
  bool GraphicControlBeneath() const {
    for (TControl* control : animate_->Form()->Controls())
      if (!dynamic_cast<TWinControl*>(control) && control->Visible() &&
          control->Widget()->geometry().intersects(geometry()))
        return true;
    return false;
  }

  TAnimate* animate_;
  QTimer ticker_;
  int shown_ = 0;
};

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
