// The four reading screens: five answer-box clicks each, the points, the score
// box, the hand-over to the next screen, and the passages and statements the
// student reads.
#include <QPlainTextEdit>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "support/AppFixture.h"

#include "results/Unit24.h"
#include "screens/Unit21.h"
#include "series/Unit10.h"
#include "series/Unit15.h"
#include "series/Unit22.h"
#include "statements/Unit14.h"
#include "statements/Unit20.h"
#include "statements/Unit23.h"
#include "statements/Unit9.h"

namespace {

// One reading screen's controls, looked up after the application is built.
struct Screen {
  TForm* form;
  TEdit* scoreBox;
  TMemo* memo;
  // This array and the two after it run in parallel: index i belongs to statement i + 1 in all
  // three. The tests rely on that and not on the label numbers.
  std::array<TLabel*, 5> statements;
  std::array<TLabel*, 5> right;
  std::array<TLabel*, 5> wrong;  // "false", or "wrong" on the letter to Tim
  TForm* successor;
};

struct ScreenCase {
  const char* name;
  std::function<Screen()> get;
  // One flag is enough for both boxes, because exactly one of the two scores: where "right" does
  // not, the other box does.
  std::array<bool, 5> rightScores;  // per statement: the "right" box scores
  // True for Form9 alone: its successor is shown while the form itself is still visible. The other
  // screens close first.
  bool successorShownFirst;
  // If true, a click that earns nothing leaves the score box as it is; if false, each counted
  // click rewrites it.
  bool onlyPointsRefreshScoreBox;
  // True where the box is filled as the screen opens. The others open with an empty box, even when
  // points have been carried in.
  bool showWritesScore;
  std::array<const char*, 5> statements;
  const char* wrongCaption;
  // The passage: its length, the lines it must have (1-based), and how its
  // memo is set up.
  int lineCount;
  std::map<int, const char*> fixedLines;
  bool verticalScrollBar;
  bool border;
  bool noEntryCursor;
};

// The lambda puts off reading Form9 until a test calls it. The constant itself is set up at
// program start, when the form does not exist.
const ScreenCase kForm9{
    .name = "Form9",
    .get =
        [] {
          TForm9* f = Form9;
          // The labels are sorted by statement, and their numbers follow no pattern: statement 5
          // is Label13, with Label15 as its "right" box and Label7 as its "wrong" box.
          return Screen{f,
                        f->edit1,
                        f->Memo1,
                        {f->Label1, f->Label4, f->Label5, f->Label6, f->Label13},
                        {f->Label3, f->Label10, f->Label11, f->Label12, f->Label15},
                        {f->Label9, f->Label14, f->Label2, f->Label8, f->Label7},
                        Form10};
        },
    .rightScores = {true, false, false, false, false},
    .successorShownFirst = true,
    .onlyPointsRefreshScoreBox = true,
    .showWritesScore = false,
    .statements = {"The person who has written the letter is married.", "They will visit their grandparents in London.",
                   "In Wales it rained every day.", "The children don't like big cities.",
                   "Their uncle lives with his parents in London."},
    .wrongCaption = "wrong",
    .lineCount = 15,
    .fixedLines =
        {{1, "Dear Tim,"}, {2, ""}, {5, ""}, {10, ""}, {11, "......."}, {12, ""}, {13, ""}, {14, ""}, {15, ""}},
    .verticalScrollBar = false,
    .border = true,
    .noEntryCursor = false,
};

const ScreenCase kForm14{
    .name = "Form14",
    .get =
        [] {
          TForm14* f = Form14;
          // Here the numbers are regular: statement n has Label n, its "right" box is n + 5 and
          // its "false" box is n + 10. Form20 and Form23 use the same scheme.
          return Screen{f,
                        f->Edit1,
                        f->Memo1,
                        {f->Label1, f->Label2, f->Label3, f->Label4, f->Label5},
                        {f->Label6, f->Label7, f->Label8, f->Label9, f->Label10},
                        {f->Label11, f->Label12, f->Label13, f->Label14, f->Label15},
                        Form15};
        },
    .rightScores = {false, true, false, false, false},
    .successorShownFirst = false,
    .onlyPointsRefreshScoreBox = false,
    .showWritesScore = false,
    .statements = {"About 400,000 people live in the City of London.", "400,000 people come to London City every day.",
                   "People living in Kent don't work in the City of London.",
                   "The house in Blackheath is nice, but there is too much noise.",
                   "When they want to go shopping they must drive long ways to the shops."},
    .wrongCaption = "false",
    .lineCount = 13,
    .fixedLines = {{1, "I work in the City of London. I don't live there. The "}, {8, ""}, {13, ""}},
    .verticalScrollBar = true,
    .border = true,
    .noEntryCursor = true,
};

// The scoring side alternates, right for statements 1, 3 and 5 and false for 2 and 4. Tests that
// spell out clicks on this form, such as the one for the gate after it, depend on that order.
const ScreenCase kForm20{
    .name = "Form20",
    .get =
        [] {
          TForm20* f = Form20;
          return Screen{f,
                        f->Edit1,
                        f->Memo1,
                        {f->Label1, f->Label2, f->Label3, f->Label4, f->Label5},
                        {f->Label6, f->Label7, f->Label8, f->Label9, f->Label10},
                        {f->Label11, f->Label12, f->Label13, f->Label14, f->Label15},
                        Form21};
        },
    .rightScores = {true, false, true, false, true},
    .successorShownFirst = false,
    .onlyPointsRefreshScoreBox = false,
    .showWritesScore = false,
    .statements = {"William was the first man of the country for twenty-one years.",
                   "Nobody was allowed to speak Anglo-Saxon any more.", "English consists of German and French words.",
                   "The farmers took over the new language.",
                   "After the Normans had invaded England, the English language became richer."},
    .wrongCaption = "false",
    .lineCount = 10,
    .fixedLines = {{1, "William was 39 years old when he invaded England, and he ruled it for 21 "}, {5, ""}},
    .verticalScrollBar = false,
    .border = false,
    .noEntryCursor = true,
};

// The one screen that writes the score while being shown. It thereby opens without the last point
// of the series before it, which is added only afterwards.
const ScreenCase kForm23{
    .name = "Form23",
    .get =
        [] {
          TForm23* f = Form23;
          return Screen{f,
                        f->Edit1,
                        f->Memo1,
                        {f->Label1, f->Label2, f->Label3, f->Label4, f->Label5},
                        {f->Label6, f->Label7, f->Label8, f->Label9, f->Label10},
                        {f->Label11, f->Label12, f->Label13, f->Label14, f->Label15},
                        Form24};
        },
    .rightScores = {false, false, false, true, false},
    .successorShownFirst = false,
    .onlyPointsRefreshScoreBox = false,
    .showWritesScore = true,
    .statements = {"Mrs Benson works as much as her husband.", "Only few women run a farm in the USA.",
                   "The women working on a farm today no longer must mend their clothes.",
                   "A lot of  farmers' wives don't  leave the farm after the death of their husbands.",
                   "Most farmers' wives just work in the kitchen."},
    .wrongCaption = "false",
    .lineCount = 12,
    .fixedLines = {{1, "Women Farmers"}, {12, " "}},
    .verticalScrollBar = true,
    .border = true,
    .noEntryCursor = true,
};

// Lets GoogleTest print the form's name for a parameter instead of the bytes of the struct.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class ReadingScreens : public AppFixture {
 protected:
  void SetUp() override {
    // The base class has to come first, since it builds the application whose stage is resized
    // next.
    AppFixture::SetUp();
    WidenStage();
  }

  // The offscreen display is narrower than the reading screens, whose boxes
  // reach x 896; give the stage the size of a 1024x768 display, on which the
  // student sees every control.
  // The stage leaves its full-screen state first, or the window system would
  // give it the display's size again at the next events.
  static void WidenStage() {
    QWidget* stage = Application->Stage();
    stage->setWindowState(Qt::WindowNoState);
    Pump();
    stage->setGeometry(0, 0, 1024, 768);
    // The new size may arrive only after some events, so this waits for it, but for 200 rounds at
    // most, so that a display which refuses the size leads to a failure below and not to an
    // endless loop.
    for (int i = 0; i < 200 && stage->size() != QSize(1024, 768); ++i) Pump(5);
    Pump();
    // A failing ASSERT leaves only this function, not the test that called it. It also requires
    // the function to return void.
    ASSERT_EQ(stage->size(), QSize(1024, 768));
  }

  // Use this instead of Start() in these tests: a new application brings a stage that has not been
  // widened. The member s of ReadingScreen is not looked up again here, so it would still point to
  // the earlier controls.
  void Restart() {
    Start();
    WidenStage();
  }

  // The point of the stage at a control's point (its centre by default).
  static QPoint OnStage(TControl* control, QPoint at = QPoint(-1, -1)) {
    QWidget* w = control->Widget();
    // A negative x stands for "no point given" and picks the centre. For a box 33 pixels wide and
    // placed at 779 that is x 795, which on Form23 still lies left of the overlapping box at 807.
    if (at.x() < 0) at = w->rect().center();
    return w->mapTo(Application->Stage(), at);
  }
};

class ReadingScreen : public ReadingScreens, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  void SetUp() override {
    ReadingScreens::SetUp();
    // Must follow the base class's SetUp(), as the lambda reads form pointers that are valid only
    // once the application is built.
    s = GetParam().get();
  }
  // Takes a statement from 0 to 4. On Form14 only statement 2 is true, so Scoring(1) is its
  // "right" box and the other four calls give "false" boxes.
  TLabel* Scoring(int statement) const {
    return GetParam().rightScores[statement] ? s.right[statement] : s.wrong[statement];
  }
  // The counterpart of Scoring(): the box of the same statement that counts as a click but earns
  // no point.
  TLabel* Other(int statement) const {
    return GetParam().rightScores[statement] ? s.wrong[statement] : s.right[statement];
  }
  Screen s;
};

// ---------------------------------------------------------------- answering

TEST_P(ReadingScreen, TheFiveScoringBoxesAddFiveAndTheFifthHandsOver) {
  Score = 40;
  s.form->Show();
  for (int i = 0; i < 5; ++i) {
    ClickOn(Scoring(i));
    // Starting from 40, the total must read 41 after the first click and 45 after the fifth, so
    // each click is shown to add exactly one point.
    EXPECT_EQ(Score, 41 + i);
    EXPECT_FALSE(Scoring(i)->Visible()) << "statement " << i + 1;
    // The fifth click closes the form, so these two checks hold only for the first four.
    if (i < 4) {
      EXPECT_EQ(Top(), s.form) << "still open after click " << i + 1;
      EXPECT_TRUE(Other(i)->Visible()) << "the other box of the statement stays";
    }
  }
  EXPECT_EQ(Score, 45);
  EXPECT_EQ(Top(), s.successor);
  EXPECT_FALSE(s.form->Visible());
  EXPECT_TRUE(Form1->Visible());
  // The closed form's box can still be read and must include the fifth point.
  EXPECT_EQ(s.scoreBox->Text(), "45");
}

TEST_P(ReadingScreen, TheFiveOtherBoxesAddNothing) {
  Score = 40;
  s.form->Show();
  for (int i = 0; i < 5; ++i) ClickOn(Other(i));
  EXPECT_EQ(Score, 40);
  EXPECT_EQ(Top(), s.successor);
  // Form9 refreshes its box only with a point, so after five clicks without one it is still empty;
  // the others show the unchanged 40.
  EXPECT_EQ(s.scoreBox->Text(), GetParam().onlyPointsRefreshScoreBox ? "" : "40");
}

TEST_P(ReadingScreen, BothBoxesOfAStatementCountTwoClicksAndYieldItsPoint) {
  Score = 10;
  s.form->Show();
  // Clicking one box leaves the other usable, so a statement can take up two of the five clicks.
  // The hand-over counts clicks, not statements answered.
  ClickOn(Other(0));
  ClickOn(Scoring(0));
  EXPECT_FALSE(s.right[0]->Visible());
  EXPECT_FALSE(s.wrong[0]->Visible());
  EXPECT_EQ(Score, 11);
  ClickOn(Other(1));
  ClickOn(Other(2));
  EXPECT_EQ(Top(), s.form) << "four clicks";
  // The fifth click: two went to statement 1 and one each to statements 2, 3 and 4. Only
  // Scoring(0) earned a point, so 10 becomes 11.
  ClickOn(Other(3));
  EXPECT_EQ(Top(), s.successor) << "the fifth click, with statement 5 unanswered";
  EXPECT_EQ(Score, 11);
  EXPECT_TRUE(s.right[4]->Visible());
  EXPECT_TRUE(s.wrong[4]->Visible());
}

TEST_P(ReadingScreen, TheFifthClicksEffectsComeBeforeTheHandOverAndThereIsNoSixth) {
  Score = 40;
  s.form->Show();
  struct Seen {
    // The starting values differ from what is expected at the show, apart from screenVisible,
    // whose expected value depends on the form. A callback that never ran would thus be noticed by
    // the other checks.
    int shows = 0;
    int score = 0;
    bool fifthBoxVisible = true;
    QString scoreBox;
    bool screenVisible = false;
  } seen;
  // Records the state at the moment of the show. All effects of the fifth click, the point, the
  // hidden box and the rewritten score box, must already be there, unlike in the question series,
  // where the last point comes later.
  BeforeShowHandler(s.successor, [&] {
    ++seen.shows;
    seen.score = Score;
    seen.fifthBoxVisible = Scoring(4)->Visible();
    seen.scoreBox = s.scoreBox->Text();
    seen.screenVisible = s.form->Visible();
  });
  for (int i = 0; i < 5; ++i) ClickOn(Scoring(i));
  // More than one would mean that a further click, or the closing itself, had shown the successor
  // again.
  EXPECT_EQ(seen.shows, 1);
  EXPECT_EQ(seen.score, 45);
  EXPECT_FALSE(seen.fifthBoxVisible);
  EXPECT_EQ(seen.scoreBox, "45");
  EXPECT_EQ(seen.screenVisible, GetParam().successorShownFirst)
      << (GetParam().successorShownFirst ? "shows its successor before closing" : "closes first");
  // Once closed, the remaining boxes are out of the student's reach.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(Other(i)->Widget()->isVisible());
  EXPECT_EQ(Top(), s.successor);
}

TEST_P(ReadingScreen, AHiddenBoxTakesNoClicksAtItsPlaceOnTheScreen) {
  Score = 0;
  s.form->Show();
  // Clicks by position and not on the control, so that whatever lies at that spot receives the
  // click, as it would from a student's mouse.
  ClickAtScreenPoint(OnStage(s.right[0]));
  ASSERT_FALSE(s.right[0]->Visible()) << "the box is within reach on a 1024x768 display";
  ClickAtScreenPoint(OnStage(s.right[0]));
  // Statements 2 to 5 are answered with their "wrong" boxes. Of the six clicks so far, two fall on
  // boxes already hidden and count for nothing, so only four are counted and the screen has to
  // stay open.
  ClickAtScreenPoint(OnStage(s.wrong[1]));
  ClickAtScreenPoint(OnStage(s.wrong[1]));
  ClickAtScreenPoint(OnStage(s.wrong[2]));
  ClickAtScreenPoint(OnStage(s.wrong[3]));
  EXPECT_EQ(Top(), s.form) << "the clicks on hidden boxes did not count";
  ClickAtScreenPoint(OnStage(s.wrong[4]));
  EXPECT_EQ(Top(), s.successor);
  int expected = 0;
  const auto& scores = GetParam().rightScores;
  // The expected score is worked out from the boxes clicked: "right" for statement 1, "wrong" for
  // the others. Form9 gets 1 + 4 = 5; Form14 gets 0 for statements 1 and 2 and one each for the
  // rest, which makes 3.
  expected += scores[0] ? 1 : 0;
  for (int i = 1; i < 5; ++i) expected += scores[i] ? 0 : 1;
  EXPECT_EQ(Score, expected);
}

// ---------------------------------------------------------------- score box

TEST_P(ReadingScreen, TheScoreBoxShowsTheWholeScoreFromItsFirstRefresh) {
  const ScreenCase& c = GetParam();
  Score = 30;
  s.form->Show();
  EXPECT_EQ(s.scoreBox->Text(), c.showWritesScore ? "30" : "");
  if (c.showWritesScore) {
    // The point of the preceding series' last answer is added after this
    // screen has been shown: the box does not have it yet.
    Score += 1;
    EXPECT_EQ(s.scoreBox->Text(), "30");
  }
  // Taken after the possible extra point, so it is 31 on Form23 and 30 on the others.
  int before = Score;
  ClickOn(Other(0));
  // A click without a point refreshes the box on all screens but Form9. On Form23 it is this click
  // that brings the late point into view: the box goes from "30" to "31".
  EXPECT_EQ(s.scoreBox->Text(), c.onlyPointsRefreshScoreBox ? (c.showWritesScore ? "30" : "") : IntToStr(before))
      << "a box that does not score";
  // Spoils the text first, so the check below shows that the box is rewritten from Score and not
  // counted up from what it displays.
  QTest::keyClicks(s.scoreBox->Widget(), "x");
  ClickOn(Scoring(1));
  EXPECT_EQ(s.scoreBox->Text(), IntToStr(before + 1)) << "typed text is overwritten by the whole score";
}

// ---------------------------------------------------------------- what is read

TEST_P(ReadingScreen, TheStatementsAndBoxesReadAsWritten) {
  // The form is not shown in this test; captions, places and the controls' own visible flags are
  // read as the application has built them.
  const ScreenCase& c = GetParam();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(s.statements[i]->Caption(), QString::fromUtf8(c.statements[i])) << "statement " << i + 1;
    EXPECT_EQ(s.right[i]->Caption(), "right");
    EXPECT_EQ(s.wrong[i]->Caption(), c.wrongCaption);
    EXPECT_EQ(s.right[i]->Alignment(), taCenter);
    EXPECT_EQ(s.wrong[i]->Alignment(), taCenter);
    // Each statement's boxes stand on its line, "right" and "false" side by side.
    EXPECT_EQ(s.right[i]->Top(), s.statements[i]->Top());
    EXPECT_EQ(s.wrong[i]->Top(), s.statements[i]->Top());
    EXPECT_TRUE(s.statements[i]->Visible() && s.right[i]->Visible() && s.wrong[i]->Visible());
    // Nothing the student reads is cut off, and no statement runs into its boxes.
    for (TLabel* label : {s.statements[i], s.right[i], s.wrong[i]})
      EXPECT_LE(label->TextExtent().width(), label->Width()) << label->Caption().toStdString();
    // The smaller of the two left edges is taken because the order differs: on Form9 the "wrong"
    // box at 668 stands before the "right" box at 727, on the other screens "right" comes first.
    EXPECT_LT(s.statements[i]->Left() + s.statements[i]->Width(), std::min(s.right[i]->Left(), s.wrong[i]->Left()));
  }
}

TEST_P(ReadingScreen, ThePassageHasItsLinesAndEachFitsTheMemoUnwrapped) {
  const ScreenCase& c = GetParam();
  s.form->Show();
  QStringList lines = s.memo->Lines()->ToList();
  // An assertion, because with a different number of lines the numbered comparisons below would
  // all be shifted.
  ASSERT_EQ(lines.size(), c.lineCount);
  auto* edit = static_cast<QPlainTextEdit*>(s.memo->Widget());
  // The width left for text: the visible area without the frame and a scroll bar, less the
  // document's margin on both sides.
  const int room = edit->viewport()->width() - 2 * int(edit->document()->documentMargin());
  const QFontMetrics metrics(edit->font());
  for (int n = 1; n <= lines.size(); ++n) {
    const QString& line = lines[n - 1];
    // The map counts lines from 1 and the list from 0, hence n here and n - 1 above.
    if (auto it = c.fixedLines.find(n); it != c.fixedLines.end())
      EXPECT_EQ(line, QString::fromUtf8(it->second)) << "line " << n;
    else EXPECT_FALSE(line.trimmed().isEmpty()) << "line " << n << " carries text";
    // A line wider than the room would be wrapped, and the passage would no longer break where its
    // author broke it.
    EXPECT_LE(metrics.horizontalAdvance(line), room) << "line " << n << ": " << line.toStdString();
    EXPECT_FALSE(line.contains(QChar(0x00B4))) << "the passages use the typewriter apostrophe";
  }
}

TEST_P(ReadingScreen, TheMemoHasTheFocusAndCannotBeEdited) {
  const ScreenCase& c = GetParam();
  s.form->Show();
  EXPECT_EQ(s.form->ActiveControl(), s.memo);
  EXPECT_TRUE(s.memo->ReadOnly());
  // Read before typing, so that the comparison shows the keys had no effect, whatever the passage
  // says.
  const QString text = s.memo->Lines()->Text();
  QTest::keyClicks(s.memo->Widget(), "abc");
  EXPECT_EQ(s.memo->Lines()->Text(), text);
  auto* edit = static_cast<QPlainTextEdit*>(s.memo->Widget());
  // The policy is fixed to on or off, not "as needed", so the bar's presence does not depend on
  // the length of the text.
  EXPECT_EQ(edit->verticalScrollBarPolicy(), c.verticalScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(edit->frameShape() != QFrame::NoFrame, c.border);
  // The cursor is set on the viewport, the inner widget that the mouse is actually over, and so
  // has to be read there.
  EXPECT_EQ(edit->viewport()->cursor().shape(), c.noEntryCursor ? Qt::ForbiddenCursor : Qt::IBeamCursor);
}

// The four constants are copied in as parameters, and each test above runs once for each of them
// under its form's name.
INSTANTIATE_TEST_SUITE_P(Statements, ReadingScreen, ::testing::Values(kForm9, kForm14, kForm20, kForm23),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- single screens

TEST_F(ReadingScreens, OnTheLastScreenTheFalseBoxesLieOverTheRightBoxes) {
  Score = 0;
  Form23->Show();
  // The tops of the five rows, 26 pixels apart. Adding 10 hits the middle of boxes that are 20
  // pixels high.
  for (int top : {424, 450, 476, 502, 528}) {
    QWidget* stage = Application->Stage();
    QPoint overlap(809, top + 10);
    ASSERT_TRUE(TControl::FromWidget(stage->childAt(QPoint(806, top + 10))));
    // x 806 is the last column that belongs to the "right" box alone: that box spans 779 to 811,
    // and the "false" box begins at 807.
    EXPECT_EQ(TControl::FromWidget(stage->childAt(QPoint(806, top + 10)))->Left(), 779);
    // x 809 lies inside both boxes, so the one found there is the one on top. It must be the
    // "false" box, or a click in the shared strip would give the other answer.
    EXPECT_EQ(TControl::FromWidget(stage->childAt(overlap))->Left(), 807);
  }
  // Statement 1: "false" (Label11) scores, "right" (Label6) does not.
  const QPoint overlap(809, 434);
  ClickAtScreenPoint(overlap);
  EXPECT_FALSE(Form23->Label11->Visible());
  EXPECT_TRUE(Form23->Label6->Visible());
  EXPECT_EQ(Score, 1);
  // The same point again: with the "false" box hidden, the click now falls through to the "right"
  // box, which counts as a second click but earns nothing.
  ClickAtScreenPoint(overlap);
  EXPECT_FALSE(Form23->Label6->Visible()) << "the spot belongs to the right box once the false box is gone";
  EXPECT_EQ(Score, 1);
  EXPECT_EQ(Form23->Edit1->Text(), "1");
}

TEST_F(ReadingScreens, TheNormansScreenCountsFromZeroInEveryNewApplication) {
  Form20->Show();
  // Three clicks are left pending on purpose. If the count outlived the application, the second
  // click after the restart would already be the fifth.
  ClickOn(Form20->Label6);
  ClickOn(Form20->Label7);
  ClickOn(Form20->Label8);
  Restart();
  Form20->Show();
  // The labels are read from Form20 again after the restart, since the earlier pointers belong to
  // the previous application.
  for (TLabel* box : {Form20->Label6, Form20->Label7, Form20->Label8, Form20->Label9}) ClickOn(box);
  EXPECT_EQ(Top(), Form20) << "four clicks in this run";
  ClickOn(Form20->Label10);
  EXPECT_EQ(Top(), Form21);
}

TEST_F(ReadingScreens, TheGateAfterTheNormansScreenSeesItsPoints) {
  Score = 70;
  Form20->Show();
  // The scoring box of each statement in turn, right, false, right, false, right, which takes the
  // score from 70 to 75.
  for (TLabel* box : {Form20->Label6, Form20->Label12, Form20->Label8, Form20->Label14, Form20->Label10}) ClickOn(box);
  EXPECT_EQ(Score, 75);
  ASSERT_EQ(Top(), Form21);
  // Unlike after a question series, the fifth point is already in Score when Form21 appears, so
  // the gate can be tried at once.
  Form21->Button1->Click();
  EXPECT_EQ(Top(), Form22);
}

// Where the screens place their controls (left, top, width, height); auto-size
// labels are checked for their place and that they fit their caption.
struct Place {
  std::function<TControl*()> control;
  // In rows with width -1 the height is not compared either; only the place, the auto-size flag
  // and the match between width and caption are.
  int left, top, width, height;  // width -1: sized to its caption
};

TEST_F(ReadingScreens, TheControlsStandWhereTheScreensPlaceThem) {
  const std::vector<std::pair<const char*, Place>> places{
      {"Form9 Label16", {[] { return Form9->Label16; }, 304, 80, -1, 13}},
      {"Form9 edit1", {[] { return Form9->edit1; }, 304, 104, 81, 21}},
      {"Form9 Memo1", {[] { return Form9->Memo1; }, 305, 192, 623, 313}},
      {"Form9 Label1", {[] { return Form9->Label1; }, 306, 515, -1, 18}},
      {"Form9 Label13", {[] { return Form9->Label13; }, 306, 643, -1, 18}},
      {"Form9 Label9", {[] { return Form9->Label9; }, 668, 515, -1, 18}},
      {"Form9 Label3", {[] { return Form9->Label3; }, 727, 515, -1, 18}},
      {"Form9 Label14", {[] { return Form9->Label14; }, 668, 547, -1, 18}},
      {"Form9 Label2", {[] { return Form9->Label2; }, 672, 579, -1, 18}},
      {"Form9 Label7", {[] { return Form9->Label7; }, 672, 643, -1, 18}},
      {"Form9 Label15", {[] { return Form9->Label15; }, 727, 643, -1, 18}},
      {"Form14 Label17", {[] { return Form14->Label17; }, 304, 104, -1, 13}},
      {"Form14 Edit1", {[] { return Form14->Edit1; }, 304, 128, 49, 21}},
      {"Form14 Memo1", {[] { return Form14->Memo1; }, 309, 179, 321, 233}},
      {"Form14 Label1", {[] { return Form14->Label1; }, 213, 443, 500, 20}},
      {"Form14 Label5", {[] { return Form14->Label5; }, 213, 547, 500, 20}},
      {"Form14 Label6", {[] { return Form14->Label6; }, 760, 443, 33, 20}},
      {"Form14 Label10", {[] { return Form14->Label10; }, 760, 547, 33, 20}},
      {"Form14 Label11", {[] { return Form14->Label11; }, 820, 443, 33, 20}},
      {"Form14 Label15", {[] { return Form14->Label15; }, 820, 547, 33, 20}},
      {"Form20 Label16", {[] { return Form20->Label16; }, 264, 112, -1, 13}},
      {"Form20 Edit1", {[] { return Form20->Edit1; }, 264, 152, 65, 21}},
      {"Form20 Memo1", {[] { return Form20->Memo1; }, 259, 217, 423, 163}},
      {"Form20 Label1", {[] { return Form20->Label1; }, 234, 416, 495, 20}},
      // The longest statement, which its designed 503 pixels just hold.
      {"Form20 Label5", {[] { return Form20->Label5; }, 234, 520, 503, 20}},
      {"Form20 Label6", {[] { return Form20->Label6; }, 811, 416, 33, 20}},
      {"Form20 Label10", {[] { return Form20->Label10; }, 811, 520, 33, 20}},
      {"Form20 Label11", {[] { return Form20->Label11; }, 863, 416, 33, 20}},
      {"Form20 Label15", {[] { return Form20->Label15; }, 863, 520, 33, 20}},
      {"Form23 Label16", {[] { return Form23->Label16; }, 216, 160, -1, 13}},
      {"Form23 Edit1", {[] { return Form23->Edit1; }, 216, 184, 65, 21}},
      {"Form23 Memo1", {[] { return Form23->Memo1; }, 217, 262, 423, 137}},
      {"Form23 Label1", {[] { return Form23->Label1; }, 204, 424, 541, 20}},
      {"Form23 Label5", {[] { return Form23->Label5; }, 204, 528, 541, 20}},
      {"Form23 Label6", {[] { return Form23->Label6; }, 779, 424, 33, 20}},
      {"Form23 Label10", {[] { return Form23->Label10; }, 779, 528, 33, 20}},
      {"Form23 Label11", {[] { return Form23->Label11; }, 807, 424, 33, 20}},
      {"Form23 Label15", {[] { return Form23->Label15; }, 807, 528, 33, 20}},
  };
  // The name goes into each message, since the loop's checks all fail on the same lines and could
  // not be told apart otherwise.
  for (const auto& [name, p] : places) {
    TControl* c = p.control();
    EXPECT_EQ(c->Left(), p.left) << name;
    EXPECT_EQ(c->Top(), p.top) << name;
    if (p.width >= 0) {
      EXPECT_EQ(c->Width(), p.width) << name;
      EXPECT_EQ(c->Height(), p.height) << name;
    } else if (auto* label = dynamic_cast<TLabel*>(c)) {
      EXPECT_TRUE(label->AutoSize()) << name;
      EXPECT_EQ(label->Width(), label->TextExtent().width()) << name;
    }
  }
  // Form9's caption is spelled with three r's and is therefore compared on its own.
  EXPECT_EQ(Form9->Label16->Caption(), "errreichte Punktzahl:");
  for (TLabel* l : {Form14->Label17, Form20->Label16, Form23->Label16}) EXPECT_EQ(l->Caption(), "erreichte Punktzahl:");
}

// Colours and fonts of the screens and their controls.
TEST_F(ReadingScreens, TheScreensWearTheirColoursAndFonts) {
  EXPECT_EQ(Form9->Color(), 0xECECD9u);
  EXPECT_EQ(Form14->Color(), 0xFFDFFFu);
  EXPECT_EQ(Form20->Color(), 0xDEBCBCu);
  EXPECT_EQ(Form23->Color(), clBtnFace);
  EXPECT_EQ(Form9->Memo1->Color(), 0xECECD9u);
  EXPECT_EQ(Form9->Memo1->Font()->Name(), "Arial Black");
  EXPECT_EQ(Form9->Memo1->Font()->Height(), 16);
  for (TLabel* l :
       {Form9->Label1, Form9->Label4, Form9->Label5, Form9->Label6, Form9->Label13, Form9->Label9, Form9->Label3}) {
    EXPECT_EQ(l->Font()->Name(), "Arial");
    EXPECT_EQ(l->Font()->Height(), 15);
    // Compares the whole set of styles, so the font must be bold and nothing besides.
    EXPECT_EQ(l->Font()->Style(), TFontStyles(fsBold));
  }
  EXPECT_EQ(Form9->Label1->Color(), 0x80FFFFu);
  EXPECT_EQ(Form9->Label9->Color(), 0xFF0000u);
  EXPECT_EQ(Form9->Label3->Color(), 0x00FF00u);
  // Form9 is left out, as its memo, fonts and box colours differ and are checked above. Pointers
  // are listed to avoid copying the cases with their functions and maps.
  for (const ScreenCase* c : {&kForm14, &kForm20, &kForm23}) {
    Screen s = c->get();
    EXPECT_EQ(s.memo->Color(), clWindow) << c->name;
    EXPECT_EQ(s.memo->Font()->Name(), "Arial") << c->name;
    EXPECT_EQ(s.memo->Font()->Height(), 12) << c->name;
    EXPECT_EQ(s.memo->Font()->Color(), clBlack) << c->name;
    for (int i = 0; i < 5; ++i) {
      EXPECT_FALSE(s.statements[i]->AutoSize()) << c->name;
      EXPECT_EQ(s.statements[i]->Color(), 0x80FFFFu) << c->name;
      EXPECT_EQ(s.statements[i]->Font()->Name(), "Arial") << c->name;
      EXPECT_EQ(s.statements[i]->Font()->Height(), 15) << c->name;
      // An empty style set: the statements on these three screens are in plain type, where Form9's
      // are bold.
      EXPECT_EQ(s.statements[i]->Font()->Style(), 0u) << c->name;
      EXPECT_EQ(s.statements[i]->Font()->Color(), clBlack) << c->name;
      EXPECT_EQ(s.right[i]->Color(), 0x00FF40u) << c->name;
      EXPECT_EQ(s.wrong[i]->Color(), 0xFF0000u) << c->name;
      EXPECT_EQ(s.right[i]->Font()->Name(), "MS Sans Serif") << c->name;
      EXPECT_EQ(s.right[i]->Font()->Height(), 11) << c->name;
    }
  }
}

}  // namespace
