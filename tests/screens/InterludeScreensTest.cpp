// The clips of all screens that hold one, the seven interludes' layout, and
// the wait on Form11 before its sentences and its "weiter" appear.
#include "support/AppFixture.h"

#include "media/clip/AviClip.h"
#include "results/Unit24.h"
#include "screens/Unit11.h"
#include "screens/Unit13.h"
#include "screens/Unit16.h"
#include "screens/Unit18.h"
#include "screens/Unit21.h"
#include "screens/Unit5.h"
#include "screens/Unit7.h"

namespace {

// Expected settings of one clip box. The box is a function because the table is a constant built
// before the fixture creates the forms; it is called only inside a running test.
struct ClipRow {
  const char* name;
  std::function<TAnimate*()> box;
  const char* file;
  int left, top;
  // The last frame to be played. The clip itself may be longer, so the test asks for at least this
  // many frames.
  int stopFrame;
  int repetitions;  // 0: endlessly
  bool timers;
};

const ClipRow kClips[] = {
    {"Form1.Animate2", [] { return Form1->Animate2; }, "baby4.avi", 127, 72, 26, 0, false},
    {"Form1.Animate1", [] { return Form1->Animate1; }, "Rad2.avi", 495, 475, 50, 0, false},
    {"Form5.Animate1", [] { return Form5->Animate1; }, "zwischen1n6.avi", 121, 78, 37, 2, true},
    {"Form7.Animate1", [] { return Form7->Animate1; }, "babyflug.avi", 96, 63, 85, 2, false},
    {"Form11.Animate1", [] { return Form11->Animate1; }, "fisch.avi", 368, 240, 72, 0, false},
    {"Form13.Animate1", [] { return Form13->Animate1; }, "uhr2.avi", 232, 161, 85, 1, false},
    {"Form16.Animate1", [] { return Form16->Animate1; }, "Flugb.avi", 32, 32, 60, 2, false},
    {"Form18.Animate1", [] { return Form18->Animate1; }, "neue.avi", 265, 126, 50, 0, false},
    {"Form21.Animate1", [] { return Form21->Animate1; }, "kugel.avi", 193, 46, 50, 1, false},
};

// Expected look of one interlude and its "weiter" button. Each row differs in place and size, so
// nothing here can be shared between the screens.
struct InterludeRow {
  const char* name;
  std::function<TForm*()> form;
  std::function<TButton*()> button;
  TColor colour;
  int left, top, width, height;
  int fontHeight;
  TColor fontColour;
};

const InterludeRow kInterludes[] = {
    {"Form5", [] { return Form5; }, [] { return Form5->Button1; }, 0xFFD2FF, 801, 646, 137, 49, 16, 0xFF0000},
    {"Form7", [] { return Form7; }, [] { return Form7->Button1; }, 0xD2E9FF, 808, 592, 81, 49, 16, clWindowText},
    {"Form11", [] { return Form11; }, [] { return Form11->Button1; }, 0xFFE2D5, 767, 604, 89, 25, 15, clWindowText},
    {"Form13", [] { return Form13; }, [] { return Form13->Button1; }, 0xFFE2D5, 751, 556, 81, 41, 15, clWindowText},
    {"Form16", [] { return Form16; }, [] { return Form16->Button1; }, 0xFFFFCC, 823, 508, 113, 49, 15, clWindowText},
    {"Form18", [] { return Form18; }, [] { return Form18->Button1; }, 0x96964B, 793, 574, 73, 41, 11, clWindowText},
    {"Form21", [] { return Form21; }, [] { return Form21->Button1; }, 0x9ECDCD, 737, 534, 73, 41, 13, clWindowText},
};

class Clips : public AppFixture {};

TEST_F(Clips, EveryBoxPlaysItsClipFromItsStopFrameSettingsAndTakesTheClipsSize) {
  for (const ClipRow& row : kClips) {
    SCOPED_TRACE(row.name);
    TAnimate* box = row.box();
    // Compares the whole string, case included: a box naming "rad2.avi" would not match
    // "Rad2.avi".
    EXPECT_EQ(box->FileName(), QString::fromLatin1(row.file));
    // These two checks are fatal because the clip is dereferenced below. A failure ends the whole
    // test, so the rows after it go unchecked.
    ASSERT_TRUE(box->Active());
    ASSERT_NE(box->Clip(), nullptr);
    EXPECT_EQ(box->Left(), row.left);
    EXPECT_EQ(box->Top(), row.top);
    // The size is not in the table but read from the clip, so the box must follow whatever
    // dimensions the loaded file has.
    EXPECT_EQ(box->Width(), box->Clip()->width());
    EXPECT_EQ(box->Height(), box->Clip()->height());
    EXPECT_EQ(box->StartFrame(), 1);
    EXPECT_EQ(box->StopFrame(), row.stopFrame);
    EXPECT_GE(box->FrameCount(), row.stopFrame);
    EXPECT_EQ(box->Repetitions(), row.repetitions);
    EXPECT_EQ(box->Timers(), row.timers);
    // A box that took the tab stop would also break the check in Interludes that "weiter" is the
    // only one.
    EXPECT_FALSE(box->TabStop());
  }
}

TEST_F(Clips, ClipsRunFromProgramStartNotFromTheirScreensShow) {
  // A third of a second is four frames at the clips' twelve a second; a clip
  // started by showing its screen would still be at its first.
  Pump(340);
  // The time was pumped once, before any screen is shown. 340 ms at twelve frames a second are
  // about four frames, and asking for frame 3 leaves room for a late one. The smallest stop frame
  // in the table is 26, so no clip has yet reached its end or started over.
  for (const ClipRow& row : kClips) {
    SCOPED_TRACE(row.name);
    row.box()->Form()->Show();
    EXPECT_GE(row.box()->CurrentFrame(), 3);
  }
}

class Interludes : public AppFixture {};

TEST_F(Interludes, EachHasItsColourAndWeiterWhereTheDesignPutsItTheOnlyControlToTakeTheFocus) {
  for (const InterludeRow& row : kInterludes) {
    SCOPED_TRACE(row.name);
    TForm* form = row.form();
    TButton* button = row.button();
    EXPECT_EQ(form->Color(), row.colour);
    EXPECT_EQ(button->Caption(), "weiter");
    EXPECT_EQ(button->Left(), row.left);
    EXPECT_EQ(button->Top(), row.top);
    EXPECT_EQ(button->Width(), row.width);
    EXPECT_EQ(button->Height(), row.height);
    EXPECT_EQ(button->Font()->Name(), "Arial");
    EXPECT_EQ(button->Font()->Height(), row.fontHeight);
    EXPECT_TRUE(button->Font()->Style() & fsBold);
    EXPECT_EQ(button->Font()->Color(), row.fontColour);
    // The whole list is compared, so a second tab stop fails the test just as a missing "weiter"
    // does.
    std::vector<TWinControl*> stops;
    for (TWinControl* control : form->TabOrderList())
      if (control->TabStop()) stops.push_back(control);
    EXPECT_EQ(stops, std::vector<TWinControl*>{button});
    // The checks above read properties and hold for a hidden button too, but a hidden button
    // cannot receive the focus, so Form11 must skip the last step.
    if (form == Form11) continue;  // waits before weiter appears
    form->Show();
    EXPECT_EQ(form->ActiveControl(), button);
  }
}

// ---------------------------------------------------------------- Form11

class Form11Wait : public AppFixture {
 protected:
  // As at the end of the series before it: the wait is armed, the screen shown.
  void ArriveAtForm11() {
    // A fatal failure in this helper returns only from the helper, not from the test that called
    // it, which then runs on.
    Form11->Timer1->SetEnabled(true);
    Form11->Show();
    ASSERT_EQ(Top(), Form11);
  }
  // A point inside weiter, within the part of the display it covers.
  static QPoint OnWeiter() {
    // Works from the widget's geometry and not from its visibility, so it gives the same point
    // before and after the button appears. The point lies 8 px in from the left edge at half
    // height: with the design's place 767,604 and a height of 25 that is 775,616 in the parent,
    // then mapped to the stage. The check is non-fatal because a function that returns a value
    // cannot use ASSERT.
    QWidget* w = Form11->Button1->Widget();
    QPoint inside(8, w->height() / 2);
    QPoint p = w->parentWidget()->mapTo(Application->Stage(), w->geometry().topLeft() + inside);
    EXPECT_TRUE(Application->Stage()->rect().contains(p));
    return p;
  }
};

TEST_F(Form11Wait, TheTimerWaitsTwentySecondsAndIsOffUntilTheSeriesBeforeEnds) {
  EXPECT_EQ(Form11->Timer1->Interval(), 20000);
  EXPECT_FALSE(Form11->Timer1->Enabled());
  EXPECT_FALSE(Form11->Timer1->Armed());
  // The list in braces needs a single element type, and labels and button are different classes,
  // hence the casts to their common base.
  for (TControl* hidden : {static_cast<TControl*>(Form11->Label1), static_cast<TControl*>(Form11->Label2),
                           static_cast<TControl*>(Form11->Button1)})
    EXPECT_FALSE(hidden->Visible());
}

TEST_F(Form11Wait, WeiterCannotBeClickedUntilTheTickThenTheGateDecidesByScore) {
  ArriveAtForm11();
  // One below Form11's threshold of 26, so the click after the tick must lead to the result
  // screen.
  Score = 25;
  EXPECT_EQ(Form11->ActiveControl(), nullptr);
  // Clicks the place where "weiter" will appear. While the button is hidden the click must reach
  // nothing that leads on, so Form11 stays on top.
  ClickAtScreenPoint(OnWeiter());
  EXPECT_EQ(Top(), Form11);
  EXPECT_FALSE(Form24->Visible());

  // Runs the tick's handler at once instead of waiting twenty seconds.
  Form11->Timer1Timer(Form11->Timer1);
  EXPECT_TRUE(Form11->Label1->Visible());
  EXPECT_TRUE(Form11->Label2->Visible());
  EXPECT_TRUE(Form11->Button1->Visible());
  // QString reads a plain literal as UTF-8, so this source must stay in that encoding for the
  // umlaut to match.
  EXPECT_EQ(Form11->Label1->Caption(),
            "Werde jetzt nicht ungeduldig. Wenn du immer noch dabei bist, so spricht es nur für dich.");
  EXPECT_EQ(Form11->Label2->Caption(), "Du kannst gut mithalten und bekommst noch etwas schwerere Fragen!");
  // The handler does not switch the timer off, so it goes on ticking with the sentences already
  // shown.
  EXPECT_TRUE(Form11->Timer1->Armed());

  // The sentence promised harder questions; below the threshold the gate
  // leads to the result screen all the same.
  ClickAtScreenPoint(OnWeiter());
  EXPECT_EQ(Top(), Form24);
  EXPECT_FALSE(Form11->Visible());
}

TEST_F(Form11Wait, TheSentencesStandWhereTheDesignPutsThem) {
  struct Row {
    TLabel* label;
    int left, top;
  };
  // These rows can hold plain pointers, unlike the tables above, because they are built inside the
  // running test, when the form exists.
  for (const Row& row : {Row{Form11->Label1, 152, 496}, Row{Form11->Label2, 216, 528}}) {
    SCOPED_TRACE(row.label->Caption().toStdString());
    EXPECT_EQ(row.label->Left(), row.left);
    EXPECT_EQ(row.label->Top(), row.top);
    EXPECT_TRUE(row.label->AutoSize());
    // Opaque, but with the parent's colour: the label paints a background of its own that matches
    // the screen.
    EXPECT_FALSE(row.label->Transparent());
    EXPECT_TRUE(row.label->ParentColor());
    EXPECT_EQ(row.label->Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(row.label->Font()->Height(), 16);
    EXPECT_TRUE(row.label->Font()->Style() & fsBold);
    EXPECT_EQ(row.label->Font()->Color(), clRed);
  }
}

TEST_F(Form11Wait, TheTimerKeepsFiringAfterWeiterHasAppearedAndAfterTheScreenIsLeft) {
  ASSERT_EQ(Form11->Timer1->Interval(), 20000);
  Form11->Timer1->SetInterval(20);  // this run's instance only: a short wait
  int ticks = 0;
  // The original handler is kept and called from a wrapper that counts first, so the screen
  // behaves as before. The wrapper refers to locals of this test and is valid only while the body
  // runs.
  TNotifyEvent tick = Form11->Timer1->OnTimer;
  Form11->Timer1->OnTimer = [&](TObject* sender) {
    ++ticks;
    tick(sender);
  };
  // Gives up after two seconds and returns either way, so the caller has to check the count
  // itself. Pumping in slices of 5 ms lets it stop soon after the wanted tick.
  auto pumpUntil = [&](int n) {
    QElapsedTimer t;
    t.start();
    while (ticks < n && t.elapsed() < 2000) Pump(5);
  };
  // The short interval and the counting wrapper are in place before the timer is armed, so the
  // first tick is counted as well.
  ArriveAtForm11();
  EXPECT_FALSE(Form11->Button1->Visible());
  pumpUntil(1);
  ASSERT_GE(ticks, 1);
  EXPECT_TRUE(Form11->Label1->Visible());
  EXPECT_TRUE(Form11->Label2->Visible());
  EXPECT_TRUE(Form11->Button1->Visible());
  // Further ticks find the sentences and the button already visible; they must leave the screen as
  // it is.
  pumpUntil(3);
  EXPECT_EQ(Top(), Form11);

  Score = 0;
  ClickOn(Form11->Button1);
  ASSERT_EQ(Top(), Form24);
  // Counts on from the ticks already seen: if 3 have passed, the wait is for the fifth. These come
  // while Form11 is closed, and they must neither show it again nor displace the result screen.
  int left = ticks;
  pumpUntil(left + 2);
  EXPECT_GE(ticks, left + 2);
  EXPECT_EQ(Top(), Form24);
  EXPECT_FALSE(Form11->Visible());
}

}  // namespace
