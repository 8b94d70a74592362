// The floor of a clip: a bare Qt window that shows, per box, a frame already
// composed with the screen's colour (opaque, drawn straight into the box's
// region) and changes it at the clip's frame rate: the least a Qt program
// does to put a clip's frames on screen. Without boxes it is an idle window
// with one line of text, the floor of idle CPU. Speaks bench/Peer.h.
//   clip_floor [WxH@PERIOD_US ...]
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <vector>

#include "FloorWindow.h"
#include "Peer.h"

namespace {
long long painted = 0;

class Box : public QWidget {
 public:
  Box(QWidget* parent, QSize size, int periodMs) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(size);
    for (int i = 0; i < 2; ++i) {
      frames_[i] = QImage(size, QImage::Format_RGB32);
      frames_[i].fill(i ? QColor(0xFF, 0xD2, 0xFF) : QColor(0x40, 0x80, 0xC0));
    }
    connect(&timer_, &QTimer::timeout, this, [this] {
      shown_ ^= 1;
      update();
    });
    timer_.start(periodMs);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    ++painted;
    QPainter(this).drawImage(0, 0, frames_[shown_]);
  }

 private:
  QImage frames_[2];
  QTimer timer_;
  int shown_ = 0;
};
}  // namespace

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  SetUpFloorWindow(window, QColor(0xFF, 0xD2, 0xFF));
  QLabel label(QStringLiteral("Einstufungstest Englisch: Wähle die richtige Antwort aus."), &window);
  label.move(40, 40);
  int x = 40;
  for (int i = 1; i < argc; ++i) {
    int w = 0, h = 0, period = 0;
    if (std::sscanf(argv[i], "%dx%d@%d", &w, &h, &period) != 3) return 2;
    auto* box = new Box(&window, QSize(w, h), std::max(1, period / 1000));
    box->move(x, 80);
    x += w + 10;
  }
  window.showFullScreen();
  bench::Peer peer([] { return painted; });
  QTimer::singleShot(500, [&] { peer.Ready(QStringLiteral("floor")); });
  return qapp.exec();
}
