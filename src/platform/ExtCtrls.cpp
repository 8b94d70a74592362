#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include "media/picture/Picture.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Observer.h"

// Picture box: a picture loaded from a file, drawn stretched or at its own size.
class ImageWidget : public QWidget {
 public:
  ImageWidget(TImage* image, QWidget* parent) : QWidget(parent), image_(image) {}
  void Invalidate() {
    cache_ = QPixmap();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const media::Picture* picture = image_->picture_.Graphic();
    if (!picture) return;
    QRect target = image_->stretch_ ? rect() : QRect(QPoint(0, 0), picture->size());
    // A vector picture is drawn once at the box's size (in device pixels, so
    // it stays crisp at any display scale) and kept until picture or size
    // change.
    qreal ratio = devicePixelRatioF();
    QSize device = (QSizeF(target.size()) * ratio).toSize();
    if (cache_.isNull() || cache_.size() != device) {
      cache_ = QPixmap(device);
      cache_.setDevicePixelRatio(ratio);
      cache_.fill(Qt::transparent);
      QPainter cachePainter(&cache_);
      cachePainter.setRenderHint(QPainter::Antialiasing, picture->isVector());
      cachePainter.setRenderHint(QPainter::SmoothPixmapTransform, true);
      picture->draw(cachePainter, QRectF(QPointF(0, 0), QSizeF(target.size())));
    }
    QPainter painter(this);
    painter.drawPixmap(target.topLeft(), cache_);
  }
  void resizeEvent(QResizeEvent*) override { cache_ = QPixmap(); }
  void mouseReleaseEvent(QMouseEvent*) override {}

 private:
  TImage* image_;
  QPixmap cache_;
};

TImage::TImage(TForm* Owner) : TControl(Owner, false), picture_(this) { Created(); }

void TImage::CreateWidget() {
  image_ = new ImageWidget(this, form_->Page());
  Adopt(image_);
}

void TImage::SetStretch(bool stretch) {
  stretch_ = stretch;
  PictureChanged();
}

void TImage::PictureChanged() {
  if (image_) image_->Invalidate();
  observe::NameChanged(widget_);
}

void TPicture::LoadFromFile(const QString& fileName) {
  try {
    picture_ = media::Picture::loadFromFile(fileName);
    fileName_ = fileName;
  } catch (const media::PictureError& error) {
    switch (error.kind()) {
      case media::PictureError::Kind::CannotOpen:
        throw EFOpenError(QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(error.file()));
      case media::PictureError::Kind::NotAFile:
        throw EFOpenError(QStringLiteral("Datei %1 kann nicht geöffnet werden\n\nSie ist keine gewöhnliche Datei, "
                                         "sondern %2.")
                              .arg(error.file(), error.detail()));
      case media::PictureError::Kind::NoAnswer:
        throw EFOpenError(QStringLiteral("Datei %1 kann nicht geöffnet werden\n\n").arg(error.file()) +
                          NoAnswerDetail(QStringLiteral("Sie")));
      case media::PictureError::Kind::Invalid:
        throw EInvalidGraphic(
            QStringLiteral("Die Datei %1 ist kein gültiges Bild (%2)").arg(error.file(), error.detail()));
      case media::PictureError::Kind::UnknownExtension:
        throw EInvalidGraphic(
            QStringLiteral("Unbekannte Bilddateierweiterung \"%1\" (%2): erlaubt sind .bmp, .wmf und .emf")
                .arg(error.detail(), error.file()));
    }
  }
  image_->PictureChanged();
}

// Timer: OnTimer every Interval milliseconds while enabled.
TTimer::TTimer(TComponent* Owner) : TComponent(Owner), timer_(new QTimer()) {
  // A precise timer never fires early, so a clock driven by it cannot run ahead
  // of the wall clock; Qt delivers one event for any number of missed periods.
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_, &QTimer::timeout, timer_, [this] { Application->Dispatch(OnTimer, this); });
  Update();
}

TTimer::~TTimer() { delete timer_; }

void TTimer::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Update();
}

void TTimer::SetInterval(int milliseconds) {
  if (interval_ == milliseconds) return;
  interval_ = milliseconds;
  Update();
}

bool TTimer::Armed() const { return timer_->isActive(); }

void TTimer::Update() {
  timer_->stop();
  if (enabled_ && interval_ > 0) timer_->start(interval_);
}
