// The animation box: plays a silent AVI clip on its screen.
#pragma once

#include <QElapsedTimer>
#include <memory>

#include "platform/ClipPlayer.h"
#include "platform/Controls.h"

class AnimateWidget;
namespace media {
class AviClip;
}

// Opens its clip when made active (at the creation of its screen) and plays
// frames StartFrame..StopFrame, Repetitions times (0: endlessly), from that
// moment on; the stop frame stays when the runs are over. The frame on show is
// computed from the time since the clip was opened, so showing or hiding the
// screen neither restarts nor stops the clip, and a clip that is not on show
// costs no decoding and no painting. The box sizes itself to the clip's frame
// size, keeping its left and top. The colour of the first frame's top-left
// pixel is transparent, so the screen's colour shows around the figures.
class TAnimate : public TWinControl, public ClipBox {
 public:
  explicit TAnimate(TForm* Owner);
  ~TAnimate() override;

  const QString& FileName() const { return fileName_; }
  void SetFileName(const QString& fileName);
  bool Active() const { return active_; }
  // Opening a clip that is missing, unreadable or not a supported AVI raises
  // "AVI kann nicht geöffnet werden".
  void SetActive(bool active);
  int StartFrame() const override { return startFrame_; }
  void SetStartFrame(int frame) { startFrame_ = frame; }
  int StopFrame() const override { return stopFrame_; }
  void SetStopFrame(int frame) { stopFrame_ = frame; }
  int Repetitions() const override { return repetitions_; }
  void SetRepetitions(int repetitions) { repetitions_ = repetitions; }
  bool Timers() const { return timers_; }
  void SetTimers(bool timers) { timers_ = timers; }

  int FrameCount() const;
  // The 1-based frame on show now (0 when no clip is open).
  int CurrentFrame() const override;
  // The same for a given time since the clip was opened.
  int FrameAt(qint64 elapsedMicroseconds) const;
  const media::AviClip* Clip() const { return clip_.get(); }
  // How many frames the box has put on screen since it was made.
  long long PaintedFrames() const { return paintedFrames_; }

 protected:
  void CreateWidget() override;

 private:
  // As its player reads it.
  media::AviClip* OpenClip() const override { return clip_.get(); }
  const TControl* BoxControl() const override { return this; }
  void FramePainted() override { ++paintedFrames_; }

  AnimateWidget* animate_ = nullptr;
  std::unique_ptr<media::AviClip> clip_;
  QElapsedTimer clock_;
  QString fileName_;
  bool active_ = false;
  int startFrame_ = 1;
  int stopFrame_ = 0;
  int repetitions_ = 0;
  bool timers_ = false;
  long long paintedFrames_ = 0;
};
