// The title, instruction and warm-up screens: their layout, the warm-up's
// comments in message boxes, the title screen beneath the others, and the
// editable instructions of Form8.
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "support/AppFixture.h"

#include "screens/Unit2.h"
#include "screens/Unit3.h"
#include "screens/Unit8.h"
#include "series/Unit4.h"
#include "statements/Unit9.h"

namespace {

// Expected design values sit in two tables that are walked row by row against the live controls,
// while the remaining tests drive the running application with clicks and keys and then ask which
// form is on top. The tests share the global form pointers and Score, so each starts from the
// state its fixture sets up, and a form opened by a test is reached by Show or by the "weiter"
// buttons before it. The table tests read properties only and open no screen themselves. WarmUp
// adds the two clicks that lead to Form3.
constexpr int kSizesItself = -1;

enum class Background { ScreenColour, Transparent, Own };

// The size columns come in three combinations. With both set to kSizesItself the label fits its
// text on one line, as Form1.Label2 does; with only the width given it wraps, as Form3.Label1 does
// at 258; with both given, as in 179 by 20 for Form3.Label4, it neither fits itself nor wraps.
struct LabelRow {
  const char* name;
  // A function instead of a pointer, because the table is initialised before a test body runs. The
  // form pointer is thus read when the test calls the function, not when the table is built.
  std::function<TLabel*()> label;
  int left, top;
  int width, height;  // kSizesItself where the label fits itself to its text
  // Decides whether the colour column is read at all. For ScreenColour and Transparent it is
  // ignored, and those rows carry 0 there.
  Background background;
  TColor colour;  // for Background::Own
  const char* caption;
  const char* font;
  int fontHeight;
  bool bold;
  TColor fontColour;
};

const LabelRow kLabels[] = {
    {"Form1.Label2", [] { return Form1->Label2; }, 447, 208, kSizesItself, kSizesItself, Background::ScreenColour, 0,
     "Englisch Einstufung", "OCR-A BT", 32, false, 0xFF0000},
    {"Form1.Label1", [] { return Form1->Label1; }, 255, 280, kSizesItself, kSizesItself, Background::ScreenColour, 0,
     "Diese Programm dient der Standortbestimmung im Fach Englisch", "MS Sans Serif", 19, false, 0xFF0000},
    {"Form1.Label3", [] { return Form1->Label3; }, 287, 312, kSizesItself, kSizesItself, Background::ScreenColour, 0,
     "Der Lernfortschritt soll auf diese Weise gemessen werden:", "MS Sans Serif", 19, false, 0xFF0000},
    {"Form1.Label4", [] { return Form1->Label4; }, 375, 344, kSizesItself, kSizesItself, Background::ScreenColour, 0,
     "Heute wird der Ist -Zustand ermittlelt.", "MS Sans Serif", 19, false, 0xFF0000},
    {"Form1.Label5", [] { return Form1->Label5; }, 159, 376, kSizesItself, kSizesItself, Background::ScreenColour, 0,
     "In ein paar Monaten bei einem zweiten Durchgang zeigt ein neuer Wert den Lernzuwachs an", "MS Sans Serif", 19,
     false, 0xFF0000},
    {"Form1.Label6", [] { return Form1->Label6; }, 223, 520, kSizesItself, kSizesItself, Background::ScreenColour, 0,
     "Englisch Einstufung, Version " EINSTUFUNG_VERSION, "MS Sans Serif", 11, false, clWindowText},

    {"Form2.Label2", [] { return Form2->Label2; }, 104, 296, kSizesItself, kSizesItself, Background::ScreenColour, 0,
     "Die Aufgabe besteht vor allem darin, die jeweils richtige Lösung anzuklicken.", "MS Sans Serif", 24, false,
     0xFF0000},
    {"Form2.Label1", [] { return Form2->Label1; }, 67, 328, kSizesItself, kSizesItself, Background::ScreenColour, 0,
     "Werden viele falsche Lösungen angeklickt, so beendet der Computer das Programm", "MS Sans Serif", 24, false,
     0xFF0000},
    {"Form2.Label3", [] { return Form2->Label3; }, 171, 360, kSizesItself, kSizesItself, Background::ScreenColour, 0,
     "Die erreichte Punktzahl erscheint sowohl auf dem Bildschirm", "MS Sans Serif", 24, false, 0xFF0000},
    {"Form2.Label4", [] { return Form2->Label4; }, 336, 392, kSizesItself, kSizesItself, Background::ScreenColour, 0,
     "als auch auf einem Ausdruck.", "MS Sans Serif", 24, false, 0xFF0000},

    // The heading keeps its width and wraps in it; the answers have fixed sizes.
    {"Form3.Label1", [] { return Form3->Label1; }, 342, 224, 258, kSizesItself, Background::Transparent, 0,
     "Zuerst eine Testfrage:", "MS Sans Serif", 24, true, 0xFF0000},
    {"Form3.Label2", [] { return Form3->Label2; }, 342, 289, kSizesItself, kSizesItself, Background::Transparent, 0,
     "Wo residiert die englische Queen?", "Arial", 16, true, 0xFF0000},
    {"Form3.Label4", [] { return Form3->Label4; }, 390, 340, 179, 20, Background::Own, 0xFFAAFF, "a)Buckingham Palace",
     "MS Sans Serif", 16, true, 0xFF0000},
    {"Form3.Label5", [] { return Form3->Label5; }, 390, 374, 141, 20, Background::Own, 0xFFAAFF, "b)Downing Street",
     "MS Sans Serif", 16, true, 0xFF0000},
    {"Form3.Label6", [] { return Form3->Label6; }, 390, 408, 81, 20, Background::Own, 0xFFAAFF, "c)Windsor",
     "MS Sans Serif", 16, true, 0xFF0000},
    {"Form3.Label3", [] { return Form3->Label3; }, 392, 440, 60, 20, Background::Own, 0xFF9FFF, "d) Eton",
     "MS Sans Serif", 16, true, 0xFF0000},
    {"Form3.Label8", [] { return Form3->Label8; }, 390, 481, 172, 20, Background::Own, 0xFFAAFF, "e)Kensington Garden",
     "MS Sans Serif", 16, true, 0xFF0000},
};

// Caption and bold have no column because the test demands the same of every row: "weiter", set in
// bold.
struct ButtonRow {
  const char* name;
  std::function<TButton*()> button;
  int left, top, width, height;
  const char* font;
  int fontHeight;
  TColor fontColour;
};

const ButtonRow kButtons[] = {
    {"Form1.Button1", [] { return Form1->Button1; }, 807, 488, 57, 41, "MS Sans Serif", 16, 0xFF0000},
    {"Form2.Button1", [] { return Form2->Button1; }, 799, 468, 57, 41, "MS Sans Serif", 16, 0xFF0000},
    {"Form3.Button1", [] { return Form3->Button1; }, 631, 412, 57, 41, "MS Sans Serif", 16, 0xFF0000},
    {"Form8.Button1", [] { return Form8->Button1; }, 816, 574, 73, 41, "Arial Black", 19, clWindowText},
};

// Adds nothing to AppFixture but the suite name; its tests start on the title screen, unlike those
// of WarmUp.
class OpeningScreens : public AppFixture {};

TEST_F(OpeningScreens, LabelsStandWhereTheDesignPutsThemInItsFontsAndColours) {
  for (const LabelRow& row : kLabels) {
    // All rows share the same checks, so without the name in the trace a failure would not tell
    // which label it belongs to. The checks do not abort, and one run reports the deviations of
    // the whole table.
    SCOPED_TRACE(row.name);
    TLabel* label = row.label();
    EXPECT_EQ(label->Caption(), QString::fromUtf8(row.caption));
    EXPECT_EQ(label->Left(), row.left);
    EXPECT_EQ(label->Top(), row.top);
    // The height alone decides, since the wrapping heading has a width too. Form3.Label1 with 258
    // and -1 is not fixed, so AutoSize and WordWrap must both be true; Form3.Label4 with 179 and
    // 20 is fixed and both must be false; Form1.Label2 with -1 and -1 must have AutoSize without
    // WordWrap.
    bool fixed = row.height != kSizesItself;
    EXPECT_EQ(label->AutoSize(), !fixed);
    EXPECT_EQ(label->WordWrap(), row.width != kSizesItself && !fixed);
    if (fixed) {
      EXPECT_EQ(label->Width(), row.width);
      EXPECT_EQ(label->Height(), row.height);
    } else {
      if (row.width != kSizesItself) EXPECT_EQ(label->Width(), row.width);
      // Compared with the label's own measurement of its text instead of a pixel count, because
      // the extent depends on the font the machine supplies.
      EXPECT_EQ(label->Widget()->size(), label->TextExtent());
    }
    switch (row.background) {
      case Background::ScreenColour:
        EXPECT_FALSE(label->Transparent());
        EXPECT_TRUE(label->ParentColor());
        // Only agreement with the form is checked here; the actual colour values of the screens
        // are pinned in ScreensHaveTheirColoursAndTheTitleIsSetInTheOcrFace.
        EXPECT_EQ(label->Color(), label->Form()->Color());
        break;
      case Background::Transparent: EXPECT_TRUE(label->Transparent()); break;
      case Background::Own:
        EXPECT_FALSE(label->Transparent());
        EXPECT_FALSE(label->ParentColor());
        EXPECT_EQ(label->Color(), row.colour);
        break;
    }
    EXPECT_EQ(label->Font()->Name(), QString::fromLatin1(row.font));
    EXPECT_EQ(label->Font()->Height(), row.fontHeight);
    // Style is a set of flags. The mask looks at the bold bit alone, so other styles would pass
    // unnoticed.
    EXPECT_EQ((label->Font()->Style() & fsBold) != 0, row.bold);
    EXPECT_EQ(label->Font()->Color(), row.fontColour);
    EXPECT_TRUE(label->Visible());
  }
}

TEST_F(OpeningScreens, WeiterButtonsStandWhereTheDesignPutsThemInTheirFonts) {
  for (const ButtonRow& row : kButtons) {
    SCOPED_TRACE(row.name);
    TButton* button = row.button();
    EXPECT_EQ(button->Caption(), "weiter");
    EXPECT_EQ(button->Left(), row.left);
    EXPECT_EQ(button->Top(), row.top);
    EXPECT_EQ(button->Width(), row.width);
    EXPECT_EQ(button->Height(), row.height);
    EXPECT_EQ(button->Font()->Name(), QString::fromLatin1(row.font));
    EXPECT_EQ(button->Font()->Height(), row.fontHeight);
    EXPECT_TRUE(button->Font()->Style() & fsBold);
    EXPECT_EQ(button->Font()->Color(), row.fontColour);
  }
}

// The label table compares the font name that was asked for, "OCR-A BT". QFontInfo reports the
// face Qt really found for it, which is the only way to notice a silent substitution.
TEST_F(OpeningScreens, ScreensHaveTheirColoursAndTheTitleIsSetInTheOcrFace) {
  EXPECT_EQ(Form1->Color(), 0xFFD2FFu);
  EXPECT_EQ(Form2->Color(), 0xFFD2FFu);
  EXPECT_EQ(Form3->Color(), 0xFFD2FFu);
  EXPECT_EQ(Form8->Color(), 0xECECD9u);
  // The design's face is not installed: the title must come out in the OCR-A
  // face it is mapped to, not in a fallback sans.
  EXPECT_TRUE(QFontInfo(Form1->Label2->Widget()->font()).family().startsWith("OCR", Qt::CaseInsensitive))
      << QFontInfo(Form1->Label2->Widget()->font()).family().toStdString();
}

// Form1 is asked without a Show because the fixture has already opened it; the others settle their
// active control when they are shown.
TEST_F(OpeningScreens, EachScreenGivesTheFocusToItsFirstControlThatCanTakeIt) {
  // The clips of the title screen come first in its tab order but take no focus.
  EXPECT_EQ(Form1->ActiveControl(), Form1->Button1);
  Form2->Show();
  EXPECT_EQ(Form2->ActiveControl(), Form2->Button1);
  Form3->Show();
  EXPECT_EQ(Form3->ActiveControl(), Form3->Button1);
  Form8->Show();
  EXPECT_EQ(Form8->ActiveControl(), Form8->Memo1);
  // This order is what makes the memo the first control: with the button ahead of it, the focus
  // would land on "weiter".
  EXPECT_LT(Form8->Memo1->TabOrder(), Form8->Button1->TabOrder());
}

TEST_F(OpeningScreens, AfterWeiterTheTitleScreenStaysOpenBeneathWithItsClipsRunning) {
  ClickOn(Form1->Button1);
  // Stops the test here if the first click failed, as a click on a button of a screen that is not
  // on top would prove nothing.
  ASSERT_EQ(Top(), Form2);
  ClickOn(Form2->Button1);
  ASSERT_EQ(Top(), Form3);
  EXPECT_TRUE(Form1->Visible());
  // The frames are noted only once Form3 is on top, so that the change seen later happened while
  // the title screen was covered.
  int baby = Form1->Animate2->CurrentFrame();
  int wheel = Form1->Animate1->CurrentFrame();
  Pump(250);  // three frames at the clips' twelve a second
  EXPECT_TRUE(Form1->Visible());
  // A clip that loops shows the same frame again after a whole round. The wait must therefore not
  // be a multiple of a clip's length, or a running clip would look like a stopped one.
  EXPECT_NE(Form1->Animate2->CurrentFrame(), baby);
  EXPECT_NE(Form1->Animate1->CurrentFrame(), wheel);
}

// ---------------------------------------------------------------- warm-up

class WarmUp : public AppFixture {
 protected:
  // The base has to set up first, as it provides the forms that are clicked here. A failed ASSERT
  // in SetUp keeps the test body from running on the wrong screen.
  void SetUp() override {
    AppFixture::SetUp();
    ClickOn(Form1->Button1);
    ClickOn(Form2->Button1);
    ASSERT_EQ(Top(), Form3);
  }
};

TEST_F(WarmUp, EachAnswerIsCommentedAsOftenAsItIsClickedAndNothingIsScored) {
  struct Answer {
    TLabel* label;
    QString message;
  };
  const Answer a{Form3->Label4, "very good"};
  const Answer b{Form3->Label5, "Hier regiert der Premierminister"};
  const Answer c{Form3->Label6, "Dies ist der Sommersitz der Königin"};
  const Answer d{Form3->Label3, "dies ist eine berühmte Privatschule"};
  const Answer e{Form3->Label8, "Leider falsch"};
  // Nine clicks, out of order: c comes once and the others twice. A comment given only the first
  // time, or one that depended on the previous answer, would break the expected list.
  const Answer clicks[] = {e, a, d, a, b, c, e, d, b};

  // Created before the first click so that its record covers all the boxes.
  MessageBoxWatcher boxes;
  QStringList expected;
  for (const Answer& answer : clicks) {
    ClickOn(answer.label);
    expected << answer.message;
  }
  // Comparing whole lists checks number and order together: one missing or additional box makes
  // them differ.
  EXPECT_EQ(boxes.Texts(), expected);
  EXPECT_EQ(boxes.Titles(), QStringList(expected.size(), "Englisch Einstufung"));
  EXPECT_EQ(Score, 0);
  EXPECT_EQ(Top(), Form3);
  // The answers stay as they were: shown, captioned, clickable again.
  EXPECT_EQ(Form3->Label4->Caption(), "a)Buckingham Palace");
  EXPECT_TRUE(Form3->Label8->Visible());
}

TEST_F(WarmUp, TheBoxHasOneOkButtonAndTheClockRunsOnWhileItIsOpen) {
  MessageBoxWatcher boxes;
  // Both start at the same value, so the final comparison fails if the callback never runs.
  int before = -1, after = -1;
  QStringList buttons;
  boxes.OnBox([&](MessageBoxWidget* box) {
    for (QPushButton* button : box->findChildren<QPushButton*>()) buttons << button->text();
    // Minutes are folded in because the seconds fall back to 0 at the full minute: from 0:59 to
    // 1:00 the sum goes from 59 to 60, while the seconds alone would seem to run backwards.
    before = ElapsedMinutes * 60 + ElapsedSeconds;
    // A little more than a second, so that at least one tick of the clock falls into the wait.
    Pump(1100);
    after = ElapsedMinutes * 60 + ElapsedSeconds;
  });
  ClickOn(Form3->Label6);
  ASSERT_EQ(boxes.Texts(), QStringList{"Dies ist der Sommersitz der Königin"});
  EXPECT_EQ(buttons, QStringList{"OK"});
  EXPECT_GT(after, before);
}

TEST_F(WarmUp, WeiterWithoutAnAnswerGoesOnToTheFirstSeriesWithScoreZero) {
  MessageBoxWatcher boxes;
  ClickOn(Form3->Button1);
  EXPECT_EQ(Top(), Form4);
  // Unlike the title screen, which stays open beneath, the warm-up must be gone once the series
  // begins.
  EXPECT_FALSE(Form3->Visible());
  EXPECT_EQ(Score, 0);
  EXPECT_TRUE(boxes.Texts().isEmpty());
}

// ---------------------------------------------------------------- Form8

// What the student reads of the instructions is the memo's text as its
// widget shows it: every line, umlauts intact, on the screen's colour, and
// open to typing.
TEST_F(OpeningScreens, TheStatementInstructionsShowTheirLinesOnTheScreensColour) {
  Form8->Show();
  TMemo* memo = Form8->Memo1;
  // The cast gives null if the memo is built on another widget class, and the ASSERT then ends the
  // test before the pointer is used.
  auto* widget = qobject_cast<QPlainTextEdit*>(memo->Widget());
  ASSERT_NE(widget, nullptr);
  // split keeps empty parts, so blank lines in the instructions count as lines too.
  EXPECT_EQ(widget->toPlainText().split(QLatin1Char('\n')), memo->Lines()->ToList());
  EXPECT_TRUE(widget->toPlainText().contains(QString::fromUtf8("Entscheide danach, ob die Sätze")));
  EXPECT_TRUE(widget->toPlainText().contains(QString::fromUtf8("übereinstimmen")));
  EXPECT_EQ(memo->Color(), Form8->Color());
  // The memo's Color is only the property. Base is the palette role Qt fills text fields with, so
  // this checks that the colour reached the widget.
  EXPECT_EQ(widget->palette().color(QPalette::Base), ToQColor(Form8->Color()));
  EXPECT_FALSE(widget->isReadOnly());
}

TEST_F(OpeningScreens, TypingIntoTheInstructionsChangesOnlyWhatTheyShow) {
  Form8->Show();
  ASSERT_EQ(Top(), Form8);
  const QString before = Form8->Memo1->Lines()->Text();
  // Keys go where the student's keys go: to the control with the focus. A
  // blank and Return would press "weiter" if it had the focus.
  QWidget* stage = Application->Stage();
  // Qt reports no focus widget while the application has no active window, so the window must be
  // active before the focus is asked for.
  stage->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(stage));
  QWidget* focus = QApplication::focusWidget();
  ASSERT_EQ(focus, Form8->Memo1->Widget());
  QTest::keyClicks(focus, "Hallo Welt");
  QTest::keyClick(focus, Qt::Key_Return);
  QTest::keyClick(focus, Qt::Key_Space);
  EXPECT_NE(Form8->Memo1->Lines()->Text(), before);
  // Looks for the text anywhere, making no assumption about where the cursor stood.
  EXPECT_TRUE(Form8->Memo1->Lines()->Text().contains("Hallo Welt"));
  EXPECT_EQ(Top(), Form8);
  EXPECT_FALSE(Form9->Visible());
  EXPECT_EQ(Score, 0);

  // The edited text must not hinder the way on: the same button still leads to Form9.
  ClickOn(Form8->Button1);
  EXPECT_EQ(Top(), Form9);
  EXPECT_FALSE(Form8->Visible());
  EXPECT_EQ(Score, 0);
}

}  // namespace
