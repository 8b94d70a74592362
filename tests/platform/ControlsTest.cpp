// The controls as the screens use them: labels that size themselves and click
// once per single click, timers that tick while enabled, number and date texts.
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <future>

#include <sys/stat.h>

#include "media/RegularFile.h"
#include "platform/ScreenFit.h"
#include "support/AppFixture.h"

namespace {

class TControlsForm : public TForm {
 public:
  TLabel* Label1;
  TLabel* Label2;
  TEdit* Edit1;
  TButton* Button1;
  int clicks = 0;
  explicit TControlsForm(TComponent* Owner) : TForm(Owner) {
    SetColor(0xFFE8FF);
    Label1 = new TLabel(this);
    Label1->SetLeft(100);
    Label1->SetTop(100);
    Label1->Font()->SetHeight(19);
    Label1->Font()->SetStyle(fsBold);
    Label1->SetCaption("a) in");
    Label1->OnClick = [this](TObject*) { ++clicks; };
    Edit1 = new TEdit(this);
    Edit1->SetBounds(120, 110, 40, 21);
    Label2 = new TLabel(this);
    Label2->SetBounds(110, 105, 200, 20);
    Label2->SetCaption("unter dem Eingabefeld");
    Button1 = new TButton(this);
    Button1->SetBounds(400, 300, 75, 25);
    Button1->SetCaption("weiter");
  }
};
TControlsForm* Controls = nullptr;

class ControlsTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    app_->CreateForm(Controls);
    Controls->Show();
  }
};

TEST_F(ControlsTest, AnAutoSizeLabelFitsEachCaption) {
  QSize shortSize = Controls->Label1->TextExtent();
  EXPECT_EQ(Controls->Label1->Width(), shortSize.width());
  Controls->Label1->SetCaption("How much money");
  EXPECT_GT(Controls->Label1->Width(), shortSize.width());
  EXPECT_EQ(Controls->Label1->Left(), 100) << "grows to the right";
  Controls->Label1->SetAutoSize(false);
  Controls->Label1->SetWidth(42);
  Controls->Label1->SetCaption("a much longer caption than the box");
  EXPECT_EQ(Controls->Label1->Width(), 42);
}

TEST_F(ControlsTest, ALabelTakesItsScreensColourUntilItHasItsOwn) {
  EXPECT_EQ(Controls->Label1->Color(), 0xFFE8FFu);
  Controls->Label1->SetColor(0xFFAAFF);
  EXPECT_EQ(Controls->Label1->Color(), 0xFFAAFFu);
}

TEST_F(ControlsTest, ASingleClickFiresOnceADoubleClickOnceAndAHiddenLabelNever) {
  ClickOn(Controls->Label1);
  EXPECT_EQ(Controls->clicks, 1);
  DoubleClickOn(Controls->Label1);
  EXPECT_EQ(Controls->clicks, 2) << "the second press of a double click fires nothing";
  Controls->Label1->SetVisible(false);
  ClickAtScreenPoint(QPoint(102, 102));
  EXPECT_EQ(Controls->clicks, 2);
}

TEST_F(ControlsTest, APressThatIsReleasedOutsideTheLabelIsNoClick) {
  QWidget* w = Controls->Label1->Widget();
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() + 30, 2));
  EXPECT_EQ(Controls->clicks, 0);
}

TEST_F(ControlsTest, WindowedControlsLieAboveLabelsCreatedAfterThem) {
  QWidget* at = app_->Stage()->childAt(QPoint(130, 115));
  EXPECT_EQ(TControl::FromWidget(at), Controls->Edit1);
}

// The edit box selects its text when it takes the focus other than by a
// click (from code, as a screen's first control does, or by Tab, also where
// it was given while the window was not active); a click places the caret
// where it is clicked and selects nothing, and the window's coming back
// leaves that as it was.
TEST_F(ControlsTest, TheEditBoxSelectsItsTextOnFocusButAClickPlacesTheCaret) {
  auto* edit = qobject_cast<QLineEdit*>(Controls->Edit1->Widget());
  ASSERT_NE(edit, nullptr);
  QWidget* stage = app_->Stage();
  QWidget other;
  other.setGeometry(0, 0, 50, 50);
  other.show();
  const auto activate = [](QWidget* window) {
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
  };
  ASSERT_TRUE(activate(stage));
  Controls->Button1->SetFocus();
  ASSERT_TRUE(activate(&other));
  Controls->Edit1->SetText(QStringLiteral("1234"));
  Controls->Edit1->SetFocus();
  EXPECT_FALSE(edit->hasSelectedText()) << "before its window is active";
  ASSERT_TRUE(activate(stage));
  ASSERT_TRUE(edit->hasFocus());
  EXPECT_EQ(edit->selectedText(), QStringLiteral("1234")) << "given while the window was not active";

  Controls->Button1->SetFocus();
  Controls->Edit1->SetFocus();
  EXPECT_EQ(edit->selectedText(), QStringLiteral("1234")) << "focus from code";

  Controls->Button1->SetFocus();
  QTest::keyClick(Controls->Button1->Widget(), Qt::Key_Tab);
  ASSERT_TRUE(edit->hasFocus());
  EXPECT_EQ(edit->selectedText(), QStringLiteral("1234")) << "by Tab";

  Controls->Button1->SetFocus();
  // Between the second and the third digit.
  const QPoint between(4 + edit->fontMetrics().horizontalAdvance(QStringLiteral("12")), edit->height() / 2);
  const int at = edit->cursorPositionAt(between);
  ASSERT_EQ(at, 2);
  ClickOn(Controls->Edit1, between);
  ASSERT_TRUE(edit->hasFocus());
  EXPECT_FALSE(edit->hasSelectedText()) << "by a click";
  EXPECT_EQ(edit->cursorPosition(), at);

  ASSERT_TRUE(activate(&other));
  ASSERT_TRUE(activate(stage));
  ASSERT_TRUE(edit->hasFocus());
  EXPECT_FALSE(edit->hasSelectedText()) << "the window back";
  EXPECT_EQ(edit->cursorPosition(), at);
}

// The menu of the right button and the Menu key, whatever the session's
// language (the tests run in an English or C locale).
TEST_F(ControlsTest, TheEditBoxsContextMenuIsGerman) {
  auto* edit = qobject_cast<QLineEdit*>(Controls->Edit1->Widget());
  ASSERT_NE(edit, nullptr);
  edit->setText(QStringLiteral("Haus"));
  std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
  QStringList texts;
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) texts << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
  EXPECT_EQ(texts.join(QStringLiteral(" | ")).toStdString(),
            "Rückgängig | Wiederherstellen | Ausschneiden | Kopieren | Einfügen | Löschen | Alles auswählen");
}

TEST_F(ControlsTest, TheEditBoxKeepsLongAndOddTextAsTyped) {
  QString name(10000, QLatin1Char('x'));
  Controls->Edit1->SetText(name);
  EXPECT_EQ(Controls->Edit1->Text(), name);
  Controls->Edit1->SetText(QStringLiteral("Jörg\tM\u00fcller\u0007"));
  EXPECT_EQ(Controls->Edit1->Text(), QStringLiteral("Jörg\tM\u00fcller\u0007"));
}

// Either side too small is too small; the message names what the screen
// shows and what the test needs.
TEST(ScreenSize, ScreensSmallerThanTheDesignAreToldWhatTheyNeed) {
  const struct {
    QSize screen;
    bool tooSmall;
  } cases[] = {
      {{1024, 768}, false}, {{1280, 1024}, false}, {{800, 600}, true},
      {{1024, 600}, true},  {{1366, 700}, true},   {{1000, 1200}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen.width());
    const QString message = ScreenTooSmallMessage(c.screen);
    EXPECT_EQ(!message.isEmpty(), c.tooSmall);
    if (!c.tooSmall) continue;
    EXPECT_TRUE(message.startsWith(QStringLiteral("Der Bildschirm ist zu klein"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("%1 × %2").arg(c.screen.width()).arg(c.screen.height())));
    EXPECT_TRUE(message.contains(QStringLiteral("mindestens 1024 × 768")));
  }
}

TEST(NumberAndDateText, NumbersArePlainDecimal) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(7), "7");
  EXPECT_EQ(IntToStr(131), "131");
  EXPECT_EQ(IntToStr(-5), "-5");
  EXPECT_EQ(Date(), QDate::currentDate());
}

// The date follows the user's locale: a German desktop reads 31.12.2026.
TEST(NumberAndDateText, DatesUseTheLocalesShortFormat) {
  QTemporaryDir locales;
  QString german = locales.filePath("de_DE.UTF-8");
  if (QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8", german}) > 1 || !QFileInfo::exists(german))
    GTEST_SKIP() << "cannot build the German locale here (localedef)";
  std::string saved = std::setlocale(LC_TIME, nullptr);
  QByteArray savedPath = qgetenv("LOCPATH");
  qputenv("LOCPATH", locales.path().toLocal8Bit());
  ASSERT_NE(std::setlocale(LC_TIME, "de_DE.UTF-8"), nullptr);
  EXPECT_EQ(DateToStr(QDate(2026, 12, 31)), "31.12.2026");
  EXPECT_EQ(DateToStr(QDate(2027, 3, 5)), "05.03.2027");
  std::setlocale(LC_TIME, "C");
  EXPECT_EQ(DateToStr(QDate(2026, 12, 31)), "12/31/26");
  std::setlocale(LC_TIME, saved.c_str());
  if (savedPath.isEmpty()) qunsetenv("LOCPATH");
  else qputenv("LOCPATH", savedPath);
}

class TimerTest : public AppFixture {};

// A timer ticks while it is enabled and not while it is not; enabled again,
// it ticks again (the title's clock is held this way).
TEST_F(TimerTest, TicksOnlyWhileEnabled) {
  TTimer timer(nullptr);
  timer.SetInterval(20);
  int ticks = 0;
  timer.OnTimer = [&](TObject*) { ++ticks; };
  Pump(150);
  EXPECT_GE(ticks, 1);
  timer.SetEnabled(false);
  const int stopped = ticks;
  Pump(150);
  EXPECT_EQ(ticks, stopped) << "a disabled timer ticked";
  timer.SetEnabled(true);
  Pump(150);
  EXPECT_GT(ticks, stopped);
}

}  // namespace

namespace {

// The error of a clip that cannot be opened, in German from its first line to
// its last; the detail of a damaged clip names the fault.
TEST_F(ControlsTest, AClipThatCannotBeOpenedIsReportedInGerman) {
  QTemporaryDir dir;
  const struct {
    const char* name;
    QByteArray bytes;  // empty: no such file
    const char* detail;
    bool fifo = false;  // a named pipe no one writes to: opening it must not wait
  } cases[] = {
      {"fehlt.avi", QByteArray(), "Die Datei %1 fehlt oder ist nicht lesbar"},
      {"kaputt.avi", QByteArray("RIFF\x04\0\0\0WAVE", 12),
       "Die Datei %1 ist kein abspielbarer Clip (Die Datei ist keine AVI-Datei."},
      {"pipe.avi", QByteArray(), "Die Datei '%1' ist keine gewöhnliche Datei, sondern eine benannte Pipe (FIFO).",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    if (c.fifo) ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    if (!c.bytes.isEmpty()) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.bytes);
    }
    TAnimate* clip = new TAnimate(Controls);
    clip->SetFileName(path);
    try {
      clip->SetActive(true);
      ADD_FAILURE() << "opened";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("AVI kann nicht geöffnet werden\n\n") +
                                         QString::fromUtf8(c.detail).arg(path)))
          << e.Message().toStdString();
    }
  }
}

}  // namespace

namespace {

// Each kind of picture refusal, worded in German as the user reads it.
TEST_F(ControlsTest, APictureThatCannotBeLoadedIsReportedInGerman) {
  QTemporaryDir dir;
  QFile damaged(dir.filePath(QStringLiteral("kaputt.emf")));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("nicht einmal ein Kopf");
  damaged.close();
  // A named pipe no one writes to, and a folder, under a picture's name.
  const QString pipe = dir.filePath(QStringLiteral("pipe.wmf"));
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const QString folder = dir.filePath(QStringLiteral("ordner.bmp"));
  ASSERT_TRUE(QDir().mkdir(folder));
  const struct {
    QString file;
    QString message;
  } cases[] = {
      {dir.filePath(QStringLiteral("fehlt.wmf")),
       QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(dir.filePath(QStringLiteral("fehlt.wmf")))},
      {damaged.fileName(),
       QStringLiteral("Die Datei %1 ist kein gültiges Bild (zu kurz für einen EMF-Kopf)").arg(damaged.fileName())},
      {pipe, QStringLiteral("Datei %1 kann nicht geöffnet werden\n\nSie ist keine gewöhnliche Datei, sondern eine "
                            "benannte Pipe (FIFO).")
                 .arg(pipe)},
      {folder,
       QStringLiteral("Datei %1 kann nicht geöffnet werden\n\nSie ist keine gewöhnliche Datei, sondern ein Ordner.")
           .arg(folder)},
      {QStringLiteral("bild.png"),
       QStringLiteral("Unbekannte Bilddateierweiterung \".png\" (bild.png): erlaubt sind .bmp, .wmf und .emf")},
  };
  TImage* image = new TImage(Controls);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    try {
      image->Picture()->LoadFromFile(c.file);
      ADD_FAILURE() << "loaded";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_TRUE(image->Picture()->Empty());
}

}  // namespace

namespace {

// Counts the paints of a widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;
  bool eventFilter(QObject* /*object*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A data file whose read never ends (a share whose server has gone) while the
// stage is on show: the wait keeps the screen painting and the clock ticking,
// takes no click meanwhile, and gives the read up at the bound; the next read
// runs at once, not behind the one left hanging.
TEST_F(ControlsTest, AReadThatNeverEndsIsGivenUpWhileTheScreenGoesOn) {
  std::promise<void> share;  // answers only once the test ends
  std::shared_future<void> answered = share.get_future().share();
  PaintCounter painted(Controls->Label1->Widget());
  Pump(50);
  const int clockBefore = ElapsedSeconds;
  const int paintsBefore = painted.paints;
  int clickedDuring = -1;
  QTimer::singleShot(1000, [&] {
    Controls->Label1->SetCaption("b) on");  // the screen changes while the read waits
    Controls->Label1->DispatchClick();      // a press by assistive technology
    clickedDuring = Controls->clicks;
  });
  bool gaveUp = false;
  try {
    media::ReadWithinBound<int>([answered] {
      answered.wait();
      return 1;
    });
  } catch (const media::FileDoesNotAnswer&) {
    gaveUp = true;
  }
  EXPECT_TRUE(gaveUp);
  EXPECT_GE(ElapsedSeconds - clockBefore, media::kReadBound.count() / 2) << "the clock stood still";
  EXPECT_GT(painted.paints, paintsBefore) << "the changed label was not painted during the wait";
  EXPECT_EQ(clickedDuring, 0) << "a click was taken while the handler that reads was under way";
  EXPECT_FALSE(Application->ReadingFile());
  EXPECT_EQ(media::ReadWithinBound<int>([] { return 2; }), 2);
  Controls->Label1->DispatchClick();
  EXPECT_EQ(Controls->clicks, 1) << "clicks are taken again after the wait";
  share.set_value();
}

}  // namespace
