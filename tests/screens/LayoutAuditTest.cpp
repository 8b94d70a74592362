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

#include "screens/Unit11.h"
#include "series/Unit10.h"
#include "series/Unit12.h"
#include "series/Unit15.h"
#include "series/Unit17.h"
#include "series/Unit19.h"
#include "series/Unit22.h"
#include "series/Unit4.h"
#include "series/Unit6.h"

namespace {

constexpr int kDisplayWidth = 1024;
constexpr int kDisplayHeight = 768;

// "Form4 label \"bisher erreichte Punktzahl:\" at 40,32": controls have no names
// of their own at run time, so they are told by kind, text and place.
QString Name(TForm* form, TControl* c) {
  const auto& forms = Application->Forms();
  const int number = int(std::find(forms.begin(), forms.end(), form) - forms.begin()) + 1;
  QString kind = QString::fromLatin1(c->Widget()->metaObject()->className());
  QString text;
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
  if (text.size() > 40) text = text.left(37) + QStringLiteral("...");
  return QStringLiteral("Form%1 %2%3 at %4,%5")
      .arg(number).arg(kind, text.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(text))
      .arg(c->Left()).arg(c->Top());
}

// A control placed wholly above or left of the client area is out of sight by
// design and takes no part in what the student sees.
bool OutOfSightByDesign(TControl* c) {
  return c->Left() + c->Width() <= 0 || c->Top() + c->Height() <= 0;
}

class LayoutAudit : public AppFixture {
 protected:
  // Problems of one control in its present state, as lines of text.
  static void Audit(TForm* form, TControl* c, std::vector<std::string>& problems) {
    if (!c->Visible() || OutOfSightByDesign(c)) return;
    const QString who = Name(form, c);
    auto problem = [&](const QString& text) { problems.push_back((who + QStringLiteral(": ") + text).toStdString()); };

    if (c->Left() < 0 || c->Top() < 0 || c->Left() + c->Width() > kDisplayWidth ||
        c->Top() + c->Height() > kDisplayHeight) {
      problem(QStringLiteral("at %1,%2 size %3x%4 reaches beyond %5x%6")
                  .arg(c->Left()).arg(c->Top()).arg(c->Width()).arg(c->Height())
                  .arg(kDisplayWidth).arg(kDisplayHeight));
    }

    if (auto* label = dynamic_cast<TLabel*>(c)) {
      const QSize need = label->TextExtent();
      if (!label->AutoSize() && !label->WordWrap() &&
          (need.width() > label->Width() || need.height() > label->Height())) {
        problem(QStringLiteral("caption \"%1\" needs %2x%3, the label is %4x%5")
                    .arg(label->Caption()).arg(need.width()).arg(need.height())
                    .arg(label->Width()).arg(label->Height()));
      }
      if (label->AutoSize() && label->Width() < need.width()) {
        problem(QStringLiteral("sizes itself to %1 px but \"%2\" needs %3")
                    .arg(label->Width()).arg(label->Caption()).arg(need.width()));
      }
    } else if (auto* button = qobject_cast<QPushButton*>(c->Widget())) {
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
      const QFontMetrics metrics(button->font());
      const int width = metrics.horizontalAdvance(button->text());
      if (width > contents.width() || metrics.height() > contents.height()) {
        problem(QStringLiteral("caption \"%1\" needs %2x%3, the button's inside is %4x%5")
                    .arg(button->text()).arg(width).arg(metrics.height())
                    .arg(contents.width()).arg(contents.height()));
      }
    } else if (auto* edit = qobject_cast<QLineEdit*>(c->Widget())) {
      // Score boxes show at most the three digits of the highest score.
      const QString text = edit->text().isEmpty() ? QStringLiteral("131") : edit->text();
      const QFontMetrics metrics(edit->font());
      const QRect inside = edit->contentsRect();
      if (metrics.horizontalAdvance(text) + 4 > inside.width() || metrics.height() > inside.height() + 2) {
        problem(QStringLiteral("text \"%1\" needs %2x%3, the box's inside is %4x%5")
                    .arg(text).arg(metrics.horizontalAdvance(text) + 4).arg(metrics.height())
                    .arg(inside.width()).arg(inside.height()));
      }
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(c->Widget())) {
      if (memo->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff && memo->verticalScrollBar()->maximum() > 0) {
        problem(QStringLiteral("hides %1 of its lines and has no scroll bar")
                    .arg(memo->verticalScrollBar()->maximum()));
      }
      if (memo->horizontalScrollBar()->maximum() > 0) {
        problem(QStringLiteral("is %1 px too narrow for its lines").arg(memo->horizontalScrollBar()->maximum()));
      }
    }
  }

  static std::string Report(const std::vector<std::string>& problems) {
    std::ostringstream out;
    for (const std::string& p : problems) out << "\n  " << p;
    return out.str();
  }

  // Shows a screen as the chain would and lets it lay out.
  static void ShowAndSettle(TForm* form) {
    form->Show();
    Pump(20);
  }
};

TEST_F(LayoutAudit, EveryScreenAsFirstSeenFitsItsTextsAndTheDisplay) {
  std::vector<std::string> problems;
  for (TForm* form : Application->Forms()) {
    ShowAndSettle(form);
    for (TControl* c : form->Controls()) Audit(form, c, problems);
  }
  EXPECT_TRUE(problems.empty()) << Report(problems);
}

TEST_F(LayoutAudit, TheSentencesAndButtonOfForm11AfterItsWaitFit) {
  ShowAndSettle(Form11);
  Form11->Timer1Timer(Form11->Timer1);
  Pump(20);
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
  std::function<TLabel*()> optionA;
  int clicks;  // answers the series takes
};

class SeriesLayout : public LayoutAudit, public ::testing::WithParamInterface<SeriesCase> {};

TEST_P(SeriesLayout, EveryQuestionFitsTheDisplay) {
  const SeriesCase& c = GetParam();
  TForm* form = c.form();
  ShowAndSettle(form);
  std::vector<std::string> problems;
  std::set<std::string> seen;
  for (int answer = 0; answer < c.clicks; ++answer) {
    ASSERT_EQ(Top(), form) << "the series ended after " << answer << " answers";
    std::vector<std::string> now;
    for (TControl* control : form->Controls()) Audit(form, control, now);
    for (const std::string& p : now)
      if (seen.insert(p).second) problems.push_back("question " + std::to_string(answer + 1) + ": " + p);
    ClickOn(c.optionA());
    Pump(5);
  }
  EXPECT_NE(Top(), form) << "the series did not end after " << c.clicks << " answers";
  EXPECT_TRUE(problems.empty()) << Report(problems);
}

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

}  // namespace
