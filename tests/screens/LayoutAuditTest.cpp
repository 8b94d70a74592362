// Audit of the screens as the mapped fonts draw them: no fixed-size label,
// button or edit box cuts its text, no memo without scroll bars hides lines,
// and every control a student can see lies within a 1024x768 display, also
// while the question series grow their labels with each answer.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <set>
#include <sstream>

#include "support/AppFixture.h"

#include "results/Unit24.h"
#include "results/Unit25.h"
#include "screens/Unit11.h"
#include "screens/Unit2.h"
#include "screens/Unit3.h"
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
#include "statements/Unit9.h"

namespace {

// The limits are inclusive for edges: a control of width 89 at left 935 ends at exactly 1024 and
// still fits.
constexpr int kDisplayWidth = 1024;
constexpr int kDisplayHeight = 768;

// "Form4 label \"bisher erreichte Punktzahl:\" at 40,32": controls have no names
// of their own at run time, so they are told by kind, text and place.
QString Name(TForm* form, TControl* c) {
  // The number is the form's position in the application's list plus one, so it matches the form's
  // name only while the list is in numerical order from Form1. The fourth entry gives "Form4"; a
  // form missing from the list would get the list's size plus one.
  const auto& forms = Application->Forms();
  const int number = int(std::find(forms.begin(), forms.end(), form) - forms.begin()) + 1;
  QString kind = QString::fromLatin1(c->Widget()->metaObject()->className());
  QString text;
  // Labels are told by their control class, the other kinds by the Qt widget behind them. A
  // control that fits none of the branches keeps the widget's class name and has no text.
  if (auto* label = dynamic_cast<TLabel*>(c)) {
    kind = QStringLiteral("label");
    text = label->Caption();
  } else if (auto* button = qobject_cast<QPushButton*>(c->Widget())) {
    kind = QStringLiteral("button");
    text = button->text();
  } else if (qobject_cast<QLineEdit*>(c->Widget())) {
    kind = QStringLiteral("edit box");
  } else if (qobject_cast<QPlainTextEdit*>(c->Widget())) {
    kind = QStringLiteral("memo");
  }
  // The result is never longer than 40 characters: 41 are cut to 37 plus three dots.
  if (text.size() > 40) text = text.left(37) + QStringLiteral("...");
  // Each arg() call fills the lowest-numbered markers still left, so the calls must keep this
  // order. An empty text also drops its leading space and quotes.
  return QStringLiteral("Form%1 %2%3 at %4,%5")
      .arg(number)
      .arg(kind, text.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(text))
      .arg(c->Left())
      .arg(c->Top());
}

// A control placed wholly above or left of the client area is out of sight by
// design and takes no part in what the student sees.
bool OutOfSightByDesign(TControl* c) { return c->Left() + c->Width() <= 0 || c->Top() + c->Height() <= 0; }

// Audit() collects problems as text and does not assert, so that one run lists everything that
// fails to fit; each test makes a single check at the end. ShowAndSettle() has to come first,
// since the scroll bar ranges and the sizes are read from the laid-out widgets.
class LayoutAudit : public AppFixture {
 protected:
  // Problems of one control in its present state, as lines of text.
  static void Audit(TForm* form, TControl* c, std::vector<std::string>& problems) {
    // Hidden controls are passed over without a word. A test that cares about a control which
    // appears later must make it visible before the audit.
    if (!c->Visible() || OutOfSightByDesign(c)) return;
    const QString who = Name(form, c);
    auto problem = [&](const QString& text) { problems.push_back((who + QStringLiteral(": ") + text).toStdString()); };

    // This check applies to every visible kind of control, and the text checks below run even if
    // it has failed, so one control can add more than one problem.
    if (c->Left() < 0 || c->Top() < 0 || c->Left() + c->Width() > kDisplayWidth ||
        c->Top() + c->Height() > kDisplayHeight) {
      problem(QStringLiteral("at %1,%2 size %3x%4 reaches beyond %5x%6")
                  .arg(c->Left())
                  .arg(c->Top())
                  .arg(c->Width())
                  .arg(c->Height())
                  .arg(kDisplayWidth)
                  .arg(kDisplayHeight));
    }

    if (auto* label = dynamic_cast<TLabel*>(c)) {
      // The space the caption needs is compared with the label in two ways. A fixed-size label
      // must hold it in both directions; an auto-size label must at least have grown to its width.
      // A fixed label with word wrap is left out, because its text may continue on the next line.
      const QSize need = label->TextExtent();
      if (!label->AutoSize() && !label->WordWrap() &&
          (need.width() > label->Width() || need.height() > label->Height())) {
        problem(QStringLiteral("caption \"%1\" needs %2x%3, the label is %4x%5")
                    .arg(label->Caption())
                    .arg(need.width())
                    .arg(need.height())
                    .arg(label->Width())
                    .arg(label->Height()));
      }
      if (label->AutoSize() && label->Width() < need.width()) {
        problem(QStringLiteral("sizes itself to %1 px but \"%2\" needs %3")
                    .arg(label->Width())
                    .arg(label->Caption())
                    .arg(need.width()));
      }
    } else if (auto* button = qobject_cast<QPushButton*>(c->Widget())) {
      // initFrom() copies state, rectangle and font data from the widget but not the caption,
      // which has to be set by hand. The style then gives the area inside the frame, which is
      // smaller than the button, and the text is measured against that.
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
      const QFontMetrics metrics(button->font());
      const int width = metrics.horizontalAdvance(button->text());
      // The height compared is the font's full line height, not that of the letters in this
      // caption.
      if (width > contents.width() || metrics.height() > contents.height()) {
        problem(QStringLiteral("caption \"%1\" needs %2x%3, the button's inside is %4x%5")
                    .arg(button->text())
                    .arg(width)
                    .arg(metrics.height())
                    .arg(contents.width())
                    .arg(contents.height()));
      }
    } else if (auto* edit = qobject_cast<QLineEdit*>(c->Widget())) {
      // Score boxes show at most the three digits of the highest score.
      const QString text = edit->text().isEmpty() ? QStringLiteral("131") : edit->text();
      // Four pixels are added to the text's width, and the line may be two pixels higher than the
      // inside. An inside of 30x16 therefore takes a text up to 26 wide in a font up to 18 high.
      const QFontMetrics metrics(edit->font());
      const QRect inside = edit->contentsRect();
      if (metrics.horizontalAdvance(text) + 4 > inside.width() || metrics.height() > inside.height() + 2) {
        problem(QStringLiteral("text \"%1\" needs %2x%3, the box's inside is %4x%5")
                    .arg(text)
                    .arg(metrics.horizontalAdvance(text) + 4)
                    .arg(metrics.height())
                    .arg(inside.width())
                    .arg(inside.height()));
      }
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(c->Widget())) {
      // The vertical range of a plain text edit counts lines, so its maximum is the number of
      // lines that do not fit. That matters only if the bar is always off; with a bar the reader
      // can scroll to them.
      if (memo->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff && memo->verticalScrollBar()->maximum() > 0) {
        problem(
            QStringLiteral("hides %1 of its lines and has no scroll bar").arg(memo->verticalScrollBar()->maximum()));
      }
      // The horizontal range is in pixels, and here a line that is too long counts as a problem
      // whether or not a bar is shown.
      if (memo->horizontalScrollBar()->maximum() > 0) {
        problem(QStringLiteral("is %1 px too narrow for its lines").arg(memo->horizontalScrollBar()->maximum()));
      }
    }
  }

  // Every problem begins with a line break, so the list starts below GoogleTest's own message. No
  // problems give an empty string.
  static std::string Report(const std::vector<std::string>& problems) {
    std::ostringstream out;
    for (const std::string& p : problems) out << "\n  " << p;
    return out.str();
  }

  // Shows a screen as the chain would and lets it lay out.
  static void ShowAndSettle(TForm* form) {
    form->Show();
    // Handles pending events for 20 ms, so that the layout which follows a show is done before
    // anything is measured.
    Pump(20);
  }
};

TEST_F(LayoutAudit, EveryScreenAsFirstSeenFitsItsTextsAndTheDisplay) {
  std::vector<std::string> problems;
  // The screens are shown one after another and none is closed in between; each is audited
  // directly after its own show. Controls that start hidden, such as Form11's sentences, are not
  // covered here.
  for (TForm* form : Application->Forms()) {
    ShowAndSettle(form);
    for (TControl* c : form->Controls()) Audit(form, c, problems);
  }
  EXPECT_TRUE(problems.empty()) << Report(problems);
}

TEST_F(LayoutAudit, TheSentencesAndButtonOfForm11AfterItsWaitFit) {
  ShowAndSettle(Form11);
  // Calls the handler directly in place of the twenty-second wait, then pumps so that the newly
  // visible controls are laid out.
  Form11->Timer1Timer(Form11->Timer1);
  Pump(20);
  // Without this the test could pass for the wrong reason: Audit() skips hidden controls and would
  // find nothing to report.
  ASSERT_TRUE(Form11->Button1->Visible());
  std::vector<std::string> problems;
  for (TControl* c : Form11->Controls()) Audit(Form11, c, problems);
  EXPECT_TRUE(problems.empty()) << Report(problems);
}

// Each question of a series puts new texts into the auto-size stem and option
// labels; all of them must stay within the display.
struct SeriesCase {
  const char* name;
  std::function<TForm*()> form;
  // The label clicked for every question. Like the form it is looked up anew at each call, since
  // the table is built before the forms exist.
  std::function<TLabel*()> optionA;
  // Must be exact. The loop fails if the series ends sooner, the check after it if the series is
  // still on top.
  int clicks;  // answers the series takes
};

void PrintTo(const SeriesCase& c, std::ostream* os) { *os << c.name; }

// Derives from LayoutAudit to reuse its audit and report, and adds only the parameter.
class SeriesLayout : public LayoutAudit, public ::testing::WithParamInterface<SeriesCase> {};

TEST_P(SeriesLayout, EveryQuestionFitsTheDisplay) {
  const SeriesCase& c = GetParam();
  TForm* form = c.form();
  ShowAndSettle(form);
  std::vector<std::string> problems;
  // A problem that stays the same through the series is reported once, with the question where it
  // first showed. The text and place of the control are part of the line, so a stem with a new
  // caption counts as a new problem.
  std::set<std::string> seen;
  for (int answer = 0; answer < c.clicks; ++answer) {
    // Checked before each audit, because the controls of a series that has already handed over
    // would no longer be what the student sees.
    ASSERT_EQ(Top(), form) << "the series ended after " << answer << " answers";
    std::vector<std::string> now;
    for (TControl* control : form->Controls()) Audit(form, control, now);
    for (const std::string& p : now)
      if (seen.insert(p).second) problems.push_back("question " + std::to_string(answer + 1) + ": " + p);
    // Option a is chosen each time, right or wrong; the test relies on every answer leading to the
    // next question. The texts of the new question are then audited in the next round.
    ClickOn(c.optionA());
    Pump(5);
  }
  // With 11 clicks, Form4 must be on top before the eleventh answer and no longer after it.
  EXPECT_NE(Top(), form) << "the series did not end after " << c.clicks << " answers";
  EXPECT_TRUE(problems.empty()) << Report(problems);
}

// The trailing function makes the form's name the test's suffix, so one series can be run alone by
// a filter ending in /Form4.
INSTANTIATE_TEST_SUITE_P(
    Series, SeriesLayout,
    ::testing::Values(SeriesCase{"Form4", [] { return Form4; }, [] { return Form4->Label3; }, 11},
                      SeriesCase{"Form6", [] { return Form6; }, [] { return Form6->Label3; }, 13},
                      SeriesCase{"Form10", [] { return Form10; }, [] { return Form10->Label3; }, 16},
                      SeriesCase{"Form12", [] { return Form12; }, [] { return Form12->Label3; }, 15},
                      SeriesCase{"Form15", [] { return Form15; }, [] { return Form15->Label3; }, 15},
                      SeriesCase{"Form17", [] { return Form17; }, [] { return Form17->Label3; }, 15},
                      SeriesCase{"Form19", [] { return Form19; }, [] { return Form19->Label3; }, 18},
                      SeriesCase{"Form22", [] { return Form22; }, [] { return Form22->Label3; }, 9}),
    [](const ::testing::TestParamInfo<SeriesCase>& info) { return std::string(info.param.name); });

// Every auto-size label of the screens, given its design caption, takes the
// size the screens were laid out with: the cell height of its face as the
// design's system drew it, and its advance widths there (MS Sans Serif's
// bitmap strikes, Arial's hinted whole-pixel advances).
struct DesignSize {
  // Used only in failure messages; the label itself comes from the function in the next field.
  const char* where;
  std::function<TLabel*()> label;
  // The text the size belongs to, in UTF-8. A different wording needs a different width.
  const char* caption;
  int width, height;
};

// Gathers the rows for the test below. It stores functions, not labels, so building the list
// touches no form.
std::vector<DesignSize> DesignSizes() {
  std::vector<DesignSize> rows;
  // The score captions share the height of 13 and differ in width with their wording: 125 for
  // "bisher erreichte Punktzahl:", 94 for "erreichte Punktzahl:" and 97 for Form9's "errreichte
  // Punktzahl:". The captions must stay spelled as they are here, since one letter more already
  // adds 3 px.
  auto scoreCaption = [&](const char* where, std::function<TLabel*()> l, const char* caption, int w) {
    rows.push_back({where, std::move(l), caption, w, 13});
  };
  // MS Sans Serif 19 px bold: Form4 and Form10.
  auto sansSeries = [&](const char* form, std::function<TLabel*()> stem, std::function<TLabel*()> a,
                        std::function<TLabel*()> b, std::function<TLabel*()> c, std::function<TLabel*()> d) {
    // Width depends only on face and caption, so both forms share one set of numbers. The height
    // of 24 is the same for the stem and for every option, as it comes from the face alone.
    rows.push_back({form, std::move(stem), "Thank you very much ... the good biscuit!", 387, 24});
    rows.push_back({form, std::move(a), "a) in", 42, 24});
    rows.push_back({form, std::move(b), "b) from", 67, 24});
    rows.push_back({form, std::move(c), "c) for", 49, 24});
    rows.push_back({form, std::move(d), "d) at", 42, 24});
  };
  // Arial 19 px bold: the other series.
  auto arialSeries = [&](const char* form, std::function<TLabel*()> stem, std::function<TLabel*()> a,
                         std::function<TLabel*()> b, std::function<TLabel*()> c, std::function<TLabel*()> d) {
    // An empty function means that the form has no stem to measure. It must not be stored, because
    // the test calls each row's function and calling an empty one throws.
    if (stem) rows.push_back({form, std::move(stem), "The house .............. on top of the hill.", 332, 22});
    rows.push_back({form, std::move(a), "a) do stand", 103, 22});
    rows.push_back({form, std::move(b), "b) stands", 86, 22});
    rows.push_back({form, std::move(c), "c) stand", 74, 22});
    rows.push_back({form, std::move(d), "d) is standing", 125, 22});
  };
  scoreCaption(
      "Form4", [] { return Form4->Label2; }, "bisher erreichte Punktzahl:", 125);
  sansSeries(
      "Form4", [] { return Form4->Label1; }, [] { return Form4->Label3; }, [] { return Form4->Label4; },
      [] { return Form4->Label5; }, [] { return Form4->Label6; });
  scoreCaption(
      "Form10", [] { return Form10->Label2; }, "bisher erreichte Punktzahl:", 125);
  sansSeries(
      "Form10", [] { return Form10->Label1; }, [] { return Form10->Label3; }, [] { return Form10->Label4; },
      [] { return Form10->Label5; }, [] { return Form10->Label6; });
  scoreCaption(
      "Form6", [] { return Form6->Label4; }, "erreichte Punktzahl:", 94);
  // The arguments go by role, not by label number: here option b is Label5 and option c is Label2,
  // while Form4 and Form10 number their options in sequence.
  arialSeries(
      "Form6", [] { return Form6->Label1; }, [] { return Form6->Label3; }, [] { return Form6->Label5; },
      [] { return Form6->Label2; }, [] { return Form6->Label6; });
  scoreCaption(
      "Form12", [] { return Form12->Label4; }, "erreichte Punktzahl:", 94);
  arialSeries(
      "Form12", [] { return Form12->Label1; }, [] { return Form12->Label3; }, [] { return Form12->Label5; },
      [] { return Form12->Label2; }, [] { return Form12->Label6; });
  // Form15's stem has no design caption.
  scoreCaption(
      "Form15", [] { return Form15->Label4; }, "erreichte Punktzahl:", 94);
  // nullptr becomes an empty function, so this form adds four rows and not five.
  arialSeries(
      "Form15", nullptr, [] { return Form15->Label3; }, [] { return Form15->Label5; }, [] { return Form15->Label2; },
      [] { return Form15->Label6; });
  scoreCaption(
      "Form17", [] { return Form17->Label7; }, "erreichte Punktzahl:", 94);
  // Form17 keeps the usual numbering for its options although its score caption is Label7, where
  // the other Arial series have Label4.
  arialSeries(
      "Form17", [] { return Form17->Label1; }, [] { return Form17->Label3; }, [] { return Form17->Label5; },
      [] { return Form17->Label2; }, [] { return Form17->Label6; });
  scoreCaption(
      "Form19", [] { return Form19->Label4; }, "erreichte Punktzahl:", 94);
  arialSeries(
      "Form19", [] { return Form19->Label1; }, [] { return Form19->Label3; }, [] { return Form19->Label5; },
      [] { return Form19->Label2; }, [] { return Form19->Label6; });
  scoreCaption(
      "Form22", [] { return Form22->Label4; }, "erreichte Punktzahl:", 94);
  arialSeries(
      "Form22", [] { return Form22->Label1; }, [] { return Form22->Label3; }, [] { return Form22->Label5; },
      [] { return Form22->Label2; }, [] { return Form22->Label6; });
  // Form9: Arial 15 px bold statements and answer boxes.
  scoreCaption(
      "Form9", [] { return Form9->Label16; }, "errreichte Punktzahl:", 97);
  // Ties each statement to its own pair of answer labels. Their numbers follow no pattern, so a
  // new row has to be checked against the form.
  const struct {
    std::function<TLabel*()> statement, wrong, right;
    const char* caption;
    int width;
  } statements[] = {
      {[] { return Form9->Label1; }, [] { return Form9->Label9; }, [] { return Form9->Label3; },
       "The person who has written the letter is married.", 344},
      {[] { return Form9->Label4; }, [] { return Form9->Label14; }, [] { return Form9->Label10; },
       "They will visit their grandparents in London.", 311},
      {[] { return Form9->Label5; }, [] { return Form9->Label2; }, [] { return Form9->Label11; },
       "In Wales it rained every day.", 197},
      {[] { return Form9->Label6; }, [] { return Form9->Label8; }, [] { return Form9->Label12; },
       "The children don't like big cities.", 231},
      {[] { return Form9->Label13; }, [] { return Form9->Label7; }, [] { return Form9->Label15; },
       "Their uncle lives with his parents in London.", 314},
  };
  // Every statement gives three rows, 15 in all. The answer boxes share their captions and
  // therefore their widths, 44 and 33; only the statement's width varies.
  for (const auto& st : statements) {
    rows.push_back({"Form9", st.statement, st.caption, st.width, 18});
    rows.push_back({"Form9", st.wrong, "wrong", 44, 18});
    rows.push_back({"Form9", st.right, "right", 33, 18});
  }
  // The screens between and around the series: MS Sans Serif 19 px on the
  // title, 24 px on the instructions and the finish, 16 px bold on the
  // screen that asks for patience; Arial 16 px bold (the warm-up question)
  // and 24 px bold (the congratulation), whose line heights are not the
  // face's scaled ascent and descent; the OCR-A title.
  const DesignSize others[] = {
      {"Form1", [] { return Form1->Label1; }, "Diese Programm dient der Standortbestimmung im Fach Englisch", 549, 24},
      {"Form1", [] { return Form1->Label3; }, "Der Lernfortschritt soll auf diese Weise gemessen werden:", 486, 24},
      {"Form1", [] { return Form1->Label4; }, "Heute wird der Ist -Zustand ermittlelt.", 303, 24},
      {"Form1", [] { return Form1->Label5; },
       "In ein paar Monaten bei einem zweiten Durchgang zeigt ein neuer Wert den Lernzuwachs an", 779, 24},
      {"Form2", [] { return Form2->Label2; },
       "Die Aufgabe besteht vor allem darin, die jeweils richtige Lösung anzuklicken.", 816, 29},
      {"Form2", [] { return Form2->Label1; },
       "Werden viele falsche Lösungen angeklickt, so beendet der Computer das Programm", 901, 29},
      {"Form2", [] { return Form2->Label3; }, "Die erreichte Punktzahl erscheint sowohl auf dem Bildschirm", 645, 29},
      {"Form2", [] { return Form2->Label4; }, "als auch auf einem Ausdruck.", 310, 29},
      {"Form11", [] { return Form11->Label1; },
       "Werde jetzt nicht ungeduldig. Wenn du immer noch dabei bist, so spricht es nur für dich.", 704, 20},
      {"Form11", [] { return Form11->Label2; }, "Du kannst gut mithalten und bekommst noch etwas schwerere Fragen!",
       565, 20},
      {"Form25", [] { return Form25->Label1; }, "Schreibe hier bitte deinen Namen, wenn du einen Ausdruck möchtest",
       737, 29},
      {"Form25", [] { return Form25->Label6; }, "benötigte Zeit:", 68, 13},
      {"Form25", [] { return Form25->Label5; }, ":", 7, 24},
      {"Form1", [] { return Form1->Label2; }, "Englisch Einstufung", 380, 35},
      {"Form3", [] { return Form3->Label2; }, "Wo residiert die englische Queen?", 260, 19},
      {"Form24", [] { return Form24->Label1; }, "Du hast es geschafft! Deine Punktzahl beträgt:", 529, 29},
  };
  // The array is constant, so its rows are copied. Their order affects only the order of the
  // messages, as each row sets and measures its own label.
  rows.insert(rows.end(), std::begin(others), std::end(others));
  scoreCaption(
      "Form14", [] { return Form14->Label17; }, "erreichte Punktzahl:", 94);
  scoreCaption(
      "Form20", [] { return Form20->Label16; }, "erreichte Punktzahl:", 94);
  scoreCaption(
      "Form23", [] { return Form23->Label16; }, "erreichte Punktzahl:", 94);
  return rows;
}

// No screen is shown and no events are pumped here: the label has to take its new size within
// SetCaption() itself, as it is read straight afterwards.
TEST_F(LayoutAudit, EveryAutoSizeLabelWithItsDesignCaptionHasTheDesignSize) {
  std::vector<std::string> problems;
  for (const DesignSize& row : DesignSizes()) {
    TLabel* label = row.label();
    // A label without auto-size would keep its old size whatever caption it got, and the
    // comparison would say nothing about the font.
    ASSERT_TRUE(label->AutoSize()) << row.where << " \"" << row.caption << "\"";
    // Replaces whatever text the label holds at program start, so the measurement does not depend
    // on it. The captions contain umlauts, hence the explicit UTF-8 conversion.
    label->SetCaption(QString::fromUtf8(row.caption));
    // The match is exact; a single pixel counts. If "a) in" came out 43 wide, the line would read:
    // Form4 "a) in": 43x24, designed 42x24.
    if (label->Width() != row.width || label->Height() != row.height)
      problems.push_back(std::string(row.where) + " \"" + row.caption + "\": " + std::to_string(label->Width()) + "x" +
                         std::to_string(label->Height()) + ", designed " + std::to_string(row.width) + "x" +
                         std::to_string(row.height));
  }
  EXPECT_TRUE(problems.empty()) << Report(problems);
}

}  // namespace
