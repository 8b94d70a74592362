// Independent readers to compare our metafile drawing with: emf2svg-conv for
// EMF, wmf2svg (libwmf) for WMF, each SVG rasterised by rsvg-convert at a
// given size. The comparison composes both renderings onto white, blurs them
// with a 5 x 5 box (to forgive anti-aliasing and half-pixel offsets) and takes
// the mean absolute difference per channel, on the 0..255 scale.
#pragma once

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <optional>

namespace picture_test {

inline QImage onWhite(const QImage& image) {
  QImage out(image.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(0, 0, image);
  return out;
}

inline QImage boxBlur(const QImage& in, int radius) {
  QImage out(in.size(), QImage::Format_RGB32);
  for (int y = 0; y < in.height(); ++y)
    for (int x = 0; x < in.width(); ++x) {
      int r = 0, g = 0, b = 0, n = 0;
      for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
          const int xx = std::clamp(x + dx, 0, in.width() - 1), yy = std::clamp(y + dy, 0, in.height() - 1);
          const QRgb c = in.pixel(xx, yy);
          r += qRed(c), g += qGreen(c), b += qBlue(c), ++n;
        }
      out.setPixel(x, y, qRgb(r / n, g / n, b / n));
    }
  return out;
}

// Mean absolute difference per channel (0..255) of two images of one size.
inline double meanDifference(const QImage& a, const QImage& b) {
  const QImage ba = boxBlur(onWhite(a), 2), bb = boxBlur(onWhite(b), 2);
  double sum = 0;
  for (int y = 0; y < ba.height(); ++y)
    for (int x = 0; x < ba.width(); ++x) {
      const QRgb p = ba.pixel(x, y), q = bb.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * ba.width() * ba.height());
}

// emf2svg-conv crashes now and then on the same file (test-185.emf of the
// corpus: SIGSEGV or SIGABRT in about 1 run of 10), so a reader that crashed
// is run again; a refusal by exit code stands.
inline bool runTool(const QString& program, const QStringList& args, QString* output) {
  constexpr int kAttemptsAfterACrash = 5;
  for (int attempt = 0; attempt < kAttemptsAfterACrash; ++attempt) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    // No time limit of its own (the test's timeout bounds it): a reader slowed
    // by a loaded machine must not count as a reader that refused the file.
    if (!process.waitForFinished(-1)) return false;
    *output = QString::fromLocal8Bit(process.readAll());
    if (process.exitStatus() == QProcess::NormalExit) return process.exitCode() == 0;
  }
  return false;
}

inline bool haveReferenceReaders() {
  return !QStandardPaths::findExecutable(QStringLiteral("wmf2svg")).isEmpty() &&
         !QStandardPaths::findExecutable(QStringLiteral("emf2svg-conv")).isEmpty() &&
         !QStandardPaths::findExecutable(QStringLiteral("rsvg-convert")).isEmpty();
}

// The independent readers' rendering of `source` (".wmf" or ".emf") at
// `size`; nullopt with the tools' output in `error` when they refuse it.
inline std::optional<QImage> referenceRendering(const QString& source, QSize size, QString* error) {
  const bool wmf = source.endsWith(QLatin1String(".wmf"), Qt::CaseInsensitive);
  QTemporaryDir dir;
  const QString svg = dir.filePath(QStringLiteral("ref.svg")), png = dir.filePath(QStringLiteral("ref.png"));
  const QStringList convertArgs = wmf ? QStringList{QStringLiteral("--maxwidth=%1").arg(size.width()),
                                                    QStringLiteral("--maxheight=%1").arg(size.height()),
                                                    QStringLiteral("--maxsize"),
                                                    QStringLiteral("-o"),
                                                    svg,
                                                    source}
                                      : QStringList{QStringLiteral("-i"), source, QStringLiteral("-o"), svg};
  const QString converter =
      QStandardPaths::findExecutable(wmf ? QStringLiteral("wmf2svg") : QStringLiteral("emf2svg-conv"));
  if (!runTool(converter, convertArgs, error)) return std::nullopt;
  if (!runTool(QStandardPaths::findExecutable(QStringLiteral("rsvg-convert")),
               {QStringLiteral("-w"), QString::number(size.width()), QStringLiteral("-h"),
                QString::number(size.height()), svg, QStringLiteral("-o"), png},
               error))
    return std::nullopt;
  QImage image(png);
  if (image.size() != size) return std::nullopt;
  return image;
}

}  // namespace picture_test
