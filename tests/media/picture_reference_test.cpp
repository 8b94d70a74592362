// The shipped metafiles against independent readers: emf2svg-conv for EMF,
// wmf2svg (libwmf) for WMF, each SVG rasterised by rsvg-convert at the size
// of the picture box. Both renderings are composed onto white, blurred with a
// 5 x 5 box (to forgive anti-aliasing and half-pixel offsets) and compared by
// the mean absolute difference per channel, on the 0..255 scale.
//
// Thresholds: 4 for EMF, 12 for WMF. Measured when they were set: 0.6 to 1.2
// for the EMF files, 8.6 for the WMF (libwmf writes the nearest named SVG
// colour instead of the file's colour, which moves the mean). For scale: a
// picture against a blank box differs by 50 to 100, the school drawn mirrored
// against itself by 17.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "media/Picture.h"
#include "picture_fixtures.h"

namespace {

constexpr double kMaxMeanDifferenceEmf = 4.0;
constexpr double kMaxMeanDifferenceWmf = 12.0;
constexpr int kBoxWidth = 289;
constexpr int kBoxHeight = 313;

QImage onWhite(const QImage& image) {
  QImage out(image.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(0, 0, image);
  return out;
}

QImage boxBlur(const QImage& in, int radius) {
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

double meanDifference(const QImage& a, const QImage& b) {
  const QImage ba = boxBlur(onWhite(a), 2), bb = boxBlur(onWhite(b), 2);
  double sum = 0;
  for (int y = 0; y < ba.height(); ++y)
    for (int x = 0; x < ba.width(); ++x) {
      const QRgb p = ba.pixel(x, y), q = bb.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * ba.width() * ba.height());
}

bool run(const QString& program, const QStringList& args, QString* output) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, args);
  if (!process.waitForFinished(60000)) return false;
  *output = QString::fromLocal8Bit(process.readAll());
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

class ReferenceReaders : public ::testing::TestWithParam<const char*> {};

TEST_P(ReferenceReaders, OurRenderingIsCloseToTheIndependentReaders) {
  const QString name = QString::fromLatin1(GetParam());
  const bool wmf = name.endsWith(QLatin1String(".wmf"));
  const QString converter = QStandardPaths::findExecutable(wmf ? "wmf2svg" : "emf2svg-conv");
  const QString rasteriser = QStandardPaths::findExecutable("rsvg-convert");
  if (converter.isEmpty() || rasteriser.isEmpty()) GTEST_SKIP() << "wmf2svg / emf2svg-conv / rsvg-convert not found";

  QTemporaryDir dir;
  const QString svg = dir.filePath(QStringLiteral("ref.svg")), png = dir.filePath(QStringLiteral("ref.png"));
  const QString source = picture_test::dataFile(GetParam());
  QString output;
  const QStringList convertArgs =
      wmf ? QStringList{QStringLiteral("--maxwidth=%1").arg(kBoxWidth), QStringLiteral("--maxheight=%1").arg(kBoxHeight),
                        QStringLiteral("--maxsize"), QStringLiteral("-o"), svg, source}
          : QStringList{QStringLiteral("-i"), source, QStringLiteral("-o"), svg};
  ASSERT_TRUE(run(converter, convertArgs, &output)) << "the independent reader refused the file: "
                                                    << output.toStdString();
  ASSERT_TRUE(run(rasteriser,
                  {QStringLiteral("-w"), QString::number(kBoxWidth), QStringLiteral("-h"),
                   QString::number(kBoxHeight), svg, QStringLiteral("-o"), png},
                  &output))
      << output.toStdString();
  const QImage theirs(png);
  ASSERT_EQ(theirs.size(), QSize(kBoxWidth, kBoxHeight));

  const auto picture = media::Picture::loadFromFile(source);
  const QImage ours = picture_test::render(*picture, QSize(kBoxWidth, kBoxHeight));
  const double difference = meanDifference(ours, theirs);
  const double kMaxMeanDifference = wmf ? kMaxMeanDifferenceWmf : kMaxMeanDifferenceEmf;
  RecordProperty("mean_difference", std::to_string(difference));
  std::printf("%s: mean difference %.2f\n", GetParam(), difference);
  if (difference > kMaxMeanDifference) {
    ours.save(QStringLiteral(PICTURE_TEST_OUTPUT_DIR "/") + name + QStringLiteral(".ours.png"));
    theirs.save(QStringLiteral(PICTURE_TEST_OUTPUT_DIR "/") + name + QStringLiteral(".theirs.png"));
  }
  EXPECT_LE(difference, kMaxMeanDifference) << "renderings saved in " << PICTURE_TEST_OUTPUT_DIR;
}

INSTANTIATE_TEST_SUITE_P(Shipped, ReferenceReaders,
                         ::testing::Values("dancers2.wmf", "schule.emf", "flowers.emf", "phone.emf", "man.emf",
                                           "cakes.emf"),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& c : n)
                             if (c == '.') c = '_';
                           return n;
                         });

}  // namespace
