/*
 * Draws metafile operations on a QPainter: the caller sets up a drawing state, then issues shapes,
 * bitmaps and text in logical units. The state in dc_ (mapping, pen, brush, font, clip, current
 * point) is read when a drawing call runs, so it has to be set beforehand. Points go through
 * fullTransform() into target space, and a shape whose mapping is degenerate or whose result lies
 * too far out is dropped instead of drawn. After beginPath(), line and shape calls collect in
 * path_ until fillPath(), selectClipPath() or abortPath() ends the path. Counters for bitmap
 * pixels, text runs and font families add up across calls and cap the work one drawing can cause.
 */
#include "media/MetafilePlayer.h"

#include <uemf.h>

#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImageReader>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace media::metafile {

namespace {

// Limit on mapped coordinates, checked by withinBounds() before anything reaches the painter.
constexpr double kMaxTargetCoordinate = 1e6;
// QPen takes widths below 32768 only (a wider one becomes 1 with a warning);
// a wider stroke is drawn on a path scaled up by the same factor instead.
constexpr double kMaxQtPenWidth = 16384;
// Ternary raster operation DSPDxax: where the source is white the brush is
// painted, where it is black the destination stays; the usual way to draw a
// one-bit bitmap (text or an icon kept as a bitmap) in the brush colour.
constexpr uint32_t kRopMaskInBrushColour = 0x00E20746;
// Limit on logical values; it also caps pen widths and font heights, so later products with a
// scale stay far from overflow.
constexpr double kMaxLogical = 1e9;

// Stricter than the name says: a finite value of 1e9 or more is refused as well.
bool finite(double v) { return std::isfinite(v) && std::fabs(v) < kMaxLogical; }

// Number 5 falls to the default and gives no brush, so shapes drawn with it are only stroked.
QBrush stockBrush(uint32_t stock) {
  switch (stock) {
    case 0: return QBrush(QColor(255, 255, 255));
    case 1: return QBrush(QColor(192, 192, 192));
    case 2: return QBrush(QColor(128, 128, 128));
    case 3: return QBrush(QColor(64, 64, 64));
    case 4: return QBrush(QColor(0, 0, 0));
    case 18: return QBrush(QColor(255, 255, 255));  // DC_BRUSH
    default: return QBrush(Qt::NoBrush);
  }
}

}  // namespace

// The target is in painter coordinates without a world transform, because later calls replace the
// painter's transform and do not add to it.
MetafilePlayer::MetafilePlayer(QPainter& painter, const QRectF& target, const QTransform& deviceToTarget)
    : painter_(painter), target_(target), deviceToTarget_(deviceToTarget) {
  // Paired with the restore() in the destructor. The painter must be active, must outlive the
  // player, and other saves made in between must be balanced.
  painter_.save();
  // Shapes are filled and stroked without anti-aliasing, as the format's own
  // renderer does: shapes that touch meet without a seam. Text and scaled
  // bitmaps stay smooth.
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  // Qt needs a QGuiApplication for fonts. Under a plain QCoreApplication, or with no application
  // at all, text() skips the glyphs and the rest still draws.
  canDrawText_ = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
  // The clip starts as the whole target, so the intersect and subtract operations always have a
  // path to work on.
  dc_.clipped = true;
  dc_.clip.addRect(target_);
  applyClip();
}

MetafilePlayer::~MetafilePlayer() { painter_.restore(); }

// Takes pixels per millimetre, which only the metric map modes use. A zero, negative or non-finite
// pair leaves the previous values in place.
void MetafilePlayer::setDeviceResolution(double x, double y) {
  if (std::isfinite(x) && std::isfinite(y) && x > 0 && y > 0) {
    pxPerMmX_ = x;
    pxPerMmY_ = y;
  }
}

// Switches pageTransform() to mapping the window onto this frame; map mode and viewport then no
// longer count. Window and frame start out equal, so the mapping is the identity until the window
// origin or extent changes.
void MetafilePlayer::setWindowFrame(const QRectF& frame) {
  windowFrame_ = true;
  frame_ = frame;
  dc_.windowOrg = frame.topLeft();
  dc_.windowExt = QPointF(frame.width(), frame.height());
}

// ---- mapping ------------------------------------------------------------

QTransform MetafilePlayer::pageTransform() const {
  // QTransform products apply from left to right: move the window origin to zero, scale, then move
  // to the frame or viewport origin.
  const QPointF wo = dc_.windowOrg;
  if (windowFrame_) {
    // With a frame 1000 wide and a window extent of 2000 the scale is 0.5. A zero extent falls
    // back to 1 to avoid a division by zero.
    const double sx = dc_.windowExt.x() != 0 ? frame_.width() / dc_.windowExt.x() : 1;
    const double sy = dc_.windowExt.y() != 0 ? frame_.height() / dc_.windowExt.y() : 1;
    return QTransform::fromTranslate(-wo.x(), -wo.y()) * QTransform::fromScale(sx, sy) *
           QTransform::fromTranslate(frame_.left(), frame_.top());
  }
  double sx = 1, sy = 1;
  // Metric modes count y upwards while device y runs down, hence the minus. At 4 pixels per mm,
  // 100 units of 0.1 mm become 40 pixels across, or 40 pixels up.
  auto metric = [&](double mm) { sx = mm * pxPerMmX_; sy = -mm * pxPerMmY_; };
  switch (dc_.mapMode) {
    case MM_LOMETRIC_: metric(0.1); break;
    case MM_HIMETRIC_: metric(0.01); break;
    case MM_LOENGLISH_: metric(0.254); break;
    case MM_HIENGLISH_: metric(0.0254); break;
    case MM_TWIPS_: metric(25.4 / 1440); break;
    case MM_ISOTROPIC_:
    case MM_ANISOTROPIC_: {
      const QPointF we = dc_.windowExt, ve = dc_.viewportExt;
      sx = we.x() != 0 ? ve.x() / we.x() : 1;
      sy = we.y() != 0 ? ve.y() / we.y() : 1;
      // Isotropic mode uses the smaller scale on both axes and keeps each sign, so a flipped axis
      // stays flipped. Window 100 x 100 with viewport 200 x -100 gives 2 and -1, which become 1
      // and -1.
      if (dc_.mapMode == MM_ISOTROPIC_) {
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

// Logical to target: the world transform first, then the page mapping, then device to target. The
// order matters, as these products do not commute.
QTransform MetafilePlayer::fullTransform() const { return dc_.world * pageTransform() * deviceToTarget_; }

// True when the transform is finite, moderate in size and invertible. Callers rely on the last
// point, since effectiveBrush(), text() and selectClipPath() invert transforms.
bool MetafilePlayer::usable(const QTransform& t) const {
  const double m[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
  for (double v : m)
    if (!std::isfinite(v) || std::fabs(v) > 1e12) return false;
  return std::fabs(t.determinant()) > 1e-18;
}

// The explicit isfinite() tests turn away NaN and infinity; the magnitude tests then keep each
// edge below the coordinate limit.
bool MetafilePlayer::withinBounds(const QRectF& r) const {
  return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) &&
         std::isfinite(r.bottom()) && std::fabs(r.left()) < kMaxTargetCoordinate &&
         std::fabs(r.right()) < kMaxTargetCoordinate && std::fabs(r.top()) < kMaxTargetCoordinate &&
         std::fabs(r.bottom()) < kMaxTargetCoordinate;
}

// An unknown mode is ignored and the current one stays in force.
void MetafilePlayer::setMapMode(int mode) {
  if (mode >= MM_TEXT_ && mode <= MM_ANISOTROPIC_) dc_.mapMode = mode;
}

// Extents are divisors in pageTransform(), so a zero in either axis rejects the pair and keeps the
// old extent.
void MetafilePlayer::setWindowExt(QPointF e) {
  if (finite(e.x()) && finite(e.y()) && e.x() != 0 && e.y() != 0) dc_.windowExt = e;
}

void MetafilePlayer::setViewportExt(QPointF e) {
  if (finite(e.x()) && finite(e.y()) && e.x() != 0 && e.y() != 0) dc_.viewportExt = e;
}

// A singular or non-finite matrix is ignored, so the last good world transform stays.
void MetafilePlayer::setWorld(const QTransform& t) {
  if (usable(t)) dc_.world = t;
}

// ---- objects --------------------------------------------------------------

QColor MetafilePlayer::colorRef(uint32_t v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

// The style packs three fields: line style in the low four bits, cap in 0xF00, join in 0xF000. For
// example 0x2202 gives a dotted line with flat caps and mitred joins.
GdiObject MetafilePlayer::makePen(uint32_t style, double width, QColor color) {
  GdiObject o;
  o.type = GdiObject::Type::Pen;
  QPen pen(color);
  switch (style & 0xF) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    case 4: pen.setStyle(Qt::DashDotDotLine); break;
    case 5: pen.setStyle(Qt::NoPen); break;
    case 8: pen.setStyle(Qt::DotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
  }
  switch (style & 0xF00) {
    case 0x100: pen.setCapStyle(Qt::SquareCap); break;
    case 0x200: pen.setCapStyle(Qt::FlatCap); break;
    default: pen.setCapStyle(Qt::RoundCap); break;
  }
  switch (style & 0xF000) {
    case 0x1000: pen.setJoinStyle(Qt::BevelJoin); break;
    case 0x2000: pen.setJoinStyle(Qt::MiterJoin); break;
    default: pen.setJoinStyle(Qt::RoundJoin); break;
  }
  o.pen = pen;
  // The width is stored beside the pen in logical units, because strokeWidth() can work out the
  // real width only once the mapping at drawing time is known.
  o.penWidth = std::isfinite(width) ? std::clamp(std::fabs(width), 0.0, kMaxLogical) : 0;
  return o;
}

// A hatch index of 6 or more has no entry in the table and becomes a solid fill, as does an
// unknown style.
GdiObject MetafilePlayer::makeBrush(uint32_t style, QColor color, uint32_t hatch) {
  GdiObject o;
  o.type = GdiObject::Type::Brush;
  switch (style) {
    case 0: o.brush = QBrush(color); break;
    case 1: o.brush = QBrush(Qt::NoBrush); break;
    case 2: {
      static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                               Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
      o.brush = QBrush(color, hatch < 6 ? hatches[hatch] : Qt::SolidPattern);
      break;
    }
    default: o.brush = QBrush(color); break;
  }
  return o;
}

// A pattern that could not be decoded becomes mid grey, so the shape still shows.
GdiObject MetafilePlayer::makePatternBrush(const QImage& image) {
  GdiObject o;
  o.type = GdiObject::Type::Brush;
  o.brush = image.isNull() ? QBrush(QColor(128, 128, 128)) : QBrush(image);
  return o;
}

FontSpec MetafilePlayer::makeFont(int32_t height, int32_t escapement, int32_t weight, bool italic, bool underline,
                                  bool strike, const QString& face) {
  FontSpec f;
  // Negative heights give the em height, positive ones the cell height.
  const double h = height < 0 ? -static_cast<double>(height) : height / 1.15;
  // A zero height means the default of 12. A cell height of 23 gives an em of 23 / 1.15 = 20.
  f.height = h > 0 ? std::min(h, kMaxLogical) : 12;
  // Tenths of a degree, reduced to less than a full turn: 4500 becomes 900, which is 90 degrees.
  f.escapement = (escapement % 3600) / 10.0;
  f.weight = weight > 0 ? std::clamp(weight, 100, 900) : 400;
  f.italic = italic;
  f.underline = underline;
  f.strikeOut = strike;
  if (!face.trimmed().isEmpty()) f.family = face.trimmed();
  return f;
}

// The count comes from the caller and is capped before memory is allocated for it.
void MetafilePlayer::reserveObjects(uint32_t count) { objects_.resize(std::min(count, kMaxObjects)); }

// Grows the table as needed, so an index beyond the reserved count still works up to kMaxObjects.
// Returns false only when the index is over that limit.
bool MetafilePlayer::storeObject(uint32_t index, GdiObject object) {
  if (index >= kMaxObjects) return false;
  if (index >= objects_.size()) objects_.resize(index + 1);
  objects_[index] = std::move(object);
  return true;
}

// Takes the lowest free slot. Later selections refer to objects by index, so this order decides
// which object they get. When the table is full the object is dropped.
void MetafilePlayer::storeObjectInFreeSlot(GdiObject object) {
  for (auto& slot : objects_) {
    if (slot.type == GdiObject::Type::Empty) {
      slot = std::move(object);
      return;
    }
  }
  if (objects_.size() < kMaxObjects) objects_.push_back(std::move(object));
}

// The high bit marks a stock object: 0x80000005 selects stock number 5 and does not look at the
// table. An index past the table is ignored.
void MetafilePlayer::selectObject(uint32_t index) {
  if (index & 0x80000000u) {
    selectStockObject(index & 0x7FFFFFFFu);
    return;
  }
  if (index >= objects_.size()) return;
  const GdiObject& o = objects_[index];
  switch (o.type) {
    case GdiObject::Type::Pen:
      // The values are copied into dc_, so deleting or replacing the table entry later does not
      // change what is selected.
      dc_.pen = o.pen;
      dc_.penWidth = o.penWidth;
      break;
    case GdiObject::Type::Brush: dc_.brush = o.brush; break;
    case GdiObject::Type::Font: dc_.font = o.font; break;
    default: break;
  }
}

// Numbers 0 to 5 and 18 are brushes, 6, 7 and 19 solid pens, 8 the empty pen, and 10 to 17 except
// 15 fonts, which all map to the default FontSpec. Other numbers change nothing.
void MetafilePlayer::selectStockObject(uint32_t stock) {
  if (stock <= 5 || stock == 18) {
    dc_.brush = stockBrush(stock);
  } else if (stock == 6 || stock == 7 || stock == 19) {
    dc_.pen = QPen(stock == 6 ? QColor(Qt::white) : QColor(Qt::black), 0);
    dc_.penWidth = 0;
  } else if (stock == 8) {
    dc_.pen = QPen(Qt::NoPen);
  } else if (stock >= 10 && stock <= 17 && stock != 15) {
    dc_.font = FontSpec();
  }
}

// The slot is blanked, not erased, so the indices of the other objects stay valid and
// storeObjectInFreeSlot() can reuse it.
void MetafilePlayer::deleteObject(uint32_t index) {
  if (index < objects_.size()) objects_[index] = GdiObject();
}

// ---- bitmaps ------------------------------------------------------------------

QImage MetafilePlayer::decodeDib(RecordView header, RecordView bits) {
  const uint32_t headerSize = header.u32(0);
  if (header.overrun() || headerSize < 12 || headerSize > header.size()) return {};
  int64_t width, height;
  uint32_t bitCount, compression = 0;
  // The 12-byte header holds 16-bit sizes; the longer ones hold 32-bit sizes, with the bit count
  // at offset 14.
  if (headerSize == 12) {
    width = header.u16(4);
    height = header.i16(6);
    bitCount = header.u16(10);
  } else {
    if (headerSize < 16) return {};
    width = header.i32(4);
    height = header.i32(8);
    bitCount = header.u16(14);
    if (headerSize >= 20) compression = header.u32(16);
  }
  // Height may be negative, which means the rows run from top to bottom, so only its absolute
  // value is limited.
  if (header.overrun() || width <= 0 || height == 0 || width > kMaxBitmapSide ||
      std::llabs(height) > kMaxBitmapSide)
    return {};
  if (compression == 4 || compression == 5) return {};  // embedded JPEG or PNG
  const int64_t pixels = width * std::llabs(height);
  // The budget covers all bitmaps decoded by this player together, so many medium-sized images are
  // stopped as well as one huge one.
  if (bitmapPixels_ + pixels > kMaxBitmapPixelsPerDraw) return {};
  if (compression == 0 || compression == 3) {
    // Uncompressed rows must all be present.
    const int64_t stride = ((width * bitCount + 31) / 32) * 4;
    if (stride * std::llabs(height) > static_cast<int64_t>(bits.size())) return {};
  }
  // Charged before decoding, so an image that Qt then rejects still counts against the budget.
  bitmapPixels_ += pixels;

  // A BMP file in memory: file header, then the header and colour table, then the bits.
  QByteArray file(14, '\0');
  const uint32_t total = 14 + header.size() + bits.size();
  // The pixel data starts after the 14-byte file header plus the whole header view, which
  // therefore has to include the colour table.
  const uint32_t offBits = 14 + header.size();
  file[0] = 'B';
  file[1] = 'M';
  std::memcpy(file.data() + 2, &total, 4);
  std::memcpy(file.data() + 10, &offBits, 4);
  file.append(reinterpret_cast<const char*>(header.data()), static_cast<qsizetype>(header.size()));
  file.append(reinterpret_cast<const char*>(bits.data()), static_cast<qsizetype>(bits.size()));
  QBuffer buffer(&file);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "BMP");
  QImage image;
  if (!reader.read(&image)) return {};
  return image;
}

// Splits a bitmap whose header, colour table and pixels lie in one block. The table length is
// worked out from the header, and what follows it goes to decodeDib() as the bits.
QImage MetafilePlayer::decodePackedDib(RecordView dib) {
  const uint32_t headerSize = dib.u32(0);
  if (dib.overrun() || headerSize < 12 || headerSize > dib.size()) return {};
  uint64_t colours = 0;
  uint64_t entry = 4;
  if (headerSize == 12) {
    const uint16_t bitCount = dib.u16(10);
    if (bitCount <= 8) colours = 1ull << bitCount;
    // The colour table of the short header has three bytes per entry; the longer headers use four.
    entry = 3;
  } else {
    const uint16_t bitCount = dib.u16(14);
    const uint32_t compression = dib.u32(16);
    const uint32_t used = headerSize >= 36 ? dib.u32(32) : 0;
    // Up to 8 bits the table has 2^bitCount entries unless the header names fewer. A 40-byte
    // header with 8 bits and no count gives 40 + 256 * 4 = 1064 bytes before the pixels.
    if (bitCount <= 8) colours = used ? std::min<uint64_t>(used, 1ull << bitCount) : (1ull << bitCount);
    else colours = used ? std::min<uint32_t>(used, 256) : 0;
    // With a 40-byte header the three colour masks follow it as separate 32-bit values, so they
    // count as three more entries.
    if (compression == 3 && headerSize == 40) colours += 3;
  }
  const uint64_t tableEnd = headerSize + colours * entry;
  if (dib.overrun() || tableEnd > dib.size()) return {};
  return decodeDib(dib.sub(0, tableEnd), dib.sub(tableEnd, dib.size() - tableEnd));
}

// ---- save / restore, clipping ------------------------------------------------

void MetafilePlayer::saveDc() {
  // Past the depth limit a save is only counted. restoreDc() uses up these counted saves first, so
  // later restores still match their own saves.
  if (static_cast<int>(saved_.size()) >= kMaxSaveDepth) {
    ++droppedSaves_;
    return;
  }
  saved_.push_back(dc_);
}

void MetafilePlayer::restoreDc(int32_t n) {
  // n < 0: that many levels back; n > 0: the n-th saved state counted from the first.
  int64_t levels = n < 0 ? -static_cast<int64_t>(n) : static_cast<int64_t>(saved_.size() + droppedSaves_) - n + 1;
  // With three states saved, n = -1 gives one level and returns to the newest, while n = 1 gives 3
  // - 1 + 1 = 3 levels and returns to the oldest.
  if (levels <= 0) return;
  // Dropped saves are the newest ones, so they go first. With two dropped, n = -3 uses up both and
  // then takes one real state.
  const int64_t fromDropped = std::min<int64_t>(levels, droppedSaves_);
  droppedSaves_ -= static_cast<int>(fromDropped);
  levels -= fromDropped;
  // Only dropped saves were undone. Their states were never stored, so dc_ stays as it is.
  if (levels == 0) return;
  if (levels > static_cast<int64_t>(saved_.size())) return;
  dc_ = saved_[saved_.size() - levels];
  saved_.resize(saved_.size() - levels);
  // The painter still holds the clip of the state just left, so the restored one has to be set
  // again.
  applyClip();
}

// dc_.clip is in target space, but setClipPath() reads a path through the current world transform.
// The transform is therefore set to identity for the call and put back afterwards.
void MetafilePlayer::applyClip() {
  const QTransform keep = painter_.worldTransform();
  painter_.setWorldTransform(QTransform());
  if (dc_.clipped) painter_.setClipPath(dc_.clip);
  else painter_.setClipRect(target_);
  painter_.setWorldTransform(keep);
}

// The clip changes made by the other methods end here. Cutting the path to the target keeps
// drawing inside it, whatever region is asked for. When spend() refuses, the old clip stays.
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
  // Mapped as a polygon, not as a rectangle, so a rotated or sheared mapping keeps its true
  // outline.
  p.addPolygon(t.map(QPolygonF(logical.normalized())));
  p.closeSubpath();
  if (!withinBounds(p.boundingRect())) return;
  setClip(dc_.clip.intersected(p));
}

void MetafilePlayer::excludeClip(const QRectF& logical) {
  const QTransform t = fullTransform();
  // Path subtraction gets expensive with many elements, so an overly complex clip is left as it
  // is.
  if (!usable(t) || dc_.clip.elementCount() > kMaxClipElements) return;
  QPainterPath p;
  p.addPolygon(t.map(QPolygonF(logical.normalized())));
  p.closeSubpath();
  if (!withinBounds(p.boundingRect())) return;
  setClip(dc_.clip.subtracted(p));
}

// Combines a region in device coordinates with the current clip. If the region or the clip is too
// complex, or the region too far out, nothing changes.
void MetafilePlayer::setClipDevice(const QPainterPath& device, int mode) {
  if (!usable(deviceToTarget_)) return;
  const QPainterPath p = deviceToTarget_.map(device);
  if (!withinBounds(p.boundingRect()) || p.elementCount() > kMaxClipElements ||
      dc_.clip.elementCount() > kMaxClipElements)
    return;
  switch (mode) {
    case 1: setClip(dc_.clip.intersected(p)); break;  // RGN_AND
    case 2: setClip(dc_.clip.united(p)); break;       // RGN_OR
    case 3: setClip(dc_.clip.united(p).subtracted(dc_.clip.intersected(p))); break;  // RGN_XOR
    case 4: setClip(dc_.clip.subtracted(p)); break;   // RGN_DIFF
    default: setClip(p); break;                       // RGN_COPY
  }
}

// ---- paths --------------------------------------------------------------------

void MetafilePlayer::beginPath() {
  // Starting a path discards an unfinished one. The new path begins at the current point, so a
  // lineTo() right after it has its starting point.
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

// Paints the collected path and uses it up, so a second call draws nothing. The points are still
// logical here, so the mapping in force now applies, not the one at the time of recording.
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
  // setClipDevice() applies deviceToTarget_ itself, so it is taken out of the full transform
  // first; otherwise it would act twice.
  setClipDevice((t * deviceToTarget_.inverted()).map(p), mode);
}

// ---- drawing ------------------------------------------------------------------

double MetafilePlayer::strokeWidth(const QTransform& t) const {
  // The square root of the determinant is the mean scale of both axes, which gives one width even
  // when they are stretched differently.
  const double scale = std::sqrt(std::fabs(t.determinant()));
  const double targetWidth = dc_.penWidth * scale;
  // Qt draws a pen of width 0 one pixel wide. A 10-unit pen at scale 0.05 is 0.5 pixels wide and
  // ends up here.
  if (targetWidth <= 1.0) return 0;  // one pixel, whatever the mapping
  // A stroke wider than twice the longer target side adds nothing to see, so it is capped: 802
  // pixels for a target of 400 x 300. The result is divided by the scale because the pen works in
  // logical units.
  const double maxWidth = 2 * std::max(target_.width(), target_.height()) + 2;
  return std::min(targetWidth, maxWidth) / scale;
}

// The painter's transform would stretch the pattern too, so its linear part is undone on the
// brush. The transform must be invertible, which callers check with usable().
QBrush MetafilePlayer::effectiveBrush(const QBrush& b, const QTransform& t) const {
  QBrush brush = b;
  if (brush.style() != Qt::SolidPattern && brush.style() != Qt::NoBrush) {
    // Hatches and patterns stay in target pixels, as on a screen.
    QTransform linear(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0);
    brush.setTransform(linear.inverted());
  }
  return brush;
}

// Common end of the shape methods: fills first and strokes on top, so the outline is not covered.
// All checks come before the painter is touched.
void MetafilePlayer::paint(const QPainterPath& path, bool fill, bool stroke) {
  if (path.isEmpty() || !spend()) return;
  const QTransform t = fullTransform();
  if (!usable(t)) return;
  if (!withinBounds(t.mapRect(path.controlPointRect()))) return;
  painter_.setWorldTransform(t);
  // In opaque mode Qt fills the gaps of hatches and dashed lines with the background colour.
  painter_.setBackgroundMode(dc_.opaqueBackground ? Qt::OpaqueMode : Qt::TransparentMode);
  painter_.setBackground(dc_.bkColor);
  if (fill && dc_.brush.style() != Qt::NoBrush) {
    QPainterPath filled = path;
    filled.setFillRule(dc_.fillRule);
    painter_.fillPath(filled, effectiveBrush(dc_.brush, t));
  }
  if (!stroke || dc_.pen.style() == Qt::NoPen) return;
  QPen pen = dc_.pen;
  const double width = strokeWidth(t);
  if (width <= kMaxQtPenWidth) {
    pen.setWidthF(width);
    painter_.strokePath(path, pen);
    return;
  }
  // A width of 65536 gives k = 0.25: the path shrinks to a quarter, the pen is 16384 wide and the
  // transform enlarges by 4, so the stroke comes out at its full width.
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

// With fromCurrent the first point is already a line end, and the current point moves to the last
// one. Without it the first point is the start, and the current point stays where it was.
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

// All polygons go into one path, so the fill rule works across them and an inner polygon can cut a
// hole. Painting them one by one would fill it.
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

// Each curve takes three points: two controls and an end. Without fromCurrent, 7 points are a
// start and two curves; points left over at the end are ignored.
void MetafilePlayer::polyBezier(const QPolygonF& points, bool fromCurrent) {
  if (points.isEmpty()) return;
  QPainterPath p(fromCurrent ? dc_.current : points.front());
  qsizetype i = fromCurrent ? 0 : 1;
  for (; i + 2 < points.size(); i += 3) p.cubicTo(points[i], points[i + 1], points[i + 2]);
  if (inPath_) {
    // Added curve by curve, because addPath() would begin a new subpath and break the figure being
    // drawn.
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

void MetafilePlayer::rectangle(const QRectF& r) {
  QPainterPath p;
  p.addRect(r.normalized());
  if (inPath_) path_.addPath(p);
  else paint(p, true, true);
}

// The corner is the full size of the corner ellipse, so its halves are the radii: 20 x 10 gives 10
// and 5.
void MetafilePlayer::roundRect(const QRectF& r, QSizeF corner) {
  QPainterPath p;
  p.addRoundedRect(r.normalized(), std::fabs(corner.width()) / 2, std::fabs(corner.height()) / 2);
  if (inPath_) path_.addPath(p);
  else paint(p, true, true);
}

void MetafilePlayer::ellipse(const QRectF& r) {
  QPainterPath p;
  p.addEllipse(r.normalized());
  if (inPath_) path_.addPath(p);
  else paint(p, true, true);
}

void MetafilePlayer::arc(const QRectF& boxIn, QPointF start, QPointF end, ArcKind kind) {
  const QRectF box = boxIn.normalized();
  // The angle computation divides by both sides, so an empty box is turned away first.
  if (box.width() <= 0 || box.height() <= 0) return;
  const QPointF c = box.center();
  // Dividing by the box sides turns the ellipse into a circle, the form in which Qt counts arc
  // angles, and the minus makes them run counter-clockwise. In a 200 x 100 box at the origin, the
  // point (200, 0) gives atan2(0.5, 0.5), which is 45 degrees.
  auto angle = [&](QPointF p) {
    return qRadiansToDegrees(std::atan2(-(p.y() - c.y()) / box.height(), (p.x() - c.x()) / box.width()));
  };
  const double a0 = angle(start), a1 = angle(end);
  double sweep = a1 - a0;
  // Forces the sweep into the drawing direction. From 90 to 0 degrees it is -90 clockwise but 270
  // counter-clockwise, and equal angles give a full ellipse.
  if (dc_.clockwiseArcs) {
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
    // Continues the open figure directly, whereas p starts with its own move to the current point
    // and would split it.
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

// Draws a line from the current point to the start of the arc, then the arc, and leaves the
// current point at its end.
void MetafilePlayer::angleArc(QPointF center, double radius, double startDeg, double sweepDeg) {
  if (!finite(radius) || !finite(startDeg) || !finite(sweepDeg)) return;
  const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
  // Ten turns at most in either direction.
  sweepDeg = std::clamp(sweepDeg, -3600.0, 3600.0);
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

// Fills all rectangles as one path at the cost of a single operation. They should not overlap: the
// path keeps Qt's default odd-even rule, which leaves an area covered twice unfilled.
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
      // The difference to white inverts the target: a channel of 200 becomes 255 - 200 = 55. The
      // mode is set back right after, as the other drawing code expects SourceOver.
      painter_.setCompositionMode(QPainter::CompositionMode_Difference);
      fillRectWith(logical, QBrush(Qt::white));
      painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
      break;
    // Any other operation is drawn as a plain fill with the selected brush.
    default:
      if (dc_.brush.style() != Qt::NoBrush) fillRectWith(logical, dc_.brush);
      break;
  }
}

// A positive height means the rows are stored from the bottom up. drawBitmap() needs this to place
// the source rectangle.
bool MetafilePlayer::dibBottomUp(RecordView dib) {
  const uint32_t headerSize = dib.u32(0);
  return headerSize == 12 ? dib.i16(6) > 0 : dib.i32(8) > 0;
}

void MetafilePlayer::drawBitmap(const QRectF& dest, const QImage& image, QRectF source, uint32_t rop, bool bottomUp) {
  if (image.isNull() || !spend()) return;
  const QTransform t = fullTransform();
  if (!usable(t) || !withinBounds(t.mapRect(dest))) return;
  source = source.normalized();
  // For these bitmaps the source is measured from the bottom edge, while the QImage starts at the
  // top. In an image 100 high, a source from 10 to 30 moves to 70 to 90.
  if (bottomUp) source.moveTop(image.height() - source.bottom());
  QRectF src = source.intersected(QRectF(image.rect()));
  // A source that is empty or misses the image entirely stands for the whole image.
  if (src.isEmpty()) src = QRectF(image.rect());
  painter_.setWorldTransform(t);
  if ((rop & 0x00FFFFFF) == kRopMaskInBrushColour) {
    // A mask stays crisp, as the format's renderer stretches it.
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_.drawImage(dest, maskInColour(image, src.toAlignedRect(), dc_.brush.color()));
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    return;
  }
  // Blend modes stand in for the bitwise operations. With pure black and white they agree with
  // AND, OR and XOR; for tones in between they are an approximation.
  switch (rop & 0x00FFFFFF) {
    case U_SRCAND: painter_.setCompositionMode(QPainter::CompositionMode_Multiply); break;
    case U_SRCPAINT: painter_.setCompositionMode(QPainter::CompositionMode_Screen); break;
    case U_SRCINVERT: painter_.setCompositionMode(QPainter::CompositionMode_Difference); break;
    default: break;
  }
  painter_.drawImage(dest, image, src);
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// The `part` of `image` as `colour` where it is light and transparent where it
// is dark (exact for one-bit bitmaps: white pixels take the colour).
QImage MetafilePlayer::maskInColour(const QImage& image, const QRect& part, QColor colour) {
  // Converted to 32 bits per pixel so that the scan lines can be read as QRgb, whatever the format
  // of the bitmap.
  const QImage source = image.copy(part).convertToFormat(QImage::Format_RGB32);
  QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < source.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < source.width(); ++x) {
      // The grey value becomes the opacity, so a mid-grey pixel takes the colour at about half
      // strength. The output format expects colour channels already multiplied by alpha.
      colour.setAlpha(qGray(in[x]));
      o[x] = qPremultiply(colour.rgba());
    }
  }
  return out;
}

// Covers one logical unit, so its size on the target follows the mapping.
void MetafilePlayer::setPixel(QPointF p, QColor c) {
  fillRectWith(QRectF(p, QSizeF(1, 1)), QBrush(c));
}

void MetafilePlayer::text(QPointF ref, const QString& str, uint32_t options, const QRectF& opaqueRect) {
  const QTransform t = fullTransform();
  if (!usable(t)) return;
  // Comes before the checks on the string and fonts, so a call with only a rectangle still fills
  // it.
  if (options & U_ETO_OPAQUE) fillRectWith(opaqueRect, QBrush(dc_.bkColor));
  if (str.isEmpty() || !canDrawText_ || ++textRuns_ > kMaxTextRunsPerDraw) return;
  const bool updateCp = dc_.textAlign & 1;
  // In this alignment mode the given reference point is ignored, and the text starts where the
  // previous one ended.
  if (updateCp) ref = dc_.current;
  const QPointF origin = t.map(ref);
  // Text is drawn upright in target space, scaled like the picture and turned
  // by the escapement.
  const QPointF ux = t.map(QPointF(1, 0)) - t.map(QPointF(0, 0));
  const QPointF uy = t.map(QPointF(0, 1)) - t.map(QPointF(0, 0));
  const double sx = std::hypot(ux.x(), ux.y());
  const double sy = std::hypot(uy.x(), uy.y());
  // The vertical scale sets the text size. Below half a pixel nothing would be readable, and above
  // 4000 pixels glyphs get too costly, so both are skipped.
  const double emTarget = dc_.font.height * sy;
  if (!std::isfinite(emTarget) || emTarget < 0.5 || emTarget > 4000 || !withinBounds(QRectF(origin, QSizeF(1, 1))))
    return;
  // Escapement turns counter-clockwise as seen on the target. A mirrored mapping, such as the
  // metric modes with y upwards, has a negative determinant and needs the opposite sign.
  const double yDown = t.determinant() > 0 ? 1 : -1;
  const double rad = qDegreesToRadians(dc_.font.escapement);
  const QPointF baseline = t.map(QPointF(std::cos(rad), -yDown * std::sin(rad))) - t.map(QPointF(0, 0));
  const double angle = qRadiansToDegrees(std::atan2(baseline.y(), baseline.x()));

  constexpr int kBasePixels = 100;
  // Each new family costs a font lookup; a file naming ever new ones gets the
  // default face after the first few.
  QString family = dc_.font.family;
  if (std::find(fontFamilies_.begin(), fontFamilies_.end(), family) == fontFamilies_.end()) {
    if (fontFamilies_.size() < kMaxFontFamiliesPerDraw) fontFamilies_.push_back(family);
    else family = FontSpec().family;
  }
  QFont font(family);
  // The font always has 100 pixels and the transform scales it, so the metrics below are in this
  // base size. An em of 25 target pixels gives k = 0.25.
  font.setPixelSize(kBasePixels);
  font.setWeight(static_cast<QFont::Weight>(dc_.font.weight));
  font.setItalic(dc_.font.italic);
  font.setUnderline(dc_.font.underline);
  font.setStrikeOut(dc_.font.strikeOut);
  const QFontMetricsF metrics(font);
  const double width = metrics.horizontalAdvance(str);
  double x = 0, y = 0;
  switch (dc_.textAlign & 6) {
    case 6: x = -width / 2; break;  // TA_CENTER
    case 2: x = -width; break;      // TA_RIGHT
    default: break;
  }
  switch (dc_.textAlign & 24) {
    case 24: break;                             // TA_BASELINE
    case 8: y = -metrics.descent(); break;      // TA_BOTTOM
    default: y = metrics.ascent(); break;       // TA_TOP
  }
  const double k = emTarget / kBasePixels;
  // Widens or narrows the glyphs when x and y are scaled differently. It is applied before the
  // rotation, so it acts along the baseline.
  const double stretch = sy > 0 ? sx / sy : 1;
  QTransform textTransform = QTransform::fromScale(k * stretch, k) * QTransform().rotate(angle) *
                             QTransform::fromTranslate(origin.x(), origin.y());
  painter_.setWorldTransform(textTransform);
  painter_.setFont(font);
  if (dc_.opaqueBackground && !(options & U_ETO_OPAQUE))
    painter_.fillRect(QRectF(x, y - metrics.ascent(), width, metrics.height()), dc_.bkColor);
  // The box behind the text is the one above (or none): the painter's own
  // background, left opaque by a shape before, must not add another.
  painter_.setBackgroundMode(Qt::TransparentMode);
  painter_.setPen(dc_.textColor);
  // Only glyphs are smoothed. The hint is cleared again right after, because shapes are drawn
  // without it.
  painter_.setRenderHint(QPainter::Antialiasing, true);
  painter_.drawText(QPointF(x, y), str);
  painter_.setRenderHint(QPainter::Antialiasing, false);
  if (updateCp) {
    // The advance is measured in the base font size, so it goes through the text transform to the
    // target and back to logical units. A width of 240 at k = 0.25 moves 60 target pixels along
    // the baseline.
    const QPointF advance = textTransform.map(QPointF(width, 0));
    dc_.current = t.inverted().map(advance);
  }
}

}  // namespace media::metafile
