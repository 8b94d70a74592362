#include <QTimer>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"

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
