#include "platform/FontCheck.h"

#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <QStringList>

#include <array>
#include <cstdio>

#include "platform/BitmapFace.h"
#include "platform/Dialogs.h"
#include "platform/Startup.h"

namespace {

// Every screen's text is German or English: Latin letters, digits, the
// umlauts and ß, the punctuation of the items.
constexpr const char* kGermanText =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzÄÖÜäöüß0123456789.,:;!?'\"-()´";

constexpr std::array<ScreenFace, 3> kScreenFaces{{
    // Arial, and MS Sans Serif where it is drawn in an outline face
    {"Liberation Sans", "fonts-liberation2", kGermanText},
    // Arial Black
    {"DejaVu Sans", "fonts-dejavu-core", kGermanText},
    // OCR-A BT: the title alone
    {"OCRA", "fonts-ocr-a", "Englisch Einstufung"},
}};

// Why a face cannot draw the screens' texts, or an empty text.
QString Fault(const ScreenFace& face, const QStringList& families) {
  const QString family = QString::fromUtf8(face.family);
  if (!families.contains(family, Qt::CaseInsensitive)) return QStringLiteral("fehlt");
  QFont font(family);
  font.setPixelSize(16);
  font.setStyleStrategy(QFont::NoFontMerging);
  const QRawFont raw = QRawFont::fromFont(font);
  if (!raw.isValid() || raw.familyName().compare(family, Qt::CaseInsensitive) != 0)
    return QStringLiteral("lässt sich nicht laden");
  QString lacking;
  for (QChar c : QString::fromUtf8(face.glyphs))
    if (!c.isSpace() && !raw.supportsCharacter(c) && !lacking.contains(c)) lacking += c;
  if (!lacking.isEmpty()) return QStringLiteral("hat die Zeichen „%1“ nicht").arg(lacking);
  return {};
}

}  // namespace

std::span<const ScreenFace> ScreenFaces() { return kScreenFaces; }

QString MissingFontsMessage(std::span<const ScreenFace> faces) {
  startup::RequireFonts();
  const QStringList families = QFontDatabase::families();
  QStringList faults;
  QStringList packages;
  for (const ScreenFace& face : faces) {
    const QString fault = Fault(face, families);
    if (fault.isEmpty()) continue;
    faults << QStringLiteral("„%1“ (Paket %2) %3").arg(QString::fromUtf8(face.family), QString::fromUtf8(face.package), fault);
    if (!packages.contains(QString::fromUtf8(face.package))) packages << QString::fromUtf8(face.package);
  }
  if (faults.isEmpty()) return {};
  return QStringLiteral(
             "Die Schriften, mit denen der Test seine Texte zeigt, sind auf diesem Rechner nicht vollständig "
             "eingerichtet: %1. Ohne sie wären die Texte nicht lesbar. Bitte installieren Sie %2 (sudo apt "
             "install %3) und starten Sie den Test dann neu.")
      .arg(faults.join(QStringLiteral("; ")),
           packages.size() == 1 ? QStringLiteral("das Paket") : QStringLiteral("die Pakete"),
           packages.join(QLatin1Char(' ')));
}

bool ScreenFontsPresent(const QString& title) {
  startup::AwaitFonts();
  // MS Sans Serif's bitmap face is the one that may be missing without harm:
  // an outline stand-in draws its texts at the same advances. Named here so
  // that an admin who wonders about the blurred letters finds the package.
  if (!bitmapface::SansSerifFound()) {
    std::fprintf(stderr,
                 "Hinweis: die Bitmap-Schrift MS Sans Serif (%s, Paket fonts-wine) fehlt; ihre Texte "
                 "werden in einer Ersatzschrift gezeigt.\n",
                 bitmapface::kSansSerifFile);
    std::fflush(stderr);
  }
  const QString message = MissingFontsMessage(ScreenFaces());
  if (message.isEmpty()) return true;
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  std::fflush(stderr);
  MessageBoxWidget::Exec(title, message, MessageBoxWidget::Kind::Error);
  return false;
}
