#include "platform/Printers.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/Classes.h"
#include "platform/Forms.h"

namespace {

QString ProgramTitle() {
  if (Application && !Application->Title().isEmpty()) return Application->Title();
  return QGuiApplication::applicationDisplayName();
}

}  // namespace

// ---------------------------------------------------------------- TPrinterCanvas

void TPrinterCanvas::TextOut(int X, int Y, const QString& Text) {
  QPainter* painter = printer_->painter_.get();
  if (!painter) throw EPrinter(QStringLiteral("Es läuft kein Druckauftrag."));
  QFont font(font_.Name());
  font.setPointSize(font_.Size() > 0 ? font_.Size() : 1);
  // Set on a painter of the printer, the point size is resolved at the
  // printer's resolution.
  painter->setFont(font);
  painter->setPen(ToQColor(clWindowText));
  // Drawn at a point, a text is one line of any length; the point is its
  // baseline, one ascent below the top-left corner.
  painter->drawText(QPointF(X, Y + QFontMetricsF(painter->font(), printer_->printer_.get()).ascent()), Text);
}

// ---------------------------------------------------------------- TPrinter

TPrinter::TPrinter() : canvas_(this) {}
TPrinter::~TPrinter() = default;

void TPrinter::BeginDoc() {
  if (Printing())
    throw EPrinter(QStringLiteral("Es wird gerade gedruckt. Bitte warte, bis der Ausdruck an den Drucker übergeben ist."));

  std::unique_ptr<QPrinter> printer;
  if (!pdfFileName_.isEmpty()) {
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdfFileName_);
    printer->setResolution(pdfDpi_);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, pdfMarginsMm_,
                                       QPageLayout::Millimeter));
  } else {
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
      throw EPrinter(QStringLiteral("Es ist kein Standarddrucker eingerichtet, darum kann nichts gedruckt werden."));
    printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    if (!printer->isValid())
      throw EPrinter(QStringLiteral("Der Drucker „%1“ ist nicht bereit, darum kann nichts gedruckt werden.")
                         .arg(info.printerName()));
  }
  printer->setFullPage(false);
  // The queue is seen by everyone on the network: the job is named after the
  // program, never after what it prints.
  printer->setDocName(title_.isEmpty() ? ProgramTitle() : title_);
  printer->setCreator(ProgramTitle());

  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(printer.get())) {
    QString where = pdfFileName_.isEmpty() ? printer->printerName() : pdfFileName_;
    throw EPrinter(QStringLiteral("Der Druckauftrag für „%1“ konnte nicht gestartet werden.").arg(where));
  }
  canvas_.font_ = TPrinterFont();
  printer_ = std::move(printer);
  painter_ = std::move(painter);
}

void TPrinter::EndDoc() {
  if (!Printing()) throw EPrinter(QStringLiteral("Es läuft kein Druckauftrag."));
  // While the job is spooled the program goes on: pending events (clock ticks,
  // clicks) are handled here. A click that would start another job is refused
  // by BeginDoc, as Printing() is still true.
  QCoreApplication::processEvents();
  bool handedOver = painter_->end();
  painter_.reset();
  printer_.reset();
  if (!handedOver)
    throw EPrinter(QStringLiteral("Der Druckauftrag konnte nicht an den Drucker übergeben werden."));
}

int TPrinter::XDpi() const { return printer_ ? printer_->logicalDpiX() : 0; }
int TPrinter::YDpi() const { return printer_ ? printer_->logicalDpiY() : 0; }

void TPrinter::SetPdfOutput(const QString& fileName, int dpi, const QMarginsF& marginsMm) {
  pdfFileName_ = fileName;
  pdfDpi_ = dpi > 0 ? dpi : 1200;
  pdfMarginsMm_ = marginsMm;
}

TPrinter* Printer() {
  static TPrinter printer;
  return &printer;
}
