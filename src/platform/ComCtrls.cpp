/*
 * Plays an AVI clip in an animation box by working out from the time passed which frame is due,
 * without counting frames. Activating the box opens the clip, fits the frame range and the box's
 * size to it and starts the clock before the player is told, since the player reads clip and frame
 * back from the box. The box's widget passes its show, hide, resize and paint events on to that
 * player.
 */
#include "platform/ComCtrls.h"

#include <QWidget>

#include <algorithm>

#include "media/clip/AviClip.h"
#include "platform/ClipPlayer.h"
#include "platform/Forms.h"

// The box's widget; its ClipPlayer brings the frames to the screen.
class AnimateWidget : public QWidget {
 public:
  AnimateWidget(TAnimate* animate, QWidget* parent) : QWidget(parent), player_(this, animate) {
    setAttribute(Qt::WA_NoSystemBackground);
  }
  ClipPlayer& Player() { return player_; }

 protected:
  void showEvent(QShowEvent*) override { player_.Shown(); }
  void hideEvent(QHideEvent*) override { player_.Hidden(); }
  void resizeEvent(QResizeEvent*) override { player_.Resized(); }
  void paintEvent(QPaintEvent* event) override { player_.Paint(event); }

 private:
  ClipPlayer player_;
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
  // SetActive returns at once when the state stays the same, so active_ is cleared to make it open
  // the new file. If that throws, the box stays inactive.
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
    QString detail;
    switch (error.kind()) {
      case media::AviError::Kind::CannotOpen:
        detail = QStringLiteral("Die Datei %1 fehlt oder ist nicht lesbar").arg(fileName_);
        break;
      case media::AviError::Kind::NotAFile:
        // names what the file is instead
        detail = QString::fromUtf8(error.what());
        break;
      case media::AviError::Kind::Invalid:
        detail = QStringLiteral("Die Datei %1 ist kein abspielbarer Clip (%2)")
                     .arg(fileName_, QString::fromUtf8(error.what()));
        break;
      case media::AviError::Kind::NoAnswer:
        detail = NoAnswerDetail(QStringLiteral("Die Datei %1").arg(fileName_));
        break;
    }
    throw Exception(QStringLiteral("AVI kann nicht geöffnet werden\n\n") + detail);
  }
  if (stopFrame_ <= 0 || stopFrame_ > clip_->frameCount()) stopFrame_ = clip_->frameCount();
  if (startFrame_ < 1 || startFrame_ > stopFrame_) startFrame_ = 1;
  Resize(clip_->width(), clip_->height());
  clock_.start();
  active_ = true;
  // Before the widget is made there is no player to tell; its show event starts the player later.
  if (animate_) animate_->Player().Opened();
}

int TAnimate::FrameCount() const { return clip_ ? clip_->frameCount() : 0; }

int TAnimate::CurrentFrame() const {
  if (!clip_) return 0;
  return FrameAt(clock_.nsecsElapsed() / 1000);
}

int TAnimate::FrameAt(qint64 elapsedMicroseconds) const {
  if (!clip_) return 0;
  qint64 period = std::max<qint64>(1, clip_->frameDuration().count());
  // For frames 3 to 7 at 100000 microseconds each, run is 5; after 1250000 microseconds n is 12,
  // and 12 % 5 = 2 gives frame 5. With two repetitions the runs end at n = 10 and frame 7 stays.
  qint64 run = stopFrame_ - startFrame_ + 1;
  qint64 n = elapsedMicroseconds / period;
  if (!active_ || (repetitions_ > 0 && n >= run * repetitions_)) return stopFrame_;
  return startFrame_ + static_cast<int>(n % run);
}
