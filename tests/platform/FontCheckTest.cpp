// The check of the screens' fonts at start: the faces installed here pass,
// and a face that is missing or lacks a character is named with its package.
#include "platform/FontCheck.h"
#include "support/AppFixture.h"

namespace {

using FontCheck = AppFixture;

TEST_F(FontCheck, TheScreensFacesAreAllHere) { EXPECT_EQ(MissingFontsMessage(ScreenFaces()).toStdString(), ""); }

TEST_F(FontCheck, AFaceThatIsMissingOrLacksACharacterIsNamedWithItsPackage) {
  const struct {
    const char* name;
    ScreenFace face;
    const char* fault;
  } cases[] = {
      {"missing",
       {"Einstufung Keine Schrift", "fonts-keine", "abc"},
       "„Einstufung Keine Schrift“ (Paket fonts-keine) fehlt"},
      // OCRA has no Greek letters
      {"lacking", {"OCRA", "fonts-ocr-a", "Eλψ"}, "„OCRA“ (Paket fonts-ocr-a) hat die Zeichen „λψ“ nicht"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScreenFace faces[] = {ScreenFaces()[0], c.face};
    const QString message = MissingFontsMessage(faces);
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.fault))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("sudo apt install %1)").arg(QString::fromUtf8(c.face.package))))
        << message.toStdString();
    // the faces that are there are not named
    EXPECT_FALSE(message.contains(QString::fromUtf8(ScreenFaces()[0].family))) << message.toStdString();
  }
}

}  // namespace
