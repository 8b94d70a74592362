// Timers and picture boxes.
#pragma once

#include <memory>

#include "platform/Controls.h"

class QTimer;
class ImageWidget;
namespace media {
class Picture;
}

// A timer of the event loop. Interval 1000 ms and enabled unless set
// otherwise; armed while enabled. A tick that comes due while a handler runs
// is delivered late, and ticks missed meanwhile are not made up: at most one
// is ever pending. It never fires early.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* Owner);
  ~TTimer() override;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  int Interval() const { return interval_; }
  void SetInterval(int milliseconds);
  TNotifyEvent OnTimer;
  bool Armed() const;

 private:
  void Update();
  QTimer* timer_;
  bool enabled_ = true;
  int interval_ = 1000;
};

class TImage;

// The picture of a picture box. LoadFromFile chooses the format by the file's
// extension (".bmp", ".wmf", ".emf"); if the file cannot be opened or is not
// a valid picture it raises and the previous picture stays.
class TPicture {
 public:
  explicit TPicture(TImage* image) : image_(image) {}
  void LoadFromFile(const QString& fileName);
  bool Empty() const { return !picture_; }
  const media::Picture* Graphic() const { return picture_.get(); }
  // The file the picture on show came from.
  const QString& FileName() const { return fileName_; }

 private:
  TImage* image_;
  QString fileName_;
  std::shared_ptr<const media::Picture> picture_;
};

class TImage : public TControl {
 public:
  explicit TImage(TForm* Owner);
  TPicture* Picture() { return &picture_; }
  bool Stretch() const { return stretch_; }
  void SetStretch(bool stretch);

 protected:
  void CreateWidget() override;

 private:
  friend class TPicture;
  friend class ImageWidget;
  void PictureChanged();
  ImageWidget* image_ = nullptr;
  TPicture picture_;
  bool stretch_ = false;
};
