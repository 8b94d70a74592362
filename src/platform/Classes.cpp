#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QLibraryInfo>
#include <QPainter>
#include <QPalette>
#include <QString>
#include <QTextLayout>
#include <QTranslator>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/BitmapFace.h"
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
        static_cast<void>(it->release());  // not deleted: the language destroys it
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
      case clBtnFace: return QColor(0xF0, 0xF0, 0xF0);
      case clWindowText:
      case clBtnText:
      default: return QColor(0x00, 0x00, 0x00);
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
  const char* family;             // as the designs name it (compared case-insensitively)
  const char* face;               // installed face
  QFont::Weight minWeight;        // a heavy design face maps to a heavy weight
  bool metricCompatible = false;  // the face's hinted advances are the design face's
  // A monospaced design face whose installed face is wider or narrower: the
  // design face's advance and line height in 1/1000 em, each rounded to
  // whole pixels at the pixel size (0: the installed face's own).
  int advance = 0;
  int lineHeight = 0;
};

// fonts-liberation2 has Arial's metrics, hinted advances included; MS Sans
// Serif is a narrow bitmap sans for which Liberation Sans is the closest
// installed outline face; Arial Black is a very heavy sans; OCR-A BT is the
// OCR-A face of fonts-ocr-a, whose advance is 715/1000 em. The design face
// is narrower: the title's 19 characters at 32 px were laid out 380 px wide,
// 20 px (5/8 em) each, and 35 px high, so OCRA is measured and drawn to
// those.
constexpr std::array<Substitute, 5> kSubstitutes{{
    {"MS Sans Serif", "Liberation Sans", QFont::Normal},
    {"Arial", "Liberation Sans", QFont::Normal, true},
    {"Arial Black", "DejaVu Sans", QFont::Black},
    {"OCR-A BT", "OCRA", QFont::Normal, false, 625, 1094},
    {"OCR A", "OCRA", QFont::Normal, false, 625, 1094},
}};

// Windows takes a TrueType face's ascent and descent at a pixel size from
// the face's vertical device metrics (the hinted glyphs' extremes there),
// where it has them, and a line of text is their sum high; Liberation Sans
// has Arial's advances but not these. Arial's, by pixel size; an italic
// line takes its upright face's.
#include "platform/ArialLineHeights.inc"

// The entry of `family` in the table, or -1.
int FamilyIndex(const QString& family) {
  for (size_t i = 0; i < kSubstitutes.size(); ++i)
    if (family.compare(QLatin1String(kSubstitutes[i].family), Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}
const Substitute* Find(int family) { return family >= 0 ? &kSubstitutes[size_t(family)] : nullptr; }
bool Is(int family, const char* name) {
  return family >= 0 && std::strcmp(kSubstitutes[size_t(family)].family, name) == 0;
}
bool IsArial(int family) { return Is(family, "Arial"); }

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
// height by its internal leading. A strike is made for a point size; the
// screens give its character height at 96 dpi, round(points * 96 / 72).
struct SansSerifStrike {
  int points;
  int cell;                        // line height
  std::array<uint8_t, 95> ascii;   // advances of U+0020-U+007E
  std::array<uint8_t, 96> latin1;  // advances of U+00A0-U+00FF
};
// The other characters of Windows-1252, with their advance in each strike.
struct SansSerifExtra {
  char16_t code;
  std::array<uint8_t, 6> width;
};
#include "platform/SansSerifStrikes.inc"

bool IsSansSerif(int family) { return Is(family, "MS Sans Serif"); }

// The strike serving a character height in pixels, or -1.
int SansSerifStrikeFor(int pixels) {
  for (size_t i = 0; i < kSansSerifStrikes.size(); ++i)
    if ((kSansSerifStrikes[i].points * 96 + 36) / 72 == pixels) return int(i);
  return -1;
}

// The advance of `c` in a strike, or 0 where the strike has none of its own.
int StrikeAdvance(int strike, QChar c) {
  const char16_t u = c.unicode();
  const SansSerifStrike& s = kSansSerifStrikes[size_t(strike)];
  if (u >= 0x20 && u < 0x7F) return s.ascii[u - 0x20];
  if (u >= 0xA0 && u <= 0xFF) return s.latin1[u - 0xA0];
  for (const SansSerifExtra& e : kSansSerifExtras)
    if (e.code == u) return e.width[size_t(strike)];
  return 0;
}

// The design's system measured an outline face by the whole-pixel advances
// its hinting instructions give at the pixel size, with no kerning; Qt gives
// those for a face hinted fully and drawn without antialiasing.
QFont HintedFace(const QString& face, int pixels, QFont::Weight weight) {
  QFont font(face);
  font.setPixelSize(pixels > 0 ? pixels : 1);
  font.setWeight(weight);
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setStyleStrategy(QFont::NoAntialias);
  font.setKerning(false);
  return font;
}

// The sum of the hinted advances of the characters of `text`, or -1 where it
// holds a character that is not measured alone (a control character or half
// of a surrogate pair).
int HintedWidth(const QFontMetricsF& metrics, const QString& text) {
  int width = 0;
  for (QChar c : text) {
    if (c.unicode() < 0x20 || c.isSurrogate()) return -1;
    width += int(std::lround(metrics.horizontalAdvance(c)));
  }
  return width;
}

// A length of `milli`/1000 em at `pixels` per em, rounded to whole pixels.
int EmPixels(int milli, int pixels) { return (milli * std::max(pixels, 1) + 500) / 1000; }

}  // namespace

TFont::TFont() : name_(QStringLiteral("MS Sans Serif")), family_(FamilyIndex(name_)), height_(11) {}

void TFont::SetName(const QString& name) {
  if (name_ == name) return;
  name_ = name;
  family_ = FamilyIndex(name_);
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
  family_ = other.family_;
  height_ = other.height_;
  style_ = other.style_;
  color_ = other.color_;
  Changed();
}
void TFont::Changed() {
  if (OnChange) OnChange();
}

// Whether this font is drawn from a bitmap strike of MS Sans Serif: its size
// has one, the face was found, and the display is not scaled (a strike is
// drawn pixel for pixel; scaled, Qt would take whichever strike comes
// nearest the scaled size, at 2 the 16 px one for 11 px, and the outline
// stand-in scales truly). Asked only once the font configuration is loaded
// (the application's default font is made before).
bool TFont::DrawnFromStrike() const {
  return IsSansSerif(family_) && startup::FontsReady() && qGuiApp && qGuiApp->devicePixelRatio() == 1.0 &&
         bitmapface::HasStrike(height_);
}

QFont TFont::ToQFont() const {
  QFont font;
  QFont::Weight weight = (style_ & fsBold) ? QFont::Bold : QFont::Normal;
  if (const QString strike = DrawnFromStrike() ? bitmapface::Face(height_, style_ & fsBold) : QString();
      !strike.isEmpty()) {
    font.setFamily(strike);
    font.setPixelSize(height_);
    font.setWeight(weight);
    font.setItalic(style_ & fsItalic);
    font.setUnderline(style_ & fsUnderline);
    font.setStrikeOut(style_ & fsStrikeOut);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferBitmap | QFont::NoAntialias));
    return font;
  }
  if (const Substitute* s = Find(family_)) {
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
  if (IsSansSerif(family_))
    if (const int strike = SansSerifStrikeFor(height_); strike >= 0) return kSansSerifStrikes[size_t(strike)].cell;
  if (IsArial(family_) && height_ >= kArialFirstPixels && height_ < kArialFirstPixels + int(kArialLines.size())) {
    const auto& line = kArialLines[size_t(height_ - kArialFirstPixels)];
    return (style_ & fsBold) ? line[2] + line[3] : line[0] + line[1];
  }
  const Substitute* s = Find(family_);
  if (s && s->lineHeight > 0) return EmPixels(s->lineHeight, height_);
  startup::RequireFonts();
  const QFontMetrics metrics(ToQFont());
  return metrics.ascent() + metrics.descent();
}

int TFont::StrikeWidth(const QString& text) const {
  if (!IsSansSerif(family_)) return -1;
  const int strike = SansSerifStrikeFor(height_);
  if (strike < 0) return -1;
  // A character the strike has no glyph of its own for takes the outline
  // face's advance.
  std::optional<QFontMetricsF> outline;
  const bool bold = style_ & fsBold;
  int width = 0;
  for (QChar c : text) {
    if (c.unicode() < 0x20 || c.isSurrogate()) return -1;
    int advance = StrikeAdvance(strike, c);
    if (advance == 0) {
      if (!outline) {
        startup::RequireFonts();
        outline.emplace(HintedFace(QString::fromLatin1(Find(family_)->face), height_, QFont::Normal));
      }
      advance = int(std::lround(outline->horizontalAdvance(c)));
    }
    // Bold is the regular strike drawn twice, a pixel apart: each character
    // a pixel wider, and the last one reaching a pixel further still.
    width += advance + (bold ? 1 : 0);
  }
  return width + (bold && !text.isEmpty() ? 1 : 0);
}

int TFont::LineWidth(const QString& text) const {
  if (IsSansSerif(family_)) return StrikeWidth(text);
  const Substitute* s = Find(family_);
  if (s && s->advance > 0) {
    for (QChar c : text)
      if (c.unicode() < 0x20 || c.isSurrogate()) return -1;
    return int(text.size()) * EmPixels(s->advance, height_);
  }
  if (!s || !s->metricCompatible) return -1;
  startup::RequireFonts();
  QFont::Weight weight = (style_ & fsBold) ? QFont::Bold : QFont::Normal;
  if (s->minWeight > weight) weight = s->minWeight;
  QFont face = HintedFace(QString::fromLatin1(s->face), height_, weight);
  face.setItalic(style_ & fsItalic);
  return HintedWidth(QFontMetricsF(face), text);
}

void TFont::DrawLine(QPainter& painter, const QRectF& rect, int flags, const QString& text) const {
  // Where the design face's line is shorter than the installed face's, the
  // baseline sits the installed face's descent above the foot of the line,
  // so that descenders stay whole; the ascent above the capitals gives way.
  const Substitute* s = Find(family_);
  double dy = 0;
  if (s && s->lineHeight > 0 && (flags & Qt::AlignTop)) {
    const QFontMetricsF metrics(painter.font());
    dy = std::min(0.0, std::round(CellHeight() - std::ceil(metrics.descent()) - metrics.ascent()));
  }
  const int strike = LineWidth(text);
  // A strike's own face is drawn as it is, at its own advances, which are
  // the line's.
  if (strike > 0 && painter.font().family() == bitmapface::SansSerifFamily() && DrawnFromStrike()) {
    double x = rect.left();
    if (flags & Qt::AlignRight) x = rect.right() - strike;
    else if (flags & Qt::AlignHCenter) x = rect.left() + std::floor((rect.width() - strike) / 2.0);
    painter.drawText(QRectF(x, rect.top(), strike, rect.height()), (flags & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft,
                     text);
    return;
  }
  if (strike <= 0) {
    painter.drawText(rect.adjusted(0, dy, 0, 0), flags, text);
    return;
  }
  // One layout gives the face's own width and the glyphs. A monospaced
  // design face of another advance (the title's OCR-A) has glyphs of that
  // width, so the installed face is drawn squeezed or widened to it. The
  // other faces come within a few per cent of their design faces' lines:
  // their glyphs are drawn as the face draws them, at positions scaled to
  // the measured width. (A glyph drawn scaled is rendered anew for each
  // line's own scale, as the font engine keeps its rendered glyphs by
  // transformation, so scaling every line made each new caption render all
  // its glyphs: most of a click's repaint.)
  QTextLayout layout(text, painter.font(), painter.device());
  QTextOption option(Qt::AlignLeft);
  option.setWrapMode(QTextOption::NoWrap);
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  layout.setTextOption(option);
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  const double outline = line.naturalTextWidth();
  const double scale = outline > 0 ? strike / outline : 1;
  const bool squeeze = s && s->advance > 0;
  double x = rect.left();
  if (flags & Qt::AlignRight) x = rect.right() - strike;
  else if (flags & Qt::AlignHCenter) x = rect.left() + (rect.width() - strike) / 2.0;
  double y = rect.top() + dy;
  if (flags & Qt::AlignBottom) y = rect.bottom() - line.height();
  else if (flags & Qt::AlignVCenter) y = rect.top() + (rect.height() - line.height()) / 2.0;
  painter.save();
  painter.translate(x, y);
  if (squeeze) painter.scale(scale, 1);
  for (QGlyphRun run : line.glyphRuns()) {
    if (!squeeze) {
      QList<QPointF> positions = run.positions();
      for (QPointF& p : positions) p.setX(p.x() * scale);
      run.setPositions(positions);
    }
    painter.drawGlyphRun(QPointF(0, 0), run);
  }
  painter.restore();
}
