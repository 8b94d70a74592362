// The object model the screens are written in: components owned by their owner,
// notify events, colours, fonts, cursors and the layer's exception types.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// The layer's error. Raised by platform operations (a picture that cannot be
// loaded, a clip that cannot be opened, no printer); an error that leaves an
// event handler is shown in the error box and the event loop goes on.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& Message() const { return message_; }

 private:
  QString message_;
};

class EFOpenError : public Exception {
  using Exception::Exception;
};
class EInvalidGraphic : public Exception {
  using Exception::Exception;
};
class EInvalidOperation : public Exception {
  using Exception::Exception;
};
class EPrinter : public Exception {
  using Exception::Exception;
};

// A component belongs to its owner, which destroys it (and everything it owns)
// when it is destroyed itself, in reverse order of creation.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* Owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }

  // Binds a handler method of this component's class as an event.
  template <class C>
  TNotifyEvent Handler(void (C::*method)(TObject*)) {
    C* self = static_cast<C*>(this);
    return [self, method](TObject* sender) { (self->*method)(sender); };
  }

 protected:
  // Destroys everything this component owns, newest first.
  void DestroyOwned();

 private:
  TComponent* owner_;
  std::vector<std::unique_ptr<TComponent>> owned_;
};

// Colours are 0xRRGGBB, or one of the system colours below.
using TColor = std::uint32_t;
constexpr TColor clSystemColor = 0xFF000000u;
constexpr TColor clWindow = clSystemColor | 5u;
constexpr TColor clWindowText = clSystemColor | 8u;
constexpr TColor clBtnFace = clSystemColor | 15u;
constexpr TColor clBtnText = clSystemColor | 18u;
constexpr TColor clRed = 0xFF0000u;
constexpr TColor clLime = 0x00FF00u;
constexpr TColor clYellow = 0xFFFF00u;
constexpr TColor clBlack = 0x000000u;
constexpr TColor clWhite = 0xFFFFFFu;
QColor ToQColor(TColor color);

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// A font by family, character height in pixels, style and colour. The families
// the screens name are mapped to installed faces (InstallFontSubstitutes).
class QPainter;
class QRectF;

class TFont {
 public:
  TFont();
  const QString& Name() const { return name_; }
  void SetName(const QString& name);
  int Height() const { return height_; }
  void SetHeight(int pixels);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  void Assign(const TFont& other);

  // The Qt font this font is drawn with: MS Sans Serif's bitmap strike where
  // its size has one and the face was found, otherwise the mapped face.
  QFont ToQFont() const;
  bool DrawnFromStrike() const;
  // The height of a line of text as the screens were laid out with it: for
  // MS Sans Serif the cell height of the bitmap strike the size selects, for
  // Arial the ascent and descent of Arial's vertical device metrics at the
  // size (regular or bold), for a monospaced face with a design line height
  // that; otherwise the mapped face's rounded ascent and descent.
  int CellHeight() const;
  // The advance width of one line of `text` in the bitmap strike of
  // MS Sans Serif at this size, or -1 where the size has no strike (and for
  // other families). Bold adds a pixel to each character and one to the line;
  // a character the strike has no glyph for takes the outline face's advance.
  int StrikeWidth(const QString& text) const;
  // The advance width of one line of `text` as the screens were laid out
  // with it: the strike width for MS Sans Serif; for a family mapped to a
  // metric-compatible face (Arial) the sum of that face's hinted whole-pixel
  // advances at this size, without kerning; for a monospaced family with a
  // design advance (OCR-A BT) the characters times that advance in whole
  // pixels; -1 otherwise (other families, MS Sans Serif at sizes without a
  // strike, control characters).
  int LineWidth(const QString& text) const;
  // Draws one line of `text` in `rect` by `flags` (Qt alignment) with the
  // painter's font, this font's mapped face: where the line has a line
  // width, it is drawn to it (the glyphs at their advances scaled to it; a
  // monospaced design face's stand-in squeezed or widened to it); where the
  // family's design line is shorter than the drawn face's, a top-aligned
  // line's baseline sits the drawn face's descent above the foot of `rect`.
  void DrawLine(QPainter& painter, const QRectF& rect, int flags, const QString& text) const;
  std::function<void()> OnChange;

 private:
  void Changed();
  QString name_;
  // The design family's entry in the table of installed faces (looked up
  // when the name changes, not at each measure), or -1.
  int family_;
  int height_;
  TFontStyles style_ = 0;
  TColor color_ = clWindowText;
};

enum TCursor { crDefault, crArrow, crNo, crHandPoint, crIBeam };
Qt::CursorShape ToQtCursor(TCursor cursor);

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TBorderStyle { bsNone, bsSingle };

// Maps the font families of the screens' designs to installed faces. Called
// once at start by TApplication::Initialize.
void InstallFontSubstitutes();
// Qt's own texts (context menus of the edit boxes) in German, once per application.
void InstallGermanTranslations();
