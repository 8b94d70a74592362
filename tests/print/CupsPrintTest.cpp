// The result sheet through a real CUPS server: the whole program runs its
// event loop, the student clicks "beenden und drucken", the job goes to the
// default destination of a private CUPS server of the test's own
// (private_cups.py), and what became of it is read from that server's own
// records and from the document its printer received.
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/AppFixture.h"

#include "core/Unit1.h"
#include "platform/Printers.h"
#include "results/Unit24.h"
#include "results/Unit25.h"

namespace {

const QString kPython = QStringLiteral(PYTHON_EXECUTABLE);
const QString kPrivateCups = QStringLiteral(PRIVATE_CUPS);
const QString kServers = QStringLiteral(CUPS_TEST_DIR);
constexpr int kSkipped = 77;

struct ProcessResult {
  int exitCode;
  QString out;
  QString err;
};

ProcessResult Exec(const QString& program, const QStringList& args, int timeoutMs = 90000) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    return {-1, QString(), program + " timed out"};
  }
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

// Types as the keyboard does, umlauts too.
void TypeInto(TEdit* edit, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit->Widget(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit->Widget(), &release);
  }
}

QLabel* HandOverHint() {
  return Application->Stage()->findChild<QLabel*>(QStringLiteral("HandOverHint"));
}

class CupsPrint : public AppFixture {
 protected:
  // Starts the test's own server with a queue of that kind as its default
  // destination, and points this process (the program) at it.
  void StartServer(const char* queue, const QStringList& options = {}) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = kServers + "/" + QString::fromLatin1(test->test_suite_name()).replace('/', '_') + "." +
              QString::fromLatin1(test->name()).replace('/', '_');
    ProcessResult started = Exec(kPython, QStringList{kPrivateCups, "start", folder_, "--queue", QString::fromLatin1(queue)} + options);
    if (started.exitCode == kSkipped) GTEST_SKIP() << started.err.trimmed().toStdString();
    ASSERT_EQ(started.exitCode, 0) << started.err.toStdString();
    started_ = true;
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    for (const QString& line : started.out.split('\n', Qt::SkipEmptyParts)) {
      const qsizetype eq = line.indexOf('=');
      ASSERT_GT(eq, 0) << line.toStdString();
      env_[line.left(eq)] = line.mid(eq + 1);
      qputenv(line.left(eq).toLocal8Bit().constData(), line.mid(eq + 1).toLocal8Bit());
    }
    ASSERT_TRUE(dir_.isValid());
    Printer()->SetPdfOutput(QString());
    AppFixture::SetUp();
  }

  void SetUp() override {}  // each test starts its server first

  void TearDown() override {
    AppFixture::TearDown();
    Printer()->SetHandOverBound(TPrinter::kHandOverBoundMs);
    if (started_) {
      ProcessResult stopped = Exec(kPython, {kPrivateCups, "stop", folder_});
      EXPECT_EQ(stopped.exitCode, 0) << stopped.err.toStdString();
    }
  }

  // Changes the server or its queue (private_cups.py admin).
  void Admin(const QString& change) {
    ProcessResult r = Exec(kPython, {kPrivateCups, "admin", folder_, change});
    ASSERT_EQ(r.exitCode, 0) << change.toStdString() << ": " << r.err.toStdString();
  }

  // The student's end of the run, in the program's own event loop: the result
  // screen, "weiter", the name, then `click` on the finish screen.
  int RunToTheEnd(const QString& name, const std::function<void()>& click) {
    QTimer::singleShot(0, app_->Stage(), [name, click] {
      Form24->Show();
      ClickOn(Form24->Button1);
      TypeInto(Form25->Edit1, name);
      click();
    });
    QTimer guard;  // a run that does not end by itself fails instead of hanging
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
      ADD_FAILURE() << "the program did not end";
      Form1->Close();
    });
    guard.start(60000);
    app_->Run();
    return app_->ExitCode();
  }

  // The document of the server's one job, once the job is complete.
  QString Page(QString* error) {
    ProcessResult page = Exec(kPython, {kPrivateCups, "page", folder_, "--timeout", "60"});
    *error = page.err;
    return page.exitCode == 0 ? page.out.trimmed() : QString();
  }

  // Every job in the server's own records, one lpstat line each.
  QStringList Jobs() {
    ProcessResult jobs = Exec(kPython, {kPrivateCups, "jobs", folder_});
    EXPECT_EQ(jobs.exitCode, 0) << jobs.err.toStdString();
    return jobs.out.split('\n', Qt::SkipEmptyParts);
  }

  // The jobs not yet completed, in the server's own records.
  QStringList Pending() {
    ProcessResult waiting = Exec("lpstat", {"-W", "not-completed", "-o"});
    EXPECT_EQ(waiting.exitCode, 0) << waiting.err.toStdString();
    return waiting.out.split('\n', Qt::SkipEmptyParts);
  }

  // The documents the capture backend has written.
  QStringList Captured() {
    return QDir(env_["CUPS_SERVERROOT"] + "/captured").entryList({"*.doc"}, QDir::Files);
  }

  // The finish screen as a failed print must leave it: on top, the name as
  // typed, no job running, the program alive.
  bool FinishScreenStays(const QString& name) {
    return !app_->Terminated() && Top() == Form25 && Form25->Edit1->Text() == name && !Printer()->Printing();
  }

  QTemporaryDir dir_;
  QString folder_;
  QMap<QString, QString> env_;
  bool started_ = false;
};

QString PdfText(const QString& pdf) {
  ProcessResult text = Exec("pdftotext", {"-layout", pdf, "-"});
  EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
  return text.out;
}

// The kinds of queue of the private server (private_cups.py --queue).
class CupsSheet : public CupsPrint, public ::testing::WithParamInterface<const char*> {};

TEST_P(CupsSheet, TheSheetComesOutOfTheDefaultPrinterAndReadsBack) {
  StartServer(GetParam());
  if (IsSkipped() || HasFatalFailure()) return;
  MessageBoxWatcher boxes;
  int exitCode = RunToTheEnd("Lena Müller", [] {
    // The run state at the click; no tick can come between these and the
    // click's handler.
    Score = 42;
    ElapsedMinutes = 12;
    ElapsedSeconds = 5;
    ClickOn(Form25->Button1);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(" | ").toStdString();
  EXPECT_EQ(Jobs().size(), 1) << Jobs().join("\n").toStdString();

  QString error;
  QString pdf = Page(&error);
  ASSERT_FALSE(pdf.isEmpty()) << "no page came out of the printer: " << error.toStdString();
  // The job is named after the program's title, not the student.
  QString file = QFileInfo(pdf).fileName();
  EXPECT_FALSE(file.contains("Lena")) << file.toStdString();
  if (QString(GetParam()) == "capture") {
    QFile record(QFileInfo(pdf).path() + "/" + QFileInfo(pdf).completeBaseName() + ".json");
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    QJsonObject job = QJsonDocument::fromJson(record.readAll()).object();
    EXPECT_EQ(job["title"].toString().toStdString(), "Englisch Einstufung");
    EXPECT_EQ(job["content_type"].toString().toStdString(), "application/pdf");
  } else {
    EXPECT_TRUE(file.contains("englisch_einstufung", Qt::CaseInsensitive)) << file.toStdString();
  }

  // Every line of the sheet, exactly, from the page's text layer.
  QStringList lines;
  for (const QString& line : PdfText(pdf).split('\n', Qt::SkipEmptyParts))
    if (!line.trimmed().isEmpty()) lines << line.simplified();
  SCOPED_TRACE("page: " + lines.join(" | ").toStdString());
  ASSERT_FALSE(DateLine.isEmpty());
  EXPECT_EQ(lines, QStringList({"Lena Müller", "hat beim Einstufungsprogramm", "ENGLISCH",
                                "folgende Punktzahl erreicht:", "42", DateLine, "benötigte Zeit: 12:5"}));
}

INSTANTIATE_TEST_SUITE_P(Queues, CupsSheet, ::testing::Values("capture", "everywhere"),
                         [](const auto& info) { return std::string(info.param); });

// A fault of the printer or its server at the click: the error box names it,
// the finish screen stays with the name, no job is in the server's records,
// and "beenden ohne zu drucken" still ends the program.
struct Fault {
  const char* name;
  const char* queue;
  const char* serverOption;  // of private_cups.py start
  const char* change;        // private_cups.py admin, after the show and before the click
  const char* box;     // the box's text; %1 stands for the server's socket
};

void PrintTo(const Fault& c, std::ostream* os) { *os << c.name; }

class CupsFault : public CupsPrint, public ::testing::WithParamInterface<Fault> {};

TEST_P(CupsFault, TheBoxNamesTheFaultAndTheFinishScreenStays) {
  const Fault& fault = GetParam();
  StartServer(fault.queue, QString(fault.serverOption).split(' ', Qt::SkipEmptyParts));
  if (IsSkipped() || HasFatalFailure()) return;
  MessageBoxWatcher boxes;
  bool stayed = false;
  int exitCode = RunToTheEnd("Jonas", [&] {
    if (*fault.change) Admin(fault.change);
    ClickOn(Form25->Button1);
    stayed = FinishScreenStays("Jonas");
    ClickOn(Form25->Button3);
  });
  EXPECT_TRUE(stayed) << "after the failed print the finish screen was not left as it was";
  EXPECT_EQ(exitCode, 0);
  ASSERT_EQ(boxes.Texts().size(), 1);
  QString expected = QString(fault.box);
  if (expected.contains("%1")) expected = expected.arg(env_["CUPS_SERVER"]);
  EXPECT_EQ(boxes.Texts()[0].toStdString(), expected.toStdString());
  if (QString(fault.change) == "end") return;
  // Nothing waits in the queue, and nothing came out of the printer.
  EXPECT_EQ(Pending(), QStringList()) << "a job was taken";
  EXPECT_EQ(Captured(), QStringList()) << "a document was printed";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CupsFault,
    ::testing::Values(
        Fault{"no_default_destination", "none", "", "",
              "Es ist kein Standarddrucker eingerichtet, darum kann nichts gedruckt werden."},
        Fault{"queue_rejects_jobs", "capture", "", "reject",
              "Der Drucker „SHEET“ nimmt zurzeit keine Druckaufträge an, darum kann nichts gedruckt werden."},
        Fault{"queue_deleted", "capture", "", "delete",
              "Es ist kein Standarddrucker eingerichtet, darum kann nichts gedruckt werden."},
        Fault{"server_gone", "capture", "", "end",
              "Der Druckserver „%1“ ist nicht erreichbar, darum kann nichts gedruckt werden."},
        // The server takes no request of more than 4 KB: the job is created,
        // its document refused.
        Fault{"document_too_large", "capture", "--max-request-size 4k", "",
              "Der Drucker „SHEET“ hat den Druckauftrag abgelehnt: Request Entity Too Large"}),
    [](const auto& info) { return std::string(info.param.name); });

// A paused queue still takes the job: it waits there, and the program ends.
TEST_F(CupsPrint, APausedQueueKeepsTheJobAndTheProgramEnds) {
  StartServer("capture");
  if (IsSkipped() || HasFatalFailure()) return;
  MessageBoxWatcher boxes;
  int exitCode = RunToTheEnd("Mia", [&] {
    Admin("disable");
    ClickOn(Form25->Button1);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(" | ").toStdString();
  QStringList waiting = Pending();
  ASSERT_EQ(waiting.size(), 1) << waiting.join("\n").toStdString();
  EXPECT_TRUE(waiting[0].startsWith("SHEET-")) << waiting[0].toStdString();
  EXPECT_EQ(Captured(), QStringList()) << "a paused queue printed";
}

// A server that takes the connection and then says nothing (stopped): the
// hand-over gives up at its bound with a box of its own; meanwhile the program
// goes on, its clock ticking, and shows that the sheet is being handed over.
TEST_F(CupsPrint, AServerThatDoesNotAnswerGivesABoxAtTheBoundAndTheProgramGoesOnMeanwhile) {
  StartServer("capture");
  if (IsSkipped() || HasFatalFailure()) return;
  constexpr int kBound = 3000;
  Printer()->SetHandOverBound(kBound);
  MessageBoxWatcher boxes;
  QElapsedTimer clicked;
  qint64 boxAfter = -1;
  int secondsAtClick = -1, secondsAtBox = -1;
  bool hintBefore = true, hintDuring = false, hintAfter = true;
  boxes.OnBox([&](MessageBoxWidget*) {
    if (boxAfter < 0) {
      boxAfter = clicked.elapsed();
      secondsAtBox = ElapsedMinutes * 60 + ElapsedSeconds;
      hintAfter = HandOverHint() != nullptr;
    }
  });
  QTimer look;
  look.setSingleShot(true);
  QObject::connect(&look, &QTimer::timeout, [&] { hintDuring = HandOverHint() && HandOverHint()->isVisible(); });
  bool stayed = false;
  int exitCode = RunToTheEnd("Ole", [&] {
    Admin("freeze");
    secondsAtClick = ElapsedMinutes * 60 + ElapsedSeconds;
    clicked.start();
    QTimer::singleShot(TPrinter::kHintDelayMs / 2, [&] { hintBefore = HandOverHint() != nullptr; });
    look.start(TPrinter::kHintDelayMs + 700);
    ClickOn(Form25->Button1);
    stayed = FinishScreenStays("Ole");
    Admin("thaw");
    ClickOn(Form25->Button3);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(stayed);
  ASSERT_EQ(boxes.Texts().size(), 1);
  EXPECT_EQ(boxes.Texts()[0].toStdString(),
            QString("Der Druckserver „%1“ antwortet nicht. Der Ergebnisbogen wurde nicht gedruckt.")
                .arg(env_["CUPS_SERVER"])
                .toStdString());
  EXPECT_GE(boxAfter, kBound);
  EXPECT_LT(boxAfter, kBound + 2500) << "the box came late";
  EXPECT_GE(secondsAtBox - secondsAtClick, 2) << "the clock stood still while the job was handed over";
  EXPECT_FALSE(hintBefore) << "the hint came at once";
  EXPECT_TRUE(hintDuring) << "no hint while the sheet was handed over";
  EXPECT_FALSE(hintAfter) << "the hint stayed with the box";
  EXPECT_EQ(Jobs(), QStringList()) << "a job was taken";
}

// While the job is handed over (the server held up until the student has
// clicked again), the finish screen's buttons are handled: a second "beenden
// und drucken" is refused, "beenden ohne zu drucken" ends the program once the
// print handler has returned. Either way the server has exactly one job.
struct ClickDuring {
  const char* name;
  TButton* TForm25::*button;
  const char* box;  // the box of the second click, or empty
};

void PrintTo(const ClickDuring& c, std::ostream* os) { *os << c.name; }

class CupsClickDuringHandOver : public CupsPrint, public ::testing::WithParamInterface<ClickDuring> {};

TEST_P(CupsClickDuringHandOver, TheSheetIsHandedOverOnceAndTheProgramEnds) {
  StartServer("capture");
  if (IsSkipped() || HasFatalFailure()) return;
  MessageBoxWatcher boxes;
  bool printingAtSecondClick = false;
  bool endedInside = true;
  int exitCode = RunToTheEnd("Kim", [&] {
    Admin("freeze");
    QTimer::singleShot(TPrinter::kHintDelayMs + 200, [&] {
      printingAtSecondClick = Printer()->Printing();
      ClickOn(Form25->*GetParam().button);
      Admin("thaw");
    });
    ClickOn(Form25->Button1);
    endedInside = false;  // the print handler returned
  });
  EXPECT_TRUE(printingAtSecondClick) << "the second click came after the hand-over";
  EXPECT_FALSE(endedInside);
  EXPECT_EQ(exitCode, 0);
  if (*GetParam().box) {
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_EQ(boxes.Texts()[0].toStdString(), GetParam().box);
  } else {
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(" | ").toStdString();
  }
  QString error;
  EXPECT_FALSE(Page(&error).isEmpty()) << error.toStdString();
  EXPECT_EQ(Jobs().size(), 1) << Jobs().join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    SecondClicks, CupsClickDuringHandOver,
    ::testing::Values(ClickDuring{"print_again", &TForm25::Button1,
                                  "Es wird gerade gedruckt. Bitte warte, bis der Ausdruck an den Drucker übergeben ist."},
                      ClickDuring{"end_without_printing", &TForm25::Button3, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
