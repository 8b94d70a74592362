// The result sheet through a real CUPS server: the whole program runs its
// event loop, the student clicks "beenden und drucken", the job goes to the
// default destination of a private CUPS server of the test's own
// (private_cups.py, which runs the server while the test keeps its input
// open), and what became of it is read from that server's own records and
// from the document its printer received.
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
#include <QThread>

#include <pwd.h>
#include <unistd.h>

#include <memory>

#include "support/AppFixture.h"
#include "support/PrivateServers.h"

#include "core/Unit1.h"
#include "platform/Printers.h"
#include "results/Unit24.h"
#include "results/Unit25.h"

namespace {

const QString kPython = QStringLiteral(PYTHON_EXECUTABLE);
// The print server's helper, run as a module of the tests' package from the
// source folder.
const QStringList kPrivateCups{QStringLiteral("-m"), QStringLiteral("tests.print.private_cups")};
const QString kSources = QStringLiteral(SOURCE_DIR);
const QString kServers = QStringLiteral(CUPS_TEST_DIR);
constexpr int kSkipped = 77;
constexpr int kServerStartMs = 120000;

struct ProcessResult {
  int exitCode;
  QString out;
  QString err;
};

ProcessResult Exec(const QString& program, const QStringList& args, int timeoutMs = 90000) {
  QProcess p;
  p.setWorkingDirectory(kSources);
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

QLabel* HandOverHint() { return Application->Stage()->findChild<QLabel*>(QStringLiteral("HandOverHint")); }

class CupsPrint : public AppFixture {
 protected:
  // Starts the test's own server with a queue of that kind as its default
  // destination, and points this process (the program) at it. The server
  // runs until TearDown closes the helper's input, or until this process
  // ends, however it ends.
  void StartServer(const char* queue, const QStringList& options = {}) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = kServers + "/" + QString::fromLatin1(test->test_suite_name()).replace('/', '_') + "." +
              QString::fromLatin1(test->name()).replace('/', '_');
    server_ = std::make_unique<QProcess>();
    server_->setWorkingDirectory(kSources);
    server_->start(kPython,
                   kPrivateCups + QStringList{"serve", folder_, "--queue", QString::fromLatin1(queue)} + options);
    QByteArray named;
    QElapsedTimer waited;
    waited.start();
    while (!named.endsWith("READY\n") && server_->state() != QProcess::NotRunning &&
           waited.elapsed() < kServerStartMs) {
      server_->waitForReadyRead(1000);
      named += server_->readAllStandardOutput();
    }
    if (!named.endsWith("READY\n")) {
      server_->waitForFinished(kServerStartMs);
      const QString err = QString::fromUtf8(server_->readAllStandardError());
      const bool skipped = server_->exitStatus() == QProcess::NormalExit && server_->exitCode() == kSkipped;
      server_.reset();
      if (skipped) GTEST_SKIP() << err.trimmed().toStdString();
      FAIL() << "the print server did not start: " << err.toStdString();
    }
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    for (const QString& line : QString::fromUtf8(named).split('\n', Qt::SkipEmptyParts)) {
      if (line == QLatin1String("READY")) continue;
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
    if (server_) {
      server_->closeWriteChannel();
      EXPECT_TRUE(server_->waitForFinished(60000)) << "the print server did not stop";
      EXPECT_EQ(server_->exitCode(), 0) << server_->readAllStandardError().toStdString();
      server_.reset();
    }
  }

  // Changes the server or its queue (private_cups.py admin).
  void Admin(const QString& change) {
    ProcessResult r = Exec(kPython, kPrivateCups + QStringList{"admin", folder_, change});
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
    ProcessResult page = Exec(kPython, kPrivateCups + QStringList{"page", folder_, "--timeout", "60"});
    *error = page.err;
    return page.exitCode == 0 ? page.out.trimmed() : QString();
  }

  // Every job in the server's own records, one lpstat line each.
  QStringList Jobs() {
    ProcessResult jobs = Exec(kPython, kPrivateCups + QStringList{"jobs", folder_});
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
  QStringList Captured() { return QDir(env_["CUPS_SERVERROOT"] + "/captured").entryList({"*.doc"}, QDir::Files); }

  // The finish screen as a failed print must leave it: on top, the name as
  // typed, no job running, the program alive.
  bool FinishScreenStays(const QString& name) {
    return !app_->Terminated() && Top() == Form25 && Form25->Edit1->Text() == name && !Printer()->Printing();
  }

  QTemporaryDir dir_;
  QString folder_;
  QMap<QString, QString> env_;
  std::unique_ptr<QProcess> server_;  // private_cups.py serve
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
  const char* box;           // the box's text; %1 stands for the server's socket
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
              "Der Drucker „SHEET“ hat den Druckauftrag abgelehnt. Der Ergebnisbogen ist größer, als der Druckserver "
              "annimmt."}),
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
    ::testing::Values(
        ClickDuring{"print_again", &TForm25::Button1,
                    "Es wird gerade gedruckt. Bitte warte, bis der Ausdruck an den Drucker übergeben ist."},
        ClickDuring{"end_without_printing", &TForm25::Button3, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the upload
//
// Faults at the upload itself, between the server and the program: a
// loopback proxy (ipp_proxy.py) in front of the test's server cuts, silences,
// freezes or delays the connection when the document's request arrives, or
// the server is killed then. Whatever happens, the sheet counts as printed
// only with the server's answer to the upload: the box names the cause, the
// finish screen stays with the name, and the server's records hold no job
// waiting for a document that never came.

class CupsUpload : public CupsPrint {
 protected:
  void TearDown() override {
    proxy_.reset();  // the helper stops the proxy
    if (frozen_) Admin("thaw");
    CupsPrint::TearDown();
  }

  // The server's scheduler, by its process id.
  QString CupsdPid() {
    QFile record(folder_ + "/server.json");
    if (!record.open(QIODevice::ReadOnly)) return QString();
    return QString::number(QJsonDocument::fromJson(record.readAll()).object()["cupsd"].toInt());
  }

  // Puts the proxy between the program and the server: it acts on the first
  // request of `operation` as `action` says (ipp_proxy.py, started and
  // stopped by the tests' server helper).
  void StartProxy(const QString& operation, QString action) {
    action.replace("PID", CupsdPid());
    frozen_ = action.startsWith("freeze");
    proxy_ = std::make_unique<support::PrivateIppProxy>(env_["CUPS_SERVER"].toStdString(),
                                                        (dir_.path() + "/proxy.sock").toStdString(),
                                                        operation.toStdString(), action.toStdString());
    proxySocket_ = QString::fromStdString(proxy_->Socket());
    ASSERT_FALSE(proxySocket_.isEmpty()) << "the proxy did not start";
    qputenv("CUPS_SERVER", proxySocket_.toLocal8Bit());
  }

  // Whether the proxy acted: it says so as it acts, before the program can
  // see what it did.
  bool Triggered() { return proxy_->Triggered(20000); }

  // Jobs not yet completed, asked of the server itself, waited for while the
  // server may still be working through a job being cancelled.
  QStringList PendingAfter(int ms) {
    QElapsedTimer waited;
    waited.start();
    QStringList waiting = Pending();
    while (!waiting.isEmpty() && waited.elapsed() < ms) {
      QThread::msleep(100);
      waiting = Pending();
    }
    return waiting;
  }

  std::unique_ptr<support::PrivateIppProxy> proxy_;
  QString proxySocket_;
  bool frozen_ = false;
};

struct UploadFault {
  const char* name;
  const char* action;  // of ipp_proxy.py at Send-Document
  int boundMs;         // the hand-over's bound
  const char* box;     // %1: the server the program was pointed at
};

class CupsUploadFault : public CupsUpload, public ::testing::WithParamInterface<UploadFault> {};

TEST_P(CupsUploadFault, TheSheetCountsAsPrintedOnlyWithTheServersAnswer) {
  const UploadFault& fault = GetParam();
  StartServer("capture");
  if (IsSkipped() || HasFatalFailure()) return;
  StartProxy("send-document", fault.action);
  if (HasFatalFailure()) return;
  const bool killed = QString(fault.action).startsWith("kill");
  Printer()->SetHandOverBound(fault.boundMs);
  MessageBoxWatcher boxes;
  bool stayed = false, triggered = false;
  qint64 boxAfter = -1;
  QElapsedTimer clicked;
  boxes.OnBox([&](MessageBoxWidget*) {
    if (boxAfter < 0) boxAfter = clicked.elapsed();
  });
  int exitCode = RunToTheEnd("Jonas Weiß", [&] {
    clicked.start();
    ClickOn(Form25->Button1);
    stayed = FinishScreenStays("Jonas Weiß");
    triggered = Triggered();
    if (frozen_) {
      Admin("thaw");
      frozen_ = false;
    }
    if (killed) {
      ClickOn(Form25->Button3);
      return;
    }
    // The student tries again; the proxy passes this one.
    boxes.OnBox(nullptr);
    ClickOn(Form25->Button1);
  });
  EXPECT_TRUE(triggered) << "the upload never reached the proxy";
  EXPECT_TRUE(stayed) << "the program did not stay on the finish screen with the name";
  ASSERT_GE(boxes.Texts().size(), 1);
  EXPECT_EQ(boxes.Texts()[0].toStdString(), QString(fault.box).arg(proxySocket_).toStdString());
  EXPECT_LE(boxAfter, fault.boundMs + 1500) << "the box came after the bound";
  EXPECT_EQ(exitCode, 0);
  if (killed) {
    EXPECT_EQ(Captured(), QStringList()) << "a document was printed";
    return;
  }
  // The second click printed, once: the program ended without another box.
  EXPECT_EQ(boxes.Texts().size(), 1) << boxes.Texts().join(" | ").toStdString();
  // The first job was taken back, at the latest by the second click: nothing
  // waits for a document.
  qputenv("CUPS_SERVER", env_["CUPS_SERVER"].toLocal8Bit());
  EXPECT_EQ(PendingAfter(15000), QStringList()) << "a job was left waiting for its document";
  EXPECT_EQ(Captured().size(), 1) << Captured().join(" ").toStdString();
  QStringList jobs = Jobs();
  ASSERT_EQ(jobs.size(), 2) << jobs.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    CupsUploads, CupsUploadFault,
    ::testing::Values(
        UploadFault{"connection_closed", "cut", 20000,
                    "Die Verbindung zum Druckserver „%1“ ist abgebrochen, der Ergebnisbogen wurde nicht gedruckt."},
        UploadFault{"server_killed", "kill:PID", 20000,
                    "Die Verbindung zum Druckserver „%1“ ist abgebrochen, der Ergebnisbogen wurde nicht gedruckt."},
        UploadFault{"connection_half_open", "halfopen", 4000,
                    "Der Druckserver „%1“ antwortet nicht. Der Ergebnisbogen wurde nicht gedruckt."},
        UploadFault{"server_frozen", "freeze:PID", 4000,
                    "Der Druckserver „%1“ antwortet nicht. Der Ergebnisbogen wurde nicht gedruckt."},
        // The program's own bound, 20 s, against a server 25 s late.
        UploadFault{"server_answers_after_25_s", "delay:25", TPrinter::kHandOverBoundMs,
                    "Der Druckserver „%1“ antwortet nicht. Der Ergebnisbogen wurde nicht gedruckt."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the queue
//
// Queues that do not let this user print, and defaults the server lacks: a
// German message of their own, no server words in English, no job.

struct QueueRefusal {
  const char* name;
  const char* policy;     // private_cups.py start --policy
  const char* change;     // private_cups.py admin
  const char* lpoptions;  // the user's ~/.cups/lpoptions, in a home of the test's own
  const char* lpdest;     // LPDEST
  const char* box;        // %1: the user's name
};

class CupsQueueRefusal : public CupsPrint, public ::testing::WithParamInterface<QueueRefusal> {
 protected:
  void TearDown() override {
    if (!home_.isNull()) qputenv("HOME", home_);
    qunsetenv("LPDEST");
    CupsPrint::TearDown();
  }
  QByteArray home_;
};

TEST_P(CupsQueueRefusal, TheBoxSaysWhatTheTeacherDoesAndNoJobIsLeft) {
  const QueueRefusal& row = GetParam();
  StartServer("capture", *row.policy ? QStringList{"--policy", row.policy} : QStringList());
  if (IsSkipped() || HasFatalFailure()) return;
  if (*row.change) Admin(row.change);
  if (*row.lpoptions) {
    home_ = qgetenv("HOME");
    const QString home = dir_.path() + "/home";
    ASSERT_TRUE(QDir().mkpath(home + "/.cups"));
    QFile options(home + "/.cups/lpoptions");
    ASSERT_TRUE(options.open(QIODevice::WriteOnly));
    options.write(row.lpoptions);
    options.close();
    qputenv("HOME", home.toLocal8Bit());
  }
  if (*row.lpdest) qputenv("LPDEST", row.lpdest);
  MessageBoxWatcher boxes;
  bool stayed = false;
  int exitCode = RunToTheEnd("Mia", [&] {
    ClickOn(Form25->Button1);
    stayed = FinishScreenStays("Mia");
    ClickOn(Form25->Button3);
  });
  EXPECT_TRUE(stayed);
  EXPECT_EQ(exitCode, 0);
  ASSERT_EQ(boxes.Texts().size(), 1);
  // The job is the running user's, by name.
  const passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  QString expected = QString(row.box);
  if (expected.contains("%1")) expected = expected.arg(QString::fromLocal8Bit(user->pw_name));
  EXPECT_EQ(boxes.Texts()[0].toStdString(), expected.toStdString());
  for (const char* english : {"Unauthorized", "Forbidden", "allowed", "not ", "printer"})
    EXPECT_FALSE(boxes.Texts()[0].contains(english)) << "English server words: " << boxes.Texts()[0].toStdString();
  EXPECT_EQ(Pending(), QStringList()) << "a job was taken";
  EXPECT_EQ(Captured(), QStringList()) << "a document was printed";
}

INSTANTIATE_TEST_SUITE_P(
    CupsQueues, CupsQueueRefusal,
    ::testing::Values(
        QueueRefusal{"needs_a_login", "login", "", "", "",
                     "Der Drucker „SHEET“ verlangt eine Anmeldung mit Benutzername und Kennwort, darum wurde der "
                     "Ergebnisbogen nicht gedruckt. Bitte richten Sie als Standarddrucker einen Drucker ein, der "
                     "ohne Anmeldung druckt."},
        QueueRefusal{"allows_another_user_only", "", "allow-other", "", "",
                     "Der Drucker „SHEET“ lässt den Benutzer „%1“ nicht drucken, darum wurde der Ergebnisbogen nicht "
                     "gedruckt. Bitte richten Sie als Standarddrucker einen Drucker ein, an dem dieser Benutzer ohne "
                     "Anmeldung drucken darf."},
        QueueRefusal{"lpoptions_default_the_server_lacks", "", "", "Default NOSUCH\n", "",
                     "Der Standarddrucker „NOSUCH“ ist auf dem Druckserver nicht eingerichtet, darum kann nichts "
                     "gedruckt werden."},
        QueueRefusal{"lpdest_the_server_lacks", "", "", "", "NOSUCH/kopie",
                     "Der Standarddrucker „NOSUCH“ ist auf dem Druckserver nicht eingerichtet, darum kann nichts "
                     "gedruckt werden."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- reprinting
//
// After a paper jam or an empty tray the sheet's job is still on the server:
// the commands the teacher's page gives find it among the completed jobs and
// print it again.
TEST_F(CupsPrint, ACompletedSheetIsPrintedAgainByItsJobNumber) {
  StartServer("capture");
  if (IsSkipped() || HasFatalFailure()) return;
  MessageBoxWatcher boxes;
  int exitCode = RunToTheEnd("Lena", [] { ClickOn(Form25->Button1); });
  ASSERT_EQ(exitCode, 0);
  QString error;
  ASSERT_FALSE(Page(&error).isEmpty()) << error.toStdString();
  // lpstat -W completed -o: "SHEET-123 user 4096 date"
  ProcessResult completed = Exec("lpstat", {"-W", "completed", "-o"});
  ASSERT_EQ(completed.exitCode, 0) << completed.err.toStdString();
  QRegularExpressionMatch job =
      QRegularExpression("^SHEET-(\\d+) ", QRegularExpression::MultilineOption).match(completed.out);
  ASSERT_TRUE(job.hasMatch()) << completed.out.toStdString();
  // The first print's document is set aside: the reprint writes it anew.
  const QString doc = env_["CUPS_SERVERROOT"] + "/captured/job-" + job.captured(1) + ".doc";
  ASSERT_TRUE(QFile::remove(doc)) << doc.toStdString();
  ProcessResult again = Exec("lp", {"-i", job.captured(1), "-H", "restart"});
  ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
  QElapsedTimer waited;
  waited.start();
  while (!QFile::exists(doc) && waited.elapsed() < 30000) QThread::msleep(100);
  EXPECT_TRUE(QFile::exists(doc)) << "the job did not print again";
  EXPECT_EQ(Jobs().size(), 1) << "a new job instead of the old one: " << Jobs().join("\n").toStdString();
}

// ---------------------------------------------------------------- no library
//
// Without a print library that loads (not installed, or broken): the box says
// so in German and the finish screen stays. Run with a stand-in libcups.so.2
// first on LD_LIBRARY_PATH (ctest's print.NoPrintLibrary).
class NoPrintLibrary : public AppFixture {};

TEST_F(NoPrintLibrary, TheBoxNamesThePackageAndTheFinishScreenStays) {
  if (!qEnvironmentVariable("LD_LIBRARY_PATH").split(':').contains(QStringLiteral(STUB_LIBCUPS_DIR)))
    GTEST_SKIP() << "runs with " << STUB_LIBCUPS_DIR << " on LD_LIBRARY_PATH";
  Printer()->SetPdfOutput(QString());
  MessageBoxWatcher boxes;
  Form24->Show();
  ClickOn(Form24->Button1);
  Form25->Edit1->SetText("Lena");
  ClickOn(Form25->Button1);
  EXPECT_EQ(boxes.Texts(),
            QStringList{QStringLiteral("Die Druckbibliothek libcups (Paket libcups2) ist nicht installiert "
                                       "oder lässt sich nicht laden, darum kann nichts gedruckt werden.")});
  EXPECT_FALSE(app_->Terminated());
  EXPECT_EQ(Top(), Form25);
  EXPECT_EQ(Form25->Edit1->Text(), "Lena");
  EXPECT_FALSE(Printer()->Printing());
}

}  // namespace
