// The result screen, the finish screen and the ways the test ends. Printing
// goes to a PDF file here (the printer layer's own PDF output), so no test of
// this file ever reaches a real printer.
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include "support/AppFixture.h"

#include "platform/Printers.h"
#include "results/Unit24.h"
#include "results/Unit25.h"
#include "statements/Unit23.h"

namespace {

// Each test gets a temporary folder with the path of one PDF sheet in it, so whether a job ran can
// be read from that file. The tests set the globals Score, ElapsedMinutes and ElapsedSeconds
// before showing a form, because the forms take their texts from them at Show. Most then click on
// through Form24 to Form25, where Button1 prints and ends and Button3 just ends. The printer is
// global as well, so its output is redirected before the application is set up and released after
// it is torn down. The parameterised suites derive from this fixture and inherit all that.
class ResultScreens : public AppFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    sheet_ = dir_.filePath("sheet.pdf");
    Printer()->SetPdfOutput(sheet_);
    AppFixture::SetUp();
  }
  void TearDown() override {
    AppFixture::TearDown();
    // The printer outlives the fixture, and a path left in it would point the next user into a
    // folder that is about to be deleted.
    Printer()->SetPdfOutput(QString());
  }

  // Types into the focused name entry as the keyboard does, umlauts too.
  static void TypeName(const QString& name) {
    QWidget* edit = Form25->Edit1->Widget();
    for (QChar c : name) {
      // The character travels as the event's text with no key code, which is what lets an umlaut
      // through whatever the keyboard layout. The event goes straight to the widget, so the entry
      // receives it even without the focus.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(edit, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(edit, &release);
    }
  }

  // Deletes the folder and the sheet in it when the fixture is destroyed, so each test starts
  // without a PDF.
  QTemporaryDir dir_;
  QString sheet_;
};

TEST_F(ResultScreens, TheScoreBoxShowsTheFinalScoreWithThePointOfTheLastAnswer) {
  // The last reading screen: four answers, the fifth (a scoring one) hands over.
  Score = 80;
  Form23->Show();
  for (TLabel* box : {Form23->Label11, Form23->Label12, Form23->Label13, Form23->Label14}) ClickOn(box);
  ASSERT_EQ(Top(), Form23);
  ClickOn(Form23->Label15);
  ASSERT_EQ(Top(), Form24);
  // The score rises from 80 to 84 over the clicks, and the box must show 84: it has to be filled
  // after the last answer is counted, not before.
  EXPECT_EQ(Score, 84);
  EXPECT_EQ(Form24->Edit1->Text(), "84");
  EXPECT_EQ(Form24->ActiveControl(), Form24->Edit1);
}

TEST_F(ResultScreens, TheScoreBoxIsRewrittenAtShowWhateverItHeld) {
  // A value that no score here produces, so a box left untouched would be noticed.
  Form24->Edit1->SetText("999");
  Score = 3;
  Form24->Show();
  EXPECT_EQ(Form24->Edit1->Text(), "3");
}

TEST_F(ResultScreens, WeiterLeadsToTheFinishScreenWithTheFocusInTheNameEntry) {
  Form24->Show();
  ClickOn(Form24->Button1);
  EXPECT_EQ(Top(), Form25);
  EXPECT_FALSE(Form24->Visible());
  EXPECT_TRUE(Form1->Visible());
  EXPECT_EQ(Form25->ActiveControl(), Form25->Edit1);
  EXPECT_EQ(Form25->Edit1->Text(), "");
}

// The texts are plain numbers without a leading zero, 5 seconds being "5", and minutes do not roll
// over into hours: 61 stays "61".
struct TimeCase {
  int minutes;
  int seconds;
  const char* minutesText;
  const char* secondsText;
};

// Found by GoogleTest through the type's namespace, so it must stay beside TimeCase; failures then
// show 61:5 instead of raw bytes.
void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.minutesText << ":" << c.secondsText; }

class FinishScreenTime : public ResultScreens, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(FinishScreenTime, ShowsTheTimeTakenAndTodaysDate) {
  const TimeCase& c = GetParam();
  // Both must be set before Show, which writes them into the labels.
  ElapsedMinutes = c.minutes;
  ElapsedSeconds = c.seconds;
  Form25->Show();
  EXPECT_EQ(Form25->Label4->Caption(), c.minutesText);
  EXPECT_EQ(Form25->Label3->Caption(), c.secondsText);
  EXPECT_EQ(Form25->Label2->Caption(), DateToStr(Date()));
  // Two empty strings would be equal too, so the comparison above needs this check beside it.
  EXPECT_FALSE(Form25->Label2->Caption().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Times, FinishScreenTime,
                         ::testing::Values(TimeCase{0, 45, "0", "45"}, TimeCase{61, 5, "61", "5"},
                                           TimeCase{7, 0, "7", "0"}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, and must
                           // differ: the second case becomes "61min5s".
                           return std::string(info.param.minutesText) + "min" + info.param.secondsText + "s";
                         });

TEST_F(ResultScreens, AtTheNextFullMinuteOnlyTheMinutesLabelAdvances) {
  ElapsedMinutes = 12;
  ElapsedSeconds = 58;
  Form25->Show();
  // Calling the handler directly gives exact ticks without waiting. From 12:58 the first leads to
  // 12:59 and leaves the label at 12; the second completes the minute and turns it to 13, while
  // the seconds label keeps the 58 from Show.
  Form1->Timer1Timer(Form1->Timer1);
  EXPECT_EQ(Form25->Label4->Caption(), "12");
  Form1->Timer1Timer(Form1->Timer1);
  EXPECT_EQ(Form25->Label4->Caption(), "13");
  EXPECT_EQ(Form25->Label3->Caption(), "58");
}

TEST_F(ResultScreens, TheDateLabelIsCoveredByLabel7) {
  Form25->Show();
  Pump();
  QRect date = Form25->Label2->Widget()->geometry();
  QRect cover = Form25->Label7->Widget()->geometry();
  EXPECT_TRUE(cover.contains(date)) << "date at " << date.x() << "," << date.y() << " " << date.width() << "x"
                                    << date.height();
  QWidget* page = Form25->Page();
  // Overlapping rectangles do not tell which label lies in front. childAt returns the topmost
  // child at a point, so the corners and the centre must all belong to Label7.
  for (QPoint p : {date.topLeft(), date.center(), date.bottomRight()})
    EXPECT_EQ(page->childAt(p), Form25->Label7->Widget());
}

TEST_F(ResultScreens, EndingWithoutPrintingEndsAtOnceWithoutAJob) {
  MessageBoxWatcher boxes;
  Form25->Show();
  TypeName("Anna");
  ClickOn(Form25->Button3);
  EXPECT_TRUE(app_->Terminated());
  EXPECT_TRUE(boxes.Texts().isEmpty());
  EXPECT_FALSE(Printer()->Printing());
  // The missing file is the proof that no job was started, since a job would have written to this
  // path.
  EXPECT_FALSE(QFileInfo::exists(sheet_));
}

TEST_F(ResultScreens, PrintingTakesNameAndDateWritesOnePageAndEnds) {
  MessageBoxWatcher boxes;
  Form25->Show();
  // The blanks around the name are deliberate: it must be taken over exactly as typed, without
  // trimming.
  TypeName("  Lena Müller ");
  ClickOn(Form25->Button1);
  EXPECT_TRUE(app_->Terminated());
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
  EXPECT_EQ(StudentName, "  Lena Müller ");
  EXPECT_EQ(DateLine, Form25->Label2->Caption());
  EXPECT_FALSE(Printer()->Printing());
  // QFileInfo gives size 0 for a missing file, so this covers existence as well.
  EXPECT_GT(QFileInfo(sheet_).size(), 0);
}

TEST_F(ResultScreens, AJobThatCannotStartLeavesTheFinishScreenAsItWas) {
  MessageBoxWatcher boxes;
  // Replaces the fixture's path with one in a folder that does not exist, so the file cannot be
  // opened and the job fails at its start.
  Printer()->SetPdfOutput(dir_.filePath("no-such-folder/sheet.pdf"));
  Form25->Show();
  TypeName("Jonas");
  ClickOn(Form25->Button1);
  // Must hold before the first entry is read, as indexing an empty list is not allowed.
  ASSERT_EQ(boxes.Texts().size(), 1);
  EXPECT_TRUE(boxes.Texts()[0].startsWith("Der Druckauftrag für")) << boxes.Texts()[0].toStdString();
  EXPECT_EQ(boxes.Titles()[0], "Englisch Einstufung");
  EXPECT_FALSE(app_->Terminated());
  EXPECT_FALSE(Printer()->Printing());
  EXPECT_EQ(Top(), Form25);
  EXPECT_EQ(Form25->Edit1->Text(), "Jonas");

  // Both buttons still work: the same error again, then the end without a job.
  ClickOn(Form25->Button1);
  // The watcher keeps counting from the first click, so 2 means one new box.
  EXPECT_EQ(boxes.Texts().size(), 2);
  EXPECT_FALSE(app_->Terminated());
  ClickOn(Form25->Button3);
  EXPECT_TRUE(app_->Terminated());
}

TEST_F(ResultScreens, ASecondClickWhileTheSheetIsSpooledPrintsNothingMore) {
  MessageBoxWatcher boxes;
  Form25->Show();
  TypeName("Mia");
  // Comes due while the job is handed to the spooler, when pending events run.
  QTimer::singleShot(0, Form25->Button1->Widget(), [] { ClickOn(Form25->Button1); });
  // Click is called directly so that the queued click is still pending when printing begins; were
  // events processed first, it would become the first click instead of the second.
  Form25->Button1->Click();
  ASSERT_EQ(boxes.Texts().size(), 1);
  EXPECT_TRUE(boxes.Texts()[0].startsWith("Es wird gerade gedruckt")) << boxes.Texts()[0].toStdString();
  // The refused second click must not disturb the first job, which still finishes and ends the
  // program.
  EXPECT_TRUE(app_->Terminated());
  EXPECT_FALSE(Printer()->Printing());
  EXPECT_GT(QFileInfo(sheet_).size(), 0);
}

// The program as it runs: the event loop, the clicks of a student, the exit
// code.
struct EndCase {
  const char* name;
  bool print;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ProgramEnd : public ResultScreens, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ProgramEnd, EndsWithExitCodeZero) {
  bool print = GetParam().print;
  // Queued before Run and carried out by its event loop, so the clicks happen while the program is
  // really running.
  QTimer::singleShot(0, app_->Stage(), [print] {
    Form24->Show();
    ClickOn(Form24->Button1);
    QTest::keyClicks(Form25->Edit1->Widget(), "Tom");
    ClickOn(print ? Form25->Button1 : Form25->Button3);
  });
  // A safety net: a run that does not end by itself fails instead of hanging.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { Form1->Close(); });
  guard.start(20000);
  MessageBoxWatcher boxes;
  app_->Run();
  EXPECT_EQ(app_->ExitCode(), 0);
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
  // One comparison serves both cases: the sheet must exist when printing was chosen and must be
  // absent otherwise.
  EXPECT_EQ(QFileInfo::exists(sheet_), print);
}

INSTANTIATE_TEST_SUITE_P(Ends, ProgramEnd, ::testing::Values(EndCase{"Printed", true}, EndCase{"NotPrinted", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
