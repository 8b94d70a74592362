// What a screen reader finds on the screens: the accessible objects of the
// real application, queried through Qt's accessibility interfaces as the
// desktop's accessibility bridge queries them. (The offscreen platform has no
// bridge that announcements could go to: those are checked on the real
// accessibility bus by the system tests.)
#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

#include <xcb/xcb.h>

#include "platform/Accessibility.h"
#include "platform/HeldKeys.h"
#include "support/AppFixture.h"

#include "results/Unit24.h"
#include "results/Unit25.h"
#include "screens/Unit11.h"
#include "screens/Unit2.h"
#include "screens/Unit3.h"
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
#include "statements/Unit9.h"

namespace {

QAccessibleInterface* Accessible(TControl* control) { return QAccessible::queryAccessibleInterface(control->Widget()); }

QString TextOf(QAccessibleInterface* iface) {
  if (QAccessibleTextInterface* text = iface->textInterface()) return text->text(0, text->characterCount());
  return iface->text(QAccessible::Name);
}

// Every object on show below the application's root, as a screen reader walks
// them.
void Collect(QAccessibleInterface* iface, std::vector<QAccessibleInterface*>& out) {
  if (!iface || iface->state().invisible) return;
  out.push_back(iface);
  for (int i = 0; i < iface->childCount(); ++i) Collect(iface->child(i), out);
}

std::vector<QAccessibleInterface*> ShownTree() {
  std::vector<QAccessibleInterface*> out;
  Collect(QAccessible::queryAccessibleInterface(qApp), out);
  return out;
}

// Asks for the press; it runs once the event loop goes on.
bool Press(TControl* control) {
  QAccessibleActionInterface* actions = Accessible(control)->actionInterface();
  if (!actions) return false;
  actions->doAction(QAccessibleActionInterface::pressAction());
  return true;
}

bool HasPress(TControl* control) {
  QAccessibleActionInterface* actions = Accessible(control)->actionInterface();
  return actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction());
}

class AccessibilityTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // As on the desktop, the screen reader connects once the screens exist.
    QAccessible::setActive(true);
  }
  void TearDown() override {
    AppFixture::TearDown();
    QAccessible::setActive(false);
  }
};

// ------------------------------------------------------------ what is read

struct ScreenRow {
  const char* name;
  std::function<TForm*()> screen;
  // Texts that come from this layer's own reading of the screen, not from a
  // control's property: the names of edit boxes and pictures.
  std::vector<std::pair<QAccessible::Role, QString>> named;
};

const ScreenRow kScreens[] = {
    {"Form1",
     [] { return static_cast<TForm*>(Form1); },
     {{QAccessible::StaticText, "Englisch Einstufung"}, {QAccessible::Button, "weiter"}}},
    {"Form3",
     [] { return static_cast<TForm*>(Form3); },
     {{QAccessible::StaticText, "Wo residiert die englische Queen?"}, {QAccessible::Button, "a)Buckingham Palace"}}},
    {"Form4",
     [] { return static_cast<TForm*>(Form4); },
     {{QAccessible::EditableText, "bisher erreichte Punktzahl:"},
      {QAccessible::StaticText, "Thank you very much .... the good biscuit"},
      {QAccessible::Button, "for"}}},
    {"Form6",
     [] { return static_cast<TForm*>(Form6); },
     {{QAccessible::EditableText, "erreichte Punktzahl:"}, {QAccessible::Button, "has been"}}},
    {"Form9",
     [] { return static_cast<TForm*>(Form9); },
     {{QAccessible::EditableText, "errreichte Punktzahl:"}, {QAccessible::Button, "wrong"}}},
    {"Form24",
     [] { return static_cast<TForm*>(Form24); },
     {{QAccessible::EditableText, "Du hast es geschafft! Deine Punktzahl beträgt:"}, {QAccessible::Button, "weiter"}}},
    {"Form25",
     [] { return static_cast<TForm*>(Form25); },
     {{QAccessible::EditableText, "Schreibe hier bitte deinen Namen, wenn du einen Ausdruck möchtest"},
      {QAccessible::StaticText, "benötigte Zeit:"}}},
};

// The role a student's view of the control calls for, and the text it shows.
QAccessible::Role ExpectedRole(TControl* control) {
  if (auto* label = dynamic_cast<TLabel*>(control))
    return label->OnClick ? QAccessible::Button : QAccessible::StaticText;
  if (dynamic_cast<TButton*>(control)) return QAccessible::Button;
  if (dynamic_cast<TEdit*>(control) || dynamic_cast<TMemo*>(control)) return QAccessible::EditableText;
  return QAccessible::Graphic;
}

QString ShownText(TControl* control) {
  if (auto* label = dynamic_cast<TLabel*>(control)) return label->Caption();
  if (auto* button = dynamic_cast<TButton*>(control)) return button->Caption();
  if (auto* edit = dynamic_cast<TEdit*>(control)) return edit->Text();
  if (auto* memo = dynamic_cast<TMemo*>(control)) return memo->Lines()->Text();
  return {};
}

void PrintTo(const ScreenRow& row, std::ostream* os) { *os << row.name; }

class ScreenTree : public AccessibilityTest, public ::testing::WithParamInterface<ScreenRow> {};

TEST_P(ScreenTree, HoldsEveryShownTextWithItsRole) {
  const ScreenRow& row = GetParam();
  TForm* screen = row.screen();
  screen->Show();
  Pump(20);
  ASSERT_EQ(Top(), screen);
  const std::vector<QAccessibleInterface*> tree = ShownTree();
  EXPECT_TRUE(std::any_of(tree.begin(), tree.end(), [](QAccessibleInterface* i) {
    return i->object() == Application->Stage() && i->role() == QAccessible::Window &&
           i->text(QAccessible::Name) == Application->Title();
  })) << "the program's window is not in the tree by its title";

  int shown = 0;
  for (TControl* control : screen->Controls()) {
    if (!control->Widget()->isVisible()) continue;
    ++shown;
    SCOPED_TRACE(ShownText(control).toStdString());
    auto node = std::find_if(tree.begin(), tree.end(),
                             [&](QAccessibleInterface* i) { return i->object() == control->Widget(); });
    // Clips are decoration, and so is a picture box without a picture.
    auto* image = dynamic_cast<TImage*>(control);
    if (dynamic_cast<TAnimate*>(control) || (image && image->Picture()->Empty())) {
      EXPECT_EQ(node, tree.end()) << "decoration offered to assistive technology";
      continue;
    }
    ASSERT_NE(node, tree.end()) << "not in the tree below the application";
    EXPECT_EQ((*node)->role(), ExpectedRole(control));
    EXPECT_FALSE((*node)->rect().isEmpty());
    if (ExpectedRole(control) == QAccessible::Graphic) {
      EXPECT_EQ((*node)->text(QAccessible::Name), "Bild zur Frage");
      ASSERT_NE((*node)->interface_cast(QAccessible::ImageInterface), nullptr);
    } else {
      EXPECT_EQ(TextOf(*node), ShownText(control));
    }
    if (auto* label = dynamic_cast<TLabel*>(control)) {
      EXPECT_EQ((*node)->text(QAccessible::Name), label->Caption());
      EXPECT_EQ(HasPress(control), static_cast<bool>(label->OnClick));
    }
    if (auto* memo = dynamic_cast<TMemo*>(control)) EXPECT_EQ((*node)->state().readOnly, memo->ReadOnly());
  }
  EXPECT_GT(shown, 0);

  for (const auto& named : row.named) {
    EXPECT_TRUE(std::any_of(tree.begin(), tree.end(),
                            [&](QAccessibleInterface* i) {
                              return i->role() == named.first && i->text(QAccessible::Name) == named.second;
                            }))
        << "no object of role " << named.first << " named \"" << named.second.toStdString() << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenTree, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

// Every edit box of the program is named by the caption the screen places
// before it.
TEST_F(AccessibilityTest, EveryEditBoxIsNamedByItsCaption) {
  const struct {
    const char* screen;
    TEdit* box;
    const char* name;
  } rows[] = {
      {"Form4", Form4->Edit1, "bisher erreichte Punktzahl:"},
      {"Form6", Form6->Edit1, "erreichte Punktzahl:"},
      {"Form9", Form9->edit1, "errreichte Punktzahl:"},
      {"Form10", Form10->Edit1, "bisher erreichte Punktzahl:"},
      {"Form12", Form12->Edit1, "erreichte Punktzahl:"},
      {"Form14", Form14->Edit1, "erreichte Punktzahl:"},
      {"Form15", Form15->Edit1, "erreichte Punktzahl:"},
      // The box above the screen is never seen and not named like the real one.
      {"Form17", Form17->Edit1, ""},
      {"Form17", Form17->Edit2, "erreichte Punktzahl:"},
      {"Form19", Form19->Edit1, "erreichte Punktzahl:"},
      {"Form20", Form20->Edit1, "erreichte Punktzahl:"},
      {"Form22", Form22->Edit1, "erreichte Punktzahl:"},
      {"Form23", Form23->Edit1, "erreichte Punktzahl:"},
      {"Form24", Form24->Edit1, "Du hast es geschafft! Deine Punktzahl beträgt:"},
      {"Form25", Form25->Edit1, "Schreibe hier bitte deinen Namen, wenn du einen Ausdruck möchtest"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.screen);
    QAccessibleInterface* iface = Accessible(row.box);
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_EQ(iface->text(QAccessible::Name), QString(row.name));
  }
}

// An edit box's or memo's text as shown: its value and text, its
// characters' places over the box (and a point on a character gives that
// character back), its cursor and selection set through the interface as on
// the widget, and edits taken only where the box is not read-only.
TEST_F(AccessibilityTest, TextBoxesReadAndEditAsShown) {
  const struct {
    const char* name;
    std::function<TForm*()> screen;
    std::function<TWinControl*()> box;
  } rows[] = {
      {"Form4's score box", [] { return static_cast<TForm*>(Form4); }, [] { return Form4->Edit1; }},
      {"Form25's name entry", [] { return static_cast<TForm*>(Form25); }, [] { return Form25->Edit1; }},
      {"Form8's instructions", [] { return static_cast<TForm*>(Form8); }, [] { return Form8->Memo1; }},
      {"Form9's passage", [] { return static_cast<TForm*>(Form9); }, [] { return Form9->Memo1; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.screen()->Show();
    Pump(20);
    QWidget* widget = row.box()->Widget();
    auto* line = qobject_cast<QLineEdit*>(widget);
    auto* plain = qobject_cast<QPlainTextEdit*>(widget);
    ASSERT_TRUE(line || plain);
    auto shown = [&] { return line ? line->text() : plain->toPlainText(); };
    const bool readOnly = line ? line->isReadOnly() : plain->isReadOnly();
    QAccessibleInterface* iface = Accessible(row.box());
    QAccessibleTextInterface* text = iface->textInterface();
    ASSERT_NE(text, nullptr);
    QAccessibleEditableTextInterface* edit = iface->editableTextInterface();
    EXPECT_EQ(iface->state().readOnly, readOnly);
    EXPECT_EQ(iface->state().editable, !readOnly);
    EXPECT_EQ(iface->state().multiLine, plain != nullptr);
    EXPECT_EQ(iface->childCount(), 0);
    if (readOnly) {
      EXPECT_EQ(edit, nullptr);
      const QString before = shown();
      iface->setText(QAccessible::Value, "x");
      EXPECT_EQ(shown(), before) << "a read-only box took an edit";
    } else {
      ASSERT_NE(edit, nullptr);
      const QString before = shown();
      edit->insertText(0, "Anna ");
      EXPECT_EQ(shown(), "Anna " + before);
      edit->replaceText(0, 4, "Ben");
      EXPECT_EQ(shown(), "Ben " + before);
      edit->deleteText(0, 4);
      EXPECT_EQ(shown(), before);
      if (before.isEmpty()) iface->setText(QAccessible::Value, "Anna Berg");
      EXPECT_EQ(shown(), before.isEmpty() ? QString("Anna Berg") : before);
    }
    const QString all = shown();
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(iface->text(QAccessible::Value), all);
    EXPECT_EQ(text->characterCount(), all.size());
    EXPECT_EQ(text->text(0, text->characterCount()), all);

    const QRect box = iface->rect();
    EXPECT_EQ(box, QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
    int checked = 0;
    for (int i : {0, int(all.size()) / 2, int(all.size()) - 1}) {
      if (all.at(i).isSpace()) continue;
      SCOPED_TRACE(i);
      const QRect c = text->characterRect(i);
      EXPECT_FALSE(c.isEmpty());
      EXPECT_TRUE(box.contains(c)) << "character at " << c.x() << "," << c.y() << " outside the box";
      for (const QPoint& on : {QPoint(c.left(), c.center().y()), c.center(), QPoint(c.right(), c.center().y())})
        EXPECT_EQ(text->offsetAtPoint(on), i) << "at " << on.x() << "," << on.y();
      ++checked;
    }
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(text->characterRect(all.size()).isNull());

    text->setCursorPosition(1);
    EXPECT_EQ(text->cursorPosition(), 1);
    EXPECT_EQ(line ? line->cursorPosition() : plain->textCursor().position(), 1);
    if (all.size() >= 2) {
      text->setSelection(0, 0, 2);
      ASSERT_EQ(text->selectionCount(), 1);
      int start = -1, end = -1;
      text->selection(0, &start, &end);
      EXPECT_EQ(std::pair(start, end), std::pair(0, 2));
      EXPECT_EQ(line ? line->selectedText() : plain->textCursor().selectedText(), all.left(2));
      text->removeSelection(0);
      EXPECT_EQ(text->selectionCount(), 0);
    }
  }
}

// ------------------------------------------------------------ what is done

// One row per kind of control a student answers or goes on with: the press
// does what a click does.
struct PressRow {
  const char* name;
  std::function<TForm*()> screen;
  std::function<TControl*()> control;
  std::function<void(AccessibilityTest&)> expect;
};

void PrintTo(const PressRow& row, std::ostream* os) { *os << row.name; }

class PressTest : public AccessibilityTest, public ::testing::WithParamInterface<PressRow> {
 public:
  MessageBoxWatcher boxes;
};

const PressRow kPresses[] = {
    // Question 1 scores on c): the next question is up, the point counted.
    {"series_option", [] { return static_cast<TForm*>(Form4); }, [] { return Form4->Label5; },
     [](AccessibilityTest&) {
       EXPECT_EQ(Unit4::QuestionIndex, 2);
       EXPECT_EQ(Score, 1);
       EXPECT_EQ(Form4->Edit1->Text(), "1");
       EXPECT_EQ(Form4->Label1->Caption(), ".... is your pretty daughter? - She is in America");
     }},
    // The scoring box of statement 1 counts, scores and disappears.
    {"statement_box", [] { return static_cast<TForm*>(Form9); }, [] { return Form9->Label3; },
     [](AccessibilityTest&) {
       EXPECT_EQ(Score, 1);
       EXPECT_EQ(Form9->edit1->Text(), "1");
       EXPECT_FALSE(Form9->Label3->Visible());
       EXPECT_TRUE(Form9->Label9->Visible());
       EXPECT_FALSE(HasPress(Form9->Label3));
     }},
    // A warm-up answer comments in a box and scores nothing.
    {"warm_up_answer", [] { return static_cast<TForm*>(Form3); }, [] { return Form3->Label4; },
     [](AccessibilityTest& t) {
       EXPECT_EQ(static_cast<PressTest&>(t).boxes.Texts(), QStringList{"very good"});
       EXPECT_EQ(Score, 0);
     }},
    {"weiter_button", [] { return static_cast<TForm*>(Form1); }, [] { return Form1->Button1; },
     [](AccessibilityTest&) { EXPECT_EQ(Application->TopForm(), Form2); }},
};

TEST_P(PressTest, DoesWhatAClickDoes) {
  const PressRow& row = GetParam();
  row.screen()->Show();
  Pump(20);
  ASSERT_TRUE(HasPress(row.control()));
  ASSERT_TRUE(Press(row.control()));
  Pump(50);
  row.expect(*this);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PressTest, ::testing::ValuesIn(kPresses),
                         [](const auto& info) { return std::string(info.param.name); });

// What a student cannot click cannot be pressed either.
TEST_F(AccessibilityTest, WhatTheMouseCannotReachHasNoPress) {
  Form4->Show();
  Pump(20);
  // The advance button is never seen: pressing it must not skip a question.
  EXPECT_FALSE(HasPress(Form4->Button1));
  Press(Form4->Button1);
  Pump(50);
  EXPECT_EQ(Unit4::QuestionIndex, 1);

  // An answer box that has been clicked is gone; a second press in the same
  // moment counts once, as a second click on the hidden box would.
  Form9->Show();
  Pump(20);
  Press(Form9->Label14);
  Press(Form9->Label14);
  Pump(50);
  EXPECT_EQ(Score, 1);
  EXPECT_FALSE(Form9->Label14->Visible());

  // The answers of a screen beneath the top one.
  EXPECT_FALSE(HasPress(Form4->Label5));
  Press(Form4->Label5);
  Pump(50);
  EXPECT_EQ(Unit4::QuestionIndex, 1);
}

TEST_F(AccessibilityTest, AModalBoxShutsOffTheScreenBeneath) {
  MessageBoxWatcher boxes;
  Form3->Show();
  Pump(20);
  bool otherAnswerPressable = true;
  bool first = true;
  boxes.OnBox([&](MessageBoxWidget*) {
    if (!first) return;
    first = false;
    otherAnswerPressable = HasPress(Form3->Label5);
    Press(Form3->Label5);
    Pump(20);
  });
  Press(Form3->Label4);
  Pump(50);
  EXPECT_FALSE(otherAnswerPressable);
  EXPECT_EQ(boxes.Texts(), QStringList{"very good"});
}

// A question's picture has a name that gives nothing away: not the word its
// file is named after, which is the answer asked for.
TEST_F(AccessibilityTest, APictureBoxNameGivesNoAnswerAway) {
  Form6->Show();
  Pump(20);
  EXPECT_TRUE(Accessible(Form6->Image1)->state().invisible);  // question 1 has none
  ClickOn(Form6->Label3);
  Pump(20);
  QAccessibleInterface* picture = Accessible(Form6->Image1);
  EXPECT_FALSE(picture->state().invisible);
  EXPECT_EQ(picture->text(QAccessible::Name), "Bild zur Frage");
  EXPECT_EQ(picture->text(QAccessible::Description), "");
  auto* image = static_cast<QAccessibleImageInterface*>(picture->interface_cast(QAccessible::ImageInterface));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->imageDescription(), "Bild zur Frage");
  EXPECT_EQ(image->imageSize(), QSize(289, 313));
}

// ------------------------------------------------------------ how it is arranged

QAccessibleInterface* ParentOf(TControl* control) { return Accessible(control)->parent(); }

// The answers stand in groups named by what they answer: on a series screen
// the question (renamed with it), on a reading screen each statement.
TEST_F(AccessibilityTest, AnswersAreGroupedUnderWhatTheyAnswer) {
  Form4->Show();
  Pump(20);
  QAccessibleInterface* group = ParentOf(Form4->Label3);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->role(), QAccessible::Grouping);
  EXPECT_EQ(group->text(QAccessible::Name), "Thank you very much .... the good biscuit");
  ASSERT_EQ(group->childCount(), 4);
  const TLabel* inOrder[] = {Form4->Label3, Form4->Label4, Form4->Label5, Form4->Label6};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(group->child(i)->object(), inOrder[i]->Widget()) << i;
    EXPECT_EQ(group->indexOfChild(group->child(i)), i);
    EXPECT_EQ(ParentOf(const_cast<TLabel*>(inOrder[i])), group);
  }
  // The page lists the group, not the answers, and the group once.
  QAccessibleInterface* page = group->parent();
  EXPECT_EQ(page->object(), Form4->Page());
  EXPECT_GE(page->indexOfChild(group), 0);
  EXPECT_LT(page->indexOfChild(Accessible(Form4->Label3)), 0);
  ClickOn(Form4->Label5);
  Pump(20);
  EXPECT_EQ(ParentOf(Form4->Label3)->text(QAccessible::Name), ".... is your pretty daughter? - She is in America");

  Form9->Show();
  Pump(20);
  const struct {
    TLabel* statement;
    TLabel* left;
    TLabel* right;
  } lines[] = {{Form9->Label1, Form9->Label9, Form9->Label3},
               {Form9->Label4, Form9->Label14, Form9->Label10},
               {Form9->Label5, Form9->Label2, Form9->Label11}};
  for (const auto& line : lines) {
    SCOPED_TRACE(line.statement->Caption().toStdString());
    QAccessibleInterface* g = ParentOf(line.left);
    EXPECT_EQ(g, ParentOf(line.right));
    EXPECT_EQ(g->text(QAccessible::Name), line.statement->Caption());
    ASSERT_EQ(g->childCount(), 2);
    EXPECT_EQ(g->child(0)->object(), line.left->Widget());
    // On the page each statement is followed by its boxes.
    QAccessibleInterface* p = g->parent();
    EXPECT_EQ(p->indexOfChild(g), p->indexOfChild(Accessible(line.statement)) + 1);
  }
}

// Only what a student can see is showing: the screen on top, not the ones
// beneath; not a control placed off the screen; not a label drawn over.
TEST_F(AccessibilityTest, OnlyWhatIsSeenIsShowing) {
  Form17->Show();
  Pump(20);
  const struct {
    const char* what;
    TControl* control;
    bool showing;
  } rows[] = {
      {"Form17's score box", Form17->Edit2, true},
      {"Form17's box above the screen", Form17->Edit1, false},
      {"Form17's label above the screen", Form17->Label4, false},
      {"Form17's first answer", Form17->Label3, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    QAccessibleInterface* i = Accessible(row.control);
    EXPECT_EQ(!i->state().offscreen && !i->state().invisible, row.showing);
    EXPECT_EQ(accessibility::IsAnswer(row.control), row.control == Form17->Label3);
  }
  QAccessibleInterface* beneath = QAccessible::queryAccessibleInterface(Form1->Page());
  EXPECT_TRUE(beneath->state().offscreen);
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(Form17->Page())->state().offscreen);

  Form25->Show();
  Pump(20);
  EXPECT_TRUE(Accessible(Form25->Label2)->state().offscreen) << "the date label lies beneath the banner";
  EXPECT_FALSE(Accessible(Form25->Label7)->state().offscreen);
}

// A screen without answers is named by what it shows, so that a screen
// reader reads it with its button; a screen with answers reads its
// questions instead.
TEST_F(AccessibilityTest, AScreenWithoutAnswersIsNamedByWhatItShows) {
  Score = 17;
  Form24->Show();
  Pump(20);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(Form24->Page())->text(QAccessible::Name),
            "Du hast es geschafft! Deine Punktzahl beträgt: 17");
  Form4->Show();
  Pump(20);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(Form4->Page())->text(QAccessible::Name), "");
}

// A hand-over (Close, then Show of the next screen) never brings up the
// screen beneath in between.
TEST_F(AccessibilityTest, AHandOverDoesNotFlashTheScreenBeneath) {
  Form2->Show();
  Pump(20);
  int shown = 0;
  struct Counter : QObject {
    int* n;
    explicit Counter(int* n) : n(n) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Show) ++*n;
      return false;
    }
  } counter(&shown);
  Form1->Page()->installEventFilter(&counter);
  ClickOn(Form2->Button1);  // Close of Form2, Show of Form3
  Pump(20);
  Form1->Page()->removeEventFilter(&counter);
  EXPECT_EQ(Top(), Form3);
  EXPECT_EQ(shown, 0);
  // A screen closed with nothing shown after it uncovers the one beneath.
  Form3->Close();
  Pump(20);
  EXPECT_TRUE(Form1->Page()->isVisible());
}

// Each text tells its language, so that a screen reader reads the English
// items in an English voice and the program's German in a German one; the
// items' acute accent reaches the reader as an apostrophe.
TEST_F(AccessibilityTest, TextsTellTheirLanguage) {
  auto language = [](TControl* control) {
    QAccessibleTextInterface* text = Accessible(control)->textInterface();
    int start = -1, end = -1;
    const QString attributes = text->attributes(0, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, text->characterCount());
    return attributes;
  };
  const struct {
    const char* what;
    std::function<TForm*()> screen;
    std::function<TControl*()> control;
    const char* attributes;
  } rows[] = {
      {"a series' answer", [] { return static_cast<TForm*>(Form4); }, [] { return Form4->Label3; }, "language:en;"},
      {"a series' question", [] { return static_cast<TForm*>(Form4); }, [] { return Form4->Label1; }, "language:en;"},
      {"the score box", [] { return static_cast<TForm*>(Form4); }, [] { return Form4->Edit1; }, "language:de;"},
      {"the warm-up's question, in German", [] { return static_cast<TForm*>(Form3); }, [] { return Form3->Label2; },
       "language:de;"},
      {"a letter", [] { return static_cast<TForm*>(Form9); }, [] { return Form9->Memo1; }, "language:en;"},
      {"a statement", [] { return static_cast<TForm*>(Form9); }, [] { return Form9->Label2; }, "language:en;"},
      {"a statement's box", [] { return static_cast<TForm*>(Form9); }, [] { return Form9->Label3; }, "language:en;"},
      {"a passage", [] { return static_cast<TForm*>(Form14); }, [] { return Form14->Memo1; }, "language:en;"},
      {"the instructions", [] { return static_cast<TForm*>(Form8); }, [] { return Form8->Memo1; }, "language:de;"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    row.screen()->Show();
    Pump(20);
    EXPECT_EQ(language(row.control()), row.attributes);
  }

  // "That´s good" is read as "That's good", and shown as it is.
  Form10->Show();
  Pump(20);
  for (int i = 0; i < 20 && Form10->Label6->Caption() != "That´s good"; ++i) {
    ClickOn(Form10->Label3);
    Pump(10);
  }
  ASSERT_EQ(Form10->Label6->Caption(), "That´s good");
  QAccessibleInterface* answer = Accessible(Form10->Label6);
  EXPECT_EQ(answer->text(QAccessible::Name), "That's good");
  EXPECT_EQ(answer->textInterface()->text(0, -1), "That's good");
  EXPECT_EQ(answer->parent()->text(QAccessible::Name), "Thank you very much - ....... !");
}

// An answer says where it stands among its question's, the question which
// of the screen's it is; both follow an answer.
TEST_F(AccessibilityTest, PositionsAreTold) {
  Form4->Show();
  Pump(20);
  const std::vector<std::pair<TLabel*, QString>> answers = {
      {Form4->Label3, "1 von 4"}, {Form4->Label4, "2 von 4"}, {Form4->Label5, "3 von 4"}, {Form4->Label6, "4 von 4"}};
  for (const auto& [answer, position] : answers)
    EXPECT_EQ(Accessible(answer)->text(QAccessible::Description), position);
  QAccessibleInterface* group = Accessible(Form4->Label3)->parent();
  EXPECT_EQ(group->text(QAccessible::Description), "Frage 1 von 11");
  ClickOn(Form4->Label3);
  Pump(20);
  EXPECT_EQ(Accessible(Form4->Label3)->parent()->text(QAccessible::Description), "Frage 2 von 11");
  // Form19's opening question (its design captions) is its first.
  Form19->Show();
  Pump(20);
  EXPECT_EQ(Accessible(Form19->Label3)->parent()->text(QAccessible::Description), "Frage 1 von 18");
  ClickOn(Form19->Label3);
  Pump(20);
  EXPECT_EQ(Accessible(Form19->Label3)->parent()->text(QAccessible::Description), "Frage 2 von 18");
  // A statement's two boxes.
  Form9->Show();
  Pump(20);
  EXPECT_EQ(Accessible(Form9->Label9)->text(QAccessible::Description), "1 von 2");
  EXPECT_EQ(Accessible(Form9->Label3)->text(QAccessible::Description), "2 von 2");
}

// ------------------------------------------------------------ the accessible mode

class AccessibleModeTest : public AccessibilityTest {
 protected:
  void SetUp() override {
    AccessibilityTest::SetUp();
    accessibility::RequestAccessibleMode(true);
  }
  void TearDown() override {
    accessibility::RequestAccessibleMode(false);
    AccessibilityTest::TearDown();
  }
  static QWidget* Focus() { return QApplication::focusWidget(); }
  static void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = Focus() ? Focus() : Application->Stage();
    QTest::keyClick(target, key, mods);
    Pump(20);
  }
  static void Keys(std::initializer_list<Qt::Key> keys) {
    for (Qt::Key k : keys) Key(k);
  }
  static void ShowAndSettle(TForm* form) {
    form->Show();
    Pump(30);
  }
};

// Where the focus is when a screen comes up: on the first answer, else on
// what the screen gives it, but not in a box that only shows a result.
TEST_F(AccessibleModeTest, EachScreenStartsAtItsFirstAnswer) {
  const struct {
    const char* screen;
    std::function<TForm*()> form;
    std::function<TControl*()> focus;
  } rows[] = {
      {"Form3", [] { return static_cast<TForm*>(Form3); }, [] { return Form3->Label4; }},
      {"Form4", [] { return static_cast<TForm*>(Form4); }, [] { return Form4->Label3; }},
      {"Form17 (its unseen box is passed over)", [] { return static_cast<TForm*>(Form17); },
       [] { return Form17->Label3; }},
      {"Form9", [] { return static_cast<TForm*>(Form9); }, [] { return Form9->Label9; }},
      {"Form8", [] { return static_cast<TForm*>(Form8); }, [] { return Form8->Memo1; }},
      {"Form24", [] { return static_cast<TForm*>(Form24); }, [] { return Form24->Button1; }},
      {"Form25", [] { return static_cast<TForm*>(Form25); }, [] { return Form25->Edit1; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.screen);
    ShowAndSettle(row.form());
    EXPECT_EQ(TControl::FromWidget(Focus()), row.focus());
  }
}

// Keys give the answer that has the focus exactly as a click on it does.
TEST_F(AccessibleModeTest, KeysAnswerAsClicksDo) {
  MessageBoxWatcher boxes;
  ShowAndSettle(Form4);
  Keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Space});  // c) scores on question 1
  EXPECT_EQ(Unit4::QuestionIndex, 2);
  EXPECT_EQ(Score, 1);
  EXPECT_EQ(Form4->Edit1->Text(), "1");
  EXPECT_EQ(TControl::FromWidget(Focus()), Form4->Label3);
  Key(Qt::Key_Return);  // a) does not score on question 2
  EXPECT_EQ(Unit4::QuestionIndex, 3);
  EXPECT_EQ(Score, 1);

  // A statement: the other box of its line, then on to the next statement.
  ShowAndSettle(Form9);
  Keys({Qt::Key_Right, Qt::Key_Space});
  EXPECT_EQ(Score, 2);
  EXPECT_FALSE(Form9->Label3->Visible());
  EXPECT_EQ(TControl::FromWidget(Focus()), Form9->Label14);

  // The warm-up answers in a box, as the click does.
  ShowAndSettle(Form3);
  Key(Qt::Key_Space);
  EXPECT_EQ(boxes.Texts(), QStringList{"very good"});
  EXPECT_EQ(Score, 2);
}

// Which presses are the display's repeats of a key held down: a press while
// the key is down, or one that comes with its release; not one that follows
// a release as a hand would.
TEST(HeldKeys, APressCountsOnlyAfterItsOwnRelease) {
  const struct {
    const char* what;
    std::vector<std::pair<char, std::uint32_t>> events;  // 'p'ress or 'r'elease, time
    std::vector<bool> repeats;                           // for each press
  } rows[] = {
      {"pressed and let go twice", {{'p', 1000}, {'r', 1100}, {'p', 1300}, {'r', 1400}}, {false, false}},
      {"repeated as release and press at one time",
       {{'p', 1000}, {'r', 1660}, {'p', 1660}, {'r', 1700}, {'p', 1700}, {'r', 2000}, {'p', 2500}},
       {false, true, true, false}},
      {"the repeat's press a few ms after its release (busy display server)",
       {{'p', 1000}, {'r', 1660}, {'p', 1662}, {'r', 1700}, {'p', 1703}},
       {false, true, true}},
      {"repeated as presses alone",
       {{'p', 1000}, {'p', 1660}, {'p', 1700}, {'r', 1800}, {'p', 2000}},
       {false, true, true, false}},
      {"across the display's clock wrapping",
       {{'p', 0xFFFFFFF0u}, {'r', 0xFFFFFFFAu}, {'p', 4}, {'r', 300}, {'p', 600}},
       {false, true, false}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    heldkeys::Presses presses;
    std::vector<bool> repeats;
    for (auto [kind, time] : row.events) {
      if (kind == 'p') repeats.push_back(presses.Repeat(65, time));
      else presses.Released(65, time);
    }
    EXPECT_EQ(repeats, row.repeats);
  }
  // Keys are told apart: Return let go does not end a held Space.
  heldkeys::Presses presses;
  EXPECT_FALSE(presses.Repeat(65, 1000));
  EXPECT_FALSE(presses.Repeat(36, 1010));
  presses.Released(36, 1020);
  EXPECT_TRUE(presses.Repeat(65, 1700));
}

// The display's events as the X11 platform hands them to the program, before
// any key event is made of them: whether the program leaves one out.
bool LeftOut(uint8_t kind, xcb_keycode_t code, std::uint32_t time) {
  xcb_key_press_event_t event{};
  event.response_type = kind;
  event.detail = code;
  event.time = time;
  qintptr result = 0;
  return QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &event, &result);
}

// A held Space or Return reaches the screens as one press in the accessible
// mode, however late Qt sees the display's repeats; other keys, and every
// key off the mode or in a box that takes typing, repeat as ever.
TEST_F(AccessibleModeTest, AHeldKeyIsPressedOnce) {
  constexpr xcb_keycode_t kSpace = 65, kDown = 116;
  ShowAndSettle(Form4);
  // Qt's key event names the display's key code of Space (learned as it is
  // first pressed); that press answers.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, kSpace, 0, 0, QStringLiteral(" "));
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, kSpace, 0, 0, QStringLiteral(" "));
  ASSERT_FALSE(LeftOut(XCB_KEY_PRESS, kSpace, 1000));
  QApplication::sendEvent(Focus(), &press);
  QApplication::sendEvent(Focus(), &release);
  Pump(20);
  EXPECT_EQ(Unit4::QuestionIndex, 2);
  // The display's repeats, a release and a press each, are left out.
  for (std::uint32_t t = 1660; t < 2000; t += 40) {
    EXPECT_FALSE(LeftOut(XCB_KEY_RELEASE, kSpace, t));
    EXPECT_TRUE(LeftOut(XCB_KEY_PRESS, kSpace, t + 1)) << t;
  }
  EXPECT_FALSE(LeftOut(XCB_KEY_RELEASE, kSpace, 2050));
  EXPECT_FALSE(LeftOut(XCB_KEY_PRESS, kSpace, 2300)) << "a new press after the key was let go";
  EXPECT_FALSE(LeftOut(XCB_KEY_RELEASE, kSpace, 2400));
  // The arrows repeat (a held Down walks the answers or a text).
  EXPECT_FALSE(LeftOut(XCB_KEY_PRESS, kDown, 3000));
  EXPECT_FALSE(LeftOut(XCB_KEY_RELEASE, kDown, 3660));
  EXPECT_FALSE(LeftOut(XCB_KEY_PRESS, kDown, 3660));
  // In the name entry a held Space types on.
  ShowAndSettle(Form25);
  ASSERT_EQ(TControl::FromWidget(Focus()), Form25->Edit1);
  EXPECT_FALSE(LeftOut(XCB_KEY_PRESS, kSpace, 5000));
  EXPECT_FALSE(LeftOut(XCB_KEY_RELEASE, kSpace, 5660));
  EXPECT_FALSE(LeftOut(XCB_KEY_PRESS, kSpace, 5660));
  // Off the mode nothing is left out.
  accessibility::RequestAccessibleMode(false);
  Form4->Show();
  Pump(20);
  EXPECT_FALSE(LeftOut(XCB_KEY_RELEASE, kSpace, 6660));
  EXPECT_FALSE(LeftOut(XCB_KEY_PRESS, kSpace, 6660));
}

// Tab and Shift+Tab go round the answers in reading order and the screen's
// boxes and buttons; the arrows stay among the answers of one question.
TEST_F(AccessibleModeTest, TabAndArrowsMoveInReadingOrder) {
  ShowAndSettle(Form4);
  const std::vector<QWidget*> round = {Form4->Label4->Widget(), Form4->Label5->Widget(), Form4->Label6->Widget(),
                                       Form4->Edit1->Widget(), Form4->Label3->Widget()};
  for (QWidget* next : round) {
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focus(), next);
  }
  Key(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(Focus(), Form4->Edit1->Widget());
  Key(Qt::Key_Tab);
  Key(Qt::Key_Up);  // from a) round to d)
  EXPECT_EQ(Focus(), Form4->Label6->Widget());
  Key(Qt::Key_Down);
  EXPECT_EQ(Focus(), Form4->Label3->Widget());
  EXPECT_EQ(Unit4::QuestionIndex, 1) << "moving answered something";

  // On a reading screen the arrows keep to one statement; the passage is
  // before the answers.
  ShowAndSettle(Form9);
  Key(Qt::Key_Right);
  EXPECT_EQ(Focus(), Form9->Label3->Widget());
  Key(Qt::Key_Right);
  EXPECT_EQ(Focus(), Form9->Label9->Widget());
  Key(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(Focus(), Form9->Memo1->Widget());

  // Tab leaves Form8's editable text instead of typing into it.
  ShowAndSettle(Form8);
  const QString text = Form8->Memo1->Lines()->Text();
  Key(Qt::Key_Tab);
  EXPECT_EQ(Focus(), Form8->Button1->Widget());
  EXPECT_EQ(Form8->Memo1->Lines()->Text(), text);
}

// A reading text is read by its caret: the keys move it line by line, to a
// line's ends and the text's; the text object tells the shown line, word
// and character at the caret; the text stays as it was, and Tab moves on.
TEST_F(AccessibleModeTest, AReadingTextIsReadByItsCaret) {
  ShowAndSettle(Form9);
  Key(Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(Focus(), Form9->Memo1->Widget());
  QAccessibleTextInterface* text = Accessible(Form9->Memo1)->textInterface();
  ASSERT_NE(text, nullptr);
  const QString all = text->text(0, text->characterCount());
  auto lineAtCaret = [&] {
    int start = 0, end = 0;
    return text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end);
  };
  EXPECT_EQ(text->cursorPosition(), 0);
  EXPECT_EQ(lineAtCaret(), "Dear Tim,\n");
  Keys({Qt::Key_Down, Qt::Key_Down});
  EXPECT_EQ(lineAtCaret(), "Thank you for your letter. My wife and I have been very\n");
  int start = 0, end = 0;
  EXPECT_EQ(text->textAtOffset(text->cursorPosition(), QAccessible::WordBoundary, &start, &end), "Thank");
  Key(Qt::Key_End);
  EXPECT_EQ(all.mid(text->cursorPosition() - 4, 4), "very");
  Key(Qt::Key_Home);
  const int lineStart = text->cursorPosition();
  // Ctrl+Right to each word's end, as the desktop's text boxes go.
  Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(text->cursorPosition(), lineStart + 5);  // "Thank|"
  Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(text->cursorPosition(), lineStart + 9);  // "Thank you|"
  Key(Qt::Key_Home);
  Key(Qt::Key_Right);
  EXPECT_EQ(text->textAtOffset(text->cursorPosition(), QAccessible::CharBoundary, &start, &end), "h");
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(text->cursorPosition(), text->characterCount());
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(text->cursorPosition(), 0);
  Key(Qt::Key_PageDown);
  EXPECT_GT(text->cursorPosition(), 0);
  // Typing changes nothing; Tab goes on to the first statement's answers.
  Key(Qt::Key_X);
  EXPECT_EQ(text->text(0, text->characterCount()), all);
  Key(Qt::Key_Tab);
  EXPECT_EQ(Focus(), Form9->Label9->Widget());

  // A line wrapped in a narrow box is read as the lines it is shown on, the
  // line before and after each as shown too (the passage made narrower than
  // its lines).
  Form14->Memo1->SetWidth(160);
  ShowAndSettle(Form14);
  QAccessibleTextInterface* passage = Accessible(Form14->Memo1)->textInterface();
  const QString whole = passage->text(0, passage->characterCount());
  QStringList shown;
  std::vector<int> starts;
  for (int offset = 0; offset < passage->characterCount();) {
    const QString line = passage->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
    ASSERT_EQ(start, offset);
    ASSERT_GT(end, start);
    ASSERT_EQ(line.indexOf(QLatin1Char('\n')), line.endsWith(QLatin1Char('\n')) ? line.size() - 1 : -1)
        << qPrintable(line);
    shown << line;
    starts.push_back(start);
    offset = end;
  }
  EXPECT_EQ(shown.join(QString()), whole);
  EXPECT_GT(shown.size(), whole.count(QLatin1Char('\n')) + 2) << "no line of the passage is wrapped";
  EXPECT_EQ(shown[0], "I work in the City of ") << qPrintable(shown.join("|"));
  for (std::size_t i = 1; i < starts.size(); ++i) {
    EXPECT_EQ(passage->textAfterOffset(starts[i - 1], QAccessible::LineBoundary, &start, &end), shown[int(i)]);
    EXPECT_EQ(passage->textBeforeOffset(starts[i], QAccessible::LineBoundary, &start, &end), shown[int(i) - 1]);
  }
}

// In the accessible mode an answer given with the mouse moves the focus on
// as a key does: to the next question's first answer, or on a reading
// screen to the next statement's.
TEST_F(AccessibleModeTest, AMouseAnswerMovesTheFocusAsAKeyDoes) {
  ShowAndSettle(Form4);
  Key(Qt::Key_Down);
  ASSERT_EQ(Focus(), Form4->Label4->Widget());
  ClickOn(Form4->Label5);
  Pump(30);
  EXPECT_EQ(Unit4::QuestionIndex, 2);
  EXPECT_EQ(Focus(), Form4->Label3->Widget());

  ShowAndSettle(Form9);
  ASSERT_EQ(Focus(), Form9->Label9->Widget());
  ClickOn(Form9->Label3);
  Pump(30);
  EXPECT_FALSE(Form9->Label3->Visible());
  EXPECT_EQ(TControl::FromWidget(Focus()), Form9->Label14);
}

// Form11's "weiter" appears after a wait and then takes the focus.
// While it waits the screen says, in words not on the screen, that the
// button comes; the button then is described by the sentences that came
// with it, so that a screen reader reads them as it takes the focus.
TEST_F(AccessibleModeTest, AButtonThatAppearsTakesTheFocus) {
  ShowAndSettle(Form11);
  EXPECT_EQ(TControl::FromWidget(Focus()), nullptr);
  QAccessibleInterface* page = QAccessible::queryAccessibleInterface(Form11->Page());
  EXPECT_EQ(page->text(QAccessible::Name), "Bitte warte einen Moment. Gleich erscheint der Knopf „weiter“.");
  Form11->Timer1Timer(nullptr);
  Pump(20);
  EXPECT_EQ(Focus(), Form11->Button1->Widget());
  EXPECT_EQ(Accessible(Form11->Button1)->text(QAccessible::Description),
            Form11->Label1->Caption() + " " + Form11->Label2->Caption());
  EXPECT_EQ(page->text(QAccessible::Name), Form11->Label1->Caption() + " " + Form11->Label2->Caption());
  // A button there from the start is not described so (its screen is read
  // as the focus comes to it).
  EXPECT_EQ(Accessible(Form2->Button1)->text(QAccessible::Description), "");
  Key(Qt::Key_Return);
  EXPECT_NE(Top(), Form11);
}

// The answer with the focus is ringed, clear of its box, in a colour that
// stands out at least 3:1 against both its box and the screen; no other
// answer is.
TEST_F(AccessibleModeTest, TheFocusIsRingedClearOfTheAnswer) {
  auto contrast = [](const QColor& a, const QColor& b) {
    auto lum = [](const QColor& c) {
      auto ch = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
      return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
    };
    const double x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
  };
  for (TForm* form : {static_cast<TForm*>(Form4), static_cast<TForm*>(Form9)}) {
    SCOPED_TRACE(form->Caption().toStdString());
    ShowAndSettle(form);
    auto* focused = static_cast<TLabel*>(TControl::FromWidget(Focus()));
    ASSERT_NE(focused, nullptr);
    const QImage page = form->Page()->grab().toImage();
    const QColor screen = ToQColor(form->Color());
    const QColor box = ToQColor(focused->Color());
    const QRect r = focused->Widget()->geometry();
    const int cy = r.center().y(), cx = r.center().x();
    for (const QPoint& p :
         {QPoint(r.left() - 3, cy), QPoint(r.right() + 3, cy), QPoint(cx, r.top() - 3), QPoint(cx, r.bottom() + 3)}) {
      const QColor ring = page.pixelColor(p);
      EXPECT_GE(contrast(ring, screen), 3.0) << p.x() << "," << p.y();
      EXPECT_GE(contrast(ring, box), 3.0) << p.x() << "," << p.y();
    }
    // The gap between ring and box is the screen's; the box is drawn as
    // without the focus.
    EXPECT_EQ(page.pixelColor(r.left() - 1, cy), screen);
    EXPECT_EQ(page.pixelColor(r.left() + 1, r.top() + 1), box);
    // Another answer has none.
    for (TControl* control : form->Controls()) {
      if (!accessibility::IsAnswer(control) || control == focused || !control->Visible()) continue;
      const QRect o = control->Widget()->geometry();
      if (o.adjusted(-4, -4, 4, 4).intersects(r.adjusted(-4, -4, 4, 4))) continue;
      EXPECT_EQ(page.pixelColor(o.left() - 3, o.center().y()), screen);
    }
  }
  // A text box with the focus is ringed too; the answer it came from is not.
  ShowAndSettle(Form9);
  const QRect answer = Focus()->geometry();
  Key(Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(Focus(), Form9->Memo1->Widget());
  const QImage page = Form9->Page()->grab().toImage();
  const QRect r = Form9->Memo1->Widget()->geometry();
  const QColor ring = page.pixelColor(r.left() - 3, r.center().y());
  EXPECT_GE(contrast(ring, ToQColor(Form9->Color())), 3.0);
  EXPECT_GE(contrast(ring, ToQColor(Form9->Memo1->Color())), 3.0);
  EXPECT_EQ(page.pixelColor(answer.left() - 3, answer.center().y()), ToQColor(Form9->Color()));
  // And back: the answer ringed, the box no longer.
  Key(Qt::Key_Tab);
  const QImage back = Form9->Page()->grab().toImage();
  EXPECT_EQ(back.pixelColor(r.left() - 3, r.center().y()), ToQColor(Form9->Color()));
  EXPECT_NE(back.pixelColor(Focus()->geometry().left() - 3, Focus()->geometry().center().y()),
            ToQColor(Form9->Color()));
}

// Off the mode the answers take no focus and no key answers.
TEST_F(AccessibilityTest, OffTheModeNoKeyAnswers) {
  ASSERT_FALSE(accessibility::AccessibleMode());
  Form4->Show();
  Pump(20);
  EXPECT_EQ(QApplication::focusWidget(), Form4->Edit1->Widget());
  EXPECT_EQ(Form4->Label3->Widget()->focusPolicy(), Qt::NoFocus);
  for (Qt::Key k : {Qt::Key_Tab, Qt::Key_Down, Qt::Key_Space, Qt::Key_Return}) {
    QTest::keyClick(QApplication::focusWidget(), k);
    Pump(10);
  }
  EXPECT_EQ(Unit4::QuestionIndex, 1);
  EXPECT_EQ(Score, 0);
  EXPECT_EQ(QApplication::focusWidget(), Form4->Edit1->Widget());
}

}  // namespace
