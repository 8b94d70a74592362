/*
 * Keeps one full-screen window in step with the pages and message boxes laid on it. pages_ lists
 * each page added and order_ the raised ones, the last being on top. Raise and Lower change order_
 * and lead to PagesChanged, which restacks, shows a hidden window and passes on the news. OpenBox
 * and CloseBox change only their own list, so their caller runs Restack afterwards. The lists hold
 * plain pointers: a page must be removed and a box closed before it is destroyed.
 */
#include "platform/Stage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include "platform/Classes.h"
#include "platform/ClipSurface.h"
#include "platform/Observer.h"
#include "platform/Startup.h"

namespace {

Stage* instance = nullptr;

// The window: borderless, covering the display, above other windows, holding
// every screen as a page. It cannot be closed by the window manager: the test
// is ended only from its finish screen.
class StageWindow : public QWidget {
 public:
  explicit StageWindow(const Stage* stage)
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), stage_(stage) {
    // The stage deletes the window in its destructor, so an accepted close must only hide it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (stage_->Ending()) event->accept();
    else event->ignore();
  }
  void resizeEvent(QResizeEvent*) override {
    for (QObject* child : children())
      if (auto* page = qobject_cast<QWidget*>(child)) page->setGeometry(rect());
  }

 private:
  const Stage* stage_;
};

}  // namespace

Stage::Stage() : window_(new StageWindow(this)) {
  instance = this;
  window_->setWindowIcon(QIcon(ProgramIcon(64)));
  if (QScreen* screen = QGuiApplication::primaryScreen()) window_->setGeometry(screen->geometry());
}

Stage::~Stage() {
  delete window_;
  if (instance == this) instance = nullptr;
}

Stage* Stage::Instance() { return instance; }

void Stage::SetTitle(const QString& title) {
  title_ = title;
  if (!title_.isEmpty()) QApplication::setApplicationDisplayName(title_);
  window_->setWindowTitle(title_);
}

QColor Stage::Colour() const {
  const StagePage* top = Top();
  return top ? top->Page()->palette().color(QPalette::Window) : ToQColor(clBtnFace);
}

void Stage::Show() {
  startup::AwaitFonts();
  if (!kept_) {
    kept_ = true;
    KeepFullScreen(window_);
  }
  ShowStageFullScreen(window_);
}

void Stage::AddPage(StagePage* page) { pages_.push_back(page); }

// Drops the page from both lists without a restack, so the page beneath comes up at the next one.
void Stage::RemovePage(StagePage* page) {
  order_.erase(std::remove(order_.begin(), order_.end(), page), order_.end());
  pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
}

void Stage::Raise(StagePage* page) {
  order_.erase(std::remove(order_.begin(), order_.end(), page), order_.end());
  order_.push_back(page);
  PagesChanged();
}

void Stage::Lower(StagePage* page) {
  auto it = std::remove(order_.begin(), order_.end(), page);
  if (it == order_.end()) return;
  order_.erase(it, order_.end());
  page->Page()->hide();
  // With A on top, Lower(A) then Raise(B) in one handler leaves B last in order_, and the queued
  // call finds it there. The window as context drops a call still waiting when the window goes.
  QTimer::singleShot(0, window_, [this] { PagesChanged(); });
}

void Stage::OpenBox(QWidget* box, QWidget* focus) {
  boxes_.push_back({box, focus});
  // The box is drawn on the stage: clips put their frames beneath it, not in
  // windows of their own above it, while it is open.
  ClipSurface::StandAside();
}

void Stage::CloseBox(QWidget* box) {
  boxes_.erase(std::remove_if(boxes_.begin(), boxes_.end(), [box](const Box& b) { return b.box == box; }),
               boxes_.end());
}

void Stage::Restack() {
  StagePage* top = Top();
  // The pages that go are hidden before the one on top is shown, so that
  // assistive technology hears of them in that order.
  for (StagePage* page : pages_)
    if (page != top && !page->Page()->isHidden()) page->Page()->hide();
  if (top) {
    top->ComingUp();
    top->Page()->setGeometry(window_->rect());
    top->Page()->show();
    top->Page()->raise();
  }
  // Raising the page put it above the boxes, so they follow, outermost first, which leaves the
  // last one on top.
  for (const Box& b : boxes_) b.box->raise();
  if (!boxes_.empty()) boxes_.back().focus->setFocus(Qt::OtherFocusReason);
}

void Stage::PagesChanged() {
  Restack();
  // A raised page brings up a hidden window by itself; with no page on top or the program ending
  // it stays hidden.
  if (Top() && !window_->isVisible() && !ending_) ShowStageFullScreen(window_);
  StageColourChanged();
  observe::TopPageChanged();
}

// Drawn in a square of 128 units and scaled: at size 64 the factor is 0.5, and the bubble's 112 x
// 86 become 56 x 43 pixels.
QPixmap ProgramIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 128.0, size / 128.0);
  const QColor blue(0x01, 0x21, 0x69), red(0xC8, 0x10, 0x2E);
  QPainterPath bubble;
  bubble.addRoundedRect(QRectF(8, 10, 112, 86), 18, 18);
  QPainterPath tail;
  tail.addPolygon(QPolygonF({QPointF(50, 95), QPointF(24, 118), QPointF(30, 95)}));
  tail.closeSubpath();
  bubble = bubble.united(tail);
  p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
  p.setBrush(blue);
  p.drawPath(bubble);
  p.setPen(QPen(red, 3));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(15, 17, 98, 72), 12, 12);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  for (const QRectF& r : {QRectF(26, 30, 10, 46), QRectF(26, 30, 28, 9), QRectF(26, 48.5, 24, 9), QRectF(26, 67, 28, 9),
                          QRectF(62, 30, 10, 46), QRectF(92, 30, 10, 46)})
    p.drawRect(r);
  // The N's diagonal is as wide as its stems, 10 units, and runs from the top of the left one to
  // the foot of the right one.
  p.drawPolygon(QPolygonF({QPointF(62, 30), QPointF(72, 30), QPointF(102, 76), QPointF(92, 76)}));
  p.setPen(QPen(Qt::white, 4));
  p.setBrush(red);
  p.drawEllipse(QPointF(100, 98), 22, 22);
  p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(89, 98), QPointF(97, 106), QPointF(112, 89)}));
  return pixmap;
}
