// The result sheet through a real CUPS server: the whole program runs its
// event loop, the student clicks "beenden und drucken", the job goes to the
// default destination of a private CUPS server of the test's own
// (private_cups.py), and the page is read back from where that server's
// printer put it.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/AppFixture.h"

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

// The kinds of queue of the private server (private_cups.py --queue).
struct Queue {
  const char* kind;
  // The printer's page keeps the program's text: read from its text layer.
  // Otherwise (the PDF printer draws the text anew, as shapes, and its text
  // layer comes back garbled) the page is read by OCR, its words only.
  bool textLayer;
};

class CupsPrint : public AppFixture {
 protected:
  // Starts the test's own server with a queue of that kind as its default
  // destination, and points this process (the program) at it.
  void StartServer(const char* queue) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = kServers + "/" + QString::fromLatin1(test->test_suite_name()).replace('/', '_') + "." +
              QString::fromLatin1(test->name()).replace('/', '_');
    ProcessResult started = Exec(kPython, {kPrivateCups, "start", folder_, "--queue", QString::fromLatin1(queue)});
    if (started.exitCode == kSkipped) GTEST_SKIP() << started.err.trimmed().toStdString();
    ASSERT_EQ(started.exitCode, 0) << started.err.toStdString();
    started_ = true;
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    for (const QString& line : started.out.split('\n', Qt::SkipEmptyParts)) {
      const qsizetype eq = line.indexOf('=');
      ASSERT_GT(eq, 0) << line.toStdString();
      qputenv(line.left(eq).toLocal8Bit().constData(), line.mid(eq + 1).toLocal8Bit());
    }
    ASSERT_TRUE(dir_.isValid());
    Printer()->SetPdfOutput(QString());
    AppFixture::SetUp();
  }

  void SetUp() override {}  // each test starts its server first

  void TearDown() override {
    AppFixture::TearDown();
    if (started_) {
      ProcessResult stopped = Exec(kPython, {kPrivateCups, "stop", folder_});
      EXPECT_EQ(stopped.exitCode, 0) << stopped.err.toStdString();
    }
  }

  // The student's end of the run, in the program's own event loop: the result
  // screen, "weiter", the name, then `click` on the finish screen.
  int RunToTheEnd(const QString& name, std::function<void()> click) {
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

  // The text of the page: its text layer, or what OCR reads of it rendered at
  // 150 dpi (tesseract with the German and English models).
  QString ReadPage(const QString& pdf, bool textLayer) {
    if (textLayer) {
      ProcessResult text = Exec("pdftotext", {"-layout", pdf, "-"});
      EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
      return text.out;
    }
    QString png = dir_.filePath("page");
    ProcessResult render = Exec("pdftoppm", {"-r", "150", "-png", "-singlefile", pdf, png});
    EXPECT_EQ(render.exitCode, 0) << render.err.toStdString();
    ProcessResult ocr = Exec("tesseract", {png + ".png", "-", "-l", "deu+eng"});
    EXPECT_EQ(ocr.exitCode, 0) << ocr.err.toStdString();
    return ocr.out;
  }

  // The document of the server's one job, once the job is complete.
  QString Page(QString* error) {
    ProcessResult page = Exec(kPython, {kPrivateCups, "page", folder_, "--timeout", "60"});
    *error = page.err;
    return page.exitCode == 0 ? page.out.trimmed() : QString();
  }

  QString Jobs() {
    ProcessResult jobs = Exec(kPython, {kPrivateCups, "jobs", folder_});
    EXPECT_EQ(jobs.exitCode, 0) << jobs.err.toStdString();
    return jobs.out.trimmed();
  }

  QTemporaryDir dir_;
  QString folder_;
  bool started_ = false;
};

class CupsSheet : public CupsPrint, public ::testing::WithParamInterface<Queue> {};

TEST_P(CupsSheet, TheSheetComesOutOfTheDefaultPrinterAndReadsBack) {
  StartServer(GetParam().kind);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_FALSE(QPrinterInfo::defaultPrinter().isNull());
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

  QString error;
  QString pdf = Page(&error);
  ASSERT_FALSE(pdf.isEmpty()) << "no page came out of the printer: " << error.toStdString();
  // The job is named after the program's title, not the student.
  QString file = QFileInfo(pdf).fileName();
  EXPECT_TRUE(file.contains("englisch_einstufung", Qt::CaseInsensitive)) << file.toStdString();
  EXPECT_FALSE(file.contains("Lena")) << file.toStdString();

  QString text = ReadPage(pdf, GetParam().textLayer);
  SCOPED_TRACE("page: " + text.toStdString());
  EXPECT_TRUE(text.contains("Lena Müller"));
  EXPECT_TRUE(text.contains("hat beim Einstufungsprogramm"));
  EXPECT_TRUE(text.contains("ENGLISCH"));
  // OCR misreads lone digits (a 4 as "/", a 0 as "O"): the numbers are read
  // where the page keeps the program's text.
  if (!GetParam().textLayer) return;
  EXPECT_TRUE(text.contains(QRegularExpression(R"(^\s*42\s*$)", QRegularExpression::MultilineOption)));
  EXPECT_TRUE(text.contains(DateLine)) << DateLine.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression(R"(benötigte Zeit:\s*12\s*:\s*5\b)")));
}

INSTANTIATE_TEST_SUITE_P(Queues, CupsSheet,
                         ::testing::Values(Queue{"pdf", false}, Queue{"everywhere", true}),
                         [](const auto& info) { return std::string(info.param.kind); });

TEST_F(CupsPrint, WithoutADefaultDestinationTheFinishScreenStaysAndEndsWithoutPrinting) {
  StartServer("none");
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(QPrinterInfo::defaultPrinter().isNull()) << QPrinterInfo::defaultPrinterName().toStdString();

  MessageBoxWatcher boxes;
  bool stayed = false;
  int exitCode = RunToTheEnd("Jonas", [&] {
    ClickOn(Form25->Button1);
    stayed = !app_->Terminated() && Top() == Form25 && Form25->Edit1->Text() == "Jonas" &&
             !Printer()->Printing();
    ClickOn(Form25->Button3);
  });
  EXPECT_TRUE(stayed) << "after the failed print the finish screen was not left as it was";
  EXPECT_EQ(exitCode, 0);
  ASSERT_EQ(boxes.Texts().size(), 1);
  EXPECT_EQ(boxes.Texts()[0].toStdString(),
            "Es ist kein Standarddrucker eingerichtet, darum kann nichts gedruckt werden.");
  EXPECT_EQ(Jobs(), QString()) << "a job was sent";
}

}  // namespace
