// The floor: the least a Qt Widgets program does to show one borderless
// full-screen window, ended at its first paint.
#include <QApplication>
#include <QScreen>
#include <QWidget>

#include "FirstPaint.h"

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  FirstPaintExit exitAtFirstPaint;
  qapp.installEventFilter(&exitAtFirstPaint);
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  window.setAutoFillBackground(true);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, QColor(0xFF, 0xD2, 0xFF));
  window.setPalette(palette);
  window.setGeometry(QGuiApplication::primaryScreen()->geometry());
  window.showFullScreen();
  return qapp.exec();
}
