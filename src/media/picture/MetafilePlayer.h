// The drawing state machine shared by the WMF and EMF players: the device
// context (pen, brush, font, colours, mapping, clipping, current position,
// path), the object table and the GDI primitives, drawn on a QPainter.
// Hostile values are refused here: non-finite or far-out coordinates skip the
// primitive, the save stack and the object table are bounded, bitmaps are
// bounded in size and in total pixels per draw.
#pragma once

#include <uemf.h>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <vector>

#include "media/ByteView.h"

namespace media::metafile {

inline constexpr int kMaxSaveDepth = 256;
inline constexpr uint32_t kMaxObjects = 65536;
inline constexpr int kMaxBitmapSide = 4096;
inline constexpr int64_t kMaxBitmapPixelsPerDraw = 64LL * 1024 * 1024;
inline constexpr int kMaxClipElements = 4000;
// Work per draw: painted primitives, clip changes and text runs beyond these
// are dropped, and text uses at most so many font families.
inline constexpr int64_t kMaxOperationsPerDraw = 500000;
inline constexpr int64_t kMaxTextRunsPerDraw = 50000;
// Characters placed one by one (by a spacing array); beyond, runs are drawn
// as the face lays them out.
inline constexpr int64_t kMaxSpacedCharactersPerDraw = 200000;
inline constexpr size_t kMaxFontFamiliesPerDraw = 32;

struct MetafileFont {
  QString family = QStringLiteral("Sans Serif");
  double height = 16;       // in logical units (> 0): the em, or the cell when cellHeight
  bool cellHeight = false;  // the height is the character cell's (ascent and descent)
  double width = 0;         // the average character width in logical units; 0: the face's own
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  double escapement = 0;                // degrees, counter-clockwise
  uint8_t charset = U_DEFAULT_CHARSET;  // how its 8-bit text reads
  // Pitch and family (U_FF_*, U_FIXED_PITCH): the kind of face that stands
  // in when the named one is not installed.
  uint8_t pitchAndFamily = 0;
};

struct GdiObject {
  enum class Type { Empty, Pen, Brush, Font, Other };
  Type type = Type::Empty;
  QPen pen;
  double penWidth = 0;       // logical units; 0 means one device pixel
  bool insideFrame = false;  // PS_INSIDEFRAME: drawn inside the shape's box
  // Dashed also when wider than a pixel: only an extended geometric pen is;
  // a plain pen's dashes hold for one pixel, a wider one is solid.
  bool wideDashes = false;
  QBrush brush;
  // A monochrome pattern brush (one bit a pixel, the bits as indices 0 and
  // 1): drawn in the text colour where 0, the background colour where 1.
  QImage monoPattern;
  MetafileFont font;
};

struct DcState {
  QPen pen{QColor(Qt::black), 0};
  double penWidth = 0;
  bool penInsideFrame = false;
  bool penWideDashes = false;
  QBrush brush{QColor(Qt::white)};
  QImage monoPattern;  // of the brush, when it is a monochrome pattern
  MetafileFont font;
  QColor textColor{Qt::black};
  QColor bkColor{Qt::white};
  bool opaqueBackground = true;
  uint32_t textAlign = 0;
  int rop2 = U_R2_COPYPEN;  // how pens and brushes combine with what is beneath
  // How a bitmap drawn smaller than it is combines the pixels that fall
  // together: U_WHITEONBLACK keeps the lightest, U_COLORONCOLOR one of them,
  // U_HALFTONE and U_BLACKONWHITE average them.
  int stretchMode = U_BLACKONWHITE;
  Qt::FillRule fillRule = Qt::OddEvenFill;
  // Mitred joins longer than this many pen widths (from the inner corner to
  // the tip) are bevelled.
  double miterLimit = 10;
  // Logical to page-device mapping (U_MM_*):
  // device = (logical - windowOrg) * scale + viewportOrg.
  int mapMode = U_MM_TEXT;
  QPointF windowOrg{0, 0};
  QPointF windowExt{1, 1};
  QPointF viewportOrg{0, 0};
  QPointF viewportExt{1, 1};
  QTransform world;
  QPointF current{0, 0};
  bool clockwiseArcs = false;
  bool clipped = false;
  QPainterPath clip;  // in target coordinates, when clipped
};

class MetafilePlayer {
 public:
  // `deviceToTarget` maps the page-device space of the picture onto the target.
  MetafilePlayer(QPainter& painter, const QRectF& target, const QTransform& deviceToTarget);
  ~MetafilePlayer();

 protected:
  // Page-device units per millimetre (for the metric mapping modes).
  void setDeviceResolution(double pxPerMmX, double pxPerMmY);
  // For WMF: the window extent maps onto this fixed frame instead of the viewport.
  void setWindowFrame(const QRectF& frame);

  DcState& dc() { return dc_; }

  // Object table.
  void reserveObjects(uint32_t count);
  bool storeObject(uint32_t index, GdiObject object);
  // WMF: puts the object into the lowest free slot.
  void storeObjectInFreeSlot(GdiObject object);
  void selectObject(uint32_t index);
  void deleteObject(uint32_t index);
  void selectStockObject(uint32_t stock);  // U_WHITE_BRUSH, U_NULL_PEN, ...

  static QColor colorRef(uint32_t value);
  static GdiObject makePen(uint32_t style, double width, QColor color);
  static GdiObject makeBrush(uint32_t style, QColor color, uint32_t hatch);
  static GdiObject makePatternBrush(const QImage& image);
  // A monochrome pattern brush of `image`'s pixels: index 0 (or dark) and 1.
  static GdiObject makeMonoBrush(const QImage& image);
  // The brush selected, a monochrome pattern in the colours of the moment.
  QBrush currentBrush() const;
  static MetafileFont makeFont(int32_t height, int32_t width, int32_t escapement, int32_t weight, bool italic,
                               bool underline, bool strike, const QString& face, uint8_t charset);
  // 8-bit text by the character set of the selected font.
  QString eightBitText(const uint8_t* bytes, size_t count) const;
  // A device-independent bitmap from its header (with colour table) and bits,
  // or a null image when it is malformed or too large.
  QImage decodeDib(ByteView header, ByteView bits);
  // A packed DIB: header, colour table and bits in one block.
  QImage decodePackedDib(ByteView dib);

  // State.
  void saveDc();
  void restoreDc(int32_t relative);
  void setMapMode(int mode);
  void setWindowOrg(QPointF p) { dc_.windowOrg = p; }
  void setWindowExt(QPointF e);
  void setViewportOrg(QPointF p) { dc_.viewportOrg = p; }
  void setViewportExt(QPointF e);
  void setWorld(const QTransform& t);
  void intersectClip(const QRectF& logical);
  void excludeClip(const QRectF& logical);
  void setClipDevice(const QPainterPath& deviceSpace, int mode);  // RGN_* modes
  void offsetClip(QPointF logical);
  void resetClip();

  // Paths.
  void beginPath();
  void endPath() { inPath_ = false; }
  void abortPath();
  void closeFigure();
  void fillPath(bool fill, bool stroke);
  void selectClipPath(int mode);

  // Primitives (logical coordinates).
  void moveTo(QPointF p);
  void lineTo(QPointF p);
  void polyline(const QPolygonF& points, bool fromCurrent);
  void polygon(const QPolygonF& points);
  void polyPolygon(const std::vector<QPolygonF>& polygons);
  void polyPolyline(const std::vector<QPolygonF>& polylines);
  void polyBezier(const QPolygonF& points, bool fromCurrent);
  void rectangle(const QRectF& r);
  void roundRect(const QRectF& r, QSizeF corner);
  void ellipse(const QRectF& r);
  enum class ArcKind { Arc, ArcTo, Chord, Pie };
  void arc(const QRectF& box, QPointF start, QPointF end, ArcKind kind);
  void angleArc(QPointF center, double radius, double startDeg, double sweepDeg);
  void fillRectWith(const QRectF& logical, const QBrush& brush);
  void fillRegion(const std::vector<QRectF>& rects, const QBrush& brush);
  void invertRegion(const std::vector<QRectF>& rects);
  void patBlt(const QRectF& logical, uint32_t rop);
  // `source` is in DIB pixels; for a bottom-up DIB (positive height) its y
  // counts from the bottom row, as in GDI.
  void drawBitmap(const QRectF& dest, const QImage& image, QRectF source, uint32_t rop, bool bottomUp = false,
                  double opacity = 1.0);
  // `source` (device order) of `image` onto the parallelogram whose corners
  // are `upperLeft`, `upperRight` and `lowerLeft` (logical coordinates).
  void drawBitmapOnto(QPointF upperLeft, QPointF upperRight, QPointF lowerLeft, const QImage& image, QRectF source);
  // A 32-bit DIB with its alpha channel (premultiplied, as AlphaBlend takes
  // it) when `withAlpha`, else as decodeDib.
  QImage decodeDibAlpha(ByteView header, ByteView bits, bool withAlpha);
  // `image` with its pixels of `colour` transparent.
  static QImage withTransparentColour(const QImage& image, QColor colour);
  // `image` transparent where the one-bit `mask` (same size) is 0.
  static QImage maskedBy(const QImage& image, const QImage& mask);
  // Gradients: rectangles from one colour to the other, left to right or top
  // to bottom, and triangles shaded between their corners' colours.
  void gradientRect(const QRectF& logical, QColor from, QColor to, bool vertical);
  void gradientTriangle(const QPointF (&corner)[3], const QColor (&colour)[3]);
  // The border of the region of `rects`, `stroke` wide and high, in `brush`.
  void frameRegion(const std::vector<QRectF>& rects, const QBrush& brush, QSizeF stroke);
  // Whether the DIB whose header starts `dib` is stored bottom-up.
  static bool dibBottomUp(ByteView dib);
  void setPixel(QPointF p, QColor c);
  // `advances`, when there is one for each UTF-16 unit of `text`, are the
  // distances in logical units from each character's origin to the next's (the
  // record's spacing array): the characters are placed by them, and the
  // alignment and the current position go by their sum, whatever the
  // widths of the face that draws them. With ETO_CLIPPED the text is cut to
  // `opaqueRect`.
  void text(QPointF reference, const QString& text, uint32_t options, const QRectF& opaqueRect,
            const std::vector<double>& advances = {});

  const std::vector<GdiObject>& objects() const { return objects_; }

 private:
  QTransform fullTransform() const;
  QTransform pageTransform() const;
  bool usable(const QTransform& t) const;
  // Whether the mapping mirrors the picture (y up, or x to the left): arcs
  // turn by their direction as seen on the device, so in logical space they
  // turn the other way.
  bool mirroredOnDevice() const;
  bool withinBounds(const QRectF& targetRect) const;
  void paint(const QPainterPath& path, bool fill, bool stroke);
  // The box of a rectangle, ellipse or arc, shrunk by half the pen's width
  // when the pen is drawn inside the frame.
  QRectF framed(const QRectF& box) const;
  // Sets the painter up for the pen and brush mix mode; false when nothing
  // is to be drawn (R2_NOP). `pen` and `brush` are replaced for the modes
  // that draw in black or white.
  bool applyRop2(QPen& pen, QBrush& brush);
  void paintWith(const QPainterPath& path, bool fill, bool stroke, QPen pen, const QBrush& brush, const QTransform& t);
  void applyClip();
  // `pen`'s dashes as the format's renderer draws them, for a pen one device
  // pixel wide or (`wide`) wider; a wide pen without `wideDashes` is solid.
  static void setGdiDashes(QPen& pen, bool wide, bool wideDashes);
  // The pen's width in logical units under `t` (0: one device pixel), at most
  // about twice the target's size.
  double strokeWidth(const QTransform& t) const;
  static double averageWidth(const QFontMetricsF& metrics);
  // Draws `src` of `image` onto `dest` in the painter's composition mode;
  // `andOverNothing`: the mode is a bitwise AND, which leaves transparent
  // pixels with the bitmap as it is.
  void drawRasterOp(const QRectF& dest, const QImage& image, const QRectF& src, bool andOverNothing);
  static QImage maskInColour(const QImage& image, const QRect& part, QColor colour);
  // The `part` of `image` reduced to `size` (no larger than the part) by the
  // stretch mode: each pixel of the result combines the pixels of its share
  // of the part.
  static QImage reduced(const QImage& image, const QRect& part, QSize size, int stretchMode);
  QBrush effectiveBrush(const QBrush& b, const QTransform& t) const;
  void setClip(const QPainterPath& targetPath);

  QPainter& painter_;
  QRectF target_;
  QTransform deviceToTarget_;
  double pxPerMmX_ = 96 / 25.4;
  double pxPerMmY_ = 96 / 25.4;
  bool windowFrame_ = false;
  QRectF frame_;
  DcState dc_;
  std::vector<DcState> saved_;
  int droppedSaves_ = 0;
  std::vector<GdiObject> objects_;
  bool inPath_ = false;
  QPainterPath path_;
  int64_t bitmapPixels_ = 0;
  int64_t operations_ = 0;
  int64_t textRuns_ = 0;
  int64_t spacedCharacters_ = 0;
  std::vector<QString> fontFamilies_;
  bool spend() { return ++operations_ <= kMaxOperationsPerDraw; }
  bool canDrawText_ = false;
  bool rasterOpsUsed_ = false;
  QTransform deviceTransform_;  // the caller's, from the target to the device
};

}  // namespace media::metafile
