#include "media/picture/MetafilePlayer.h"

#include <uemf.h>

#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImageReader>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QtMath>
#include <algorithm>
#include <cmath>

#include "media/DibHeader.h"
#include "media/picture/Charsets.h"
#include "media/picture/ColourTable.h"

namespace media::metafile {

namespace {

constexpr double kMaxTargetCoordinate = 1e6;
// QPen takes widths below 32768 only (a wider one becomes 1 with a warning);
// a wider stroke is drawn on a path scaled up by the same factor instead.
constexpr double kMaxQtPenWidth = 16384;
// Ternary raster operation DSPDxax: where the source is white the brush is
// painted, where it is black the destination stays; the usual way to draw a
// one-bit bitmap (text or an icon kept as a bitmap) in the brush colour.
constexpr uint32_t kRopMaskInBrushColour = 0x00E20746;
constexpr double kMaxLogical = 1e9;

bool finite(double v) { return std::isfinite(v) && std::fabs(v) < kMaxLogical; }

// Stock objects that libuemf does not name.
constexpr uint32_t kDcBrush = U_STOCK_OBJECT | 18;
constexpr uint32_t kDcPen = U_STOCK_OBJECT | 19;

}  // namespace

MetafilePlayer::MetafilePlayer(QPainter& painter, const QRectF& target, const QTransform& deviceToTarget)
    : painter_(painter), target_(target), deviceToTarget_(deviceToTarget) {
  painter_.save();
  deviceTransform_ = painter_.deviceTransform();
  // Shapes are filled and stroked without anti-aliasing, as the format's own
  // renderer does: shapes that touch meet without a seam. Text and scaled
  // bitmaps stay smooth.
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  canDrawText_ = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
  dc_.clipped = true;
  dc_.clip.addRect(target_);
  applyClip();
}

MetafilePlayer::~MetafilePlayer() {
  // The raster operations mix colours and keep the alpha beneath: where they
  // drew over transparent pixels of an image with premultiplied alpha, the
  // colour exceeds its alpha. Those pixels are made opaque, as if drawn over
  // black (one pass over the target, after the whole drawing).
  if (rasterOpsUsed_ && painter_.device() && painter_.device()->devType() == QInternal::Image) {
    auto* image = static_cast<QImage*>(painter_.device());
    if (image->format() == QImage::Format_ARGB32_Premultiplied) {
      const QRect area = deviceTransform_.mapRect(target_).toAlignedRect().intersected(image->rect());
      for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image->scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
          const QRgb p = row[x];
          if (qRed(p) > qAlpha(p) || qGreen(p) > qAlpha(p) || qBlue(p) > qAlpha(p)) row[x] = p | 0xFF000000u;
        }
      }
    }
  }
  painter_.restore();
}

void MetafilePlayer::setDeviceResolution(double x, double y) {
  if (std::isfinite(x) && std::isfinite(y) && x > 0 && y > 0) {
    pxPerMmX_ = x;
    pxPerMmY_ = y;
  }
}

void MetafilePlayer::setWindowFrame(const QRectF& frame) {
  windowFrame_ = true;
  frame_ = frame;
  dc_.windowOrg = frame.topLeft();
  dc_.windowExt = QPointF(frame.width(), frame.height());
}

// ---- mapping ------------------------------------------------------------

QTransform MetafilePlayer::pageTransform() const {
  const QPointF wo = dc_.windowOrg;
  if (windowFrame_) {
    const double sx = dc_.windowExt.x() != 0 ? frame_.width() / dc_.windowExt.x() : 1;
    const double sy = dc_.windowExt.y() != 0 ? frame_.height() / dc_.windowExt.y() : 1;
    return QTransform::fromTranslate(-wo.x(), -wo.y()) * QTransform::fromScale(sx, sy) *
           QTransform::fromTranslate(frame_.left(), frame_.top());
  }
  double sx = 1, sy = 1;
  auto metric = [&](double mm) {
    sx = mm * pxPerMmX_;
    sy = -mm * pxPerMmY_;
  };
  switch (dc_.mapMode) {
    case U_MM_LOMETRIC: metric(0.1); break;
    case U_MM_HIMETRIC: metric(0.01); break;
    case U_MM_LOENGLISH: metric(0.254); break;
    case U_MM_HIENGLISH: metric(0.0254); break;
    case U_MM_TWIPS: metric(25.4 / 1440); break;
    case U_MM_ISOTROPIC:
    case U_MM_ANISOTROPIC: {
      const QPointF we = dc_.windowExt, ve = dc_.viewportExt;
      sx = we.x() != 0 ? ve.x() / we.x() : 1;
      sy = we.y() != 0 ? ve.y() / we.y() : 1;
      if (dc_.mapMode == U_MM_ISOTROPIC) {
        const double m = std::min(std::fabs(sx), std::fabs(sy));
        sx = std::copysign(m, sx);
        sy = std::copysign(m, sy);
      }
      break;
    }
    default: break;
  }
  return QTransform::fromTranslate(-wo.x(), -wo.y()) * QTransform::fromScale(sx, sy) *
         QTransform::fromTranslate(dc_.viewportOrg.x(), dc_.viewportOrg.y());
}

QTransform MetafilePlayer::fullTransform() const { return dc_.world * pageTransform() * deviceToTarget_; }

bool MetafilePlayer::usable(const QTransform& t) const {
  const double m[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
  for (double v : m)
    if (!std::isfinite(v) || std::fabs(v) > 1e12) return false;
  return std::fabs(t.determinant()) > 1e-18;
}

bool MetafilePlayer::withinBounds(const QRectF& r) const {
  return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) && std::isfinite(r.bottom()) &&
         std::fabs(r.left()) < kMaxTargetCoordinate && std::fabs(r.right()) < kMaxTargetCoordinate &&
         std::fabs(r.top()) < kMaxTargetCoordinate && std::fabs(r.bottom()) < kMaxTargetCoordinate;
}

void MetafilePlayer::setMapMode(int mode) {
  if (mode >= U_MM_MIN && mode <= U_MM_MAX) dc_.mapMode = mode;
}

void MetafilePlayer::setWindowExt(QPointF e) {
  if (finite(e.x()) && finite(e.y()) && e.x() != 0 && e.y() != 0) dc_.windowExt = e;
}

void MetafilePlayer::setViewportExt(QPointF e) {
  if (finite(e.x()) && finite(e.y()) && e.x() != 0 && e.y() != 0) dc_.viewportExt = e;
}

void MetafilePlayer::setWorld(const QTransform& t) {
  if (usable(t)) dc_.world = t;
}

// ---- objects --------------------------------------------------------------

QColor MetafilePlayer::colorRef(uint32_t v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

GdiObject MetafilePlayer::makePen(uint32_t style, double width, QColor color) {
  GdiObject o;
  o.type = GdiObject::Type::Pen;
  QPen pen(color);
  switch (style & U_PS_STYLE_MASK) {
    case U_PS_DASH: pen.setStyle(Qt::DashLine); break;
    case U_PS_DOT: pen.setStyle(Qt::DotLine); break;
    case U_PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
    case U_PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
    case U_PS_NULL: pen.setStyle(Qt::NoPen); break;
    case U_PS_ALTERNATE: pen.setDashPattern({1, 1}); break;  // every other pixel
    default: pen.setStyle(Qt::SolidLine); break;
  }
  switch (style & U_PS_ENDCAP_MASK) {
    case U_PS_ENDCAP_SQUARE: pen.setCapStyle(Qt::SquareCap); break;
    case U_PS_ENDCAP_FLAT: pen.setCapStyle(Qt::FlatCap); break;
    default: pen.setCapStyle(Qt::RoundCap); break;
  }
  switch (style & U_PS_JOIN_MASK) {
    case U_PS_JOIN_BEVEL: pen.setJoinStyle(Qt::BevelJoin); break;
    case U_PS_JOIN_MITER: pen.setJoinStyle(Qt::SvgMiterJoin); break;  // bevelled past the limit
    default: pen.setJoinStyle(Qt::RoundJoin); break;
  }
  o.pen = pen;
  o.penWidth = std::isfinite(width) ? std::clamp(std::fabs(width), 0.0, kMaxLogical) : 0;
  o.insideFrame = (style & U_PS_STYLE_MASK) == U_PS_INSIDEFRAME;
  return o;
}

GdiObject MetafilePlayer::makeBrush(uint32_t style, QColor color, uint32_t hatch) {
  GdiObject o;
  o.type = GdiObject::Type::Brush;
  switch (style) {
    case U_BS_SOLID: o.brush = QBrush(color); break;
    case U_BS_NULL: o.brush = QBrush(Qt::NoBrush); break;
    case U_BS_HATCHED: {
      // U_HS_HORIZONTAL .. U_HS_DIAGCROSS; the colour fills count as solid.
      static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                               Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
      o.brush = QBrush(color, hatch <= U_HS_DIAGCROSS ? hatches[hatch] : Qt::SolidPattern);
      break;
    }
    default: o.brush = QBrush(color); break;
  }
  return o;
}

GdiObject MetafilePlayer::makePatternBrush(const QImage& image) {
  GdiObject o;
  o.type = GdiObject::Type::Brush;
  o.brush = image.isNull() ? QBrush(QColor(128, 128, 128)) : QBrush(image);
  return o;
}

GdiObject MetafilePlayer::makeMonoBrush(const QImage& image) {
  if (image.isNull()) return makePatternBrush(image);
  QImage bits(image.size(), QImage::Format_Mono);
  const bool indexed = image.colorCount() > 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      bits.setPixel(x, y, indexed ? (image.pixelIndex(x, y) ? 1 : 0) : (qGray(image.pixel(x, y)) >= 128 ? 1 : 0));
  GdiObject o = makePatternBrush(image);
  o.monoPattern = bits;
  return o;
}

QBrush MetafilePlayer::currentBrush() const {
  if (dc_.monoPattern.isNull() || dc_.brush.style() == Qt::NoBrush) return dc_.brush;
  QImage pattern = dc_.monoPattern;
  pattern.setColorTable({dc_.textColor.rgb(), dc_.bkColor.rgb()});
  return QBrush(pattern);
}

MetafileFont MetafilePlayer::makeFont(int32_t height, int32_t width, int32_t escapement, int32_t weight, bool italic,
                                      bool underline, bool strike, const QString& face, uint8_t charset) {
  MetafileFont f;
  f.charset = charset;
  // Negative heights give the em height, positive ones the cell height (by
  // the face's own ascent and descent, when it is drawn).
  const double h = height < 0 ? -static_cast<double>(height) : height;
  f.height = h > 0 ? std::min(h, kMaxLogical) : 12;
  f.cellHeight = height > 0;
  f.width = width > 0 ? std::min<double>(width, kMaxLogical) : 0;
  f.escapement = (escapement % 3600) / 10.0;
  f.weight = weight > 0 ? std::clamp(weight, 100, 900) : 400;
  f.italic = italic;
  f.underline = underline;
  f.strikeOut = strike;
  if (!face.trimmed().isEmpty()) f.family = face.trimmed();
  return f;
}

QString MetafilePlayer::eightBitText(const uint8_t* bytes, size_t count) const {
  return decodeCharset(QByteArrayView(bytes, static_cast<qsizetype>(count)), dc_.font.charset, dc_.font.family);
}

void MetafilePlayer::reserveObjects(uint32_t count) { objects_.resize(std::min(count, kMaxObjects)); }

bool MetafilePlayer::storeObject(uint32_t index, GdiObject object) {
  if (index >= kMaxObjects) return false;
  if (index >= objects_.size()) objects_.resize(index + 1);
  objects_[index] = std::move(object);
  return true;
}

void MetafilePlayer::storeObjectInFreeSlot(GdiObject object) {
  for (auto& slot : objects_) {
    if (slot.type == GdiObject::Type::Empty) {
      slot = std::move(object);
      return;
    }
  }
  if (objects_.size() < kMaxObjects) objects_.push_back(std::move(object));
}

void MetafilePlayer::selectObject(uint32_t index) {
  if (index & U_STOCK_OBJECT) {
    selectStockObject(index);
    return;
  }
  if (index >= objects_.size()) return;
  const GdiObject& o = objects_[index];
  switch (o.type) {
    case GdiObject::Type::Pen:
      dc_.pen = o.pen;
      dc_.penWidth = o.penWidth;
      dc_.penInsideFrame = o.insideFrame;
      dc_.penWideDashes = o.wideDashes;
      break;
    case GdiObject::Type::Brush:
      dc_.brush = o.brush;
      dc_.monoPattern = o.monoPattern;
      break;
    case GdiObject::Type::Font: dc_.font = o.font; break;
    default: break;
  }
}

void MetafilePlayer::selectStockObject(uint32_t stock) {
  if (stock == U_WHITE_BRUSH || stock == kDcBrush || (stock >= U_LTGRAY_BRUSH && stock <= U_NULL_BRUSH))
    dc_.monoPattern = QImage();
  switch (stock) {
    case U_WHITE_BRUSH:
    case kDcBrush: dc_.brush = QBrush(QColor(255, 255, 255)); break;
    case U_LTGRAY_BRUSH: dc_.brush = QBrush(QColor(192, 192, 192)); break;
    case U_GRAY_BRUSH: dc_.brush = QBrush(QColor(128, 128, 128)); break;
    case U_DKGRAY_BRUSH: dc_.brush = QBrush(QColor(64, 64, 64)); break;
    case U_BLACK_BRUSH: dc_.brush = QBrush(QColor(0, 0, 0)); break;
    case U_NULL_BRUSH: dc_.brush = QBrush(Qt::NoBrush); break;
    case U_WHITE_PEN:
    case U_BLACK_PEN:
    case kDcPen:
      dc_.pen = QPen(stock == U_WHITE_PEN ? QColor(Qt::white) : QColor(Qt::black), 0);
      dc_.penWidth = 0;
      dc_.penInsideFrame = false;
      dc_.penWideDashes = false;
      break;
    case U_NULL_PEN: dc_.pen = QPen(Qt::NoPen); break;
    case U_OEM_FIXED_FONT:
    case U_ANSI_FIXED_FONT:
    case U_ANSI_VAR_FONT:
    case U_SYSTEM_FONT:
    case U_DEVICE_DEFAULT_FONT:
    case U_SYSTEM_FIXED_FONT:
    case U_DEFAULT_GUI_FONT: dc_.font = MetafileFont(); break;
    default: break;  // U_DEFAULT_PALETTE and unknown ones
  }
}

void MetafilePlayer::deleteObject(uint32_t index) {
  if (index < objects_.size()) objects_[index] = GdiObject();
}

// ---- bitmaps ------------------------------------------------------------------

QImage MetafilePlayer::decodeDib(ByteView header, ByteView bits) {
  const auto dib = readDibHeader(header);
  if (!dib) return {};
  const int64_t width = dib->width, height = dib->height;
  if (width <= 0 || height == 0 || width > kMaxBitmapSide || std::llabs(height) > kMaxBitmapSide) return {};
  if (dib->compression == U_BI_JPEG || dib->compression == U_BI_PNG) return {};
  const int64_t pixels = width * std::llabs(height);
  if (bitmapPixels_ + pixels > kMaxBitmapPixelsPerDraw) return {};
  // Uncompressed rows must all be present.
  const bool uncompressed = dib->compression == U_BI_RGB || dib->compression == U_BI_BITFIELDS;
  if (uncompressed && dib->stride() * uint64_t(std::llabs(height)) > bits.size()) return {};
  bitmapPixels_ += pixels;

  // A BMP file in memory: file header, then the header and colour table, then the bits.
  QByteArray file(14, '\0');
  const uint32_t total = 14 + header.size() + bits.size();
  const uint32_t offBits = 14 + header.size();
  file[0] = 'B';
  file[1] = 'M';
  for (int i = 0; i < 4; ++i) {
    file[2 + i] = char(total >> (8 * i));
    file[10 + i] = char(offBits >> (8 * i));
  }
  file.append(reinterpret_cast<const char*>(header.data()), static_cast<qsizetype>(header.size()));
  file.append(reinterpret_cast<const char*>(bits.data()), static_cast<qsizetype>(bits.size()));
  QBuffer buffer(&file);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "BMP");
  QImage image;
  if (!reader.read(&image)) return {};
  CompleteColourTable(image);
  return image;
}

QImage MetafilePlayer::decodePackedDib(ByteView dib) {
  const uint32_t headerSize = dib.u32(0);
  if (dib.overrun() || headerSize < 12 || headerSize > dib.size()) return {};
  const auto header = readDibHeader(dib);
  if (!header) return {};
  const uint64_t tableEnd = headerSize + header->colourTableBytes();
  if (tableEnd > dib.size()) return {};
  return decodeDib(dib.sub(0, tableEnd), dib.sub(tableEnd, dib.size() - tableEnd));
}

// ---- save / restore, clipping ------------------------------------------------

void MetafilePlayer::saveDc() {
  if (static_cast<int>(saved_.size()) >= kMaxSaveDepth) {
    ++droppedSaves_;
    return;
  }
  saved_.push_back(dc_);
}

void MetafilePlayer::restoreDc(int32_t n) {
  // n < 0: that many levels back; n > 0: the n-th saved state counted from the first.
  int64_t levels = n < 0 ? -static_cast<int64_t>(n) : static_cast<int64_t>(saved_.size() + droppedSaves_) - n + 1;
  if (levels <= 0) return;
  const int64_t fromDropped = std::min<int64_t>(levels, droppedSaves_);
  droppedSaves_ -= static_cast<int>(fromDropped);
  levels -= fromDropped;
  if (levels == 0) return;
  if (levels > static_cast<int64_t>(saved_.size())) return;
  dc_ = saved_[saved_.size() - levels];
  saved_.resize(saved_.size() - levels);
  applyClip();
}

void MetafilePlayer::applyClip() {
  const QTransform keep = painter_.worldTransform();
  painter_.setWorldTransform(QTransform());
  if (dc_.clipped) painter_.setClipPath(dc_.clip);
  else painter_.setClipRect(target_);
  painter_.setWorldTransform(keep);
}

void MetafilePlayer::setClip(const QPainterPath& targetPath) {
  if (!spend()) return;
  QPainterPath boxed;
  boxed.addRect(target_);
  dc_.clip = targetPath.intersected(boxed);
  dc_.clipped = true;
  applyClip();
}

void MetafilePlayer::resetClip() {
  QPainterPath all;
  all.addRect(target_);
  setClip(all);
}

void MetafilePlayer::intersectClip(const QRectF& logical) {
  const QTransform t = fullTransform();
  if (!usable(t)) return;
  QPainterPath p;
  p.addPolygon(t.map(QPolygonF(logical.normalized())));
  p.closeSubpath();
  if (!withinBounds(p.boundingRect())) return;
  setClip(dc_.clip.intersected(p));
}

void MetafilePlayer::excludeClip(const QRectF& logical) {
  const QTransform t = fullTransform();
  if (!usable(t) || dc_.clip.elementCount() > kMaxClipElements) return;
  QPainterPath p;
  p.addPolygon(t.map(QPolygonF(logical.normalized())));
  p.closeSubpath();
  if (!withinBounds(p.boundingRect())) return;
  setClip(dc_.clip.subtracted(p));
}

void MetafilePlayer::offsetClip(QPointF logical) {
  // Without a clipping region of its own (the whole target) there is nothing to move.
  if (dc_.clip.boundingRect().contains(target_) && dc_.clip.contains(target_)) return;
  const QTransform t = fullTransform();
  if (!usable(t)) return;
  const QPointF d = t.map(logical) - t.map(QPointF(0, 0));
  if (!std::isfinite(d.x()) || !std::isfinite(d.y()) || !withinBounds(dc_.clip.boundingRect().translated(d))) return;
  setClip(dc_.clip.translated(d));
}

void MetafilePlayer::invertRegion(const std::vector<QRectF>& rects) {
  painter_.setCompositionMode(QPainter::CompositionMode_Difference);
  fillRegion(rects, QBrush(Qt::white));
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void MetafilePlayer::setClipDevice(const QPainterPath& device, int mode) {
  if (!usable(deviceToTarget_)) return;
  const QPainterPath p = deviceToTarget_.map(device);
  if (!withinBounds(p.boundingRect()) || p.elementCount() > kMaxClipElements ||
      dc_.clip.elementCount() > kMaxClipElements)
    return;
  switch (mode) {
    case U_RGN_AND: setClip(dc_.clip.intersected(p)); break;
    case U_RGN_OR: setClip(dc_.clip.united(p)); break;
    case U_RGN_XOR: setClip(dc_.clip.united(p).subtracted(dc_.clip.intersected(p))); break;
    case U_RGN_DIFF: setClip(dc_.clip.subtracted(p)); break;
    default: setClip(p); break;  // U_RGN_COPY
  }
}

// ---- paths --------------------------------------------------------------------

void MetafilePlayer::beginPath() {
  inPath_ = true;
  path_ = QPainterPath();
  path_.moveTo(dc_.current);
}

void MetafilePlayer::abortPath() {
  inPath_ = false;
  path_ = QPainterPath();
}

void MetafilePlayer::closeFigure() {
  if (inPath_) path_.closeSubpath();
}

void MetafilePlayer::fillPath(bool fill, bool stroke) {
  inPath_ = false;
  QPainterPath p = path_;
  p.setFillRule(dc_.fillRule);
  paint(p, fill, stroke);
  path_ = QPainterPath();
}

void MetafilePlayer::selectClipPath(int mode) {
  inPath_ = false;
  const QTransform t = fullTransform();
  // Without a path (none begun, or already used up) the clip stays as it is.
  if (!usable(t) || path_.elementCount() < 2) return;
  QPainterPath p = path_;
  p.setFillRule(dc_.fillRule);
  p.closeSubpath();
  path_ = QPainterPath();
  setClipDevice((t * deviceToTarget_.inverted()).map(p), mode);
}

// ---- drawing ------------------------------------------------------------------

double MetafilePlayer::strokeWidth(const QTransform& t) const {
  const double scale = std::sqrt(std::fabs(t.determinant()));
  const double targetWidth = dc_.penWidth * scale;
  if (targetWidth <= 1.0) return 0;  // one pixel, whatever the mapping
  const double maxWidth = 2 * std::max(target_.width(), target_.height()) + 2;
  return std::min(targetWidth, maxWidth) / scale;
}

QBrush MetafilePlayer::effectiveBrush(const QBrush& b, const QTransform& t) const {
  QBrush brush = b;
  if (brush.style() != Qt::SolidPattern && brush.style() != Qt::NoBrush) {
    // Hatches and patterns stay in target pixels, as on a screen.
    QTransform linear(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0);
    brush.setTransform(linear.inverted());
  }
  return brush;
}

bool MetafilePlayer::applyRop2(QPen& pen, QBrush& brush) {
  using M = QPainter::CompositionMode;
  M mode = QPainter::CompositionMode_SourceOver;
  switch (dc_.rop2) {
    case U_R2_NOP: return false;
    case U_R2_BLACK:
    case U_R2_WHITE: {
      const QColor c = dc_.rop2 == U_R2_BLACK ? QColor(Qt::black) : QColor(Qt::white);
      pen.setColor(c);
      if (brush.style() != Qt::NoBrush) brush = QBrush(c);
      break;
    }
    case U_R2_NOTMERGEPEN: mode = QPainter::RasterOp_NotSourceAndNotDestination; break;
    case U_R2_MASKNOTPEN: mode = QPainter::RasterOp_NotSourceAndDestination; break;
    case U_R2_NOTCOPYPEN: mode = QPainter::RasterOp_NotSource; break;
    case U_R2_MASKPENNOT: mode = QPainter::RasterOp_SourceAndNotDestination; break;
    case U_R2_NOT: mode = QPainter::RasterOp_NotDestination; break;
    case U_R2_XORPEN: mode = QPainter::RasterOp_SourceXorDestination; break;
    case U_R2_NOTMASKPEN: mode = QPainter::RasterOp_NotSourceOrNotDestination; break;
    case U_R2_MASKPEN: mode = QPainter::RasterOp_SourceAndDestination; break;
    case U_R2_NOTXORPEN: mode = QPainter::RasterOp_NotSourceXorDestination; break;
    case U_R2_MERGENOTPEN: mode = QPainter::RasterOp_NotSourceOrDestination; break;
    case U_R2_MERGEPENNOT: mode = QPainter::RasterOp_SourceOrNotDestination; break;
    case U_R2_MERGEPEN: mode = QPainter::RasterOp_SourceOrDestination; break;
    default: break;  // U_R2_COPYPEN and unknown modes copy
  }
  // Raster operations are the raster engine's alone; elsewhere the pen and
  // brush are drawn as they are.
  const QPaintEngine* engine = painter_.paintEngine();
  if (mode != QPainter::CompositionMode_SourceOver && engine && !engine->hasFeature(QPaintEngine::RasterOpModes))
    mode = QPainter::CompositionMode_SourceOver;
  rasterOpsUsed_ = rasterOpsUsed_ || mode != QPainter::CompositionMode_SourceOver;
  painter_.setCompositionMode(mode);
  return true;
}

void MetafilePlayer::paint(const QPainterPath& path, bool fill, bool stroke) {
  if (path.isEmpty() || !spend()) return;
  const QTransform t = fullTransform();
  if (!usable(t)) return;
  if (!withinBounds(t.mapRect(path.controlPointRect()))) return;
  QPen pen = dc_.pen;
  QBrush brush = currentBrush();
  if (!applyRop2(pen, brush)) return;
  painter_.setWorldTransform(t);
  painter_.setBackgroundMode(dc_.opaqueBackground ? Qt::OpaqueMode : Qt::TransparentMode);
  painter_.setBackground(dc_.bkColor);
  paintWith(path, fill, stroke, pen, brush, t);
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void MetafilePlayer::setGdiDashes(QPen& pen, bool wide, bool wideDashes) {
  // The format's renderer dashes a one-pixel pen in fixed pixel lengths and a
  // wider one in multiples of its width (Qt's own patterns are shorter: a
  // dash of 4 and a gap of 2 widths).
  static const QList<qreal> thin[] = {{18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
  static const QList<qreal> thick[] = {{3, 1}, {1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}};
  int kind = -1;
  switch (pen.style()) {
    case Qt::DashLine: kind = 0; break;
    case Qt::DotLine: kind = 1; break;
    case Qt::DashDotLine: kind = 2; break;
    case Qt::DashDotDotLine: kind = 3; break;
    default: return;  // solid, none, or a pattern of its own
  }
  if (wide && !wideDashes) {
    pen.setStyle(Qt::SolidLine);
    return;
  }
  pen.setDashPattern(wide ? thick[kind] : thin[kind]);
  // Thin dashes have no caps; wide ones keep the pen's.
  if (!wide) pen.setCapStyle(Qt::FlatCap);
}

void MetafilePlayer::paintWith(const QPainterPath& path, bool fill, bool stroke, QPen pen, const QBrush& brush,
                               const QTransform& t) {
  if (fill && brush.style() != Qt::NoBrush) {
    QPainterPath filled = path;
    filled.setFillRule(dc_.fillRule);
    painter_.fillPath(filled, effectiveBrush(brush, t));
  }
  if (!stroke || pen.style() == Qt::NoPen) return;
  const double width = strokeWidth(t);
  setGdiDashes(pen, width > 0, dc_.penWideDashes);
  // Qt measures the miter from the line's middle in half widths, the
  // format from its inner edge in widths: the same ratio.
  pen.setMiterLimit(dc_.miterLimit);
  if (width <= kMaxQtPenWidth) {
    pen.setWidthF(width);
    painter_.strokePath(path, pen);
    return;
  }
  const double k = kMaxQtPenWidth / width;
  pen.setWidthF(kMaxQtPenWidth);
  painter_.setWorldTransform(QTransform::fromScale(1 / k, 1 / k) * t);
  painter_.strokePath(QTransform::fromScale(k, k).map(path), pen);
}

void MetafilePlayer::moveTo(QPointF p) {
  dc_.current = p;
  if (inPath_) path_.moveTo(p);
}

void MetafilePlayer::lineTo(QPointF p) {
  if (inPath_) {
    path_.lineTo(p);
  } else {
    QPainterPath line(dc_.current);
    line.lineTo(p);
    paint(line, false, true);
  }
  dc_.current = p;
}

void MetafilePlayer::polyline(const QPolygonF& points, bool fromCurrent) {
  if (points.isEmpty()) return;
  if (inPath_) {
    if (!fromCurrent) path_.moveTo(points.front());
    for (qsizetype i = fromCurrent ? 0 : 1; i < points.size(); ++i) path_.lineTo(points[i]);
  } else {
    QPainterPath p(fromCurrent ? dc_.current : points.front());
    for (qsizetype i = fromCurrent ? 0 : 1; i < points.size(); ++i) p.lineTo(points[i]);
    paint(p, false, true);
  }
  if (fromCurrent) dc_.current = points.back();
}

void MetafilePlayer::polygon(const QPolygonF& points) {
  if (points.size() < 2) return;
  if (inPath_) {
    path_.addPolygon(points);
    path_.closeSubpath();
    return;
  }
  QPainterPath p;
  p.addPolygon(points);
  p.closeSubpath();
  paint(p, true, true);
}

void MetafilePlayer::polyPolygon(const std::vector<QPolygonF>& polygons) {
  QPainterPath p;
  for (const auto& poly : polygons) {
    if (poly.size() < 2) continue;
    p.addPolygon(poly);
    p.closeSubpath();
  }
  if (inPath_) path_.addPath(p);
  else paint(p, true, true);
}

void MetafilePlayer::polyPolyline(const std::vector<QPolygonF>& lines) {
  QPainterPath p;
  for (const auto& line : lines) {
    if (line.isEmpty()) continue;
    p.moveTo(line.front());
    for (qsizetype i = 1; i < line.size(); ++i) p.lineTo(line[i]);
  }
  if (inPath_) path_.addPath(p);
  else paint(p, false, true);
}

void MetafilePlayer::polyBezier(const QPolygonF& points, bool fromCurrent) {
  if (points.isEmpty()) return;
  QPainterPath p(fromCurrent ? dc_.current : points.front());
  qsizetype i = fromCurrent ? 0 : 1;
  for (; i + 2 < points.size(); i += 3) p.cubicTo(points[i], points[i + 1], points[i + 2]);
  if (inPath_) {
    if (fromCurrent) {
      for (qsizetype j = 0; j + 2 < points.size(); j += 3) path_.cubicTo(points[j], points[j + 1], points[j + 2]);
    } else {
      path_.addPath(p);
    }
  } else {
    paint(p, false, true);
  }
  if (fromCurrent) dc_.current = p.currentPosition();
}

QRectF MetafilePlayer::framed(const QRectF& box) const {
  const QRectF r = box.normalized();
  if (!dc_.penInsideFrame || dc_.pen.style() == Qt::NoPen) return r;
  const QTransform t = fullTransform();
  if (!usable(t)) return r;
  const double half = strokeWidth(t) / 2;
  if (half <= 0 || 2 * half >= std::min(r.width(), r.height())) return r;
  return r.adjusted(half, half, -half, -half);
}

void MetafilePlayer::rectangle(const QRectF& r) {
  QPainterPath p;
  p.addRect(framed(r));
  if (inPath_) path_.addPath(p);
  else paint(p, true, true);
}

void MetafilePlayer::roundRect(const QRectF& r, QSizeF corner) {
  QPainterPath p;
  p.addRoundedRect(framed(r), std::fabs(corner.width()) / 2, std::fabs(corner.height()) / 2);
  if (inPath_) path_.addPath(p);
  else paint(p, true, true);
}

void MetafilePlayer::ellipse(const QRectF& r) {
  QPainterPath p;
  p.addEllipse(framed(r));
  if (inPath_) path_.addPath(p);
  else paint(p, true, true);
}

bool MetafilePlayer::mirroredOnDevice() const { return fullTransform().determinant() < 0; }

void MetafilePlayer::arc(const QRectF& boxIn, QPointF start, QPointF end, ArcKind kind) {
  const QRectF box = framed(boxIn);
  if (box.width() <= 0 || box.height() <= 0) return;
  const QPointF c = box.center();
  auto angle = [&](QPointF p) {
    return qRadiansToDegrees(std::atan2(-(p.y() - c.y()) / box.height(), (p.x() - c.x()) / box.width()));
  };
  const double a0 = angle(start), a1 = angle(end);
  double sweep = a1 - a0;
  if (dc_.clockwiseArcs != mirroredOnDevice()) {
    while (sweep >= 0) sweep -= 360;
  } else {
    while (sweep <= 0) sweep += 360;
  }
  if (!std::isfinite(sweep)) return;
  QPainterPath p;
  p.arcMoveTo(box, a0);
  const QPointF arcStart = p.currentPosition();
  if (kind == ArcKind::ArcTo) {
    p = QPainterPath(dc_.current);
    p.lineTo(arcStart);
  }
  if (kind == ArcKind::Pie) {
    p = QPainterPath(c);
    p.lineTo(arcStart);
  }
  p.arcTo(box, a0, sweep);
  if (kind == ArcKind::Chord || kind == ArcKind::Pie) p.closeSubpath();
  const bool closed = kind == ArcKind::Chord || kind == ArcKind::Pie;
  if (kind == ArcKind::ArcTo) dc_.current = p.currentPosition();
  if (inPath_) {
    if (kind == ArcKind::ArcTo) {
      path_.lineTo(arcStart);
      path_.arcTo(box, a0, sweep);
    } else {
      path_.addPath(p);
    }
  } else {
    paint(p, closed, true);
  }
}

void MetafilePlayer::angleArc(QPointF center, double radius, double startDeg, double sweepDeg) {
  if (!finite(radius) || !finite(startDeg) || !finite(sweepDeg)) return;
  const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
  sweepDeg = std::clamp(sweepDeg, -3600.0, 3600.0);
  // A positive sweep turns counter-clockwise as seen on the device.
  if (mirroredOnDevice()) sweepDeg = -sweepDeg;
  QPainterPath p(dc_.current);
  QPainterPath probe;
  probe.arcMoveTo(box, startDeg);
  p.lineTo(probe.currentPosition());
  p.arcTo(box, startDeg, sweepDeg);
  dc_.current = p.currentPosition();
  if (inPath_) path_.addPath(p);
  else paint(p, false, true);
}

void MetafilePlayer::fillRectWith(const QRectF& logical, const QBrush& brush) {
  if (!spend()) return;
  const QTransform t = fullTransform();
  if (!usable(t) || !withinBounds(t.mapRect(logical))) return;
  painter_.setWorldTransform(t);
  painter_.fillRect(logical.normalized(), effectiveBrush(brush, t));
}

void MetafilePlayer::fillRegion(const std::vector<QRectF>& rects, const QBrush& brush) {
  if (!spend()) return;
  QPainterPath p;
  for (const auto& r : rects) p.addRect(r.normalized());
  const QTransform t = fullTransform();
  if (p.isEmpty() || !usable(t) || !withinBounds(t.mapRect(p.controlPointRect()))) return;
  painter_.setWorldTransform(t);
  painter_.fillPath(p, effectiveBrush(brush, t));
}

void MetafilePlayer::patBlt(const QRectF& logical, uint32_t rop) {
  switch (rop) {
    case U_BLACKNESS: fillRectWith(logical, QBrush(Qt::black)); break;
    case U_WHITENESS: fillRectWith(logical, QBrush(Qt::white)); break;
    case U_NOOP: break;
    case U_DSTINVERT:
      painter_.setCompositionMode(QPainter::CompositionMode_Difference);
      fillRectWith(logical, QBrush(Qt::white));
      painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
      break;
    default:
      if (dc_.brush.style() != Qt::NoBrush) fillRectWith(logical, currentBrush());
      break;
  }
}

bool MetafilePlayer::dibBottomUp(ByteView dib) {
  const auto header = readDibHeader(dib);
  return header && header->bottomUp();
}

void MetafilePlayer::drawBitmap(const QRectF& dest, const QImage& image, QRectF source, uint32_t rop, bool bottomUp,
                                double opacity) {
  if (image.isNull() || !spend()) return;
  const QTransform t = fullTransform();
  if (!usable(t) || !withinBounds(t.mapRect(dest))) return;
  source = source.normalized();
  if (bottomUp) source.moveTop(image.height() - source.bottom());
  QRectF src = source.intersected(QRectF(image.rect()));
  if (src.isEmpty()) src = QRectF(image.rect());
  painter_.setWorldTransform(t);
  if ((rop & 0x00FFFFFF) == kRopMaskInBrushColour) {
    // A mask stays crisp, as the format's renderer stretches it.
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_.drawImage(dest, maskInColour(image, src.toAlignedRect(), dc_.brush.color()));
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    return;
  }
  // AND, OR and XOR with what lies beneath: bit by bit, as the format's
  // renderer does, where the painter can (a picture's greys ANDed together
  // stay as light as the lighter); elsewhere the nearest blend.
  const uint32_t op = rop & 0x00FFFFFF;
  const QPaintEngine* engine = painter_.paintEngine();
  const bool bitwise = (op == U_SRCAND || op == U_SRCPAINT || op == U_SRCINVERT) && engine &&
                       engine->hasFeature(QPaintEngine::RasterOpModes);
  switch (op) {
    case U_SRCAND:
      painter_.setCompositionMode(bitwise ? QPainter::RasterOp_SourceAndDestination
                                          : QPainter::CompositionMode_Multiply);
      break;
    case U_SRCPAINT:
      painter_.setCompositionMode(bitwise ? QPainter::RasterOp_SourceOrDestination : QPainter::CompositionMode_Screen);
      break;
    case U_SRCINVERT:
      painter_.setCompositionMode(bitwise ? QPainter::RasterOp_SourceXorDestination
                                          : QPainter::CompositionMode_Difference);
      break;
    default: break;
  }
  if (bitwise) {
    // Whole pixels only: a smoothed edge's partial alpha has no bitwise meaning.
    rasterOpsUsed_ = true;
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  }
  painter_.setOpacity(std::clamp(opacity, 0.0, 1.0));
  // Drawn smaller than it is, on axes that stay upright: its pixels are
  // first combined by the stretch mode down to the size on the device (Qt's
  // own sampling would skip most of them: thin dark lines of a scanned page
  // vanish).
  const QTransform onDevice = t * deviceTransform_;
  const QRectF deviceRect = onDevice.mapRect(dest.normalized());
  const QRect part = src.toAlignedRect().intersected(image.rect());
  const QSize deviceSize(std::max(1, int(std::ceil(deviceRect.width() - 1e-6))),
                         std::max(1, int(std::ceil(deviceRect.height() - 1e-6))));
  const bool upright = std::fabs(onDevice.m12()) < 1e-9 && std::fabs(onDevice.m21()) < 1e-9;
  if (upright && !part.isEmpty() && (deviceSize.width() < part.width() || deviceSize.height() < part.height())) {
    const QSize size(std::min(deviceSize.width(), part.width()), std::min(deviceSize.height(), part.height()));
    // A reduced bitmap drawn upside down or mirrored keeps that.
    drawRasterOp(dest, reduced(image, part, size, dc_.stretchMode), QRectF(QPointF(0, 0), QSizeF(size)),
                 bitwise && op == U_SRCAND);
  } else {
    drawRasterOp(dest, image, src, bitwise && op == U_SRCAND);
  }
  painter_.setOpacity(1.0);
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void MetafilePlayer::drawRasterOp(const QRectF& dest, const QImage& image, const QRectF& src, bool andOverNothing) {
  if (andOverNothing) {
    // Qt's raster operations make every pixel they touch opaque: ANDed with
    // the transparent pixels of a cache, the bitmap would turn them black.
    // There it is first drawn as it is (as over a white page), then ANDed
    // with itself.
    const QPainter::CompositionMode mode = painter_.compositionMode();
    painter_.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    painter_.drawImage(dest, image, src);
    painter_.setCompositionMode(mode);
  }
  painter_.drawImage(dest, image, src);
}

void MetafilePlayer::drawBitmapOnto(QPointF a, QPointF b, QPointF c, const QImage& image, QRectF source) {
  if (image.isNull() || !spend()) return;
  source = source.normalized();
  QRectF src = source.intersected(QRectF(image.rect()));
  if (src.isEmpty()) src = QRectF(image.rect());
  // The source rectangle as the unit square, then onto the corners.
  const QTransform onto(b.x() - a.x(), b.y() - a.y(), c.x() - a.x(), c.y() - a.y(), a.x(), a.y());
  const QTransform t = QTransform::fromScale(1 / src.width(), 1 / src.height()) * onto * fullTransform();
  if (!usable(t) || !withinBounds(t.mapRect(QRectF(0, 0, src.width(), src.height())))) return;
  painter_.setWorldTransform(t);
  painter_.drawImage(QRectF(0, 0, src.width(), src.height()), image, src);
}

QImage MetafilePlayer::decodeDibAlpha(ByteView header, ByteView bits, bool withAlpha) {
  const auto dib = readDibHeader(header);
  if (!withAlpha || !dib || dib->bitCount != 32 || dib->compression != U_BI_RGB) return decodeDib(header, bits);
  const int64_t width = dib->width, height = std::llabs(dib->height);
  if (width <= 0 || height == 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return {};
  if (bitmapPixels_ + width * height > kMaxBitmapPixelsPerDraw) return {};
  if (uint64_t(width) * 4 * uint64_t(height) > bits.size()) return {};
  bitmapPixels_ += width * height;
  QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y) {
    const int64_t row = dib->bottomUp() ? height - 1 - y : y;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const QRgb p = bits.u32(size_t(row * width + x) * 4);
      // Colour above its alpha is not premultiplied: taken as opaque colour.
      const int alpha = qAlpha(p);
      out[x] = qRed(p) > alpha || qGreen(p) > alpha || qBlue(p) > alpha ? (p | 0xFF000000u) : p;
    }
  }
  return image;
}

QImage MetafilePlayer::withTransparentColour(const QImage& image, QColor colour) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = colour.rgb() & 0x00FFFFFF;
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((row[x] & 0x00FFFFFF) == key) row[x] = 0;
  }
  return out;
}

QImage MetafilePlayer::maskedBy(const QImage& image, const QImage& mask) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  const QImage m = mask.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < out.height() && y < m.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    const auto* bit = reinterpret_cast<const QRgb*>(m.constScanLine(y));
    for (int x = 0; x < out.width() && x < m.width(); ++x)
      if (qGray(bit[x]) < 128) row[x] = 0;
  }
  return out;
}

void MetafilePlayer::gradientRect(const QRectF& logical, QColor from, QColor to, bool vertical) {
  if (!spend()) return;
  const QTransform t = fullTransform();
  const QRectF r = logical.normalized();
  if (r.isEmpty() || !usable(t) || !withinBounds(t.mapRect(r))) return;
  // From the first vertex's side to the second's.
  const QPointF start = vertical ? QPointF(r.left(), logical.top()) : QPointF(logical.left(), r.top());
  const QPointF end = vertical ? QPointF(r.left(), logical.bottom()) : QPointF(logical.right(), r.top());
  QLinearGradient gradient(start, end);
  gradient.setColorAt(0, from);
  gradient.setColorAt(1, to);
  painter_.setWorldTransform(t);
  painter_.fillRect(r, gradient);
}

void MetafilePlayer::gradientTriangle(const QPointF (&p)[3], const QColor (&c)[3]) {
  // Shaded by flat sub-triangles: the triangle cut into n x n pieces, each in
  // the colour at its centre.
  constexpr int n = 12;
  const QTransform t = fullTransform();
  QPolygonF whole{p[0], p[1], p[2]};
  if (!usable(t) || !withinBounds(t.mapRect(whole.boundingRect())) || !spend()) return;
  auto at = [&](double i, double j) {  // barycentric grid point: weights (n-i-j, i, j) / n
    return (p[0] * (n - i - j) + p[1] * i + p[2] * j) / n;
  };
  auto colourAt = [&](double i, double j) {
    const double w0 = (n - i - j) / n, w1 = i / n, w2 = j / n;
    return QColor::fromRgbF(float(c[0].redF() * w0 + c[1].redF() * w1 + c[2].redF() * w2),
                            float(c[0].greenF() * w0 + c[1].greenF() * w1 + c[2].greenF() * w2),
                            float(c[0].blueF() * w0 + c[1].blueF() * w1 + c[2].blueF() * w2));
  };
  painter_.setWorldTransform(t);
  painter_.setPen(Qt::NoPen);
  for (int i = 0; i < n; ++i)
    for (int j = 0; i + j < n; ++j) {
      QPainterPath up;
      up.addPolygon(QPolygonF{at(i, j), at(i + 1, j), at(i, j + 1)});
      painter_.fillPath(up, colourAt(i + 1.0 / 3, j + 1.0 / 3));
      if (i + j + 1 < n) {
        QPainterPath down;
        down.addPolygon(QPolygonF{at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
        painter_.fillPath(down, colourAt(i + 2.0 / 3, j + 2.0 / 3));
      }
    }
}

void MetafilePlayer::frameRegion(const std::vector<QRectF>& rects, const QBrush& brush, QSizeF stroke) {
  if (!spend() || rects.empty() || rects.size() > size_t(kMaxClipElements)) return;
  QPainterPath region;
  for (const auto& r : rects) region.addRect(r.normalized());
  region = region.simplified();
  const double w = std::fabs(stroke.width()), h = std::fabs(stroke.height());
  // The inside that stays: the region shrunk by the stroke on every side.
  QPainterPath inside = region;
  for (const QPointF d : {QPointF(w, 0), QPointF(-w, 0), QPointF(0, h), QPointF(0, -h)})
    inside = inside.intersected(region.translated(d));
  const QPainterPath frame = region.subtracted(inside);
  const QTransform t = fullTransform();
  if (frame.isEmpty() || !usable(t) || !withinBounds(t.mapRect(frame.controlPointRect()))) return;
  painter_.setWorldTransform(t);
  painter_.fillPath(frame, effectiveBrush(brush, t));
}

QImage MetafilePlayer::reduced(const QImage& image, const QRect& part, QSize size, int stretchMode) {
  const QImage in = image.copy(part).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  // Bitmaps with transparency are averaged whatever the mode: the darkest of
  // a share would be its transparent pixels. U_BLACKONWHITE (the default)
  // is averaged too: the darker-wins rule turns a scanned page or a
  // drawing's outlines shown far smaller than their bitmap into black blots
  // (the readers of these pictures average as well).
  const int mode = image.hasAlphaChannel() || stretchMode == U_BLACKONWHITE ? U_HALFTONE : stretchMode;
  const double fx = double(in.width()) / size.width(), fy = double(in.height()) / size.height();
  for (int oy = 0; oy < size.height(); ++oy) {
    const int y0 = int(oy * fy), y1 = std::max(y0 + 1, std::min(in.height(), int((oy + 1) * fy)));
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(oy));
    for (int ox = 0; ox < size.width(); ++ox) {
      const int x0 = int(ox * fx), x1 = std::max(x0 + 1, std::min(in.width(), int((ox + 1) * fx)));
      if (mode == U_COLORONCOLOR) {
        row[ox] = reinterpret_cast<const QRgb*>(in.constScanLine((y0 + y1 - 1) / 2))[(x0 + x1 - 1) / 2];
        continue;
      }
      int a = 0, r = 0, g = 0, b = 0;
      int64_t sa = 0, sr = 0, sg = 0, sb = 0;
      for (int y = y0; y < y1; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        for (int x = x0; x < x1; ++x) {
          const QRgb p = line[x];
          if (mode != U_WHITEONBLACK) {
            sa += qAlpha(p), sr += qRed(p), sg += qGreen(p), sb += qBlue(p);
          } else {
            a = std::max(a, qAlpha(p)), r = std::max(r, qRed(p)), g = std::max(g, qGreen(p)), b = std::max(b, qBlue(p));
          }
        }
      }
      if (mode != U_WHITEONBLACK) {
        const int64_t n = int64_t(y1 - y0) * (x1 - x0);
        row[ox] = qRgba(int(sr / n), int(sg / n), int(sb / n), int(sa / n));
      } else {
        row[ox] = qRgba(r, g, b, a);
      }
    }
  }
  return out;
}

// The `part` of `image` as `colour` where it is light and transparent where it
// is dark (exact for one-bit bitmaps: white pixels take the colour).
QImage MetafilePlayer::maskInColour(const QImage& image, const QRect& part, QColor colour) {
  const QImage source = image.copy(part).convertToFormat(QImage::Format_RGB32);
  QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < source.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < source.width(); ++x) {
      colour.setAlpha(qGray(in[x]));
      o[x] = qPremultiply(colour.rgba());
    }
  }
  return out;
}

void MetafilePlayer::setPixel(QPointF p, QColor c) { fillRectWith(QRectF(p, QSizeF(1, 1)), QBrush(c)); }

// A face's average character width by the classic weighting of the letters
// of English text and the space (that of the fonts' own tables of the time):
// it is the same for faces of the same widths, where the tables' newer
// average over all their glyphs is not.
double MetafilePlayer::averageWidth(const QFontMetricsF& metrics) {
  static constexpr int kWeights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6,  35, 20, 56,
                                       56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2,  166};
  double sum = 0;
  for (int i = 0; i < 27; ++i) sum += kWeights[i] * metrics.horizontalAdvance(QChar(i < 26 ? 'a' + i : ' '));
  return sum / 1000;
}

void MetafilePlayer::text(QPointF ref, const QString& text, uint32_t options, const QRectF& opaqueRect,
                          const std::vector<double>& advances) {
  const QTransform t = fullTransform();
  if (!usable(t)) return;
  if (options & U_ETO_OPAQUE) fillRectWith(opaqueRect, QBrush(dc_.bkColor));
  if (text.isEmpty() || !canDrawText_ || ++textRuns_ > kMaxTextRunsPerDraw) return;
  const bool updateCp = dc_.textAlign & U_TA_UPDATECP;
  if (updateCp) ref = dc_.current;
  const QPointF origin = t.map(ref);
  // Text is drawn upright in target space, scaled like the picture and turned
  // by the escapement.
  const QPointF ux = t.map(QPointF(1, 0)) - t.map(QPointF(0, 0));
  const QPointF uy = t.map(QPointF(0, 1)) - t.map(QPointF(0, 0));
  const double sx = std::hypot(ux.x(), ux.y());
  const double sy = std::hypot(uy.x(), uy.y());
  if (!withinBounds(QRectF(origin, QSizeF(1, 1)))) return;
  const double yDown = t.determinant() > 0 ? 1 : -1;
  const double rad = qDegreesToRadians(dc_.font.escapement);
  const QPointF baseline = t.map(QPointF(std::cos(rad), -yDown * std::sin(rad))) - t.map(QPointF(0, 0));
  const double angle = qRadiansToDegrees(std::atan2(baseline.y(), baseline.x()));

  constexpr int kBasePixels = 100;
  // Each new family costs a font lookup; a file naming ever new ones gets the
  // default face after the first few.
  // A symbol face's text is drawn in a face that has its signs.
  const bool symbol = dc_.font.charset == U_SYMBOL_CHARSET;
  const QString str = symbol ? mapSymbolPrivateUse(text, dc_.font.family) : text;
  QString family = symbol ? symbolFace(dc_.font.family) : dc_.font.family;
  if (std::find(fontFamilies_.begin(), fontFamilies_.end(), family) == fontFamilies_.end()) {
    if (fontFamilies_.size() < kMaxFontFamiliesPerDraw) fontFamilies_.push_back(family);
    else family = MetafileFont().family;
  }
  QFont font(family);
  // A face that is not installed is stood in for by one of its kind.
  switch (dc_.font.pitchAndFamily & 0xF0) {
    case U_FF_ROMAN: font.setStyleHint(QFont::Serif); break;
    case U_FF_MODERN: font.setStyleHint(QFont::Monospace); break;
    case U_FF_SCRIPT: font.setStyleHint(QFont::Cursive); break;
    case U_FF_DECORATIVE: font.setStyleHint(QFont::Decorative); break;
    default:
      if (dc_.font.pitchAndFamily & U_FIXED_PITCH) font.setStyleHint(QFont::Monospace);
      else font.setStyleHint(QFont::SansSerif);
      break;
  }
  font.setPixelSize(kBasePixels);
  font.setWeight(static_cast<QFont::Weight>(dc_.font.weight));
  font.setItalic(dc_.font.italic);
  font.setUnderline(dc_.font.underline);
  font.setStrikeOut(dc_.font.strikeOut);
  const QFontMetricsF metrics(font);
  // The em height in logical units: a cell height holds the face's ascent
  // and descent.
  const double cell = metrics.ascent() + metrics.descent();
  const double em = dc_.font.cellHeight && cell > 0 ? dc_.font.height * kBasePixels / cell : dc_.font.height;
  const double emTarget = em * sy;
  if (!std::isfinite(emTarget) || emTarget < 0.5 || emTarget > 4000) return;
  // The characters' places along the baseline in the text's own units (the
  // base font's pixels): by the spacing array when there is one, else as
  // the face sets them.
  // How much wider than the face's own the glyphs are drawn. The mapping's
  // own stretch (window and viewport extents of different ratios) leaves
  // them as the face draws them; the picture's stretch onto its box and the
  // world transform widen them; a font's average character width makes them
  // as wide as it says, in logical units across.
  const double average = averageWidth(metrics) / kBasePixels;  // in ems
  const QTransform page = pageTransform();
  const double pageX = std::hypot(page.m11(), page.m12()), pageY = std::hypot(page.m21(), page.m22());
  double stretch = sy > 0 ? sx / sy : 1;
  if (dc_.font.width > 0 && average > 0) stretch *= dc_.font.width / (average * em);
  else if (pageX > 0 && pageY > 0) stretch *= pageY / pageX;
  if (!std::isfinite(stretch) || stretch <= 0 || emTarget * stretch > 4000) return;
  const bool spaced = !advances.empty() && advances.size() == size_t(str.size()) &&
                      (spacedCharacters_ += str.size()) <= kMaxSpacedCharactersPerDraw;
  double width = 0;
  std::vector<double> places;
  if (spaced) {
    // Text units per logical unit along the baseline.
    const double unit = kBasePixels / em * (sy > 0 ? sx / sy : 1) / stretch;
    places.reserve(advances.size());
    for (double a : advances) {
      places.push_back(width);
      width += a * unit;
    }
    if (!std::isfinite(width) || std::fabs(width) > 1e6) return;
  } else {
    width = metrics.horizontalAdvance(str);
  }
  double x = 0, y = 0;
  switch (dc_.textAlign & U_TA_CENTER) {
    case U_TA_CENTER: x = -width / 2; break;
    case U_TA_RIGHT: x = -width; break;
    default: break;
  }
  switch (dc_.textAlign & U_TA_BASELINE) {
    case U_TA_BASELINE: break;
    case U_TA_BOTTOM: y = -metrics.descent(); break;
    default: y = metrics.ascent(); break;  // U_TA_TOP
  }
  const double k = emTarget / kBasePixels;
  QTransform textTransform = QTransform::fromScale(k * stretch, k) * QTransform().rotate(angle) *
                             QTransform::fromTranslate(origin.x(), origin.y());
  const bool clipped = (options & U_ETO_CLIPPED) && !opaqueRect.isEmpty();
  if (clipped) {
    // Cut to the record's rectangle as well as to the clipping region.
    QPainterPath box;
    box.addPolygon(t.map(QPolygonF(opaqueRect.normalized())));
    box.closeSubpath();
    if (!withinBounds(box.boundingRect())) return;
    painter_.setWorldTransform(QTransform());
    painter_.setClipPath(box, Qt::IntersectClip);
  }
  painter_.setWorldTransform(textTransform);
  painter_.setFont(font);
  if (dc_.opaqueBackground && !(options & U_ETO_OPAQUE))
    painter_.fillRect(QRectF(x, y - metrics.ascent(), width, metrics.height()), dc_.bkColor);
  // The box behind the text is the one above (or none): the painter's own
  // background, left opaque by a shape before, must not add another.
  painter_.setBackgroundMode(Qt::TransparentMode);
  painter_.setPen(dc_.textColor);
  painter_.setRenderHint(QPainter::Antialiasing, true);
  // Text squeezed far in one direction (glyphs a few pixels high and
  // thousands wide) is filled as outlines: Qt's glyph cache cannot hold such
  // glyphs and its font engine crashes on them.
  constexpr double kMaxStretch = 16;
  const bool asOutline = stretch > kMaxStretch || stretch < 1 / kMaxStretch;
  auto draw = [&](QPointF at, const QString& part) {
    if (asOutline) {
      QPainterPath outline;
      outline.addText(at, painter_.font(), part);
      painter_.fillPath(outline, dc_.textColor);
    } else {
      painter_.drawText(at, part);
    }
  };
  if (spaced) {
    // Each character at its own place; a surrogate pair stays together. The
    // underline and strike-out run under the whole string.
    QFont plain = font;
    plain.setUnderline(false);
    plain.setStrikeOut(false);
    painter_.setFont(plain);
    for (qsizetype i = 0; i < str.size(); ++i) {
      const qsizetype n = str.at(i).isHighSurrogate() && i + 1 < str.size() ? 2 : 1;
      draw(QPointF(x + places[size_t(i)], y), str.mid(i, n));
      i += n - 1;
    }
    const double line = std::max(metrics.lineWidth(), 1.0);
    if (dc_.font.underline)
      painter_.fillRect(QRectF(x, y + metrics.underlinePos() - line / 2, width, line), dc_.textColor);
    if (dc_.font.strikeOut)
      painter_.fillRect(QRectF(x, y - metrics.strikeOutPos() - line / 2, width, line), dc_.textColor);
  } else {
    draw(QPointF(x, y), str);
  }
  painter_.setRenderHint(QPainter::Antialiasing, false);
  if (clipped) applyClip();
  // The current position moves past the text: to its end when it is
  // aligned left, to its start when aligned right; centred text leaves it.
  const uint32_t horizontal = dc_.textAlign & U_TA_CENTER;
  if (updateCp && horizontal != U_TA_CENTER) {
    const QPointF advance = textTransform.map(QPointF(horizontal == U_TA_RIGHT ? -width : width, 0));
    dc_.current = t.inverted().map(advance);
  }
}

}  // namespace media::metafile
