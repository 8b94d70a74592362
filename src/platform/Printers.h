// The printer: the user's default printer with a text canvas, one job at a
// time.
#pragma once

#include <QMarginsF>
#include <QString>

#include <memory>

class QBuffer;
class QPainter;
class QPdfWriter;

// The canvas font of a print job: a family and a size in points, so letters
// have the same size on every printer. Changes apply to the next TextOut.
class TPrinterFont {
 public:
  const QString& Name() const { return name_; }
  void SetName(const QString& name) { name_ = name; }
  int Size() const { return size_; }
  void SetSize(int points) { size_ = points; }

 private:
  QString name_ = QStringLiteral("Arial");
  int size_ = 10;
};

class TPrinter;

// What a print job draws on: texts in the printer's device units (dots),
// measured from the top-left corner of its printable area.
class TPrinterCanvas {
 public:
  TPrinterFont* Font() { return &font_; }
  // Draws a text in one line with its top-left corner at X,Y. A text longer
  // than the line runs off the page: it is neither wrapped nor cut. Raises
  // EPrinter outside a print job.
  void TextOut(int X, int Y, const QString& Text);

 private:
  friend class TPrinter;
  explicit TPrinterCanvas(TPrinter* printer) : printer_(printer) {}
  TPrinter* printer_;
  TPrinterFont font_;
};

// A job is drawn into a PDF document in memory (an A4 page at 1200 dots per
// inch, its printable area the whole page) and handed whole to the default
// destination of the CUPS server at EndDoc (libcups is loaded then, at the
// first job). The job counts as printed only once the server has taken it:
// given it a job id and answered every step, the document's upload included,
// with a successful status, in time. The page need not have come out yet.
class TPrinter {
 public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // Starts a job with one page open. Raises EPrinter while a job is still
  // being handed over, or when the page cannot be opened. Nothing is asked of
  // the print server here: whether there is a default printer and whether it
  // takes the job is known at EndDoc.
  void BeginDoc();
  // Closes the page and the job and hands it to the default destination.
  // While the server is talked to (on a thread of its own), the program's
  // events are handled here: clock ticks, repaints, clicks; after half a
  // second a hint on the screen says that the sheet is being handed over.
  // Printing() stays true until the hand-over is over, so a second BeginDoc
  // meanwhile is refused. Raises EPrinter, worded for the teacher in German,
  // when libcups cannot be loaded, there is no default printer or the named
  // one is not on the server, the print server cannot be reached, its
  // connection breaks or it does not answer within HandOverBound(), the
  // printer takes no jobs, asks for a login or does not let this user print,
  // or the server refuses the job. A job the server took without its
  // document is cancelled.
  void EndDoc();
  bool Printing() const { return printing_; }

  // The job's name in the print queue; the program's title unless set.
  const QString& Title() const { return title_; }
  void SetTitle(const QString& title) { title_ = title; }

  TPrinterCanvas* Canvas() { return &canvas_; }
  // The resolution of the running job's page, in dots per inch (0 outside a
  // job).
  int XDpi() const;
  int YDpi() const;

  // The longest the whole hand-over to the print server may take, in
  // milliseconds (20 s); then EndDoc gives up and raises EPrinter.
  int HandOverBound() const { return handOverBoundMs_; }
  void SetHandOverBound(int ms) { handOverBoundMs_ = ms > 0 ? ms : kHandOverBoundMs; }
  static constexpr int kHandOverBoundMs = 20000;
  // How long a hand-over runs before the hint is shown.
  static constexpr int kHintDelayMs = 500;
  // The hint's text while the sheet is handed over.
  static QString HandOverHint();

  // Points the printer at a PDF file instead of the default printer: every job
  // from now on overwrites that file with one A4 page at the given resolution
  // and with the given unprintable margins. An empty file name returns to the
  // default printer. For tests of the page's content and geometry.
  void SetPdfOutput(const QString& fileName, int dpi = 1200, const QMarginsF& marginsMm = {});

 private:
  friend class TPrinterCanvas;
  void EndJob();
  void HandOver(const QByteArray& document);

  std::unique_ptr<QBuffer> buffer_;
  std::unique_ptr<QPdfWriter> writer_;
  std::unique_ptr<QPainter> painter_;
  bool printing_ = false;
  TPrinterCanvas canvas_;
  QString title_;
  QString pdfFileName_;
  int pdfDpi_ = 1200;
  QMarginsF pdfMarginsMm_;
  int handOverBoundMs_ = kHandOverBoundMs;
  // A job the server took whose document never arrived, and which could not
  // be cancelled then: the next hand-over cancels it first.
  QByteArray strayPrinter_;
  int strayJob_ = 0;
};

// The program's printer object.
TPrinter* Printer();
