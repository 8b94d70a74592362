// The picture generator writes the same bytes on every run, so every build
// ships the same pictures.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "PictureFixtures.h"

namespace {

TEST(PictureGenerator, SecondRunWritesTheSameBytes) {
  QTemporaryDir dir;
  QProcess generator;
  generator.start(QStringLiteral(MAKE_PICTURES), {dir.path()});
  ASSERT_TRUE(generator.waitForFinished(60000));
  ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
  for (const char* name :
       {"dancers2.wmf", "schule.emf", "flowers.emf", "phone.emf", "man.emf", "cakes.emf", "himmelblau.bmp"}) {
    SCOPED_TRACE(name);
    const QByteArray shipped = picture_test::readFile(picture_test::dataFile(name));
    ASSERT_FALSE(shipped.isEmpty());
    EXPECT_TRUE(picture_test::readFile(dir.filePath(QString::fromLatin1(name))) == shipped);
  }
}

}  // namespace
