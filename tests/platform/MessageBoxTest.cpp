// The message and error boxes drawn on the stage, the keys of push buttons, and
// the stage taking the whole screen back, on the real application.
#include <QAccessible>
#include <QPushButton>
#include <QScreen>

#include "platform/Stage.h"
#include "screens/Unit2.h"
#include "screens/Unit3.h"
#include "series/Unit4.h"
#include "support/AppFixture.h"

namespace {

// Checks modal boxes from inside their own event loops. Opening a box blocks the caller until it
// closes, so WithBox queues the checks first, then opens the box, and the checks themselves must
// close it. The tests then ask the stage which widget has the focus, which one lies at a point and
// which screen is on top, to learn what a box covers and what it gives back. The later tests need
// no box: they send keys to the screens' push buttons and take the stage out of full screen.
class StageBox : public AppFixture {
 protected:
  // Opens a box through `open` and runs `whileOpen` inside the box's own loop;
  // a box still open after five seconds is closed and counted as a failure.
  static void WithBox(const std::function<void()>& open, const std::function<void(MessageBoxWidget*)>& whileOpen) {
    bool ran = false;
    // Queued before open() is called, because open() comes back only when the box has closed; the
    // zero timer fires once the box's loop runs.
    QTimer::singleShot(0, [&] {
      MessageBoxWidget* box = MessageBoxWidget::Current();
      // A failed ASSERT leaves only this lambda, so `ran` stays false and the check after open()
      // fails as well.
      ASSERT_NE(box, nullptr) << "no box is open";
      ran = true;
      whileOpen(box);
    });
    bool stuck = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
      if (MessageBoxWidget* box = MessageBoxWidget::Current()) {
        stuck = true;
        // Closing the box lets open() return, so a box that ignores its keys fails one test and
        // does not hang the whole run.
        box->Accept();
      }
    });
    guard.start(5000);
    open();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(stuck) << "the box did not close";
    EXPECT_EQ(MessageBoxWidget::Current(), nullptr);
  }

  static void Message() { ShowMessage("Leider falsch"); }

  // The widget with the keyboard focus on the stage.
  static QWidget* Focus() { return Application->Stage()->focusWidget(); }

  static int VisibleWindows() {
    int n = 0;
    // The list holds hidden windows too; isVisible() adds 1 or 0.
    for (QWidget* w : QApplication::topLevelWidgets()) n += w->isVisible();
    return n;
  }
};

TEST_F(StageBox, MessageAndErrorBoxesAreDrawnCentredOnTheStageWithTitleAndFocusedOk) {
  struct Case {
    const char* what;
    std::function<void()> open;
    QString text;
    MessageBoxWidget::Kind kind;
  };
  // The two rows reach the box by different routes, a direct message and the application's
  // exception handling, and must pass the same checks.
  const Case cases[] = {
      {"message", Message, "Leider falsch", MessageBoxWidget::Kind::Message},
      {"error", [] { Application->HandleException(Exception("Datei x.wmf kann nicht geöffnet werden")); },
       "Datei x.wmf kann nicht geöffnet werden", MessageBoxWidget::Kind::Error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WithBox(c.open, [&](MessageBoxWidget* box) {
      QWidget* stage = Application->Stage();
      EXPECT_FALSE(box->isWindow());
      EXPECT_EQ(box->parentWidget(), stage);
      EXPECT_EQ(VisibleWindows(), 1) << "the stage is the only window";
      EXPECT_EQ(box->geometry(), stage->rect()) << "the box's layer covers the stage";
      const QRect panel = box->Panel()->geometry();
      // QRect::center() rounds to whole pixels: a panel 201 wide on a stage 800 wide has its
      // centre at 399 or 400 against the stage's 399. One pixel on each axis makes a length of 2.
      EXPECT_LE((panel.center() - stage->rect().center()).manhattanLength(), 2);
      EXPECT_EQ(box->Title(), "Englisch Einstufung");
      EXPECT_EQ(box->Text(), c.text);
      EXPECT_EQ(box->BoxKind(), c.kind);
      EXPECT_EQ(Focus(), box->OkButton());
      // On screen: the caption bar at the box's top, the screen around it.
      const QImage image = stage->grab().toImage();
      EXPECT_EQ(image.pixelColor(panel.center().x(), panel.top() + 8), QColor(0x00, 0x00, 0x80));
      EXPECT_EQ(image.pixelColor(10, 10), QColor(0xFF, 0xD2, 0xFF)) << "the title screen shows around the box";
      // The text is measured as one line in the panel's own font, so a long error message has to
      // widen the panel.
      EXPECT_GE(panel.width(), box->Panel()->fontMetrics().horizontalAdvance(c.text));
      box->Accept();
    });
  }
}

TEST_F(StageBox, EnterSpaceAndEscapeCloseTheBoxOtherKeysAndTabLeaveItOpen) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}) {
    SCOPED_TRACE(key);
    bool openAfterOthers = false;
    WithBox(Message, [&](MessageBoxWidget* box) {
      // Focus() is asked again for each key, so a Tab that moved the focus would send the next key
      // to the wrong widget and show up below.
      QTest::keyClick(Focus(), Qt::Key_Tab);
      QTest::keyClick(Focus(), Qt::Key_A);
      QTest::keyClick(Focus(), Qt::Key_Backtab);
      // Noted before the closing key is sent. Current() is compared first, so `box` is not touched
      // if an earlier key has already closed it.
      openAfterOthers = MessageBoxWidget::Current() == box && box->isVisible() && Focus() == box->OkButton();
      QTest::keyClick(Focus(), key);
    });
    EXPECT_TRUE(openAfterOthers);
    // The title screen's own button leads on to Form2, so Form1 on top shows that the closing key
    // did not reach it as well.
    EXPECT_EQ(Top(), Form1);
  }
}

TEST_F(StageBox, ClicksBesideTheBoxDoNotReachTheScreenBeneath) {
  Form1->Show();
  const QPoint weiter = Form1->Button1->Widget()->geometry().center();
  WithBox(Message, [&](MessageBoxWidget* box) {
    // The point must lie outside the panel, or the click would test the box and not the layer
    // around it.
    ASSERT_FALSE(box->Panel()->geometry().contains(weiter));
    ClickAtScreenPoint(weiter);
    Pump(50);
    EXPECT_EQ(Top(), Form1);
    QTest::mouseClick(box->OkButton(), Qt::LeftButton);
  });
  EXPECT_EQ(Top(), Form1) << "the click beside the box was not kept for later";
  EXPECT_EQ(Focus(), Form1->Button1->Widget()) << "the focus is back where it was";
}

TEST_F(StageBox, ABoxOpenedInsideAnotherLiesAboveItAndGivesTheFocusBack) {
  QStringList order;
  WithBox(Message, [&](MessageBoxWidget* outer) {
    // Has to be queued before HandleException, which blocks in the inner box's loop; the timer
    // fires there and finds the inner box as the current one.
    QTimer::singleShot(0, [&] {
      MessageBoxWidget* inner = MessageBoxWidget::Current();
      ASSERT_NE(inner, outer);
      QWidget* stage = Application->Stage();
      EXPECT_EQ(stage->childAt(stage->rect().center())->window(), stage);
      // childAt() gives the topmost widget at a point, so a hit inside `inner` means that it lies
      // above the outer box.
      EXPECT_TRUE(inner->isAncestorOf(stage->childAt(inner->Panel()->geometry().center())));
      EXPECT_EQ(Focus(), inner->OkButton());
      order << "inner";
      inner->Accept();
    });
    Application->HandleException(Exception("innen"));
    // Reached only after the inner box has closed, which gives the order "inner", "outer".
    order << "outer";
    EXPECT_EQ(MessageBoxWidget::Current(), outer);
    EXPECT_EQ(Focus(), outer->OkButton());
    outer->Accept();
  });
  EXPECT_EQ(order, (QStringList{"inner", "outer"}));
}

TEST_F(StageBox, ABoxDestroyedWhileOpenEndsItsLoop) {
  // The checks are those in WithBox: open() must return before the five seconds are up, and no box
  // may be left as the current one.
  WithBox(Message, [](MessageBoxWidget* box) { delete box; });
}

TEST_F(StageBox, AScreenShownWhileABoxIsOpenLiesBeneathIt) {
  WithBox(Message, [&](MessageBoxWidget* box) {
    Form2->Show();
    QWidget* stage = Application->Stage();
    EXPECT_TRUE(box->isAncestorOf(stage->childAt(box->Panel()->geometry().center())));
    // Showing a screen normally focuses its first control; while a box is open the OK button has
    // to keep the focus.
    EXPECT_EQ(Focus(), box->OkButton());
    box->Accept();
  });
  EXPECT_EQ(Top(), Form2);
}

TEST_F(StageBox, AssistiveTechnologySeesAnAlertWithItsTextAndOkButton) {
  WithBox(Message, [&](MessageBoxWidget* box) {
    QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
    EXPECT_EQ(alert->text(QAccessible::Name), "Englisch Einstufung");
    EXPECT_EQ(alert->text(QAccessible::Description), "Leider falsch");
    // The OK button is among the alert's descendants.
    std::function<QAccessibleInterface*(QAccessibleInterface*)> findButton = [&](QAccessibleInterface* node) {
      // Searches depth first, since the button may sit several levels down; a null child is
      // skipped.
      for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child) continue;
        if (child->role() == QAccessible::PushButton) return child;
        if (QAccessibleInterface* found = findButton(child)) return found;
      }
      // The cast gives this return the same type as the others; a bare nullptr would break the
      // lambda's return type deduction.
      return static_cast<QAccessibleInterface*>(nullptr);
    };
    QAccessibleInterface* ok = findButton(alert);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(QAccessible::Name), "OK");
    // Pressed through the accessibility interface alone, so the box closes only if that action
    // really works.
    ok->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  });
}

TEST_F(StageBox, BeforeTheStageIsShownTheBoxIsAWindowOfItsOwn) {
  Application->Stage()->hide();
  WithBox([] { Application->HandleException(Exception("AVI kann nicht geöffnet werden")); },
          [&](MessageBoxWidget* box) {
            EXPECT_TRUE(box->isWindow());
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(box->windowTitle(), "Englisch Einstufung");
            EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
            // The box is its own window here, so it is asked for the focus itself; Focus() looks
            // only on the stage.
            EXPECT_EQ(box->focusWidget(), box->OkButton());
            QTest::keyClick(box->OkButton(), Qt::Key_Return);
          });
}

// ---------------------------------------------------------------- keys of push buttons

TEST_F(StageBox, EnterAndSpacePressTheFocusedPushButtonOnEveryScreen) {
  // Form1, Form2 and Form3 each lead on with their focused "weiter".
  const std::pair<Qt::Key, TForm*> steps[] = {{Qt::Key_Return, Form2}, {Qt::Key_Enter, Form3}, {Qt::Key_Space, Form4}};
  // The steps build on each other: each key is sent on the screen that the previous one opened.
  for (const auto& [key, next] : steps) {
    QWidget* focus = Focus();
    ASSERT_NE(focus, nullptr);
    ASSERT_TRUE(qobject_cast<QPushButton*>(focus)) << "the screen's button has the focus";
    QTest::keyClick(focus, key);
    EXPECT_EQ(Top(), next) << "after key " << key;
  }
}

TEST_F(StageBox, HoldingEnterPressesTheButtonOnce) {
  int clicks = 0;
  // Replaces the screen's own handler, so a press is counted and does not lead on to the next
  // screen.
  Form2->Button1->OnClick = [&](TObject*) { ++clicks; };
  Form2->Show();
  QWidget* button = Form2->Button1->Widget();
  // One real press followed by two auto-repeats, as a held key sends them; only the first may
  // count, and the release below adds nothing.
  for (bool repeat : {false, true, true}) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString("\r"), repeat);
    QApplication::sendEvent(button, &press);
  }
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QString("\r"));
  QApplication::sendEvent(button, &release);
  EXPECT_EQ(clicks, 1);
}

// ---------------------------------------------------------------- full screen

TEST_F(StageBox, TheStageTakesTheWholeScreenBackAfterLosingIt) {
  QWidget* stage = Application->Stage();
  KeepFullScreen(stage);
  const QRect screen = stage->screen()->geometry();
  for (Qt::WindowState lost : {Qt::WindowNoState, Qt::WindowMinimized, Qt::WindowMaximized}) {
    SCOPED_TRACE(lost);
    stage->setWindowState(lost);
    // Without a smaller size the stage could still cover the screen, and its geometry would prove
    // nothing.
    if (lost == Qt::WindowNoState) stage->setGeometry(100, 100, 640, 480);
    QElapsedTimer t;
    t.start();
    // Window state changes may arrive late, so events are pumped until state and size are both
    // back, for two seconds at most.
    while (t.elapsed() < 2000 && !(stage->windowState() == Qt::WindowFullScreen && stage->geometry() == screen))
      Pump(10);
    EXPECT_EQ(stage->windowState(), Qt::WindowFullScreen);
    EXPECT_EQ(stage->geometry(), screen);
  }
}

}  // namespace
