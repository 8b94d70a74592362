#include "platform/Printers.h"

// Only the declarations: libcups itself is loaded when the first sheet is
// printed (LibCups below), so that the start links nothing of it and of the
// libraries it brings (TLS, Kerberos, DNS-SD).
#include <cups/cups.h>
#include <dlfcn.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/Classes.h"
#include "platform/Forms.h"

namespace {

QString ProgramTitle() {
  if (Application && !Application->Title().isEmpty()) return Application->Title();
  return QGuiApplication::applicationDisplayName();
}

// The functions of libcups the hand-over uses, looked up once in the library
// loaded at the first print. The table is filled on the GUI thread before any
// worker starts and never changes after.
struct LibCups {
// One function a line, as clang-format would not keep them.
// clang-format off
#define EINSTUFUNG_CUPS_FUNCTIONS(X) \
  X(cupsCancelJob2) \
  X(cupsCreateJob) \
  X(cupsEncryption) \
  X(cupsFreeDests) \
  X(cupsGetDefault2) \
  X(cupsGetNamedDest) \
  X(cupsGetOption) \
  X(cupsGetResponse) \
  X(cupsLastError) \
  X(cupsServer) \
  X(cupsSetPasswordCB2) \
  X(cupsStartDocument) \
  X(cupsUser) \
  X(cupsWriteRequestData) \
  X(httpClose) \
  X(httpConnect2) \
  X(httpError) \
  X(httpGetStatus) \
  X(httpSetTimeout) \
  X(ippDelete) \
  X(ippGetStatusCode) \
  X(ippPort)
// clang-format on
#define EINSTUFUNG_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
  EINSTUFUNG_CUPS_FUNCTIONS(EINSTUFUNG_CUPS_MEMBER)
#undef EINSTUFUNG_CUPS_MEMBER
};

// The library's file name, as Debian's libcups2 installs it.
constexpr const char* kLibCupsFile = "libcups.so.2";

// Loads libcups at the first call; nullptr when it is not installed or lacks
// a function, with the loader's words in `why`.
const LibCups* LoadLibCups(QString* why) {
  static LibCups cups;
  static bool loaded = false;
  static QString failure;
  if (!loaded && failure.isEmpty()) {
    void* library = dlopen(kLibCupsFile, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      failure = QString::fromLocal8Bit(dlerror());
    } else {
      bool complete = true;
#define EINSTUFUNG_CUPS_LOOKUP(name)                                                 \
  if (complete) {                                                                    \
    cups.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));          \
    if (!cups.name) {                                                                \
      complete = false;                                                              \
      failure = QStringLiteral("%1 fehlt die Funktion %2").arg(kLibCupsFile, #name); \
    }                                                                                \
  }
      EINSTUFUNG_CUPS_FUNCTIONS(EINSTUFUNG_CUPS_LOOKUP)
#undef EINSTUFUNG_CUPS_LOOKUP
      // The library stays loaded for the rest of the run: a worker the GUI
      // has given up on may still be inside it.
      loaded = complete;
    }
  }
  if (!loaded) {
    *why = failure;
    return nullptr;
  }
  return &cups;
}

using Clock = std::chrono::steady_clock;

// One hand-over of a document to the print server. The GUI thread fills in
// the request and waits; the worker thread talks to the server and writes the
// outcome; `done` is set last. Shared by both, so that a worker the GUI has
// given up on still has it.
struct HandOverState {
  enum class Outcome {
    HandedOver,
    NoDefault,       // no default destination anywhere
    DefaultMissing,  // the default named (LPDEST, PRINTER, lpoptions) is not on the server
    Unreachable,     // no connection to the server
    Broken,          // the connection broke during the hand-over
    NotAnswering,    // the server let the bound pass
    NotAccepting,
    NeedsLogin,  // the queue asks for a user name and password
    Forbidden,   // the queue does not let this user print
    Refused,     // any other refusal, by its IPP status
  };

  explicit HandOverState(const LibCups& library) : cups(library) {}
  const LibCups& cups;

  // The request.
  QByteArray document;
  QByteArray title;
  Clock::time_point deadline;
  // A job of an earlier hand-over that could not be taken back then (its
  // server did not answer): taken back first. Cleared once it is.
  QByteArray strayPrinter;
  int strayJob = 0;

  // Set by the GUI thread when it no longer waits.
  std::atomic<bool> cancelled{false};
  // Held by the worker while it wakes the GUI thread; the GUI thread sets
  // `abandoned` under it, after which the worker touches nothing of the GUI's
  // (which may be gone by the time it ends).
  std::mutex wake;
  bool abandoned = false;
  std::atomic<bool> done{false};

  // The worker's own: the end of the wait under way, and whether it passed.
  Clock::time_point waitUntil;
  bool timedOut = false;

  // The outcome, valid once done.
  Outcome outcome = Outcome::Refused;
  ipp_status_t status = IPP_STATUS_OK;  // the refusal's status
  QString server;                       // where the server is (a host name or a socket's path)
  QString printer;                      // the default destination, once known
  QString user;                         // whom the server was told the job is from
  int job = 0;
};

// libcups calls this whenever it has waited a while on the server; 0 ends the
// wait as a time-out.
int KeepWaiting(http_t* /*http*/, void* data) {
  auto* state = static_cast<HandOverState*>(data);
  if (state->cancelled) return 0;
  if (Clock::now() >= state->waitUntil) {
    state->timedOut = true;
    return 0;
  }
  return 1;
}

int MillisecondsUntil(Clock::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// The part of the bound kept for taking back a job whose document did not
// arrive: a quarter of it, at most 3 s.
std::chrono::milliseconds CancelReserve(Clock::duration bound) {
  auto quarter = std::chrono::duration_cast<std::chrono::milliseconds>(bound) / 4;
  return std::min<std::chrono::milliseconds>(quarter, std::chrono::milliseconds(3000));
}

// The first name on a "Default NAME[/INSTANCE] options" line of an lpoptions
// file, or an empty text.
QString LpoptionsDefault(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() >= 2 && words[0].compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
      return words[1].section(QLatin1Char('/'), 0, 0);
  }
  return {};
}

// The default destination a user has named, in the order libcups takes it:
// LPDEST, PRINTER (but not the traditional "lp"), the user's lpoptions, the
// machine's. Empty where none is named: then the server's own default counts.
QString NamedDefault() {
  const QString lpdest = qEnvironmentVariable("LPDEST");
  if (!lpdest.isEmpty()) return lpdest.section(QLatin1Char('/'), 0, 0);
  const QString printer = qEnvironmentVariable("PRINTER");
  if (!printer.isEmpty() && printer != QLatin1String("lp")) return printer.section(QLatin1Char('/'), 0, 0);
  const QString home = qEnvironmentVariable("HOME");
  if (!home.isEmpty()) {
    const QString user = LpoptionsDefault(home + QStringLiteral("/.cups/lpoptions"));
    if (!user.isEmpty()) return user;
  }
  QString root = qEnvironmentVariable("CUPS_SERVERROOT");
  if (root.isEmpty()) root = QStringLiteral("/etc/cups");
  return LpoptionsDefault(root + QStringLiteral("/lpoptions"));
}

// A login asked for: HTTP's 401, or the IPP status of a request without
// one (libcups' own where the password was refused to it).
bool IsLoginStatus(ipp_status_t status) {
  return status == IPP_STATUS_ERROR_NOT_AUTHENTICATED || status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED;
}

// The user is known and not let print: HTTP's 403, IPP's not-authorized (a
// queue that allows other users only) or forbidden.
bool IsForbiddenStatus(ipp_status_t status) {
  return status == IPP_STATUS_ERROR_NOT_AUTHORIZED || status == IPP_STATUS_ERROR_FORBIDDEN;
}

// Where a step of the conversation ended without the answer it needs: the
// outcome for what became of the connection and of the server's last words.
// `answered` says whether the server answered at all: with an IPP response,
// or with an HTTP error that libcups took as the last status.
void Failed(HandOverState& s, http_t* http, bool answered, ipp_status_t status) {
  using Outcome = HandOverState::Outcome;
  const LibCups& cups = s.cups;
  s.status = status;
  if (s.timedOut || s.cancelled) {
    s.outcome = Outcome::NotAnswering;
    return;
  }
  const http_status_t httpStatus = cups.httpGetStatus(http);
  if (IsLoginStatus(status) || httpStatus == HTTP_STATUS_UNAUTHORIZED) {
    s.outcome = Outcome::NeedsLogin;
    return;
  }
  if (IsForbiddenStatus(status) || httpStatus == HTTP_STATUS_FORBIDDEN) {
    s.outcome = Outcome::Forbidden;
    return;
  }
  // libcups words a connection that failed as an internal error or an
  // unavailable service, and leaves the last status alone where no answer
  // came at all.
  const bool lost = cups.httpError(http) != 0 &&
                    (status == IPP_STATUS_ERROR_INTERNAL || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);
  if (!answered || lost || status <= IPP_STATUS_OK_EVENTS_COMPLETE || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
    s.outcome = Outcome::Broken;
    return;
  }
  s.outcome = status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS ? Outcome::NotAccepting : Outcome::Refused;
}

// Cancels a job on a connection; true when it is gone (cancelled now, or
// already over).
bool Cancel(const LibCups& cups, http_t* http, const QByteArray& name, int job) {
  const ipp_status_t status = cups.cupsCancelJob2(http, name.constData(), job, 0);
  return status <= IPP_STATUS_OK_EVENTS_COMPLETE || status == IPP_STATUS_ERROR_NOT_FOUND ||
         status == IPP_STATUS_ERROR_NOT_POSSIBLE || status == IPP_STATUS_ERROR_GONE;
}

// Takes back a job whose document did not arrive, on a connection of its own
// (the first may be broken or still waiting), within what is left of the
// bound. Nothing is reported: the job was not printed either way. Where the
// server does not answer in time, the job is left as stray, for the next
// hand-over to take back.
void TakeBack(HandOverState& s, const QByteArray& name) {
  const LibCups& cups = s.cups;
  s.strayPrinter = name;
  s.strayJob = s.job;
  s.waitUntil = s.deadline;
  s.timedOut = false;
  const int left = MillisecondsUntil(s.deadline);
  if (left <= 0 || s.cancelled) return;
  int neverCancel = 0;
  http_t* http = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(), 1,
                                   left, &neverCancel);
  if (!http) return;
  cups.httpSetTimeout(http, 0.25, KeepWaiting, &s);
  if (Cancel(cups, http, name, s.job) && !s.timedOut) s.strayJob = 0;
  cups.httpClose(http);
}

// The whole conversation with the print server, on the worker thread: the
// default destination, the job, its one document. A step counts only with
// the server's answer to it in hand: its response, with a successful status,
// on a connection without error, in time. libcups keeps its last error per
// thread.
void TalkToServer(HandOverState& s) {
  using Outcome = HandOverState::Outcome;
  const LibCups& cups = s.cups;
  // A server that asks for a password is told none: libcups would otherwise
  // ask on the terminal the program was started from, if any, and wait.
  cups.cupsSetPasswordCB2([](const char*, http_t*, const char*, const char*, void*) -> const char* { return nullptr; },
                          nullptr);
  s.user = QString::fromUtf8(cups.cupsUser());
  // Once the server holds a job, the document must be in before the end of
  // the bound less the time kept for taking the job back without it.
  const Clock::time_point sendUntil = s.deadline - CancelReserve(s.deadline - Clock::now());
  s.waitUntil = s.deadline;
  int neverCancel = 0;
  http_t* http = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(), 1,
                                   std::min(MillisecondsUntil(s.deadline), 10000), &neverCancel);
  if (!http) {
    s.outcome = Clock::now() >= s.deadline ? Outcome::NotAnswering : Outcome::Unreachable;
    return;
  }
  // Every wait on the server ends at waitUntil: each wait checks it every
  // quarter of a second.
  cups.httpSetTimeout(http, 0.25, KeepWaiting, &s);

  // An earlier job without its document, which that server did not let the
  // program take back then: taken back now, before anything else.
  if (s.strayJob > 0 && Cancel(cups, http, s.strayPrinter, s.strayJob) && !s.timedOut) s.strayJob = 0;
  if (s.timedOut || s.cancelled) {
    s.outcome = Outcome::NotAnswering;
    cups.httpClose(http);
    return;
  }

  cups_dest_t* dest = cups.cupsGetNamedDest(http, nullptr, nullptr);
  if (!dest) {
    // libcups reports any failure of the look-up as "no default destination":
    // the connection's own state tells a server that went away or let the time
    // pass; a default the user named tells one that the server lacks.
    if (s.timedOut || s.cancelled) {
      s.outcome = Outcome::NotAnswering;
    } else if (cups.httpError(http) != 0) {
      s.outcome = Outcome::Unreachable;
    } else {
      s.printer = NamedDefault();
      s.outcome = s.printer.isEmpty() ? Outcome::NoDefault : Outcome::DefaultMissing;
    }
    cups.httpClose(http);
    return;
  }
  s.printer = QString::fromUtf8(dest->name);
  const char* accepting = cups.cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  if (accepting && strcmp(accepting, "false") == 0) {
    s.outcome = Outcome::NotAccepting;
    cups.cupsFreeDests(1, dest);
    cups.httpClose(http);
    return;
  }
  const QByteArray name = dest->name;
  cups.cupsFreeDests(1, dest);

  // Create-Job: the job id comes from the server's response, and is 0
  // without one.
  s.job = cups.cupsCreateJob(http, name.constData(), s.title.constData(), 0, nullptr);
  if (s.job <= 0 || cups.cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
    Failed(s, http, s.job > 0 || cups.cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE, cups.cupsLastError());
    if (s.job > 0) TakeBack(s, name);
    s.job = 0;
    cups.httpClose(http);
    return;
  }

  s.waitUntil = std::max(sendUntil, Clock::now());
  // Send-Document, and its response read here: libcups' own end of a
  // document reports the last error it kept, which a connection that broke
  // or a server that never answered leaves at Create-Job's success.
  bool sent = cups.cupsStartDocument(http, name.constData(), s.job, s.title.constData(), CUPS_FORMAT_PDF, 1) ==
                  HTTP_STATUS_CONTINUE &&
              cups.cupsWriteRequestData(http, s.document.constData(), static_cast<size_t>(s.document.size())) ==
                  HTTP_STATUS_CONTINUE;
  // The request is ended even after a failed write, so that a refusal the
  // server gave meanwhile is read.
  const QByteArray resource = "/printers/" + name;
  ipp_t* response = cups.cupsGetResponse(http, resource.constData());
  const ipp_status_t status = response ? cups.ippGetStatusCode(response) : cups.cupsLastError();
  const bool handedOver = sent && response && status <= IPP_STATUS_OK_EVENTS_COMPLETE && cups.httpError(http) == 0 &&
                          !s.timedOut && !s.cancelled;
  if (response) cups.ippDelete(response);
  if (handedOver) {
    s.outcome = Outcome::HandedOver;
    cups.httpClose(http);
    return;
  }
  Failed(s, http, response != nullptr || status > IPP_STATUS_OK_EVENTS_COMPLETE, status);
  // The server may hold a job without its document; nobody needs it.
  cups.httpClose(http);
  TakeBack(s, name);
  s.job = 0;
}

// The German words for why the server refused a job, by its IPP status; the
// server's own words are English and would tell a teacher no more.
QString RefusalText(ipp_status_t status) {
  switch (status) {
    case IPP_STATUS_ERROR_BAD_REQUEST: return QStringLiteral("Der Druckserver hat die Anfrage nicht verstanden.");
    case IPP_STATUS_ERROR_NOT_POSSIBLE: return QStringLiteral("Der Druckauftrag ist auf diesem Drucker nicht möglich.");
    case IPP_STATUS_ERROR_TIMEOUT: return QStringLiteral("Das Dokument kam nicht rechtzeitig beim Druckserver an.");
    case IPP_STATUS_ERROR_NOT_FOUND:
    case IPP_STATUS_ERROR_GONE: return QStringLiteral("Der Drucker ist auf dem Druckserver nicht mehr eingerichtet.");
    case IPP_STATUS_ERROR_REQUEST_ENTITY:
    case IPP_STATUS_ERROR_REQUEST_VALUE:
      return QStringLiteral("Der Ergebnisbogen ist größer, als der Druckserver annimmt.");
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_ERROR:
    case IPP_STATUS_ERROR_DOCUMENT_UNPRINTABLE: return QStringLiteral("Der Drucker kann PDF-Dokumente nicht drucken.");
    case IPP_STATUS_ERROR_ACCOUNT_INFO_NEEDED:
    case IPP_STATUS_ERROR_ACCOUNT_CLOSED:
    case IPP_STATUS_ERROR_ACCOUNT_LIMIT_REACHED:
    case IPP_STATUS_ERROR_ACCOUNT_AUTHORIZATION_FAILED:
    case IPP_STATUS_ERROR_CUPS_ACCOUNT_INFO_NEEDED:
    case IPP_STATUS_ERROR_CUPS_ACCOUNT_CLOSED:
    case IPP_STATUS_ERROR_CUPS_ACCOUNT_LIMIT_REACHED:
    case IPP_STATUS_ERROR_CUPS_ACCOUNT_AUTHORIZATION_FAILED:
      return QStringLiteral("Das Druckkonto dieses Benutzers ist gesperrt oder sein Druckguthaben aufgebraucht.");
    case IPP_STATUS_ERROR_TOO_MANY_JOBS:
    case IPP_STATUS_ERROR_TOO_MANY_DOCUMENTS:
    case IPP_STATUS_ERROR_BUSY:
    case IPP_STATUS_ERROR_TEMPORARY:
      return QStringLiteral("Der Druckserver ist ausgelastet. Bitte versuche es gleich noch einmal.");
    case IPP_STATUS_ERROR_DEVICE: return QStringLiteral("Der Drucker meldet eine Störung.");
    case IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED: return QStringLiteral("Der Drucker ist abgeschaltet.");
    case IPP_STATUS_ERROR_JOB_CANCELED:
      return QStringLiteral("Der Druckauftrag wurde auf dem Druckserver abgebrochen.");
    case IPP_STATUS_ERROR_INTERNAL: return QStringLiteral("Der Druckserver meldet einen inneren Fehler.");
    default: break;
  }
  return QStringLiteral("Der Druckserver meldet den Fehler 0x%1.")
      .arg(static_cast<unsigned>(status), 4, 16, QLatin1Char('0'));
}

QString ErrorText(const HandOverState& s) {
  using Outcome = HandOverState::Outcome;
  switch (s.outcome) {
    case Outcome::HandedOver: break;
    case Outcome::NoDefault:
      return QStringLiteral("Es ist kein Standarddrucker eingerichtet, darum kann nichts gedruckt werden.");
    case Outcome::DefaultMissing:
      return QStringLiteral(
                 "Der Standarddrucker „%1“ ist auf dem Druckserver nicht eingerichtet, darum kann nichts gedruckt "
                 "werden.")
          .arg(s.printer);
    case Outcome::Unreachable:
      return QStringLiteral("Der Druckserver „%1“ ist nicht erreichbar, darum kann nichts gedruckt werden.")
          .arg(s.server);
    case Outcome::Broken:
      return QStringLiteral(
                 "Die Verbindung zum Druckserver „%1“ ist abgebrochen, der Ergebnisbogen wurde nicht gedruckt.")
          .arg(s.server);
    case Outcome::NotAnswering:
      return QStringLiteral("Der Druckserver „%1“ antwortet nicht. Der Ergebnisbogen wurde nicht gedruckt.")
          .arg(s.server);
    case Outcome::NotAccepting:
      return QStringLiteral("Der Drucker „%1“ nimmt zurzeit keine Druckaufträge an, darum kann nichts gedruckt werden.")
          .arg(s.printer);
    case Outcome::NeedsLogin:
      return QStringLiteral(
                 "Der Drucker „%1“ verlangt eine Anmeldung mit Benutzername und Kennwort, darum wurde der "
                 "Ergebnisbogen nicht gedruckt. Bitte richten Sie als Standarddrucker einen Drucker ein, der ohne "
                 "Anmeldung druckt.")
          .arg(s.printer);
    case Outcome::Forbidden:
      return QStringLiteral(
                 "Der Drucker „%1“ lässt den Benutzer „%2“ nicht drucken, darum wurde der Ergebnisbogen nicht "
                 "gedruckt. Bitte richten Sie als Standarddrucker einen Drucker ein, an dem dieser Benutzer ohne "
                 "Anmeldung drucken darf.")
          .arg(s.printer, s.user);
    case Outcome::Refused:
      return QStringLiteral("Der Drucker „%1“ hat den Druckauftrag abgelehnt. %2")
          .arg(s.printer, RefusalText(s.status));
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
    throw EPrinter(
        QStringLiteral("Es wird gerade gedruckt. Bitte warte, bis der Ausdruck an den Drucker übergeben ist."));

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
  QString why;
  const LibCups* cups = LoadLibCups(&why);
  if (!cups) {
    // The loader's own words are English: for whoever looks at the
    // terminal or the session's log, not for the box.
    std::fprintf(stderr, "englisch-einstufung: %s\n", why.toLocal8Bit().constData());
    throw EPrinter(
        QStringLiteral("Die Druckbibliothek libcups (Paket libcups2) ist nicht installiert oder lässt "
                       "sich nicht laden, darum kann nichts gedruckt werden."));
  }
  auto state = std::make_shared<HandOverState>(*cups);
  state->strayPrinter = strayPrinter_;
  state->strayJob = strayJob_;
  state->document = document;
  state->title = (title_.isEmpty() ? ProgramTitle() : title_).toUtf8();
  state->deadline = Clock::now() + std::chrono::milliseconds(handOverBoundMs_);
  // CUPS_SERVER, client.conf or the local scheduler's socket.
  state->server = QString::fromLocal8Bit(cups->cupsServer());

  // The worker wakes this thread's event loop when it is done.
  QCoreApplication* app = QCoreApplication::instance();
  std::thread worker([state, app] {
    TalkToServer(*state);
    state->done = true;
    std::lock_guard<std::mutex> lock(state->wake);
    if (!state->abandoned)
      QMetaObject::invokeMethod(
          app, [] {}, Qt::QueuedConnection);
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
    HandOverState given(*cups);
    given.outcome = HandOverState::Outcome::NotAnswering;
    given.server = state->server;
    throw EPrinter(ErrorText(given));
  }
  worker.join();
  strayPrinter_ = state->strayPrinter;
  strayJob_ = state->strayJob;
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
