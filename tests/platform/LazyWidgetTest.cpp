// Controls make their widgets only when first needed: what a screen sets
// before that is kept by the control, reads back unchanged and is on the
// widget once it is made; stacking, tab order and clicks behave as if the
// widgets had been made with the controls.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <cctype>
#include <functional>

#include "media/clip/AviClip.h"
#include "screens/Unit2.h"
#include "screens/Unit3.h"
#include "screens/Unit5.h"
#include "statements/Unit20.h"
#include "support/AppFixture.h"

namespace {

class TPlainForm : public TForm {
 public:
  explicit TPlainForm(TComponent* Owner) : TForm(Owner) { SetColor(0xC0FFC0); }
};

class LazyWidgetTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    form_ = new TPlainForm(app_.get());
  }
  TForm* form_ = nullptr;
};

// One row per kind of control: `make` sets its state on a screen that has
// never been shown; `before` reads it back from the control; `after` finds it
// on the widget made when the screen is shown.
struct KindRow {
  const char* kind;
  std::function<TControl*(TForm*)> make;
  std::function<void(TControl*)> before;
  std::function<void(TControl*, QWidget*)> after;
};

void SetCommon(TControl* c) {
  c->SetBounds(30, 40, 150, 60);
  c->SetColor(0x123456);
  c->SetCursor(crHandPoint);
  c->Font()->SetName("Arial");
  c->Font()->SetHeight(17);
  c->Font()->SetStyle(fsBold);
  c->Font()->SetColor(clRed);
}

void ExpectCommon(TControl* c, QWidget* w) {
  EXPECT_EQ(w->geometry(), QRect(30, 40, 150, 60));
  EXPECT_EQ(w->font(), c->Font()->ToQFont());
  EXPECT_EQ(w->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(TControl::FromWidget(w), c);
}

const KindRow kKinds[] = {
    {"label",
     [](TForm* f) -> TControl* {
       auto* l = new TLabel(f);
       l->SetAutoSize(false);
       SetCommon(l);
       l->SetCaption("Unter dem Bild");
       l->SetAlignment(taCenter);
       l->SetTransparent(true);
       l->SetEnabled(false);
       return l;
     },
     [](TControl* c) {
       auto* l = static_cast<TLabel*>(c);
       EXPECT_EQ(l->Caption(), "Unter dem Bild");
       EXPECT_EQ(l->Alignment(), taCenter);
       EXPECT_TRUE(l->Transparent());
       EXPECT_FALSE(l->Enabled());
       EXPECT_EQ(l->Color(), 0x123456u);
     },
     [](TControl* c, QWidget* w) {
       ExpectCommon(c, w);
       EXPECT_FALSE(w->isEnabled());
       EXPECT_TRUE(w->isVisible());
     }},
    {"auto-sized label",
     [](TForm* f) -> TControl* {
       auto* l = new TLabel(f);
       l->SetLeft(12);
       l->SetTop(14);
       l->Font()->SetHeight(23);
       l->SetCaption("Englisch Einstufung");
       return l;
     },
     [](TControl* c) {
       QSize extent = static_cast<TLabel*>(c)->TextExtent();
       EXPECT_EQ(c->Width(), extent.width());
       EXPECT_EQ(c->Height(), extent.height());
     },
     [](TControl* c, QWidget* w) {
       EXPECT_EQ(w->geometry(), QRect(12, 14, c->Width(), c->Height()));
       EXPECT_EQ(w->geometry().size(), static_cast<TLabel*>(c)->TextExtent());
     }},
    {"push button",
     [](TForm* f) -> TControl* {
       auto* b = new TButton(f);
       SetCommon(b);
       b->SetCaption("weiter");
       b->SetTabStop(false);
       return b;
     },
     [](TControl* c) {
       EXPECT_EQ(static_cast<TButton*>(c)->Caption(), "weiter");
       EXPECT_FALSE(static_cast<TButton*>(c)->TabStop());
     },
     [](TControl* c, QWidget* w) {
       ExpectCommon(c, w);
       auto* b = static_cast<QPushButton*>(w);
       EXPECT_EQ(b->text(), "weiter");
       EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
       EXPECT_EQ(b->palette().color(QPalette::ButtonText), ToQColor(clRed));
     }},
    {"edit box",
     [](TForm* f) -> TControl* {
       auto* e = new TEdit(f);
       SetCommon(e);
       e->SetText("12");
       e->SetReadOnly(true);
       e->SetBorderStyle(bsNone);
       return e;
     },
     [](TControl* c) {
       auto* e = static_cast<TEdit*>(c);
       EXPECT_EQ(e->Text(), "12");
       EXPECT_TRUE(e->ReadOnly());
       EXPECT_EQ(e->BorderStyle(), bsNone);
     },
     [](TControl* c, QWidget* w) {
       ExpectCommon(c, w);
       auto* e = static_cast<QLineEdit*>(w);
       EXPECT_EQ(e->text(), "12");
       EXPECT_TRUE(e->isReadOnly());
       EXPECT_FALSE(e->hasFrame());
       EXPECT_EQ(e->palette().color(QPalette::Base), ToQColor(0x123456));
       EXPECT_EQ(e->palette().color(QPalette::Text), ToQColor(clRed));
     }},
    {"memo",
     [](TForm* f) -> TControl* {
       auto* m = new TMemo(f);
       SetCommon(m);
       m->SetReadOnly(true);
       m->SetScrollBars(ssVertical);
       m->SetBorderStyle(bsNone);
       m->SetWordWrap(false);
       m->SetAlignment(taRightJustify);
       m->Lines()->Assign({"Dear Sir,", "", "yours faithfully"});
       return m;
     },
     [](TControl* c) {
       auto* m = static_cast<TMemo*>(c);
       EXPECT_TRUE(m->ReadOnly());
       EXPECT_EQ(m->ScrollBars(), ssVertical);
       EXPECT_FALSE(m->WordWrap());
       EXPECT_EQ(m->Alignment(), taRightJustify);
     },
     [](TControl* c, QWidget* w) {
       ExpectCommon(c, w);
       auto* m = static_cast<QPlainTextEdit*>(w);
       EXPECT_EQ(m->toPlainText(), "Dear Sir,\n\nyours faithfully");
       EXPECT_EQ(static_cast<TMemo*>(c)->Lines()->Count(), 3);
       EXPECT_TRUE(m->isReadOnly());
       EXPECT_EQ(m->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
       EXPECT_EQ(m->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
       EXPECT_EQ(m->frameStyle(), int(QFrame::NoFrame));
       EXPECT_EQ(m->lineWrapMode(), QPlainTextEdit::NoWrap);
       EXPECT_EQ(m->document()->defaultTextOption().alignment(), Qt::AlignRight);
       EXPECT_EQ(m->viewport()->cursor().shape(), Qt::PointingHandCursor);
     }},
    {"picture box",
     [](TForm* f) -> TControl* {
       auto* i = new TImage(f);
       i->SetBounds(30, 40, 150, 60);
       i->SetStretch(true);
       i->Picture()->LoadFromFile("himmelblau.bmp");
       i->SetVisible(false);
       return i;
     },
     [](TControl* c) {
       auto* i = static_cast<TImage*>(c);
       EXPECT_TRUE(i->Stretch());
       EXPECT_FALSE(i->Picture()->Empty());
       EXPECT_FALSE(i->Visible());
     },
     [](TControl* c, QWidget* w) {
       EXPECT_EQ(w->geometry(), QRect(30, 40, 150, 60));
       EXPECT_TRUE(w->isHidden());
       c->SetVisible(true);
       // Stretched over the whole box: its far corner is the picture's, not
       // the screen's colour.
       QImage shot = w->grab().toImage();
       EXPECT_NE(shot.pixelColor(shot.width() - 2, shot.height() - 2), ToQColor(0xC0FFC0));
     }},
    {"animation box",
     [](TForm* f) -> TControl* {
       auto* a = new TAnimate(f);
       a->SetLeft(30);
       a->SetTop(40);
       a->SetFileName("baby4.avi");
       a->SetStopFrame(26);
       a->SetActive(true);
       return a;
     },
     [](TControl* c) {
       auto* a = static_cast<TAnimate*>(c);
       ASSERT_TRUE(a->Clip());
       EXPECT_EQ(a->StopFrame(), 26);
       EXPECT_EQ(c->Width(), a->Clip()->width());
       EXPECT_EQ(c->Height(), a->Clip()->height());
     },
     [](TControl* c, QWidget* w) {
       EXPECT_EQ(w->geometry(), QRect(30, 40, c->Width(), c->Height()));
       EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
       EXPECT_TRUE(w->isVisible());
     }},
};

class KindTest : public LazyWidgetTest, public ::testing::WithParamInterface<KindRow> {};

void PrintTo(const KindRow& row, std::ostream* os) { *os << row.kind; }

TEST_P(KindTest, StateSetBeforeTheWidgetIsMadeIsOnItOnceShown) {
  const KindRow& row = GetParam();
  TControl* control = row.make(form_);
  EXPECT_FALSE(control->HasWidget());
  row.before(control);
  EXPECT_FALSE(control->HasWidget()) << "reading the state makes no widget";
  form_->Show();
  ASSERT_TRUE(control->HasWidget());
  QWidget* widget = control->Widget();
  EXPECT_EQ(widget->parentWidget(), form_->Page());
  row.before(control);
  row.after(control, widget);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindTest, ::testing::ValuesIn(kKinds), [](const auto& info) {
  std::string name = info.param.kind;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

// Whatever order the widgets are made in, labels and pictures lie beneath
// windowed controls, each kind in creation order, and the tab order is the
// screen's.
TEST_F(LazyWidgetTest, WidgetsMadeOutOfOrderStackAndTabAsCreated) {
  auto* labelA = new TLabel(form_);
  auto* edit1 = new TEdit(form_);
  auto* labelB = new TLabel(form_);
  auto* edit2 = new TEdit(form_);
  auto* image = new TImage(form_);
  for (TControl* c : std::initializer_list<TControl*>{labelA, edit1, labelB, edit2, image})
    c->SetBounds(50, 50, 100, 30);
  edit2->SetTabOrder(0);
  edit1->SetTabOrder(1);
  // Asked for one by one, newest first, as a test or a screen reader might.
  for (TControl* c : std::initializer_list<TControl*>{image, edit2, labelB}) c->Widget();
  form_->Show();
  std::vector<TControl*> bottomToTop;
  for (QObject* child : form_->Page()->children())
    if (TControl* c = TControl::FromWidget(qobject_cast<QWidget*>(child))) bottomToTop.push_back(c);
  EXPECT_EQ(bottomToTop, (std::vector<TControl*>{labelA, labelB, image, edit1, edit2}));
  EXPECT_EQ(form_->ActiveControl(), edit2);
  QTest::keyClick(edit2->Widget(), Qt::Key_Tab);
  EXPECT_EQ(form_->ActiveControl(), edit1);
  EXPECT_EQ(TControl::FromWidget(app_->Stage()->childAt(QPoint(60, 60))), edit2);
}

// The widen-to-text option measures when the label's size is first needed,
// to the same width as reading and widening at once.
TEST_F(LazyWidgetTest, ALabelThatWidensToItsTextMeasuresWhenItsSizeIsNeeded) {
  const QString text = "After the Normans had invaded England, the English language became richer.";
  auto make = [&] {
    auto* l = new TLabel(form_);
    l->SetAutoSize(false);
    l->SetBounds(234, 520, 100, 20);
    l->Font()->SetName("Arial");
    l->Font()->SetHeight(15);
    l->SetCaption(text);
    return l;
  };
  TLabel* once = make();
  once->SetWidth(std::max(once->Width(), once->TextExtent().width()));
  TLabel* widened = make();
  widened->SetWidenToText(true);
  EXPECT_EQ(widened->Width(), once->Width());
  EXPECT_EQ(widened->Height(), 20);
  widened->SetCaption("short");
  EXPECT_EQ(widened->Width(), 100) << "never narrower than set";
  widened->SetWidth(600);
  EXPECT_EQ(widened->Width(), 600);
}

// The program's start: no control of a screen that has not been shown has a
// widget, yet each screen's state is there.
class StartTest : public AppFixture {};

TEST_F(StartTest, ScreensNotShownHaveTheirStateButNoWidgets) {
  for (TForm* form : app_->Forms()) {
    if (form == Form1) continue;
    SCOPED_TRACE(form->Caption().toStdString());
    for (TControl* control : form->Controls()) EXPECT_FALSE(control->HasWidget());
  }
  EXPECT_TRUE(Form5->Animate1->Clip());
  EXPECT_EQ(Form20->Label5->Width(), std::max(503, Form20->Label5->TextExtent().width()));
}

// After the title's first paint the event loop makes every screen's widgets,
// one screen per pass; a click on a screen made so then works as on any other.
TEST_F(StartTest, AfterTheFirstPaintEveryScreenGetsItsWidgetsAndTakesClicks) {
  bool allMade = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (TForm* form : app_->Forms())
      for (TControl* control : form->Controls())
        if (!control->HasWidget()) return;
    poll.stop();
    allMade = true;
    ClickOn(Form1->Button1);
    EXPECT_EQ(Top(), Form2);
    ClickOn(Form2->Button1);
    EXPECT_EQ(Top(), Form3);
    app_->Terminate();
  });
  poll.start();
  QTimer::singleShot(5000, [&] { app_->Terminate(); });
  app_->Run();
  EXPECT_TRUE(allMade);
}

}  // namespace
