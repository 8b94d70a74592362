// The real application with all 25 screens, built afresh for each test, and
// the means to drive it as a student does: real mouse events on the controls'
// widgets, message boxes answered as they appear.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "Program.h"
#include "core/Unit1.h"
#include "platform/Dialogs.h"
#include "platform/Vcl.h"

// Answers every message box that opens (modal, with its own event loop) and
// keeps its text.
class MessageBoxWatcher {
 public:
  MessageBoxWatcher() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = MessageBoxWidget::Current(); box && box->isVisible()) {
        texts_ << box->Text();
        titles_ << box->Title();
        if (onBox_) onBox_(box);
        box->Accept();
      }
    });
    timer_.start();
  }
  const QStringList& Texts() const { return texts_; }
  const QStringList& Titles() const { return titles_; }
  void Clear() {
    texts_.clear();
    titles_.clear();
  }
  // Runs while a box is open, before it is answered (the box's own loop runs).
  void OnBox(std::function<void(MessageBoxWidget*)> f) { onBox_ = std::move(f); }

 private:
  QTimer timer_;
  QStringList texts_;
  QStringList titles_;
  std::function<void(MessageBoxWidget*)> onBox_;
};

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override { app_.reset(); }

  // Builds the application and its screens; shows the title screen as the
  // event loop would at start.
  void Start() {
    app_ = std::make_unique<TApplication>();
    InitializeApplication();
    CreateForms();
    if (app_->MainForm()) {
      app_->Stage()->showFullScreen();
      app_->MainForm()->Show();
    }
  }

  // Lets the event loop run for a while.
  static void Pump(int milliseconds = 0) {
    QElapsedTimer t;
    t.start();
    do {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (t.elapsed() < milliseconds);
  }

  // A single left click at a point of the control (its centre by default),
  // through the window system's mouse events.
  static void ClickOn(TControl* control, QPoint at = QPoint(-1, -1)) {
    QWidget* w = control->Widget();
    if (at.x() < 0) at = w->rect().center();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
  }

  // A left click at a point of the screen the student sees, delivered to
  // whatever control lies there.
  static void ClickAtScreenPoint(QPoint point) {
    QWidget* stage = Application->Stage();
    QWidget* target = stage->childAt(point);
    if (!target) target = stage;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(stage, point));
  }

  // A double click as the window system delivers it: press, release, then a
  // second press that comes with a double-click event, and its release.
  static void DoubleClickOn(TControl* control) {
    QWidget* w = control->Widget();
    QPoint at = w->rect().center();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &dbl);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
  }

  static TForm* Top() { return Application->TopForm(); }

  // Runs `look` each time `form` is shown, inside Show, before the screen's
  // own show handler.
  static void BeforeShowHandler(TForm* form, std::function<void()> look) {
    TNotifyEvent show = form->OnShow;
    form->OnShow = [show, look = std::move(look)](TObject* sender) {
      look();
      if (show) show(sender);
    };
  }

  std::unique_ptr<TApplication> app_;
};
