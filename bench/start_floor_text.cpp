// The floor for a program with German text: the same borderless full-screen
// window as start_floor, plus one label with a line of text in Liberation Sans
// (the face the screens use), painted at the first paint. So it also pays for
// fontconfig, Qt's font database and one font engine.
#include <QApplication>
#include <QFont>
#include <QLabel>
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
  QLabel label(QStringLiteral("Einstufungstest Englisch: Wähle die richtige Antwort aus."), &window);
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(19);
  label.setFont(font);
  label.move(40, 40);
  label.adjustSize();
  window.showFullScreen();
  return qapp.exec();
}
