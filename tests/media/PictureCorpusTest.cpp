// Real-world metafiles written by other programs: every good one loads and
// draws something, or is refused as invalid; the corrupted ones never crash.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include "media/picture/Picture.h"

namespace {

using media::Picture;
using media::PictureError;

// Loads every metafile of a corpus folder and draws it, with one test per folder and an Expect
// value that says how strict to be. corpusFiles lists the .emf and .wmf files in name order, and a
// folder that is absent or has none gives an empty list, which skips the test. Files that load are
// drawn by inkedPixels on a transparent image, where alpha shows what was painted.
QStringList corpusFiles(const QString& folder) {
  QDir dir(QStringLiteral(PICTURE_CORPUS_DIR) + QLatin1Char('/') + folder);
  QStringList files;
  for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
    if (name.endsWith(QLatin1String(".emf"), Qt::CaseInsensitive) ||
        name.endsWith(QLatin1String(".wmf"), Qt::CaseInsensitive))
      files << dir.filePath(name);
  return files;
}

// Pixels painted by the picture (in any colour, white too) at the size of the
// picture box, on a transparent background.
int inkedPixels(const Picture& picture) {
  QImage image(289, 313, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  picture.draw(painter, QRectF(0, 0, image.width(), image.height()));
  // Ends the painting before the pixels are read back.
  painter.end();
  int inked = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) ++inked;
  return inked;
}

// DrawsOrInvalid demands ink from each file that loads and that more than half of them load.
// NeverCrashes accepts both a load and a refusal. Invalid fails on any file that loads.
enum class Expect { DrawsOrInvalid, NeverCrashes, Invalid };

struct Folder {
  const char* name;
  Expect expect;
};

void PrintTo(const Folder& c, std::ostream* os) { *os << c.name; }

class PictureCorpus : public ::testing::TestWithParam<Folder> {};

TEST_P(PictureCorpus, EachFileMeetsItsFolderExpectation) {
  const Folder folder = GetParam();
  const QStringList files = corpusFiles(QString::fromLatin1(folder.name));
  if (files.isEmpty())
    GTEST_SKIP() << "no metafile corpus at " << PICTURE_CORPUS_DIR << "/" << folder.name
                 << " (configure with -DEINSTUFUNG_CORPUS_DIR=FOLDER to test one)";
  int drawn = 0;
  for (const QString& path : files) {
    SCOPED_TRACE(path.toStdString());
    std::shared_ptr<const Picture> picture;
    try {
      picture = Picture::loadFromFile(path);
    } catch (const PictureError& e) {
      // A refusal is fine in every folder, but only as Invalid and with the path in the message;
      // another kind, such as CannotOpen, fails. Refused files are not counted as drawn.
      EXPECT_EQ(e.kind(), PictureError::Kind::Invalid) << e.what();
      EXPECT_NE(std::string(e.what()).find(path.toStdString()), std::string::npos) << e.what();
      continue;
    }
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(folder.expect, Expect::Invalid) << "accepted a metafile without the placeable header";
    EXPECT_TRUE(picture->isVector());
    EXPECT_GT(picture->size().width(), 0);
    EXPECT_GT(picture->size().height(), 0);
    // Done for the damaged files too: going through the drawing code without a crash is what their
    // folder tests, whatever the count.
    const int inked = inkedPixels(*picture);
    if (folder.expect == Expect::DrawsOrInvalid) EXPECT_GT(inked, 0) << "loaded but drew nothing";
    ++drawn;
  }
  // Strictly more than the halved count, rounded down: of 5 files at least 3 must load, of 4 also
  // 3.
  if (folder.expect == Expect::DrawsOrInvalid) EXPECT_GT(drawn, files.size() / 2) << "most good files must load";
}

INSTANTIATE_TEST_SUITE_P(Folders, PictureCorpus,
                         ::testing::Values(Folder{"emf", Expect::DrawsOrInvalid}, Folder{"wmf", Expect::DrawsOrInvalid},
                                           Folder{"emf-bad", Expect::NeverCrashes},
                                           Folder{"wmf-nonplaceable", Expect::Invalid}),
                         [](const auto& info) {
                           // googletest allows only letters, digits and underscores in test names,
                           // so emf-bad becomes emf_bad.
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

}  // namespace
