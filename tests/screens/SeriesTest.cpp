// The eight question series, answered as a student does: real clicks on the
// option labels of the real screens.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStyleHints>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "support/AppFixture.h"
#include "support/RunDriver.h"

#include "results/Unit24.h"
#include "screens/Unit11.h"
#include "screens/Unit13.h"
#include "screens/Unit16.h"
#include "screens/Unit18.h"
#include "screens/Unit5.h"
#include "screens/Unit7.h"
#include "screens/Unit8.h"
#include "series/Unit10.h"
#include "series/Unit12.h"
#include "series/Unit15.h"
#include "series/Unit17.h"
#include "series/Unit19.h"
#include "series/Unit22.h"
#include "series/Unit4.h"
#include "series/Unit6.h"
#include "statements/Unit14.h"
#include "statements/Unit20.h"
#include "statements/Unit23.h"

namespace {

// The level gate that follows a series: its "weiter" button, its threshold and
// the screen it leads to when passed.
struct NextGate {
  // This is a function and not a stored pointer because the case table is built when the tests are
  // registered, before a test body has run. Calling it inside the test reads the form pointer that
  // is current then, also after Start().
  std::function<TButton*()> button;
  // The lowest Score that still passes. With a threshold of 6 the hand-over test enters the last
  // question with 5, earns one point, and expects the gate to open at exactly 6.
  int threshold;
  std::function<TForm*()> passed;
};

struct SeriesCase {
  const char* name;
  std::function<TForm*()> form;
  // The order is that of the letters, not of the label numbers. Tests index this array with 0 to
  // 3, so a swapped pair would make a key letter click the wrong answer.
  std::function<std::array<TLabel*, 4>()> options;  // a) to d)
  std::function<TLabel*()> stem;
  std::function<TEdit*()> scoreBox;
  std::function<TWinControl*()> focus;  // the control that takes the focus on show
  // Points straight at the unit's global counter, whose address is fixed, so unlike the controls
  // it needs no function. The tests read it before and after clicks to see how many answers were
  // counted.
  int* questionIndex;
  // The answers, in order, that score every time; '-' for an opening question
  // that nothing scores on. Its length is the number of clicks that end the
  // series.
  const char* key;
  // Indexed like options. Where one option scores per question, the four totals add up to the
  // number of scoring questions: Form10's 2, 5, 6 and 3 make 16, which is also the number of
  // clicks that ends that series.
  std::array<int, 4> sameOptionTotals;  // clicking a), b), c) or d) throughout
  // What the student sees first.
  const char* firstStem;
  // Compared with the captions in the order of options, so these strings also pin which label
  // stands for which letter.
  std::array<const char*, 4> firstOptions;
  // Tells the tests the starting question index as well: 1 where the score is shown at once, 0
  // where an opening question comes first. Form19 is the one case with false.
  bool firstScoreShown;  // the score box shows Score on first sight
  std::function<TForm*()> successor;
  // Labels and pictures that lie on the screen but are not answers. The clicks on them must leave
  // index, stem, score box and Score as they were.
  std::function<std::vector<TControl*>()> inert;  // clicks here do nothing
  // Empty for Form19 and Form22. The tests must check it before use; the last-point test then
  // takes a fixed score and skips the gate's button.
  std::optional<NextGate> gate;
  // The successor's own score box, written by its show handler.
  std::function<TEdit*()> successorScoreBox = nullptr;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the form's name for a
// parameter. Without it a failure would show the raw bytes of the struct.
void PrintTo(const SeriesCase& c, std::ostream* os) { *os << c.name; }

// Turns a key letter into an index into options: 'a' gives 0 and 'd' gives 3. Only the letters a
// to d fit; '-' would give a negative index, so callers sort it out first.
int OptionOf(char letter) { return letter - 'a'; }

// Builds one row per series. The controls are wrapped in lambdas because this runs at test
// registration, when the forms' pointers are not yet those the tests will use. Only the counters'
// addresses and plain values are stored directly. A new series needs just a new row here; the
// tests of Series take everything from it.
std::vector<SeriesCase> Cases() {
  return {
      {
          .name = "Form4",
          .form = [] { return Form4; },
          .options =
              [] {
                return std::array{Form4->Label3, Form4->Label4, Form4->Label5, Form4->Label6};
              },
          .stem = [] { return Form4->Label1; },
          .scoreBox = [] { return Form4->Edit1; },
          .focus = [] { return Form4->Edit1; },
          .questionIndex = &Unit4::QuestionIndex,
          .key = run::kForm4Key,
          .sameOptionTotals = {2, 2, 6, 1},
          .firstStem = "Thank you very much .... the good biscuit",
          .firstOptions = {"in", "from", "for", "at"},
          .firstScoreShown = true,
          .successor = [] { return Form5; },
          .inert =
              [] {
                return std::vector<TControl*>{Form4->Label1, Form4->Label2};
              },
          .gate = NextGate{.button = [] { return Form5->Button1; }, .threshold = 6, .passed = [] { return Form6; }},
      },
      {
          .name = "Form6",
          .form = [] { return Form6; },
          .options =
              [] {
                // b) is Label5 and c) is Label2 here, unlike Form4, where the labels run in number
                // order. The first captions "was", "has been", "were", "is" follow this same
                // order.
                return std::array{Form6->Label3, Form6->Label5, Form6->Label2, Form6->Label6};
              },
          .stem = [] { return Form6->Label1; },
          .scoreBox = [] { return Form6->Edit1; },
          .focus = [] { return Form6->Edit1; },
          .questionIndex = &Unit6::QuestionIndex,
          .key = run::kForm6Key,
          .sameOptionTotals = {4, 4, 4, 2},
          .firstStem = "Where ... Peter the day before yesterday?",
          .firstOptions = {"was", "has been", "were", "is"},
          .firstScoreShown = true,
          .successor = [] { return Form7; },
          .inert =
              [] {
                // The picture is part of this list because it covers an area a student may well
                // click; it must not count as an answer.
                return std::vector<TControl*>{Form6->Label1, Form6->Label4, Form6->Image1};
              },
          .gate = NextGate{.button = [] { return Form7->Button1; }, .threshold = 17, .passed = [] { return Form8; }},
      },
      {
          .name = "Form10",
          .form = [] { return Form10; },
          .options =
              [] {
                return std::array{Form10->Label3, Form10->Label4, Form10->Label5, Form10->Label6};
              },
          .stem = [] { return Form10->Label1; },
          .scoreBox = [] { return Form10->Edit1; },
          .focus = [] { return Form10->Edit1; },
          .questionIndex = &Unit10::QuestionIndex,
          .key = run::kForm10Key,
          .sameOptionTotals = {2, 5, 6, 3},
          .firstStem = "She .. to read her weekly magazine",
          .firstOptions = {"must", "have", "would prefer", "can"},
          .firstScoreShown = true,
          .successor = [] { return Form11; },
          .inert =
              [] {
                return std::vector<TControl*>{Form10->Label1, Form10->Label2};
              },
          .gate = NextGate{.button = [] { return Form11->Button1; }, .threshold = 26, .passed = [] { return Form12; }},
      },
      {
          .name = "Form12",
          .form = [] { return Form12; },
          .options =
              [] {
                return std::array{Form12->Label3, Form12->Label5, Form12->Label2, Form12->Label6};
              },
          .stem = [] { return Form12->Label1; },
          .scoreBox = [] { return Form12->Edit1; },
          .focus = [] { return Form12->Edit1; },
          .questionIndex = &Unit12::QuestionIndex,
          .key = run::kForm12Key,
          .sameOptionTotals = {3, 3, 6, 3},
          .firstStem = "Would you mind ... me the sugar, please?",
          .firstOptions = {"pass", "to pass", "passing", "to passing"},
          .firstScoreShown = true,
          .successor = [] { return Form13; },
          .inert =
              [] {
                return std::vector<TControl*>{Form12->Label1, Form12->Label4, Form12->Image1};
              },
          .gate = NextGate{.button = [] { return Form13->Button1; }, .threshold = 35, .passed = [] { return Form14; }},
      },
      {
          .name = "Form15",
          .form = [] { return Form15; },
          .options =
              [] {
                return std::array{Form15->Label3, Form15->Label5, Form15->Label2, Form15->Label6};
              },
          .stem = [] { return Form15->Label1; },
          .scoreBox = [] { return Form15->Edit1; },
          .focus = [] { return Form15->Edit1; },
          .questionIndex = &Unit15::QuestionIndex,
          .key = run::kForm15Key,
          .sameOptionTotals = {3, 6, 3, 3},
          .firstStem = "The farmer ... clean the stable before 6 in 1960",
          .firstOptions = {"has", "can", "used to", "has to"},
          .firstScoreShown = true,
          .successor = [] { return Form16; },
          .inert =
              [] {
                return std::vector<TControl*>{Form15->Label1, Form15->Label4, Form15->Image1};
              },
          .gate = NextGate{.button = [] { return Form16->Button1; }, .threshold = 45, .passed = [] { return Form17; }},
      },
      {
          .name = "Form17",
          .form = [] { return Form17; },
          .options =
              [] {
                // Same letter order as on Form6. This form differs in its boxes: the score goes to
                // Edit2, while the focus goes to Edit1, so the row names two different controls.
                return std::array{Form17->Label3, Form17->Label5, Form17->Label2, Form17->Label6};
              },
          .stem = [] { return Form17->Label1; },
          .scoreBox = [] { return Form17->Edit2; },
          .focus = [] { return Form17->Edit1; },
          .questionIndex = &Unit17::QuestionIndex,
          .key = run::kForm17Key,
          .sameOptionTotals = {3, 4, 7, 1},
          .firstStem = "... you have seen, nobody wants to marry your daughter!",
          .firstOptions = {"As", "How", "Like", "Likely"},
          .firstScoreShown = true,
          .successor = [] { return Form18; },
          .inert =
              [] {
                return std::vector<TControl*>{Form17->Label1, Form17->Label7, Form17->Image1};
              },
          .gate = NextGate{.button = [] { return Form18->Button1; }, .threshold = 65, .passed = [] { return Form19; }},
      },
      {
          .name = "Form19",
          .form = [] { return Form19; },
          .options =
              [] {
                // The first captions of this form carry their letters, such as "a) do stand", and
                // so show directly that Label3, Label5, Label2 and Label6 are a) to d).
                return std::array{Form19->Label3, Form19->Label5, Form19->Label2, Form19->Label6};
              },
          .stem = [] { return Form19->Label1; },
          .scoreBox = [] { return Form19->Edit1; },
          .focus = [] { return Form19->Edit1; },
          .questionIndex = &Unit19::QuestionIndex,
          .key = run::kForm19Key,
          .sameOptionTotals = {7, 3, 4, 3},
          .firstStem = "The house .............. on top of the hill.",
          .firstOptions = {"a) do stand", "b) stands", "c) stand", "d) is standing"},
          .firstScoreShown = false,
          .successor = [] { return Form20; },
          .inert =
              [] {
                return std::vector<TControl*>{Form19->Label1, Form19->Label4, Form19->Image1};
              },
      },
      {
          .name = "Form22",
          .form = [] { return Form22; },
          .options =
              [] {
                return std::array{Form22->Label3, Form22->Label5, Form22->Label2, Form22->Label6};
              },
          .stem = [] { return Form22->Label1; },
          .scoreBox = [] { return Form22->Edit1; },
          .focus = [] { return Form22->Edit1; },
          .questionIndex = &Unit22::QuestionIndex,
          .key = run::kForm22Key,
          .sameOptionTotals = {2, 4, 2, 1},
          .firstStem = "It depends .. you, where we will have the party.",
          .firstOptions = {"on", "by", "from", "with"},
          .firstScoreShown = true,
          .successor = [] { return Form23; },
          .inert =
              [] {
                return std::vector<TControl*>{Form22->Label1, Form22->Label4, Form22->Image1};
              },
          .successorScoreBox = [] { return Form23->Edit1; },
      },
  };
}

// Runs each test below once per row of Cases(). The tests name no form themselves; they reach the
// screen, its counter and its successor through GetParam().
class Series : public AppFixture, public ::testing::WithParamInterface<SeriesCase> {
 protected:
  // Clicks the option with the letter on the screen on show.
  void Answer(char letter) {
    const SeriesCase& s = GetParam();
    // For '-' no option scores, so any click would do and a) is taken. The label is fetched anew
    // for each click, so that it belongs to the form that exists now.
    ClickOn(s.options()[letter == '-' ? 0 : OptionOf(letter)]);
  }
  // The '-' counts too, since an opening question also takes a click to leave.
  int Clicks() const { return static_cast<int>(std::strlen(GetParam().key)); }
};

TEST_P(Series, FirstSightShowsTheFirstQuestionAndTheScoreCarriedIn) {
  const SeriesCase& s = GetParam();
  // Score has to be set before Show(), because the form's first display writes it into the box. 7
  // stands for points brought from earlier series, and the last check makes sure that showing the
  // form does not alter them.
  Score = 7;
  s.form()->Show();
  EXPECT_EQ(Top(), s.form());
  EXPECT_EQ(s.stem()->Caption(), QString::fromUtf8(s.firstStem));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.options()[i]->Caption(), QString::fromUtf8(s.firstOptions[i])) << i;
  EXPECT_EQ(s.scoreBox()->Text(), s.firstScoreShown ? QString("7") : QString());
  // Where an opening question comes first, the index is still 0 and the box is empty; otherwise
  // question 1 is already up.
  EXPECT_EQ(*s.questionIndex, s.firstScoreShown ? 1 : 0);
  EXPECT_EQ(s.form()->ActiveControl(), s.focus()) << "the advance button never takes the focus";
  EXPECT_EQ(Score, 7);
}

// The control that takes the focus as the screen opens is an edit box, and
// opens with its text selected: the carried score, where it is shown.
TEST_P(Series, TheFocusedBoxOpensWithItsTextSelected) {
  const SeriesCase& s = GetParam();
  Score = 7;
  // Qt gives a widget the keyboard focus only in an active window, so the stage must be active
  // before hasFocus() can be true. Without the wait the result would depend on when the window
  // system gets round to it.
  app_->Stage()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(app_->Stage()));
  s.form()->Show();
  // The cast yields null if the focused control is not a line edit, and the assertion below stops
  // the test before the pointer is used.
  auto* edit = qobject_cast<QLineEdit*>(s.focus()->Widget());
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(edit->hasFocus());
  EXPECT_EQ(edit->selectedText(), edit->text());
  // Skipped for Form17, whose focus is not on its score box, and for Form19, which shows no score
  // yet. There the comparison above is the whole check, and it also holds when both texts are
  // empty.
  if (s.firstScoreShown && s.focus() == s.scoreBox()) EXPECT_EQ(edit->selectedText(), QStringLiteral("7"));
}

TEST_P(Series, AnsweringEveryQuestionWithItsScoringOptionScoresEachAndHandsOver) {
  const SeriesCase& s = GetParam();
  Score = 0;
  s.form()->Show();
  int expected = 0;
  for (int k = 0; k < Clicks(); ++k) {
    const char letter = s.key[k];
    // Copied before the click, since the answer replaces the caption and the old one is needed to
    // tell that a new question came up.
    const QString stemBefore = s.stem()->Caption();
    Answer(letter);
    if (letter != '-') ++expected;
    // An assertion and not an expectation: once the count is off, all later answers would fail too
    // and hide the first wrong one.
    ASSERT_EQ(Score, expected) << "answer " << k + 1;
    EXPECT_EQ(s.scoreBox()->Text(), QString::number(expected)) << "answer " << k + 1;
    // After the last click the series is closed and no next question is due, so stem and options
    // are compared only up to the click before.
    if (k + 1 < Clicks()) {
      EXPECT_NE(s.stem()->Caption(), stemBefore) << "the next question is up after answer " << k + 1;
      // A caption still beginning with "a)" would mean that the option text set at design time was
      // left standing instead of the question's own.
      EXPECT_FALSE(s.options()[0]->Caption().startsWith("a)")) << "no design caption after answer " << k + 1;
    }
  }
  EXPECT_EQ(Top(), s.successor());
  EXPECT_FALSE(s.form()->Visible());
  // The counter goes one past the last question: Form10 starts at 1 and takes 16 answers, so it
  // ends at 17.
  EXPECT_EQ(*s.questionIndex, (s.firstScoreShown ? 1 : 0) + Clicks());
}

TEST_P(Series, ClickingTheSameOptionThroughoutScoresWhereThatOptionIsRight) {
  const SeriesCase& s = GetParam();
  for (int option = 0; option < 4; ++option) {
    // The previous round ran the series to its end, so each option gets a freshly started
    // application; otherwise the counter and the screens would carry over.
    Start();
    Score = 0;
    s.form()->Show();
    for (int k = 0; k < Clicks(); ++k) ClickOn(s.options()[option]);
    EXPECT_EQ(Score, s.sameOptionTotals[option]) << "option " << char('a' + option);
    EXPECT_EQ(Top(), s.successor());
  }
}

// The last answer's point is added after the successor has been shown; every
// later reading counts it.
TEST_P(Series, TheLastPointIsAddedAfterTheSuccessorsShowAndCountsAtTheNextGate) {
  const SeriesCase& s = GetParam();
  s.form()->Show();
  // Stops one short of the end, so that the click which hands over can be watched on its own.
  for (int k = 0; k + 1 < Clicks(); ++k) Answer(s.key[k]);
  // One point below the threshold, so the gate opens only if the last answer is counted: for Form4
  // that is 5 before and 6 after. Series without a gate take 40, as there only the difference of
  // one matters.
  const int before = s.gate ? s.gate->threshold - 1 : 40;
  // Set after the earlier answers, which have added points of their own; set any sooner, the total
  // would no longer stand just below the threshold.
  Score = before;
  // Both starting values are the opposite of what is expected, so the checks fail if the callback
  // never runs.
  int scoreAtShow = -1;
  bool seriesVisibleAtShow = true;
  TForm* successor = s.successor();
  // Captures the state at the moment the successor is shown. Reading Score after the click would
  // be too late, because the point has been added by then.
  BeforeShowHandler(successor, [&] {
    scoreAtShow = Score;
    seriesVisibleAtShow = s.form()->Visible();
  });
  Answer(s.key[Clicks() - 1]);
  EXPECT_EQ(scoreAtShow, before);
  EXPECT_FALSE(seriesVisibleAtShow) << "the series screen closes before its successor is shown";
  EXPECT_EQ(Score, before + 1);
  EXPECT_EQ(Top(), successor);
  EXPECT_EQ(s.scoreBox()->Text(), QString::number(before + 1)) << "the hidden score box keeps the total";
  // Set for Form22 alone. Form23 writes the score while it is being shown and therefore displays
  // the total without the last point, though Score already has it afterwards.
  if (s.successorScoreBox)
    EXPECT_EQ(s.successorScoreBox()->Text(), QString::number(before)) << "shown without the last point";
  if (s.gate) {
    s.gate->button()->Click();
    EXPECT_EQ(Top(), s.gate->passed()) << "the gate counts the last point";
  }
}

TEST_P(Series, ClicksOffTheOptionsDoNothing) {
  const SeriesCase& s = GetParam();
  Score = 3;
  s.form()->Show();
  const int index = *s.questionIndex;
  const QString stem = s.stem()->Caption();
  const QString box = s.scoreBox()->Text();
  // Goes through the controls one by one and compares only at the end, so a failure says that some
  // click had an effect, not which one.
  for (TControl* control : s.inert()) ClickOn(control);
  ClickAtScreenPoint(QPoint(8, 8));  // the background
  EXPECT_EQ(*s.questionIndex, index);
  EXPECT_EQ(s.stem()->Caption(), stem);
  EXPECT_EQ(s.scoreBox()->Text(), box);
  EXPECT_EQ(Score, 3);
  EXPECT_EQ(Top(), s.form());
}

TEST_P(Series, ADoubleClickOnAnOptionAnswersOnce) {
  const SeriesCase& s = GetParam();
  Score = 0;
  s.form()->Show();
  const int index = *s.questionIndex;
  // A double click holds two presses. If the second were taken as an answer of its own, the index
  // would rise by 2 and the next question would be skipped unread.
  DoubleClickOn(s.options()[s.key[0] == '-' ? 0 : OptionOf(s.key[0])]);
  EXPECT_EQ(*s.questionIndex, index + 1);
  EXPECT_EQ(Score, s.key[0] == '-' ? 0 : 1);
}

// Two presses on the same option, spaced as the window system stamps them:
// within the desktop's double-click interval (Qt's style hint, which follows
// the desktop's setting) the second is a double click and answers nothing,
// wherever inside the interval it comes; after it, it answers the next
// question. The presses go through Qt's own handling of the window's mouse
// events, with the times they bear, so the rows do not depend on how fast
// the machine runs them.
TEST_P(Series, ASecondPressWithinTheDoubleClickIntervalAnswersNothing) {
  const SeriesCase& s = GetParam();
  QStyleHints* hints = QGuiApplication::styleHints();
  // The hint belongs to the whole process, so the value found here has to be put back, or later
  // tests would run with the interval of the last round.
  const int desktops = hints->mouseDoubleClickInterval();
  struct Restore {
    QStyleHints* hints;
    int interval;
    // A destructor does this because a failing ASSERT returns from the test at once, and a
    // restoring line at its end would then be passed over.
    ~Restore() { hints->setMouseDoubleClickInterval(interval); }
  } restore{hints, desktops};
  // Two intervals show that the limit follows the setting and is not a fixed number: 670 ms lies
  // inside an interval of 700 and must answer once, while 500 ms already lies outside one of 400
  // and must answer twice.
  for (const int interval : {400, 700}) {
    hints->setMouseDoubleClickInterval(interval);
    const struct {
      int spacing;  // from the first press to the second, in ms
      // The rows go up to the very edge. With an interval of 400 the spacings are 80, 250, 370,
      // 399 and 500 ms, and only the last one makes a second answer.
      int answers;
    } rows[] = {{80, 1}, {250, 1}, {interval - 30, 1}, {interval - 1, 1}, {interval + 100, 2}};
    for (const auto& row : rows) {
      SCOPED_TRACE(testing::Message() << "interval " << interval << " ms, second press after " << row.spacing);
      Start();
      Score = 0;
      s.form()->Show();
      const int index = *s.questionIndex;
      TLabel* option = s.options()[0];
      QWidget* stage = app_->Stage();
      QWindow* window = stage->windowHandle();
      ASSERT_NE(window, nullptr);
      // Near the option's left end: a later caption may be shorter.
      const QPoint at = option->Widget()->mapTo(stage, QPoint(2, option->Height() / 2));
      // Starts 10 seconds after the last mouse time known to the test library, so the first press
      // cannot be taken for the second half of an earlier double click.
      int t = QTest::lastMouseTimestamp + 10000;
      const auto send = [&](QEvent::Type type, int time) {
        // The button state belongs to the time after the event: the left button is down after a
        // press, and none is after a release.
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        qt_handleMouseEvent(window, at, window->mapToGlobal(at), held, Qt::LeftButton, type, Qt::NoModifier, time);
        // Delivers the event before the next one is sent, so that the first answer has changed the
        // screen when the second press arrives.
        QApplication::processEvents();
      };
      send(QEvent::MouseButtonPress, t);
      send(QEvent::MouseButtonRelease, t + 8);
      // The first answer has changed the captions, and a label may have become narrower. If the
      // point now hit something else, an unchanged index would prove nothing about double clicks.
      ASSERT_EQ(TControl::FromWidget(stage->childAt(at)), option) << "the second press lands on the same option";
      send(QEvent::MouseButtonPress, t + row.spacing);
      send(QEvent::MouseButtonRelease, t + row.spacing + 8);
      // Moves the library's clock past the times used here, so that mouse events it makes later do
      // not come out earlier than these or close enough to pair with them.
      QTest::lastMouseTimestamp = t + row.spacing + 10000;
      EXPECT_EQ(*s.questionIndex, index + row.answers);
    }
  }
}

// The score box is an ordinary edit box: what is typed into it is only shown,
// and the next answer writes the score over it.
TEST_P(Series, TextTypedIntoTheScoreBoxChangesNothingAndIsOverwritten) {
  const SeriesCase& s = GetParam();
  Score = 4;
  s.form()->Show();
  s.scoreBox()->SetFocus();
  QTest::keyClicks(s.scoreBox()->Widget(), "99");
  // Only the end is compared, since the typed text may replace a selected score or follow it: "99"
  // and "499" both pass.
  EXPECT_TRUE(s.scoreBox()->Text().endsWith("99"));
  EXPECT_EQ(Score, 4);
  Answer(s.key[0]);
  // An opening question earns nothing, but its click still writes the score, so the box must read
  // "4" there and not keep the typed text.
  const int expected = s.key[0] == '-' ? 4 : 5;
  EXPECT_EQ(Score, expected);
  EXPECT_EQ(s.scoreBox()->Text(), QString::number(expected));
}

// The last argument makes the form's name the suffix of the test name. GoogleTest needs these to
// be unique and made of letters, digits or underscores, which a new row's name has to respect.
INSTANTIATE_TEST_SUITE_P(EightSeries, Series, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- departures

class SeriesScreens : public AppFixture {};

TEST_F(SeriesScreens, TheOpeningQuestionOfForm19ScoresForNoOptionAndLeadsToQuestion1) {
  for (int option = 0; option < 4; ++option) {
    Start();
    Score = 66;
    Form19->Show();
    EXPECT_EQ(Unit19::QuestionIndex, 0);
    EXPECT_EQ(Form19->Edit1->Text(), QString());
    EXPECT_TRUE(Form19->Image1->Picture()->Empty());
    // In the order a) to d). Built after Start() in each round, so that it holds the labels of the
    // form now in use.
    std::array labels{Form19->Label3, Form19->Label5, Form19->Label2, Form19->Label6};
    ClickOn(labels[option]);
    EXPECT_EQ(Score, 66) << "option " << char('a' + option);
    EXPECT_EQ(Unit19::QuestionIndex, 1);
    // The box was empty until now; this first click fills it with the score carried in, although
    // it earned nothing.
    EXPECT_EQ(Form19->Edit1->Text(), "66");
    EXPECT_EQ(Form19->Label1->Caption(), QString::fromUtf8("That´s the car .. he bought the day before."));
    EXPECT_EQ(Form19->Label3->Caption(), "that");
    EXPECT_EQ(Form19->Label6->Caption(), "whom");
  }
}

TEST_F(SeriesScreens, Form17WritesItsScoreIntoEdit2WhileTheUnseenEdit1TakesTheFocus) {
  Score = 50;
  Form17->Show();
  EXPECT_EQ(Form17->ActiveControl(), Form17->Edit1);
  // Top plus height below zero means that even the bottom edge of the box is off the screen, so
  // the student does not see the control that has the focus.
  EXPECT_LT(Form17->Edit1->Top() + Form17->Edit1->Height(), 0) << "above the screen's top edge";
  EXPECT_EQ(Form17->Edit2->Text(), "50");
  // Puts a text into the box that the answer below must not touch; were the score written into the
  // focused box, "12" would be gone.
  QTest::keyClicks(Form17->Edit1->Widget(), "12");
  ClickOn(Form17->Label3);  // a) "As" scores on question 1
  EXPECT_EQ(Score, 51);
  EXPECT_EQ(Form17->Edit2->Text(), "51");
  EXPECT_EQ(Form17->Edit1->Text(), "12") << "Edit1 takes no part in the series";
  EXPECT_EQ(Form17->Label4->Caption(), "erreichte Punktzahl:");
}

TEST_F(SeriesScreens, Form10StartsTheWaitOfForm11AtItsSixteenthAnswerBeforeHandingOver) {
  Form10->Show();
  // Fifteen answers, one short of the end. Which option is clicked does not matter, as right and
  // wrong answers both move the series on.
  for (int k = 0; k < 15; ++k) ClickOn(Form10->Label3);
  EXPECT_FALSE(Form11->Timer1->Enabled()) << "not before the last answer";
  EXPECT_EQ(Top(), Form10);
  bool enabledAtShow = false;
  bool form10VisibleAtShow = true;
  // The assignment takes the place of the form's show handler and records both states at that
  // moment. It is made only now, after the check that the timer is still off.
  Form11->OnShow = [&](TObject*) {
    enabledAtShow = Form11->Timer1->Enabled();
    form10VisibleAtShow = Form10->Visible();
  };
  ClickOn(Form10->Label5);
  EXPECT_TRUE(enabledAtShow);
  EXPECT_FALSE(form10VisibleAtShow);
  EXPECT_TRUE(Form11->Timer1->Armed());
  EXPECT_EQ(Form11->Timer1->Interval(), 20000);
  EXPECT_EQ(Top(), Form11);
}

// Form6's pictures: what is on show after each answer.
class Form6Pictures : public AppFixture {};

TEST_F(Form6Pictures, QuestionsWithoutAPictureKeepThePreviousOne) {
  Form6->Show();
  EXPECT_TRUE(Form6->Image1->Picture()->Empty()) << "question 1 has none";
  EXPECT_TRUE(Form6->Image1->Stretch());
  // The questions that bring a picture of their own. Of those visited, 4, 10, 12 and 13 are not
  // listed and must still show the picture of the question before.
  const std::vector<int> loads{2, 3, 5, 6, 7, 8, 9, 11};
  const media::Picture* previous = nullptr;
  // Twelve clicks lead from question 1 to 13 and leave the form open. Question 2 has to load a
  // picture, so from there on there is one to keep.
  for (int question = 2; question <= 13; ++question) {
    ClickOn(Form6->Label3);
    ASSERT_EQ(Unit6::QuestionIndex, question);
    const media::Picture* shown = Form6->Image1->Picture()->Graphic();
    ASSERT_NE(shown, nullptr) << "question " << question;
    // Whether a picture was loaded is told by the graphic's address: a new object for a listed
    // question, the very same one otherwise.
    bool loaded = std::find(loads.begin(), loads.end(), question) != loads.end();
    if (loaded) EXPECT_NE(shown, previous) << "question " << question << " loads its picture";
    else EXPECT_EQ(shown, previous) << "question " << question << " keeps the one before";
    previous = shown;
  }
}

// Runs the test in a copy of the data folder without one file.
class DataFolderWithout {
 public:
  explicit DataFolderWithout(const QString& missing) : original_(QDir::currentPath()) {
    // The current folder is remembered as an absolute path before the switch, so the way back does
    // not depend on where the process stands then. Only plain files are copied, not subfolders.
    QDir source(original_);
    for (const QString& name : source.entryList(QDir::Files))
      if (name != missing) QFile::copy(source.filePath(name), QDir(copy_.path()).filePath(name));
    // Comes after the copying, so the program finds a filled folder as soon as relative file names
    // lead there.
    QDir::setCurrent(copy_.path());
  }
  // The body of a destructor runs before the members are destroyed, so the process has left the
  // temporary folder by the time QTemporaryDir removes it.
  ~DataFolderWithout() { QDir::setCurrent(original_); }

 private:
  QString original_;
  QTemporaryDir copy_;
};

TEST_F(Form6Pictures, AMissingPictureShowsTheQuestionWithoutItAnErrorAndNoPoint) {
  // Created inside the test, after the fixture has built the application with the full folder, so
  // the file is missing only when question 2 asks for it.
  DataFolderWithout folder("dancers2.wmf");
  MessageBoxWatcher boxes;
  Score = 6;
  Form6->Show();
  ClickOn(Form6->Label3);  // a) "was" is right on question 1
  EXPECT_EQ(boxes.Texts(), QStringList{QString::fromUtf8("Datei dancers2.wmf kann nicht geöffnet werden")});
  EXPECT_EQ(Unit6::QuestionIndex, 2);
  EXPECT_EQ(Form6->Label1->Caption(), "He was staying ... his friends.");
  EXPECT_EQ(Form6->Label6->Caption(), "to");
  EXPECT_TRUE(Form6->Image1->Picture()->Empty());
  // The answer was right, yet the total stays at 6: the picture is loaded before the point would
  // be added, and the error ends the handling of that click.
  EXPECT_EQ(Score, 6) << "the answer that led there earns nothing";
  EXPECT_EQ(Form6->Edit1->Text(), "6");
  EXPECT_EQ(Top(), Form6);
  // The series goes on: a) "with" is right on question 2, and question 3's
  // picture loads.
  ClickOn(Form6->Label3);
  EXPECT_EQ(Score, 7);
  EXPECT_FALSE(Form6->Image1->Picture()->Empty());
  // Still the one message from question 2; the next picture has loaded without a second one.
  EXPECT_EQ(boxes.Texts().size(), 1);
}

// A picture that is a named pipe nobody writes to (a hung share behaves the
// same): the click returns at once with the box naming what the file is, and
// the series goes on as for a missing picture.
TEST_F(Form6Pictures, APictureThatIsAPipeIsRefusedAtOnceAndTheSeriesGoesOn) {
  DataFolderWithout folder("dancers2.wmf");
  // The relative name lands in the copied folder, which is now the current one. Opening a pipe for
  // reading normally blocks until somebody writes to it, so without a check of the file type the
  // click would hang here.
  ASSERT_EQ(mkfifo("dancers2.wmf", 0600), 0);
  MessageBoxWatcher boxes;
  Score = 6;
  Form6->Show();
  ClickOn(Form6->Label3);
  EXPECT_EQ(boxes.Texts(),
            QStringList{QString::fromUtf8("Datei dancers2.wmf kann nicht geöffnet werden\n\nSie ist "
                                          "keine gewöhnliche Datei, sondern eine benannte Pipe (FIFO).")});
  EXPECT_EQ(Unit6::QuestionIndex, 2);
  EXPECT_TRUE(Form6->Image1->Picture()->Empty());
  EXPECT_EQ(Top(), Form6);
  ClickOn(Form6->Label3);
  // The first right answer earned nothing because its picture failed, the second earns its point:
  // 6, 6, 7.
  EXPECT_EQ(Score, 7);
  EXPECT_FALSE(Form6->Image1->Picture()->Empty());
}

}  // namespace
