// The printer: the user's default printer with a text canvas, one job at a
// time.
#pragma once

#include <QMarginsF>
#include <QString>

#include <memory>

class QPainter;
class QPrinter;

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

class TPrinter {
 public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // Starts a job with one page open on the default printer. Raises EPrinter
  // when there is no default printer, when the job cannot be started, or while
  // a job is still running.
  void BeginDoc();
  // Closes the page and the job and hands it to the printer's spooler. While it
  // is spooled, pending events of the program are handled (clock ticks,
  // clicks); Printing() stays true until the job has been handed over.
  void EndDoc();
  bool Printing() const { return painter_ != nullptr; }

  // The job's name in the print queue; the program's title unless set.
  const QString& Title() const { return title_; }
  void SetTitle(const QString& title) { title_ = title; }

  TPrinterCanvas* Canvas() { return &canvas_; }
  // The resolution of the running job's page, in dots per inch (0 outside a
  // job).
  int XDpi() const;
  int YDpi() const;
  // Points the printer at a PDF file (written by Qt itself, with a readable
  // text layer) instead of the default printer: every job from now on
  // overwrites that file with one A4 page at the given resolution and with the
  // given unprintable margins. An empty file name returns to the default
  // printer. For tests of the page's content and geometry.
  void SetPdfOutput(const QString& fileName, int dpi = 1200, const QMarginsF& marginsMm = {});

 private:
  friend class TPrinterCanvas;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
  TPrinterCanvas canvas_;
  QString title_;
  QString pdfFileName_;
  int pdfDpi_ = 1200;
  QMarginsF pdfMarginsMm_;
};

// The program's printer object.
TPrinter* Printer();
