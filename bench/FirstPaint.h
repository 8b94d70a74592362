// Ends the process as soon as the first paint of a top-level window has been
// flushed to the display: the end of "start to first painted screen".
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

class FirstPaintExit : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (!armed_ && event->type() == QEvent::Paint && object->isWidgetType()) {
      armed_ = true;
      // Runs after the paint pass that this event belongs to has been flushed.
      QTimer::singleShot(0, [] { std::_Exit(0); });
    }
    return false;
  }

 private:
  bool armed_ = false;
};
