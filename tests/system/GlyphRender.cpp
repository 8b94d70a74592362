// Renders texts in a font of the screens, exactly as the program draws them,
// so that the system tests can read small numbers off a screenshot by
// comparing pixels instead of by OCR.
//
//   glyph_render [--edit] FAMILY HEIGHT BOLD FG BG TEXT...
//
// FAMILY and HEIGHT as a screen's design names them (mapped to the installed
// face as the program maps it), BOLD 0 or 1, FG and BG as #RRGGBB. Writes one
// binary PPM per TEXT to standard output, one after the other: the text drawn
// in FG on BG with a margin, as a label draws it (to the width it measures
// the line with), or with --edit as an edit box shows it (the face's own
// advances). Run it on the program's display (same platform, same font
// settings), or the antialiasing may differ from the program's.
#include <QApplication>
#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cstdio>

#include "platform/Classes.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QStringList args = QApplication::arguments();
  const bool edit = args.size() > 1 && args[1] == QLatin1String("--edit");
  if (edit) args.removeAt(1);
  if (args.size() < 6) {
    std::fprintf(stderr, "usage: glyph_render [--edit] FAMILY HEIGHT BOLD FG BG TEXT...\n");
    return 2;
  }
  TFont design;
  design.SetName(args[1]);
  design.SetHeight(args[2].toInt());
  design.SetStyle(args[3] == QLatin1String("1") ? fsBold : 0);
  const QColor fg(args[4]);
  const QColor bg(args[5]);
  // A control's font is its own font resolved against the application's.
  const QFont font = design.ToQFont().resolve(QApplication::font());
  const QFontMetrics metrics(font);
  constexpr int kMargin = 4;
  for (qsizetype i = 6; i < args.size(); ++i) {
    const QString& text = args[i];
    const int measured = edit ? -1 : design.LineWidth(text);
    QImage image((measured > 0 ? measured : metrics.horizontalAdvance(text)) + 2 * kMargin,
                 metrics.height() + 2 * kMargin, QImage::Format_RGB32);
    image.fill(bg);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(fg);
    const QRectF line(kMargin, kMargin, image.width() - 2 * kMargin, metrics.height());
    if (edit) painter.drawText(line, Qt::AlignLeft | Qt::AlignTop, text);
    else design.DrawLine(painter, line, Qt::AlignLeft | Qt::AlignTop, text);
    painter.end();
    std::printf("P6\n%d %d\n255\n", image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(qRed(line[x])),
                                      static_cast<unsigned char>(qGreen(line[x])),
                                      static_cast<unsigned char>(qBlue(line[x]))};
        std::fwrite(rgb, 1, 3, stdout);
      }
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
