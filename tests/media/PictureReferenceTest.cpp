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

#include <QDir>
#include <QFile>

#include "PictureFixtures.h"
#include "ReferenceRendering.h"
#include "media/picture/Picture.h"

namespace {

using picture_test::meanDifference;

constexpr double kMaxMeanDifferenceEmf = 4.0;
constexpr double kMaxMeanDifferenceWmf = 12.0;
constexpr int kBoxWidth = 289;
constexpr int kBoxHeight = 313;

class ReferenceReaders : public ::testing::TestWithParam<const char*> {};

TEST_P(ReferenceReaders, OurRenderingIsCloseToTheIndependentReaders) {
  const QString name = QString::fromLatin1(GetParam());
  const bool wmf = name.endsWith(QLatin1String(".wmf"));
  if (!picture_test::haveReferenceReaders()) GTEST_SKIP() << "wmf2svg / emf2svg-conv / rsvg-convert not found";

  const QString source = picture_test::dataFile(GetParam());
  QString output;
  const auto reference = picture_test::referenceRendering(source, QSize(kBoxWidth, kBoxHeight), &output);
  ASSERT_TRUE(reference) << "the independent reader refused the file: " << output.toStdString();
  const QImage& theirs = *reference;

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

// The picture box's own drawing: a transparent cache at the box's size, drawn
// with the hints the box sets.
QImage drawnAsInTheBox(const media::Picture& picture) {
  QImage image(kBoxWidth, kBoxHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, picture.isVector());
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  picture.draw(painter, QRectF(0, 0, kBoxWidth, kBoxHeight));
  painter.end();
  return image;
}

// Every real-world metafile of the shared corpus that the independent readers
// draw, measured against them. A picture is close when the mean difference is
// within 5 % of the scale (12.75). The figures go to corpus-fidelity.tsv in
// the test's build folder, both renderings of each picture beyond that to
// corpus-fidelity/.
TEST(CorpusFidelity, PicturesAreCloseToTheIndependentReaders) {
  if (!picture_test::haveReferenceReaders()) GTEST_SKIP() << "wmf2svg / emf2svg-conv / rsvg-convert not found";
  QStringList files;
  for (const char* folder : {"emf", "wmf"}) {
    QDir dir(QStringLiteral(PICTURE_CORPUS_DIR "/") + QLatin1String(folder));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
      if (name.endsWith(QLatin1String(".emf")) || name.endsWith(QLatin1String(".wmf"))) files << dir.filePath(name);
  }
  if (files.isEmpty()) GTEST_SKIP() << "no corpus at " << PICTURE_CORPUS_DIR;
  const QString out = QStringLiteral(PICTURE_TEST_OUTPUT_DIR "/corpus-fidelity");
  QDir(out).removeRecursively();
  QDir().mkpath(out);
  QFile table(QStringLiteral(PICTURE_TEST_OUTPUT_DIR "/corpus-fidelity.tsv"));
  ASSERT_TRUE(table.open(QIODevice::WriteOnly | QIODevice::Truncate));
  table.write("file\tdifference\n");
  constexpr double kClose = 0.05 * 255;
  int measured = 0, close = 0;
  for (const QString& path : files) {
    QString output;
    const auto theirs = picture_test::referenceRendering(path, QSize(kBoxWidth, kBoxHeight), &output);
    if (!theirs) continue;  // nothing to compare with
    ++measured;
    const QString name = QFileInfo(path).fileName();
    double difference = -1;  // refused by us
    QImage ours;
    try {
      ours = drawnAsInTheBox(*media::Picture::loadFromFile(path));
      difference = meanDifference(ours, *theirs);
    } catch (const media::PictureError&) {
    }
    if (difference >= 0 && difference <= kClose) ++close;
    else {
      if (!ours.isNull()) picture_test::onWhite(ours).save(out + QLatin1Char('/') + name + QStringLiteral(".ours.png"));
      theirs->save(out + QLatin1Char('/') + name + QStringLiteral(".theirs.png"));
    }
    table.write(QStringLiteral("%1\t%2\n").arg(name).arg(difference, 0, 'f', 2).toUtf8());
  }
  std::printf("%d of %d pictures within 5 %% of the independent readers\n", close, measured);
  RecordProperty("close", close);
  RecordProperty("measured", measured);
  // As many as when the player last changed (docs/RELIABILITY.md); fewer
  // means a change drew some picture further from the readers. (129 were
  // measured last; test-175 lies 0.1 inside the measure, so a machine with
  // other fonts may find it just outside: the floor stays at 128.)
  constexpr int kCloseWhenMeasured = 128;
  EXPECT_GE(close, kCloseWhenMeasured) << "figures in " << table.fileName().toStdString();
}

}  // namespace
