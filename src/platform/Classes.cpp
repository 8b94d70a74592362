#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QLibraryInfo>
#include <QTranslator>
#include <QPalette>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/Classes.h"
#include "platform/Startup.h"

// Components: each owns and destroys what it was given as owner.
TComponent::TComponent(TComponent* Owner) : owner_(Owner) {
  if (owner_) owner_->owned_.emplace_back(this);
}

TComponent::~TComponent() {
  DestroyOwned();
  // A component whose constructor raised is destroyed by the language, not by
  // its owner: take it off the owner's list without deleting it again.
  if (owner_) {
    auto& list = owner_->owned_;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->get() == this) {
        it->release();
        list.erase(it);
        break;
      }
    }
  }
}

void TComponent::DestroyOwned() {
  // Take each child off the list before deleting it, so its own destructor
  // does not find itself there.
  while (!owned_.empty()) {
    std::unique_ptr<TComponent> last = std::move(owned_.back());
    owned_.pop_back();
    last.reset();
  }
}

QColor ToQColor(TColor color) {
  if ((color & clSystemColor) == clSystemColor) {
    switch (color) {
      case clWindow: return QColor(0xFF, 0xFF, 0xFF);
      case clWindowText: return QColor(0x00, 0x00, 0x00);
      case clBtnFace: return QColor(0xF0, 0xF0, 0xF0);
      case clBtnText: return QColor(0x00, 0x00, 0x00);
      default: return QColor(0, 0, 0);
    }
  }
  return QColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

Qt::CursorShape ToQtCursor(TCursor cursor) {
  switch (cursor) {
    case crNo: return Qt::ForbiddenCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crDefault:
    case crArrow: break;
  }
  return Qt::ArrowCursor;
}

// Fonts: the families named by the screens' designs are Windows faces that a
// Linux PC does not have. Each is mapped once to an installed face of similar
// metrics; heights stay pixel heights.
namespace {

struct Substitute {
  const char* family;      // as the designs name it (compared case-insensitively)
  const char* face;        // installed face
  QFont::Weight minWeight; // a heavy design face maps to a heavy weight
  int cellExtra = 0;       // pixels the design's line height has over the face's ascent + descent
};

// fonts-liberation2 has Arial's metrics; MS Sans Serif is a narrow bitmap sans
// for which Liberation Sans is the closest installed outline face; Arial Black
// is a very heavy sans; OCR-A BT is the OCR-A face of fonts-ocr-a.
constexpr std::array<Substitute, 5> kSubstitutes{{
    {"MS Sans Serif", "Liberation Sans", QFont::Normal},
    {"Arial", "Liberation Sans", QFont::Normal, 1},
    {"Arial Black", "DejaVu Sans", QFont::Black},
    {"OCR-A BT", "OCRA", QFont::Normal},
    {"OCR A", "OCRA", QFont::Normal},
}};

const Substitute* Find(const QString& family) {
  for (const Substitute& s : kSubstitutes)
    if (family.compare(QLatin1String(s.family), Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

}  // namespace

void InstallFontSubstitutes() {
  for (const Substitute& s : kSubstitutes)
    QFont::insertSubstitution(QString::fromLatin1(s.family), QString::fromLatin1(s.face));
}

// The texts Qt draws itself (the edit boxes' context menu: undo, cut, copy,
// paste, delete, select all) in German whatever the session's language: the
// program is German, and a school's PCs are often set up in English. Qt's own
// translation is used where it is installed; the few texts the screens can
// show are the program's own otherwise.
namespace {

class EditMenuGerman final : public QTranslator {
 public:
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char*, int) const override {
    static const std::array<std::pair<const char*, const char*>, 7> kTexts{{
        {"&Undo", "&Rückgängig"},
        {"&Redo", "Wieder&herstellen"},
        {"Cu&t", "&Ausschneiden"},
        {"&Copy", "&Kopieren"},
        {"&Paste", "Einf&ügen"},
        {"Delete", "Löschen"},
        {"Select All", "Alles auswählen"},
    }};
    const QLatin1String ctx(context);
    if (ctx != QLatin1String("QLineEdit") && ctx != QLatin1String("QWidgetTextControl")) return {};
    for (const auto& [english, german] : kTexts)
      if (qstrcmp(source, english) == 0) return QString::fromUtf8(german);
    return {};
  }
};

}  // namespace

void InstallGermanTranslations() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || app->property("germanTranslations").toBool()) return;
  app->setProperty("germanTranslations", true);
  auto* qt = new QTranslator(app);
  if (qt->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qt);
  } else {
    delete qt;
    auto* own = new EditMenuGerman();
    own->setParent(app);
    QCoreApplication::installTranslator(own);
  }
}

namespace {

// MS Sans Serif is a bitmap face: each character height is served by a strike
// of its own, whose cell (the height of a line) is taller than the character
// height by its internal leading.
struct Strike {
  int pixels;  // character height
  int cell;    // line height
};
constexpr std::array<Strike, 6> kSansSerifStrikes{{{11, 13}, {13, 16}, {16, 20}, {19, 24}, {24, 29}, {32, 37}}};

// Advance widths of the 11-pixel strike (8 points at 96 dpi, the screens' own
// font), by code point: printable ASCII and Latin-1, then the other
// characters of Windows-1252.
constexpr std::array<uint8_t, 95> kSans11Ascii{
    3, 3, 5, 7, 6, 8, 6, 2, 3, 3, 4, 6, 3, 3, 3, 5,   // space ! " # $ % & ' ( ) * + , - . /
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 3, 3, 6, 6, 6, 6,   // 0-9 : ; < = > ?
    11, 7, 7, 7, 8, 7, 6, 8, 8, 3, 5, 7, 6, 9, 8, 8,  // @ A-O
    7, 8, 8, 7, 7, 8, 7, 11, 7, 7, 7, 3, 5, 3, 6, 6,  // P-Z [ \ ] ^ _
    3, 6, 6, 6, 6, 6, 3, 6, 6, 2, 2, 6, 2, 8, 6, 6,   // ` a-o
    6, 6, 3, 5, 3, 6, 6, 8, 5, 5, 5, 4, 2, 4, 7};     // p-z { | } ~
constexpr std::array<uint8_t, 96> kSans11Latin1{
    3, 3, 6, 6, 6, 6, 2, 6, 3, 9, 4, 6, 6, 3, 8, 6,   // nbsp ¡ ¢ £ ¤ ¥ ¦ § ¨ © ª « ¬ shy ® ¯
    4, 6, 3, 3, 3, 6, 6, 3, 3, 3, 4, 6, 8, 8, 8, 6,   // ° ± ² ³ ´ µ ¶ · ¸ ¹ º » ¼ ½ ¾ ¿
    7, 7, 7, 7, 7, 7, 10, 7, 7, 7, 7, 7, 3, 3, 3, 3,  // À-Ï
    8, 8, 8, 8, 8, 8, 8, 6, 8, 8, 8, 8, 8, 7, 7, 6,   // Ð-ß
    6, 6, 6, 6, 6, 6, 10, 6, 6, 6, 6, 6, 2, 4, 4, 4,  // à-ï
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 5, 6, 5};  // ð-ÿ
struct Advance {
  char16_t code;
  uint8_t width;
};
constexpr std::array<Advance, 27> kSans11Other{{
    {0x0152, 10}, {0x0153, 10}, {0x0160, 7}, {0x0161, 5}, {0x0178, 7}, {0x017D, 7}, {0x017E, 5},
    {0x0192, 3},  {0x02C6, 3},  {0x02DC, 3}, {0x2013, 5}, {0x2014, 6}, {0x2018, 3}, {0x2019, 3},
    {0x201A, 3},  {0x201C, 4},  {0x201D, 4}, {0x201E, 5}, {0x2020, 5}, {0x2021, 5}, {0x2022, 6},
    {0x2026, 6},  {0x2030, 11}, {0x2039, 6}, {0x203A, 6}, {0x20AC, 6}, {0x2122, 9},
}};

bool IsSansSerif(const QString& name) {
  return name.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0;
}

// The advance of `c` in the 11-pixel strike, or -1.
int Sans11Advance(QChar c) {
  const char16_t u = c.unicode();
  if (u >= 0x20 && u < 0x7F) return kSans11Ascii[u - 0x20];
  if (u >= 0xA0 && u <= 0xFF) return kSans11Latin1[u - 0xA0];
  for (const Advance& a : kSans11Other)
    if (a.code == u) return a.width;
  return -1;
}

}  // namespace

TFont::TFont() : name_(QStringLiteral("MS Sans Serif")), height_(11) {}

void TFont::SetName(const QString& name) {
  if (name_ == name) return;
  name_ = name;
  Changed();
}
void TFont::SetHeight(int pixels) {
  if (height_ == pixels) return;
  height_ = pixels;
  Changed();
}
void TFont::SetStyle(TFontStyles style) {
  if (style_ == style) return;
  style_ = style;
  Changed();
}
void TFont::SetColor(TColor color) {
  if (color_ == color) return;
  color_ = color;
  Changed();
}
void TFont::Assign(const TFont& other) {
  name_ = other.name_;
  height_ = other.height_;
  style_ = other.style_;
  color_ = other.color_;
  Changed();
}
void TFont::Changed() {
  if (OnChange) OnChange();
}

QFont TFont::ToQFont() const {
  QFont font;
  QFont::Weight weight = (style_ & fsBold) ? QFont::Bold : QFont::Normal;
  if (const Substitute* s = Find(name_)) {
    font.setFamily(QString::fromLatin1(s->face));
    if (s->minWeight > weight) weight = s->minWeight;
  } else {
    font.setFamily(name_);
  }
  font.setPixelSize(height_ > 0 ? height_ : 1);
  font.setWeight(weight);
  font.setItalic(style_ & fsItalic);
  font.setUnderline(style_ & fsUnderline);
  font.setStrikeOut(style_ & fsStrikeOut);
  font.setStyleStrategy(QFont::PreferDefault);
  return font;
}

int TFont::CellHeight() const {
  if (IsSansSerif(name_))
    for (const Strike& strike : kSansSerifStrikes)
      if (strike.pixels == height_) return strike.cell;
  startup::RequireFonts();
  const QFontMetrics metrics(ToQFont());
  const Substitute* s = Find(name_);
  return metrics.ascent() + metrics.descent() + (s ? s->cellExtra : 0);
}

int TFont::StrikeWidth(const QString& text) const {
  if (!IsSansSerif(name_)) return -1;
  const bool strike = std::any_of(kSansSerifStrikes.begin(), kSansSerifStrikes.end(),
                                  [this](const Strike& s) { return s.pixels == height_; });
  if (!strike) return -1;
  // Bold is the regular strike drawn twice, a pixel apart.
  const int bold = (style_ & fsBold) ? 1 : 0;
  int width = 0;
  if (height_ == 11) {
    for (QChar c : text) {
      const int advance = Sans11Advance(c);
      if (advance < 0) return -1;
      width += advance + bold;
    }
    return width;
  }
  // The larger strikes are close to the regular outline face at the same
  // character height, each advance a whole pixel.
  startup::RequireFonts();
  QFont regular(QString::fromLatin1(Find(name_)->face));
  regular.setPixelSize(height_);
  regular.setHintingPreference(QFont::PreferNoHinting);
  const QFontMetricsF metrics(regular);
  for (QChar c : text) width += int(std::lround(metrics.horizontalAdvance(c))) + bold;
  return width;
}

void TFont::DrawLine(QPainter& painter, const QRectF& rect, int flags, const QString& text) const {
  const int strike = StrikeWidth(text);
  const double outline = strike > 0 ? QFontMetricsF(painter.font()).horizontalAdvance(text) : 0;
  if (strike <= 0 || outline <= 0 || std::abs(outline - strike) < 0.5) {
    painter.drawText(rect, flags, text);
    return;
  }
  double x = rect.left();
  if (flags & Qt::AlignRight) x = rect.right() - strike;
  else if (flags & Qt::AlignHCenter) x = rect.left() + (rect.width() - strike) / 2.0;
  painter.save();
  painter.translate(x, rect.top());
  painter.scale(strike / outline, 1);
  painter.drawText(QRectF(0, 0, outline, rect.height()), (flags & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft, text);
  painter.restore();
}
