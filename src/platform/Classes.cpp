#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>
#include <QPalette>
#include <QString>

#include <array>
#include <thread>

#include <fontconfig/fontconfig.h>

#include "platform/Classes.h"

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
};

// fonts-liberation2 has Arial's metrics; MS Sans Serif is a narrow bitmap sans
// for which Liberation Sans is the closest installed outline face; Arial Black
// is a very heavy sans; OCR-A BT is the OCR-A face of fonts-ocr-a.
constexpr std::array<Substitute, 5> kSubstitutes{{
    {"MS Sans Serif", "Liberation Sans", QFont::Normal},
    {"Arial", "Liberation Sans", QFont::Normal},
    {"Arial Black", "DejaVu Sans", QFont::Black},
    {"OCR-A BT", "OCRA", QFont::Normal},
    {"OCR A", "OCRA", QFont::Normal},
}};

const Substitute* Find(const QString& family) {
  for (const Substitute& s : kSubstitutes)
    if (family.compare(QLatin1String(s.family), Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

// Joined at the latest when the process ends.
std::jthread& FontConfiguration() {
  static std::jthread thread;
  return thread;
}

}  // namespace

void StartFontConfiguration() {
  static bool started = false;
  if (started) return;
  started = true;
  FontConfiguration() = std::jthread([] { FcInit(); });
}

void AwaitFontConfiguration() {
  if (FontConfiguration().joinable()) FontConfiguration().join();
}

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
