// The floor: the least a Qt Widgets program does to show one borderless
// full-screen window (ended at its first paint for profiling, see FirstPaint.h).
#include <QApplication>
#include <QScreen>
#include <QWidget>

#include "FirstPaint.h"
#include "FloorWindow.h"

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  FirstPaintExit exitAtFirstPaint;
  qapp.installEventFilter(&exitAtFirstPaint);
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  SetUpFloorWindow(window, QColor(0xFF, 0xD2, 0xFF));
  window.showFullScreen();
  return qapp.exec();
}
