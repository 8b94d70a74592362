// Ends the process as soon as the first paint of a top-level window has been
// flushed to the display, when the environment sets BENCH_EXIT_AT_FIRST_PAINT:
// for profiling the start alone (valgrind --tool=callgrind). Without it the
// program runs on and bench/xbench ends it once the screen shows it.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

class FirstPaintExit : public QObject {
 public:
  FirstPaintExit() : enabled_(qEnvironmentVariableIsSet("BENCH_EXIT_AT_FIRST_PAINT")) {}
  bool eventFilter(QObject* object, QEvent* event) override {
    if (enabled_ && !armed_ && event->type() == QEvent::Paint && object->isWidgetType()) {
      armed_ = true;
      // Runs after the paint pass that this event belongs to has been flushed.
      QTimer::singleShot(0, [] { std::_Exit(0); });
    }
    return false;
  }

 private:
  bool enabled_;
  bool armed_ = false;
};
