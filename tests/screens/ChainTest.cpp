// The chain of screens and its level gates, and the elapsed-time clock.
#include "support/AppFixture.h"

#include "results/Unit24.h"
#include "results/Unit25.h"
#include "screens/Unit11.h"
#include "screens/Unit13.h"
#include "screens/Unit16.h"
#include "screens/Unit18.h"
#include "screens/Unit2.h"
#include "screens/Unit21.h"
#include "screens/Unit3.h"
#include "screens/Unit5.h"
#include "screens/Unit7.h"
#include "screens/Unit8.h"
#include "series/Unit12.h"
#include "series/Unit17.h"
#include "series/Unit19.h"
#include "series/Unit22.h"
#include "series/Unit4.h"
#include "series/Unit6.h"
#include "statements/Unit14.h"
#include "statements/Unit9.h"

namespace {

class Chain : public AppFixture {};

// Form1 is the exception in the chain: Form2 and Form3 are gone once they have handed over, while
// Form1 stays visible under whatever is on top. The last line checks this again after three
// hand-overs.
TEST_F(Chain, TheWeiterButtonsOfTheOpeningScreensLeadOnAndTheTitleScreenStaysBeneath) {
  ClickOn(Form1->Button1);
  EXPECT_EQ(Top(), Form2);
  EXPECT_TRUE(Form1->Visible());
  ClickOn(Form2->Button1);
  EXPECT_EQ(Top(), Form3);
  EXPECT_FALSE(Form2->Visible());
  ClickOn(Form3->Button1);
  EXPECT_EQ(Top(), Form4);
  EXPECT_FALSE(Form3->Visible());
  EXPECT_TRUE(Form1->Visible());
}

// One gate screen with both of its exits. The forms and the button are reached through functions
// because the table is built before the fixture has started a program; each call reads the global
// as it stands at that moment, so it also fits the fresh Start() of every score.
struct GateCase {
  const char* name;
  std::function<TForm*()> gate;
  std::function<TButton*()> button;
  // The lowest score that passes: with 6, a score of 5 leads to Form24 and 6 leads to next().
  int threshold;
  std::function<TForm*()> next;
  // Only Form5's low branch shows the result screen before closing itself;
  // every other hand-over of a gate closes it first.
  bool showsResultFirst = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the bytes of the struct.
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class Gate : public AppFixture, public ::testing::WithParamInterface<GateCase> {};

TEST_P(Gate, BelowTheThresholdLeadsToTheResultScreenAtItOnToTheNextLevel) {
  const GateCase& c = GetParam();
  // Both sides of the boundary are tried, 5 and 6 for Form5, each in a newly started program, so
  // screens left open by the first score cannot satisfy the checks of the second.
  for (int score : {c.threshold - 1, c.threshold}) {
    Start();
    c.gate()->Show();
    Score = score;
    const bool low = score < c.threshold;
    TForm* expected = low ? static_cast<TForm*>(Form24) : c.next();
    // Starts as the opposite of the expected value. If the handler below never ran, the comparison
    // after the click would fail instead of passing by chance.
    bool gateVisibleDuringShow = !(low && c.showsResultFirst);
    BeforeShowHandler(expected, [&] { gateVisibleDuringShow = c.gate()->Visible(); });
    // The button object is clicked directly, not through a point on the screen: Form11's button is
    // still hidden here, since its timer has not ticked.
    c.button()->Click();
    EXPECT_EQ(Top(), expected) << "score " << score;
    EXPECT_EQ(gateVisibleDuringShow, low && c.showsResultFirst) << "score " << score;
    EXPECT_FALSE(c.gate()->Visible());
    EXPECT_TRUE(expected->Visible());
    // Together with the next line this demands that exactly one of the two exits is open.
    EXPECT_EQ(low, Form24->Visible());
    EXPECT_EQ(low, !c.next()->Visible());
    EXPECT_TRUE(Form1->Visible());
  }
}

// Only Form5 gives the sixth value; the other rows keep the default false. The function at the end
// turns the row's name into the test's suffix, so names must be unique and valid in an identifier.
INSTANTIATE_TEST_SUITE_P(
    LevelGates, Gate,
    ::testing::Values(
        GateCase{"Form5", [] { return Form5; }, [] { return Form5->Button1; }, 6, [] { return Form6; }, true},
        GateCase{"Form7", [] { return Form7; }, [] { return Form7->Button1; }, 17, [] { return Form8; }},
        GateCase{"Form11", [] { return Form11; }, [] { return Form11->Button1; }, 26, [] { return Form12; }},
        GateCase{"Form13", [] { return Form13; }, [] { return Form13->Button1; }, 35, [] { return Form14; }},
        GateCase{"Form16", [] { return Form16; }, [] { return Form16->Button1; }, 45, [] { return Form17; }},
        GateCase{"Form18", [] { return Form18; }, [] { return Form18->Button1; }, 65, [] { return Form19; }},
        GateCase{"Form21", [] { return Form21; }, [] { return Form21->Button1; }, 75, [] { return Form22; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Chain, TheStatementInstructionsShowTheFirstReadingScreenBeforeClosing) {
  Form8->Show();
  // False until Form9's handler has seen Form8 still open, so a handler that never runs fails the
  // test.
  bool instructionsVisible = false;
  BeforeShowHandler(Form9, [&] { instructionsVisible = Form8->Visible(); });
  ClickOn(Form8->Button1);
  EXPECT_TRUE(instructionsVisible);
  EXPECT_EQ(Top(), Form9);
  EXPECT_FALSE(Form8->Visible());
}

TEST_F(Chain, TheResultScreenLeadsToTheFinishScreen) {
  Form24->Show();
  ClickOn(Form24->Button1);
  EXPECT_EQ(Top(), Form25);
  EXPECT_FALSE(Form24->Visible());
}

// ---------------------------------------------------------------- the clock

class Clock : public AppFixture {};

TEST_F(Clock, ReadsOneSecondWhenTheTitleScreenIsFirstSeen) {
  EXPECT_EQ(ElapsedSeconds, 1);
  EXPECT_EQ(ElapsedMinutes, 0);
  EXPECT_EQ(Score, 0);
}

TEST_F(Clock, TheSixtiethSecondRollsIntoTheMinutesAndWritesTheFinishScreensMinutes) {
  // Two ticks straddle the roll-over: 58 becomes 59 with the minutes untouched, then 59 becomes 0
  // and the minutes 1. Calling the handler directly spares the wait for real seconds.
  ElapsedSeconds = 58;
  Form1->Timer1Timer(Form1->Timer1);
  EXPECT_EQ(ElapsedSeconds, 59);
  EXPECT_EQ(ElapsedMinutes, 0);
  Form1->Timer1Timer(Form1->Timer1);
  EXPECT_EQ(ElapsedSeconds, 0);
  EXPECT_EQ(ElapsedMinutes, 1);
  EXPECT_EQ(Form25->Label4->Caption(), "1");
  ElapsedMinutes = 74;
  ElapsedSeconds = 59;
  Form1->Timer1Timer(Form1->Timer1);
  EXPECT_EQ(ElapsedMinutes, 75) << "no hours part";
  EXPECT_EQ(Form25->Label4->Caption(), "75");
}

TEST_F(Clock, TicksAboutOncePerSecondFromTheTitleScreensTimer) {
  EXPECT_EQ(Form1->Timer1->Interval(), 1000);
  EXPECT_TRUE(Form1->Timer1->Armed());
  int start = ElapsedSeconds;
  // 2100 ms hold two full intervals of 1000 ms; a difference of 1 is accepted for a tick that
  // comes late. Starting near 1, the seconds stay far from the wrap at 60, which would make the
  // difference negative.
  Pump(2100);
  EXPECT_GE(ElapsedSeconds - start, 1);
  EXPECT_LE(ElapsedSeconds - start, 2);
}

}  // namespace
