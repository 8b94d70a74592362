// The elapsed-time clock when the program is held up: by handlers that block
// the event loop, and by an error box that runs its own loop. The clock never
// reads more than the wall time since start (plus the tick at start), never
// makes up held-up seconds in a burst, and keeps ticking afterwards.
#include <QElapsedTimer>
#include <QThread>

#include "support/AppFixture.h"

namespace {

class ClockUnderLoad : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    wall_.start();
    start_ = Clock();
  }
  static int Clock() { return ElapsedMinutes * 60 + ElapsedSeconds; }
  int Gained() const { return Clock() - start_; }
  // Whole seconds of wall time since the clock was first read, plus the tick
  // at start that the title screen shows.
  int Allowed() const { return 1 + static_cast<int>(wall_.elapsed() / 1000); }

  QElapsedTimer wall_;
  int start_ = 0;
};

TEST_F(ClockUnderLoad, RepeatedBlockedHandlersLoseTheirTimeAndNeverPutTheClockAhead) {
  for (int block = 1; block <= 3; ++block) {
    const int before = Gained();
    QTimer::singleShot(0, [] { QThread::msleep(3000); });
    Pump(1500);  // the blocked handler, then 1.5 s of a free loop
    EXPECT_LE(Gained(), Allowed()) << "ahead of the wall clock after block " << block;
    EXPECT_LE(Gained() - before, 2) << "block " << block << ": one late tick and at most one more, no burst";
  }
  // 13.5 s of wall time, 9 of them blocked: the clock keeps running after.
  const int beforeFree = Gained();
  Pump(2200);
  EXPECT_GE(Gained() - beforeFree, 1) << "the clock still ticks";
  EXPECT_LE(Gained(), Allowed());
  EXPECT_LE(Gained(), 1 + 3 * 2 + 3) << "the nine blocked seconds were not made up";
}

TEST_F(ClockUnderLoad, AnOpenErrorBoxDoesNotStopTheClock) {
  QTimer::singleShot(0, [] { Application->HandleException(Exception("Prüfung des Uhrverhaltens")); });
  QTimer::singleShot(3000, [] {
    if (auto* box = MessageBoxWidget::Current()) box->Accept();
  });
  Pump(3200);
  EXPECT_EQ(MessageBoxWidget::Current(), nullptr);
  EXPECT_LE(Gained(), Allowed());
  EXPECT_GE(Gained(), 2) << "the clock ran on while the box was open";
}

}  // namespace
