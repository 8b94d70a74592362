// The result sheet through a real CUPS server: the whole program runs its
// event loop, the student clicks "beenden und drucken", the job goes to the
// default destination (a cups-pdf queue set up by cups-start.sh), and the page
// is read back from the PDF printer's output folder by OCR, since the PDF
// printer's own text layer is not readable.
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

const QString kScripts = QStringLiteral(PRINT_SCRIPTS_DIR);
const QString kState = QStringLiteral(CUPS_STATE_DIR);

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

class CupsPrint : public AppFixture {
 protected:
  void SetUp() override {
    if (!QFileInfo::exists(kState + "/ready"))
      GTEST_SKIP() << "no CUPS queue: cups-start.sh did not set one up (it needs root or passwordless sudo)";
    ASSERT_TRUE(dir_.isValid());
    Printer()->SetPdfOutput(QString());
    AppFixture::SetUp();
    // Everything that cups-pdf writes from now on is newer than this file.
    stamp_ = dir_.filePath("stamp");
    QFile f(stamp_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QThread::msleep(20);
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

  // The text of a PDF page as OCR reads it: rendered at 150 dpi, read by
  // tesseract with the German and English models.
  QString ReadPage(const QString& pdf) {
    QString png = dir_.filePath("page");
    ProcessResult render = Exec("pdftoppm", {"-r", "150", "-png", "-singlefile", pdf, png});
    EXPECT_EQ(render.exitCode, 0) << render.err.toStdString();
    ProcessResult ocr = Exec("tesseract", {png + ".png", "-", "-l", "deu+eng"});
    EXPECT_EQ(ocr.exitCode, 0) << ocr.err.toStdString();
    return ocr.out;
  }

  QString NewestPdf(int timeoutSeconds) {
    ProcessResult newest = Exec(kScripts + "/cups-pdf-newest.sh",
                      {"--newer", stamp_, "--timeout", QString::number(timeoutSeconds)});
    return newest.exitCode == 0 ? newest.out.trimmed() : QString();
  }

  QTemporaryDir dir_;
  QString stamp_;
};

TEST_F(CupsPrint, TheSheetComesOutOfTheDefaultPrinterWithNameScoreDateAndTime) {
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

  QString pdf = NewestPdf(60);
  ASSERT_FALSE(pdf.isEmpty()) << "no page came out of the PDF printer";
  // cups-pdf names the file after the job: the program's title, not the name.
  QString file = QFileInfo(pdf).fileName();
  EXPECT_TRUE(file.startsWith("Englisch_Einstufung")) << file.toStdString();
  EXPECT_FALSE(file.contains("Lena")) << file.toStdString();

  QString text = ReadPage(pdf);
  SCOPED_TRACE("OCR: " + text.toStdString());
  EXPECT_TRUE(text.contains("Lena Müller"));
  EXPECT_TRUE(text.contains("hat beim Einstufungsprogramm"));
  EXPECT_TRUE(text.contains("ENGLISCH"));
  EXPECT_TRUE(text.contains(QRegularExpression(R"(^\s*42\s*$)", QRegularExpression::MultilineOption)));
  EXPECT_TRUE(text.contains(DateLine)) << DateLine.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression(R"(benötigte Zeit:\s*12\s*:\s*5\b)")));
}

TEST_F(CupsPrint, WithoutADefaultDestinationTheFinishScreenStaysAndEndsWithoutPrinting) {
  ProcessResult removed = Exec(kScripts + "/cups-queue.sh", {"remove", kState});
  ASSERT_EQ(removed.exitCode, 0) << removed.err.toStdString();
  // The queue comes back for whatever runs next.
  struct Restore {
    ~Restore() {
      ProcessResult added = Exec(kScripts + "/cups-queue.sh", {"add", kState});
      EXPECT_EQ(added.exitCode, 0) << added.err.toStdString();
    }
  } restore;
  if (!QPrinterInfo::defaultPrinter().isNull())
    GTEST_SKIP() << "this server has a default destination the test did not set up: "
                 << QPrinterInfo::defaultPrinterName().toStdString();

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
  EXPECT_TRUE(NewestPdf(2).isEmpty()) << "a page was printed";
}

}  // namespace
