#include "platform/FontCheck.h"

#include <QStringList>

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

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

// Why a face cannot draw the screens' texts, or an empty text. Asked of
// fontconfig, whose configuration the start-up has loaded: a font of that
// family must be installed, with a file that can be read and a character set
// that holds every character. (Through Qt's font database the same check made
// a font engine for each face, a seventh of the start's instructions; a
// fontconfig match scores every installed font, a listing by family only
// compares names.)
QString Fault(const ScreenFace& face) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.family));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_CHARSET, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  QString fault = QStringLiteral("fehlt");
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* file = nullptr;
    FcCharSet* charset = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
        access(reinterpret_cast<const char*>(file), R_OK) != 0 ||
        FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch) {
      fault = QStringLiteral("lässt sich nicht laden");
      continue;
    }
    std::u32string lacking;
    for (char32_t c : QString::fromUtf8(face.glyphs).toStdU32String())
      if (!QChar::isSpace(c) && !FcCharSetHasChar(charset, c) && lacking.find(c) == std::u32string::npos) lacking += c;
    fault = lacking.empty() ? QString()
                            : QStringLiteral("hat die Zeichen „%1“ nicht").arg(QString::fromStdU32String(lacking));
    break;
  }
  if (fonts) FcFontSetDestroy(fonts);
  return fault;
}

}  // namespace

std::span<const ScreenFace> ScreenFaces() { return kScreenFaces; }

QString MissingFontsMessage(std::span<const ScreenFace> faces) {
  startup::RequireFonts();
  QStringList faults;
  QStringList packages;
  for (const ScreenFace& face : faces) {
    const QString fault = Fault(face);
    if (fault.isEmpty()) continue;
    faults << QStringLiteral("„%1“ (Paket %2) %3")
                  .arg(QString::fromUtf8(face.family), QString::fromUtf8(face.package), fault);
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
