// The floor of a click: a bare Qt window with one line of text that changes
// on each mouse release, the least a Qt program does to answer a click on
// screen. Same colour, font and place as the question of the first series.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include "FloorWindow.h"

class Window : public QWidget {
 public:
  Window() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), label_(this) {
    SetUpFloorWindow(*this, QColor(0xFF, 0xE8, 0xFF));
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0x00));
    setPalette(palette);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(19);
    font.setBold(true);
    label_.setFont(font);
    label_.setGeometry(325, 244, 387, 24);
    Next();
  }

 protected:
  void mouseReleaseEvent(QMouseEvent*) override { Next(); }

 private:
  void Next() { label_.setText(QStringLiteral("Frage %1: Thank you very much ... the good biscuit!").arg(++n_)); }
  QLabel label_;
  int n_ = 0;
};

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  Window window;
  window.showFullScreen();
  return qapp.exec();
}
