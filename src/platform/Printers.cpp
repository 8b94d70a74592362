#include "platform/Printers.h"

#include <cups/cups.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <chrono>
#include <thread>

#include "platform/Classes.h"
#include "platform/Forms.h"

namespace {

QString ProgramTitle() {
  if (Application && !Application->Title().isEmpty()) return Application->Title();
  return QGuiApplication::applicationDisplayName();
}

using Clock = std::chrono::steady_clock;

// One hand-over of a document to the print server. The GUI thread fills in
// the request and waits; the worker thread talks to the server and writes the
// outcome; `done` is set last. Shared by both, so that a worker the GUI has
// given up on still has it.
struct HandOverState {
  enum class Outcome { HandedOver, NoDefault, Unreachable, NotAnswering, NotAccepting, Refused };

  // The request.
  QByteArray document;
  QByteArray title;
  Clock::time_point deadline;

  // Set by the GUI thread when it no longer waits.
  std::atomic<bool> cancelled{false};
  // Held by the worker while it wakes the GUI thread; the GUI thread sets
  // `abandoned` under it, after which the worker touches nothing of the GUI's
  // (which may be gone by the time it ends).
  std::mutex wake;
  bool abandoned = false;
  // Set by the worker when the server did not answer in time.
  std::atomic<bool> timedOut{false};
  std::atomic<bool> done{false};

  // The outcome, valid once done.
  Outcome outcome = Outcome::Refused;
  QString server;   // where the server is (a host name or a socket's path)
  QString printer;  // the default destination, once known
  QString reason;   // the server's own words on a refused job
  int job = 0;
};

// libcups calls this whenever it has waited a while on the server; 0 ends the
// wait as a time-out.
int KeepWaiting(http_t* /*http*/, void* data) {
  auto* state = static_cast<HandOverState*>(data);
  if (state->cancelled) return 0;
  if (Clock::now() >= state->deadline) {
    state->timedOut = true;
    return 0;
  }
  return 1;
}

int MillisecondsLeft(const HandOverState& state) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(state.deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// The whole conversation with the print server, on the worker thread: the
// default destination, the job, its one document. Every step's status is
// checked; libcups keeps its last error per thread.
void TalkToServer(HandOverState& s) {
  using Outcome = HandOverState::Outcome;
  // A server that asks for a password is told none: libcups would otherwise
  // ask on the terminal the program was started from, if any, and wait.
  cupsSetPasswordCB2([](const char*, http_t*, const char*, const char*, void*) -> const char* { return nullptr; },
                     nullptr);
  int neverCancel = 0;
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              std::min(MillisecondsLeft(s), 10000), &neverCancel);
  if (!http) {
    s.outcome = Clock::now() >= s.deadline ? Outcome::NotAnswering : Outcome::Unreachable;
    return;
  }
  // Every wait on the server ends at the deadline: each wait checks it every
  // quarter of a second.
  httpSetTimeout(http, 0.25, KeepWaiting, &s);

  // The server lost in the middle of a step (it ended, or its connection
  // broke) is unreachable; one that let the deadline pass is not answering.
  auto serverFault = [&]() -> bool {
    if (s.timedOut || s.cancelled) {
      s.outcome = Outcome::NotAnswering;
      return true;
    }
    if (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || httpError(http) != 0) {
      s.outcome = Outcome::Unreachable;
      return true;
    }
    return false;
  };

  cups_dest_t* dest = cupsGetNamedDest(http, nullptr, nullptr);
  if (!dest) {
    // libcups reports any failure of the look-up as "no default destination":
    // the connection's own state tells a server that went away or let the time
    // pass.
    if (s.timedOut || s.cancelled) s.outcome = Outcome::NotAnswering;
    else if (httpError(http) != 0) s.outcome = Outcome::Unreachable;
    else s.outcome = Outcome::NoDefault;
    httpClose(http);
    return;
  }
  s.printer = QString::fromUtf8(dest->name);
  const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  if (accepting && strcmp(accepting, "false") == 0) {
    s.outcome = Outcome::NotAccepting;
    cupsFreeDests(1, dest);
    httpClose(http);
    return;
  }

  const QByteArray name = dest->name;
  cupsFreeDests(1, dest);
  auto refused = [&]() {
    if (serverFault()) return;
    ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) {
      s.outcome = Outcome::NotAccepting;
      return;
    }
    s.outcome = Outcome::Refused;
    s.reason = QString::fromUtf8(cupsLastErrorString()).trimmed();
    if (s.reason.isEmpty()) s.reason = QString::fromUtf8(ippErrorString(status));
  };

  s.job = cupsCreateJob(http, name.constData(), s.title.constData(), 0, nullptr);
  if (s.job <= 0 || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
    refused();
    s.job = 0;
    httpClose(http);
    return;
  }
  bool sent = cupsStartDocument(http, name.constData(), s.job, s.title.constData(), CUPS_FORMAT_PDF, 1) ==
                  HTTP_STATUS_CONTINUE &&
              cupsWriteRequestData(http, s.document.constData(), static_cast<size_t>(s.document.size())) ==
                  HTTP_STATUS_CONTINUE;
  // Ends the request even after a failed write, so that its status is read.
  ipp_status_t finished = cupsFinishDocument(http, name.constData());
  if (sent && finished <= IPP_STATUS_OK_EVENTS_COMPLETE) {
    s.outcome = Outcome::HandedOver;
    httpClose(http);
    return;
  }
  refused();
  // A job without its document is of no use to anyone: taken back, where the
  // server still answers.
  if (!s.timedOut && !s.cancelled) cupsCancelJob2(http, name.constData(), s.job, 0);
  s.job = 0;
  httpClose(http);
}

QString ErrorText(const HandOverState& s) {
  using Outcome = HandOverState::Outcome;
  switch (s.outcome) {
    case Outcome::HandedOver:
      break;
    case Outcome::NoDefault:
      return QStringLiteral("Es ist kein Standarddrucker eingerichtet, darum kann nichts gedruckt werden.");
    case Outcome::Unreachable:
      return QStringLiteral("Der Druckserver „%1“ ist nicht erreichbar, darum kann nichts gedruckt werden.")
          .arg(s.server);
    case Outcome::NotAnswering:
      return QStringLiteral(
                 "Der Druckserver „%1“ antwortet nicht. Der Ergebnisbogen wurde nicht gedruckt.")
          .arg(s.server);
    case Outcome::NotAccepting:
      return QStringLiteral("Der Drucker „%1“ nimmt zurzeit keine Druckaufträge an, darum kann nichts gedruckt werden.")
          .arg(s.printer);
    case Outcome::Refused:
      return QStringLiteral("Der Drucker „%1“ hat den Druckauftrag abgelehnt: %2").arg(s.printer, s.reason);
  }
  return QString();
}

// The hint on the screen while a hand-over takes long: a framed line near the
// top of the stage, above the screen's controls and beneath any message box.
class HintPanel {
 public:
  void Show() {
    QWidget* stage = Application ? Application->Stage() : nullptr;
    if (!stage || !stage->isVisible()) return;
    label_ = new QLabel(TPrinter::HandOverHint(), stage);
    label_->setObjectName(QStringLiteral("HandOverHint"));
    label_->setAccessibleName(label_->text());
    label_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    label_->setLineWidth(2);
    label_->setMargin(10);
    label_->setAutoFillBackground(true);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
    palette.setColor(QPalette::WindowText, Qt::black);
    label_->setPalette(palette);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(20);
    label_->setFont(font);
    label_->adjustSize();
    label_->move((stage->width() - label_->width()) / 2, 60);
    label_->show();
    label_->raise();
  }
  ~HintPanel() { delete label_.data(); }

 private:
  QPointer<QLabel> label_;
};

}  // namespace

// ---------------------------------------------------------------- TPrinterCanvas

void TPrinterCanvas::TextOut(int X, int Y, const QString& Text) {
  QPainter* painter = printer_->painter_.get();
  if (!painter) throw EPrinter(QStringLiteral("Es läuft kein Druckauftrag."));
  QFont font(font_.Name());
  font.setPointSize(font_.Size() > 0 ? font_.Size() : 1);
  // Set on a painter of the page, the point size is resolved at the page's
  // resolution.
  painter->setFont(font);
  painter->setPen(ToQColor(clWindowText));
  // Drawn at a point, a text is one line of any length; the point is its
  // baseline, one ascent below the top-left corner.
  painter->drawText(QPointF(X, Y + QFontMetricsF(painter->font(), printer_->writer_.get()).ascent()), Text);
}

// ---------------------------------------------------------------- TPrinter

TPrinter::TPrinter() : canvas_(this) {}
TPrinter::~TPrinter() = default;

QString TPrinter::HandOverHint() { return QStringLiteral("Der Ergebnisbogen wird an den Drucker übergeben …"); }

void TPrinter::BeginDoc() {
  if (Printing())
    throw EPrinter(QStringLiteral("Es wird gerade gedruckt. Bitte warte, bis der Ausdruck an den Drucker übergeben ist."));

  std::unique_ptr<QBuffer> buffer;
  std::unique_ptr<QPdfWriter> writer;
  QMarginsF margins;
  int dpi = 1200;
  if (!pdfFileName_.isEmpty()) {
    writer = std::make_unique<QPdfWriter>(pdfFileName_);
    margins = pdfMarginsMm_;
    dpi = pdfDpi_;
  } else {
    buffer = std::make_unique<QBuffer>();
    buffer->open(QIODevice::WriteOnly);
    writer = std::make_unique<QPdfWriter>(buffer.get());
  }
  writer->setResolution(dpi);
  writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins, QPageLayout::Millimeter));
  // The queue is seen by everyone on the network: the job is named after the
  // program, never after what it prints.
  writer->setTitle(title_.isEmpty() ? ProgramTitle() : title_);
  writer->setCreator(ProgramTitle());

  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(writer.get())) {
    QString where = pdfFileName_.isEmpty() ? QStringLiteral("den Drucker") : pdfFileName_;
    throw EPrinter(QStringLiteral("Der Druckauftrag für „%1“ konnte nicht gestartet werden.").arg(where));
  }
  canvas_.font_ = TPrinterFont();
  buffer_ = std::move(buffer);
  writer_ = std::move(writer);
  painter_ = std::move(painter);
  printing_ = true;
}

void TPrinter::EndJob() {
  painter_.reset();
  writer_.reset();
  buffer_.reset();
  printing_ = false;
}

void TPrinter::EndDoc() {
  if (!painter_) throw EPrinter(QStringLiteral("Es läuft kein Druckauftrag."));
  // The page is complete: from here on it is only handed over, and TextOut is
  // refused.
  bool written = painter_->end();
  painter_.reset();
  if (!pdfFileName_.isEmpty()) {
    // A file takes the page at once; pending events are handled all the same,
    // as while a job is handed over.
    QCoreApplication::processEvents();
    EndJob();
    if (!written) throw EPrinter(QStringLiteral("Der Druckauftrag konnte nicht an den Drucker übergeben werden."));
    return;
  }
  QByteArray document = buffer_->data();
  if (!written || document.isEmpty()) {
    EndJob();
    throw EPrinter(QStringLiteral("Der Druckauftrag konnte nicht an den Drucker übergeben werden."));
  }
  try {
    HandOver(document);
  } catch (...) {
    EndJob();
    throw;
  }
  EndJob();
}

void TPrinter::HandOver(const QByteArray& document) {
  auto state = std::make_shared<HandOverState>();
  state->document = document;
  state->title = (title_.isEmpty() ? ProgramTitle() : title_).toUtf8();
  state->deadline = Clock::now() + std::chrono::milliseconds(handOverBoundMs_);
  // CUPS_SERVER, client.conf or the local scheduler's socket.
  state->server = QString::fromLocal8Bit(cupsServer());

  // The worker wakes this thread's event loop when it is done.
  QCoreApplication* app = QCoreApplication::instance();
  std::thread worker([state, app] {
    TalkToServer(*state);
    state->done = true;
    std::lock_guard<std::mutex> lock(state->wake);
    if (!state->abandoned) QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
  });

  HintPanel hint;
  QTimer hintTimer;
  hintTimer.setSingleShot(true);
  QObject::connect(&hintTimer, &QTimer::timeout, [&hint] { hint.Show(); });
  hintTimer.start(kHintDelayMs);
  // libcups ends every wait at the deadline; should a step hang where it does
  // not wait through the connection (a name look-up), the GUI gives up a little
  // later and leaves the worker to end by itself.
  bool gaveUp = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&gaveUp, &state] {
    state->cancelled = true;
    gaveUp = true;
  });
  guard.start(handOverBoundMs_ + 2000);

  // The program goes on meanwhile: its events are handled here, as in a
  // nested event loop (clock ticks, repaints, clicks on the screen shown).
  while (!state->done && !gaveUp)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  hintTimer.stop();
  guard.stop();

  if (!state->done) {
    {
      std::lock_guard<std::mutex> lock(state->wake);
      state->abandoned = true;
    }
    worker.detach();
    HandOverState given;
    given.outcome = HandOverState::Outcome::NotAnswering;
    given.server = state->server;
    throw EPrinter(ErrorText(given));
  }
  worker.join();
  if (state->outcome != HandOverState::Outcome::HandedOver) throw EPrinter(ErrorText(*state));
}

int TPrinter::XDpi() const { return writer_ ? writer_->resolution() : 0; }
int TPrinter::YDpi() const { return writer_ ? writer_->resolution() : 0; }

void TPrinter::SetPdfOutput(const QString& fileName, int dpi, const QMarginsF& marginsMm) {
  pdfFileName_ = fileName;
  pdfDpi_ = dpi > 0 ? dpi : 1200;
  pdfMarginsMm_ = marginsMm;
}

TPrinter* Printer() {
  static TPrinter printer;
  return &printer;
}
