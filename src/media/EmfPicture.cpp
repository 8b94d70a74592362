// Enhanced metafiles: the header record gives the frame (in 0.01 mm) and the
// reference device; every record is framed, checked with libuemf's safety
// checks and kept for replay.
#include <uemf.h>
#include <uemf_safe.h>

#include <QPainter>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

#include "media/MetafilePictures.h"
#include "media/MetafilePlayer.h"

namespace media {
namespace {

using metafile::RecordView;

// Compared with the value at byte 40 of the header. Read little-endian, it stands in the file as
// the bytes 20 45 4D 46.
constexpr uint32_t kSignature = 0x464D4520;  // " EMF"
// The last header field loadEmf reads is the four-byte device height in millimetres at 84, so a
// file of this size holds every field it needs.
constexpr uint32_t kHeaderMinSize = 88;

// EMR_SMALLTEXTOUT: the reference point, the count, the options and the
// scales, then a clipping rectangle unless ETO_NO_RECT, then the characters:
// 8-bit with ETO_SMALL_CHARS, else 16-bit. Its layout, when the characters
// lie inside the record.
struct SmallText {
  // Counted from the start of the record, not from the end of the fixed fields.
  size_t textAt;
  uint32_t chars;
  bool narrow;
  bool hasRect;
};
// Used by recordSafe when loading and by smallTextOut when drawing, so both judge a record by the
// same layout. A rectangle, if present, sits between the fixed fields and the characters and moves
// them back by its own size. The count is widened to 64 bits before it is doubled, so a huge count
// cannot wrap round to a small length and pass.
std::optional<SmallText> smallTextOf(const RecordView& r) {
  const uint32_t chars = r.u32(offsetof(U_EMRSMALLTEXTOUT, cChars));
  const uint32_t options = r.u32(offsetof(U_EMRSMALLTEXTOUT, fuOptions));
  const bool hasRect = !(options & U_ETO_NO_RECT), narrow = options & U_ETO_SMALL_CHARS;
  const size_t textAt = sizeof(U_EMRSMALLTEXTOUT) + (hasRect ? sizeof(U_RECTL) : 0);
  if (r.overrun() || !r.contains(textAt, uint64_t(chars) * (narrow ? 1 : 2))) return std::nullopt;
  return SmallText{textAt, chars, narrow, hasRect};
}

// A loaded metafile: the file's bytes, the offsets of the records worth replaying, and the scaling
// taken from the header. Nothing is rendered in advance. Each draw() replays the records through a
// player of its own, so no pen, clip or transform carries over from one drawing to the next.
class EmfPicture final : public Picture {
 public:
  EmfPicture(QByteArray bytes, std::vector<uint32_t> records, QRectF frameDevice, QSize size, double pxPerMmX,
             double pxPerMmY, uint32_t handles, int skipped)
      : bytes_(std::move(bytes)),
        records_(std::move(records)),
        frameDevice_(frameDevice),
        size_(size),
        pxPerMmX_(pxPerMmX),
        pxPerMmY_(pxPerMmY),
        handles_(handles),
        skipped_(skipped) {}

  QSize size() const override { return size_; }
  int skippedRecords() const override { return skipped_; }
  bool isVector() const override { return true; }
  void draw(QPainter& painter, const QRectF& target) const override;

 private:
  // Has to live as long as the picture, since records_ holds positions in these bytes and not
  // copies of the records.
  QByteArray bytes_;
  std::vector<uint32_t> records_;  // offsets of the records to replay
  // The part of the reference device's surface that the picture covers, in device pixels. draw()
  // stretches it over the target.
  QRectF frameDevice_;
  // Natural size in pixels at 96 per inch, which is independent of the resolution of the reference
  // device.
  QSize size_;
  // Resolution of the reference device, handed on to the player.
  double pxPerMmX_, pxPerMmY_;
  // Number of object slots the header announces.
  uint32_t handles_;
  int skipped_;
};

// Decodes EMF records and turns them into calls on MetafilePlayer, which keeps the device context
// and the object table. This class only knows where each record type stores its values. One player
// serves one pass over the records, and they must come in file order, because later records build
// on the state and objects set by earlier ones.
class EmfPlayer : public metafile::MetafilePlayer {
 public:
  EmfPlayer(QPainter& painter, const QRectF& target, const QTransform& deviceToTarget, double pxPerMmX,
            double pxPerMmY, uint32_t handles)
      : MetafilePlayer(painter, target, deviceToTarget) {
    setDeviceResolution(pxPerMmX, pxPerMmY);
    // The count comes from a 16-bit header field, so at most 65535 slots are asked for, whatever
    // the file says.
    reserveObjects(handles);
  }
  void play(const RecordView& r);

 private:
  // Like the other small readers here, it gives 0 for a coordinate past the end of the record and
  // leaves the overrun mark on the view, so callers can read a group first and test once.
  static QPointF pointL(const RecordView& r, size_t o) { return QPointF(r.i32(o), r.i32(o + 4)); }
  static QPointF point16(const RecordView& r, size_t o) { return QPointF(r.i16(o), r.i16(o + 2)); }
  // Keeps the two corners as stored. A file may give right before left, and then the width is
  // negative until a caller normalizes the rectangle.
  static QRectF rectL(const RecordView& r, size_t o) {
    return QRectF(QPointF(r.i32(o), r.i32(o + 4)), QPointF(r.i32(o + 8), r.i32(o + 12)));
  }
  // `count` points of 4 (16-bit) or 8 (32-bit) bytes from `offset`.
  static bool points(const RecordView& r, size_t offset, uint64_t count, bool wide, QPolygonF& out) {
    // The callers pass counts read from 32-bit fields, so the product stays far inside 64 bits.
    // The check must come before reserve(), as it limits the memory asked for to what the record
    // can really hold. On failure `out` is left untouched.
    const uint64_t each = wide ? 8 : 4;
    if (!r.contains(offset, count * each)) return false;
    out.reserve(static_cast<qsizetype>(count));
    for (uint64_t i = 0; i < count; ++i)
      out.append(wide ? pointL(r, offset + i * 8) : point16(r, offset + i * 4));
    return true;
  }
  void poly(const RecordView& r, uint32_t type);
  void polyPoly(const RecordView& r, uint32_t type);
  void polyDraw(const RecordView& r, bool wide);
  void textOut(const RecordView& r, bool wide);
  void smallTextOut(const RecordView& r);
  void bitBlt(const RecordView& r, uint32_t type);
  void region(const RecordView& r, size_t rgnOffset, uint32_t rgnSize, std::vector<QRectF>& rects);
};

// These records share one layout: the bounds at 8, the point count at 24 and the points from 28.
// They differ in coordinate width and in what is done with the points.
void EmfPlayer::poly(const RecordView& r, uint32_t type) {
  // The 16-bit types of this group are numbered from U_EMR_POLYBEZIER16 upwards and the 32-bit
  // ones lie below it, so one comparison tells them apart. It holds only for the types play()
  // sends here.
  const bool wide = type < U_EMR_POLYBEZIER16;
  QPolygonF pts;
  if (!points(r, 28, r.u32(24), wide, pts)) return;
  switch (type) {
    // The flag tells whether the curve or line continues from the current position (the TO
    // records) or starts at its own first point.
    case U_EMR_POLYBEZIER: case U_EMR_POLYBEZIER16: polyBezier(pts, false); break;
    case U_EMR_POLYGON: case U_EMR_POLYGON16: polygon(pts); break;
    case U_EMR_POLYLINE: case U_EMR_POLYLINE16: polyline(pts, false); break;
    case U_EMR_POLYBEZIERTO: case U_EMR_POLYBEZIERTO16: polyBezier(pts, true); break;
    case U_EMR_POLYLINETO: case U_EMR_POLYLINETO16: polyline(pts, true); break;
    default: break;
  }
}

// The record holds the number of figures, the total of points, a list with the points per figure,
// and then the points of all figures in one run. With counts 3 and 4 in a 16-bit record, the
// points start at 32 + 2 * 4 = 40 and the second figure at 40 + 3 * 4 = 52. Nothing is drawn until
// every figure has been read, so a bad count drops the whole record and not just its tail.
void EmfPlayer::polyPoly(const RecordView& r, uint32_t type) {
  const bool wide = type == U_EMR_POLYPOLYLINE || type == U_EMR_POLYPOLYGON;
  const uint32_t nPolys = r.u32(24);
  const uint32_t total = r.u32(28);
  // Bounds the loop below as well: the number of figures cannot exceed what the record has room to
  // list.
  if (r.overrun() || !r.contains(32, uint64_t(nPolys) * 4)) return;
  const uint64_t pointsAt = 32 + uint64_t(nPolys) * 4;
  if (!r.contains(pointsAt, uint64_t(total) * (wide ? 8 : 4))) return;
  std::vector<QPolygonF> polys;
  uint64_t next = 0;
  for (uint32_t i = 0; i < nPolys; ++i) {
    const uint32_t n = r.u32(32 + size_t(i) * 4);
    // The counts per figure are not trusted to add up to the total. `next` is 64 bits wide, so the
    // sum cannot wrap and slip past the test.
    if (next + n > total) return;
    QPolygonF pts;
    if (!points(r, pointsAt + next * (wide ? 8 : 4), n, wide, pts)) return;
    next += n;
    polys.push_back(std::move(pts));
  }
  if (type == U_EMR_POLYPOLYGON || type == U_EMR_POLYPOLYGON16) polyPolygon(polys);
  else polyPolyline(polys);
}

// The points are followed by one type byte for each, in the same order, so the place of the type
// bytes depends on the coordinate width.
void EmfPlayer::polyDraw(const RecordView& r, bool wide) {
  const uint32_t n = r.u32(24);
  QPolygonF pts;
  if (!points(r, 28, n, wide, pts)) return;
  const uint64_t typesAt = 28 + uint64_t(n) * (wide ? 8 : 4);
  if (!r.contains(typesAt, n)) return;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t kind = r.u8(typesAt + i);
    // The low bit is a flag to close the figure and is removed before the kind is matched: 3 is a
    // line (2) that also closes.
    switch (kind & ~1) {
      case 6: moveTo(pts[i]); break;
      case 2: lineTo(pts[i]); break;
      case 4:
        // A curve takes three points, this one and the next two. If fewer are left, the point is
        // passed over, which also keeps the indexing inside pts.
        if (i + 2 < n) {
          polyBezier(QPolygonF{pts[i], pts[i + 1], pts[i + 2]}, true);
          // Two here and one from the loop step past all three points of the curve.
          i += 2;
        }
        break;
      default: break;
    }
    if (kind & 1) closeFigure();
  }
}

// The text position, count, string offset, options and rectangle stand at fixed places from byte
// 36. The string lies wherever offString says, counted from the start of the record, so its range
// is checked separately.
void EmfPlayer::textOut(const RecordView& r, bool wide) {
  const QPointF ref = pointL(r, 36);
  const uint32_t n = r.u32(44);
  const uint32_t offString = r.u32(48);
  const uint32_t options = r.u32(52);
  const QRectF rect = rectL(r, 56);
  // Must precede the resize below, which would otherwise allocate for whatever count the record
  // claims.
  if (r.overrun() || !r.contains(offString, uint64_t(n) * (wide ? 2 : 1))) return;
  QString s;
  if (wide) {
    s.resize(n);
    for (uint32_t i = 0; i < n; ++i) s[i] = QChar(r.u16(offString + size_t(i) * 2));
  } else {
    s = QString::fromLatin1(reinterpret_cast<const char*>(r.data() + offString), n);
  }
  // The string is emptied but text() is still called, so the options and the rectangle take effect
  // as far as text() uses them.
  if (options & 0x10) s.clear();  // ETO_GLYPH_INDEX: glyph numbers of an unknown font
  text(ref, s, options, rect);
}

void EmfPlayer::smallTextOut(const RecordView& r) {
  // Records that fail this test were already left out when loading. Asking again yields the
  // offsets and keeps this method independent of that step.
  const auto layout = smallTextOf(r);
  if (!layout) return;
  QString s;
  if (layout->narrow) {
    s = QString::fromLatin1(reinterpret_cast<const char*>(r.data() + layout->textAt), layout->chars);
  } else {
    s.resize(layout->chars);
    for (uint32_t i = 0; i < layout->chars; ++i) s[i] = QChar(r.u16(layout->textAt + size_t(i) * 2));
  }
  const uint32_t options = r.u32(offsetof(U_EMRSMALLTEXTOUT, fuOptions));
  if (options & U_ETO_GLYPH_INDEX) s.clear();
  // Without a rectangle in the record an empty one is passed, because the bytes at that place are
  // already characters.
  const QRectF rect = layout->hasRect ? rectL(r, sizeof(U_EMRSMALLTEXTOUT)) : QRectF();
  text(pointL(r, offsetof(U_EMRSMALLTEXTOUT, Dest)), s, options, rect);
}

// Four record types with different field positions are first reduced to the same values: target,
// source, raster operation and the places of header and pixels. Everything after the branches is
// common to them.
void EmfPlayer::bitBlt(const RecordView& r, uint32_t type) {
  QRectF dest, src;
  uint32_t rop, offBmi, cbBmi, offBits, cbBits;
  if (type == U_EMR_STRETCHDIBITS) {
    dest = QRectF(r.i32(24), r.i32(28), r.i32(72), r.i32(76));
    src = QRectF(r.i32(32), r.i32(36), r.i32(40), r.i32(44));
    offBmi = r.u32(48), cbBmi = r.u32(52), offBits = r.u32(56), cbBits = r.u32(60);
    rop = r.u32(68);
  } else if (type == U_EMR_SETDIBITSTODEVICE) {
    // This record carries a single size, at 40 and 44, which serves for target and source alike,
    // so the image is not scaled. The raster operation is fixed here, not read from the record.
    dest = QRectF(r.i32(24), r.i32(28), r.i32(40), r.i32(44));
    src = QRectF(r.i32(32), r.i32(36), r.i32(40), r.i32(44));
    offBmi = r.u32(48), cbBmi = r.u32(52), offBits = r.u32(56), cbBits = r.u32(60);
    rop = 0x00CC0020;
  } else {  // BITBLT, STRETCHBLT
    dest = QRectF(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
    rop = r.u32(40);
    offBmi = r.u32(84), cbBmi = r.u32(88), offBits = r.u32(92), cbBits = r.u32(96);
    // Only the stretching form has a source size of its own. The plain one copies at the target's
    // size and may end before byte 100.
    const double cx = type == U_EMR_STRETCHBLT ? r.i32(100) : dest.width();
    const double cy = type == U_EMR_STRETCHBLT ? r.i32(104) : dest.height();
    src = QRectF(r.i32(44), r.i32(48), cx, cy);
  }
  // Has to come before the test for a missing bitmap: a field past the end reads as 0, and a
  // cut-off record would pass for one without a bitmap.
  if (r.overrun()) return;
  // No bitmap header means there is no source image, so the target is filled by the raster
  // operation alone.
  if (cbBmi == 0) {
    patBlt(dest, rop);
    return;
  }
  if (!r.contains(offBmi, cbBmi) || !r.contains(offBits, cbBits)) return;
  const RecordView header = r.sub(offBmi, cbBmi);
  const QImage image = decodeDib(header, r.sub(offBits, cbBits));
  // StretchDIBits and SetDIBitsToDevice count the source rectangle from the
  // bottom of a bottom-up DIB; BitBlt and StretchBlt take it in device order.
  const bool dibOrder = type == U_EMR_STRETCHDIBITS || type == U_EMR_SETDIBITSTODEVICE;
  // The header goes to dibBottomUp() as well, since the decoded image no longer tells in which
  // order the file stored its rows.
  drawBitmap(dest, image, src, rop, dibOrder && dibBottomUp(header));
}

// Reads region data at `at`: a 32-byte header with the rectangle count at its byte 8, then 16
// bytes per rectangle. The rectangles must fit both the record and the stated size; three need 32
// + 48 = 80. If they don't, nothing is appended to rects.
void EmfPlayer::region(const RecordView& r, size_t at, uint32_t size, std::vector<QRectF>& rects) {
  if (size < 32 || !r.contains(at, size)) return;
  const uint32_t count = r.u32(at + 8);
  if (!r.contains(at + 32, uint64_t(count) * 16) || uint64_t(count) * 16 > size - 32) return;
  for (uint32_t i = 0; i < count; ++i) rects.push_back(rectL(r, at + 32 + size_t(i) * 16));
}

// Carries out one record. The view must begin at the record and end with it, because offsets count
// from its type field: values start at 8, after type and size, or at 24 where a bounds rectangle
// comes first. A type added here has to be added to replayed() too, or loadEmf will not keep its
// records, and to drawsSomething() if it puts anything on the page.
void EmfPlayer::play(const RecordView& r) {
  const uint32_t type = r.u32(0);
  switch (type) {
    case U_EMR_POLYBEZIER: case U_EMR_POLYGON: case U_EMR_POLYLINE: case U_EMR_POLYBEZIERTO:
    case U_EMR_POLYLINETO: case U_EMR_POLYBEZIER16: case U_EMR_POLYGON16: case U_EMR_POLYLINE16:
    case U_EMR_POLYBEZIERTO16: case U_EMR_POLYLINETO16:
      poly(r, type);
      break;
    case U_EMR_POLYPOLYLINE: case U_EMR_POLYPOLYGON: case U_EMR_POLYPOLYLINE16: case U_EMR_POLYPOLYGON16:
      polyPoly(r, type);
      break;
    case U_EMR_POLYDRAW: polyDraw(r, true); break;
    case U_EMR_POLYDRAW16: polyDraw(r, false); break;
    case U_EMR_SETWINDOWEXTEX: setWindowExt(pointL(r, 8)); break;
    case U_EMR_SETWINDOWORGEX: setWindowOrg(pointL(r, 8)); break;
    case U_EMR_SETVIEWPORTEXTEX: setViewportExt(pointL(r, 8)); break;
    case U_EMR_SETVIEWPORTORGEX: setViewportOrg(pointL(r, 8)); break;
    case U_EMR_SCALEVIEWPORTEXTEX:
    case U_EMR_SCALEWINDOWEXTEX: {
      // Each axis of the present extent is multiplied by a fraction: 200 scaled by 1/4 becomes 50.
      // The values are doubles, so nothing is lost to integer division. A zero denominator on
      // either axis leaves both unchanged.
      const double xn = r.i32(8), xd = r.i32(12), yn = r.i32(16), yd = r.i32(20);
      if (xd == 0 || yd == 0) break;
      if (type == U_EMR_SCALEVIEWPORTEXTEX)
        setViewportExt(QPointF(dc().viewportExt.x() * xn / xd, dc().viewportExt.y() * yn / yd));
      else
        setWindowExt(QPointF(dc().windowExt.x() * xn / xd, dc().windowExt.y() * yn / yd));
      break;
    }
    case U_EMR_SETPIXELV: setPixel(pointL(r, 8), colorRef(r.u32(16))); break;
    case U_EMR_SETMAPMODE: setMapMode(r.i32(8)); break;
    case U_EMR_SETBKMODE: dc().opaqueBackground = r.u32(8) == 2; break;
    case U_EMR_SETPOLYFILLMODE: dc().fillRule = r.u32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
    case U_EMR_SETTEXTALIGN: dc().textAlign = r.u32(8); break;
    case U_EMR_SETTEXTCOLOR: dc().textColor = colorRef(r.u32(8)); break;
    case U_EMR_SETBKCOLOR: dc().bkColor = colorRef(r.u32(8)); break;
    case U_EMR_MOVETOEX: moveTo(pointL(r, 8)); break;
    case U_EMR_LINETO: lineTo(pointL(r, 8)); break;
    case U_EMR_EXCLUDECLIPRECT: excludeClip(rectL(r, 8)); break;
    case U_EMR_INTERSECTCLIPRECT: intersectClip(rectL(r, 8)); break;
    case U_EMR_SAVEDC: saveDc(); break;
    case U_EMR_RESTOREDC: restoreDc(r.i32(8)); break;
    case U_EMR_SETWORLDTRANSFORM:
    case U_EMR_MODIFYWORLDTRANSFORM: {
      const QTransform x(r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28));
      // Setting a transform is handled as a modification with mode 4, since that record ends
      // before the mode field.
      const uint32_t mode = type == U_EMR_SETWORLDTRANSFORM ? 4 : r.u32(32);
      // A missing coefficient would read as 0 and could flatten the drawing, so an incomplete
      // matrix is ignored.
      if (r.overrun()) break;
      switch (mode) {
        case 1: setWorld(QTransform()); break;
        // Qt multiplies row vectors, so the left factor is applied first: here the new transform
        // acts before the present one, and in mode 3 after it.
        case 2: setWorld(x * dc().world); break;
        case 3: setWorld(dc().world * x); break;
        case 4: setWorld(x); break;
        default: break;
      }
      break;
    }
    case U_EMR_SELECTOBJECT: selectObject(r.u32(8)); break;
    case U_EMR_DELETEOBJECT: deleteObject(r.u32(8)); break;
    case U_EMR_CREATEPEN:
      storeObject(r.u32(8), makePen(r.u32(12), r.i32(16), colorRef(r.u32(24))));
      break;
    case U_EMR_EXTCREATEPEN: {
      const uint32_t style = r.u32(28);
      const uint32_t width = r.u32(32);
      const uint32_t brushStyle = r.u32(36);
      // Only a geometric pen (flag 0x10000) keeps its stored width; others are made with width 0.
      metafile::GdiObject pen = makePen(style, (style & 0x10000) ? double(width) : 0.0, colorRef(r.u32(40)));
      if (brushStyle == 1) pen.pen.setStyle(Qt::NoPen);
      storeObject(r.u32(8), pen);
      break;
    }
    case U_EMR_CREATEBRUSHINDIRECT:
      storeObject(r.u32(8), makeBrush(r.u32(12), colorRef(r.u32(16)), r.u32(20)));
      break;
    case U_EMR_CREATEDIBPATTERNBRUSHPT:
    case U_EMR_CREATEMONOBRUSH: {
      const uint32_t offBmi = r.u32(16), cbBmi = r.u32(20), offBits = r.u32(24), cbBits = r.u32(28);
      QImage image;
      // If either block lies outside the record, the image stays null. The brush is stored all the
      // same, so its slot doesn't keep an older object that later records would then select.
      if (!r.overrun() && r.contains(offBmi, cbBmi) && r.contains(offBits, cbBits))
        image = decodeDib(r.sub(offBmi, cbBmi), r.sub(offBits, cbBits));
      storeObject(r.u32(8), makePatternBrush(image));
      break;
    }
    case U_EMR_EXTCREATEFONTINDIRECTW: {
      QString face;
      for (int i = 0; i < 32; ++i) {
        // The face name has room for 32 characters and needs no terminator when it fills them. In
        // a shorter record, reads past the end give 0 and end the name.
        const uint16_t c = r.u16(40 + i * 2);
        if (c == 0) break;
        face.append(QChar(c));
      }
      metafile::GdiObject font;
      font.type = metafile::GdiObject::Type::Font;
      font.font = makeFont(r.i32(12), r.i32(20), r.i32(28), r.u8(32), r.u8(33), r.u8(34), face);
      storeObject(r.u32(8), font);
      break;
    }
    case U_EMR_CREATEPALETTE:
    case U_EMR_CREATECOLORSPACE:
    case U_EMR_CREATECOLORSPACEW: {
      // The player has no use for palettes and colour spaces, but they take slots in the same
      // table as pens and brushes. A neutral entry overwrites whatever the slot held before.
      metafile::GdiObject other;
      other.type = metafile::GdiObject::Type::Other;
      storeObject(r.u32(8), other);
      break;
    }
    case U_EMR_ELLIPSE: ellipse(rectL(r, 8)); break;
    case U_EMR_RECTANGLE: rectangle(rectL(r, 8)); break;
    case U_EMR_ROUNDRECT: roundRect(rectL(r, 8), QSizeF(r.i32(24), r.i32(28))); break;
    case U_EMR_ARC: arc(rectL(r, 8), pointL(r, 24), pointL(r, 32), ArcKind::Arc); break;
    case U_EMR_ARCTO: arc(rectL(r, 8), pointL(r, 24), pointL(r, 32), ArcKind::ArcTo); break;
    case U_EMR_CHORD: arc(rectL(r, 8), pointL(r, 24), pointL(r, 32), ArcKind::Chord); break;
    case U_EMR_PIE: arc(rectL(r, 8), pointL(r, 24), pointL(r, 32), ArcKind::Pie); break;
    case U_EMR_ANGLEARC: angleArc(pointL(r, 8), r.u32(16), r.f32(20), r.f32(24)); break;
    case U_EMR_SETARCDIRECTION: dc().clockwiseArcs = r.u32(8) == 2; break;
    case U_EMR_BEGINPATH: beginPath(); break;
    case U_EMR_ENDPATH: endPath(); break;
    case U_EMR_CLOSEFIGURE: closeFigure(); break;
    case U_EMR_FILLPATH: fillPath(true, false); break;
    case U_EMR_STROKEANDFILLPATH: fillPath(true, true); break;
    case U_EMR_STROKEPATH: fillPath(false, true); break;
    case U_EMR_ABORTPATH: abortPath(); break;
    case U_EMR_SELECTCLIPPATH: selectClipPath(r.i32(8)); break;
    case U_EMR_EXTSELECTCLIPRGN: {
      const uint32_t size = r.u32(8);
      const int mode = r.i32(12);
      if (r.overrun()) break;
      // Copy mode without region data removes the clip, unlike copying an empty region, so it
      // needs a path of its own.
      if (size == 0 && mode == 5) {
        resetClip();
        break;
      }
      std::vector<QRectF> rects;
      region(r, 16, size, rects);
      QPainterPath p;
      for (const auto& rect : rects) p.addRect(rect.normalized());
      // A region with more rectangles than the limit is ignored and the clip stays as it was.
      if (rects.size() <= metafile::kMaxClipElements) setClipDevice(p, mode);
      break;
    }
    case U_EMR_FILLRGN:
    case U_EMR_PAINTRGN: {
      std::vector<QRectF> rects;
      const bool fill = type == U_EMR_FILLRGN;
      // The fill record has a brush index at 28, which pushes its region data four bytes further
      // back than in the paint record.
      region(r, fill ? 32 : 28, r.u32(24), rects);
      // Painting uses the selected brush. Filling names an object slot, which is used only if the
      // index lies inside the table and the slot really holds a brush; otherwise the selected one
      // remains.
      QBrush brush = dc().brush;
      if (fill) {
        const uint32_t ih = r.u32(28);
        if (ih & 0x80000000u) brush = QBrush(Qt::NoBrush);
        else if (ih < objects().size() && objects()[ih].type == metafile::GdiObject::Type::Brush)
          brush = objects()[ih].brush;
      }
      fillRegion(rects, brush);
      break;
    }
    case U_EMR_BITBLT: case U_EMR_STRETCHBLT: case U_EMR_STRETCHDIBITS: case U_EMR_SETDIBITSTODEVICE:
      bitBlt(r, type);
      break;
    case U_EMR_EXTTEXTOUTW: textOut(r, true); break;
    case U_EMR_EXTTEXTOUTA: textOut(r, false); break;
    case U_EMR_SMALLTEXTOUT: smallTextOut(r); break;
    default: break;  // comments (EMF+ among them), palettes and the rest draw nothing
  }
}

// Maps the frame onto the target in three steps that Qt applies from left to right: move the
// frame's corner to the origin, scale, move to the target's corner. With a frame from 100 that is
// 200 wide and a target from 10 that is 400 wide, x = 150 becomes 50, then 100, then 110. Empty
// rectangles return early, which also avoids dividing by zero.
void EmfPicture::draw(QPainter& painter, const QRectF& target) const {
  if (target.isEmpty() || frameDevice_.isEmpty()) return;
  const QTransform deviceToTarget =
      QTransform::fromTranslate(-frameDevice_.left(), -frameDevice_.top()) *
      QTransform::fromScale(target.width() / frameDevice_.width(), target.height() / frameDevice_.height()) *
      QTransform::fromTranslate(target.left(), target.top());
  EmfPlayer player(painter, target, deviceToTarget, pxPerMmX_, pxPerMmY_, handles_);
  const auto* base = reinterpret_cast<const uint8_t*>(bytes_.constData());
  for (uint32_t offset : records_) {
    const RecordView r(base + offset, static_cast<size_t>(bytes_.size()) - offset);
    // Cuts the view down to the record's own length, so that play() cannot read into the next
    // record. loadEmf has already checked that this length fits the file.
    player.play(r.sub(0, r.u32(4)));
  }
}

// The form without a type name, for places where the type cannot be read or the message says it
// already.
QString at(uint64_t offset) { return QStringLiteral("Datensatz bei Byte %1").arg(offset); }

// "Datensatz EMR_LINETO bei Byte 120"
QString at(uint64_t offset, uint32_t type) {
  QString name = QString::fromLatin1(U_emr_names(type));
  if (name.startsWith(QLatin1String("U_"))) name.remove(0, 2);
  return QStringLiteral("Datensatz %1 bei Byte %2").arg(name).arg(offset);
}

// The records EmfPlayer::play acts on. Only these are checked with libuemf
// and kept: the others (palettes, colour management, comments, ...) draw
// nothing here, and some of them libuemf cannot check at all.
bool replayed(uint32_t type) {
  // Has to match the cases of EmfPlayer::play. A type listed only there would never reach it, and
  // one listed only here would be checked, and perhaps counted as skipped, for nothing.
  switch (type) {
    case U_EMR_ABORTPATH: case U_EMR_ANGLEARC: case U_EMR_ARC: case U_EMR_ARCTO: case U_EMR_BEGINPATH:
    case U_EMR_BITBLT: case U_EMR_CHORD: case U_EMR_CLOSEFIGURE: case U_EMR_CREATEBRUSHINDIRECT:
    case U_EMR_CREATECOLORSPACE: case U_EMR_CREATECOLORSPACEW: case U_EMR_CREATEDIBPATTERNBRUSHPT:
    case U_EMR_CREATEMONOBRUSH: case U_EMR_CREATEPALETTE: case U_EMR_CREATEPEN: case U_EMR_DELETEOBJECT:
    case U_EMR_ELLIPSE: case U_EMR_ENDPATH: case U_EMR_EXCLUDECLIPRECT: case U_EMR_EXTCREATEFONTINDIRECTW:
    case U_EMR_EXTCREATEPEN: case U_EMR_EXTSELECTCLIPRGN: case U_EMR_EXTTEXTOUTA: case U_EMR_EXTTEXTOUTW:
    case U_EMR_FILLPATH: case U_EMR_FILLRGN: case U_EMR_INTERSECTCLIPRECT: case U_EMR_LINETO:
    case U_EMR_MODIFYWORLDTRANSFORM: case U_EMR_MOVETOEX: case U_EMR_PAINTRGN: case U_EMR_PIE:
    case U_EMR_POLYBEZIER: case U_EMR_POLYBEZIER16: case U_EMR_POLYBEZIERTO: case U_EMR_POLYBEZIERTO16:
    case U_EMR_POLYDRAW: case U_EMR_POLYDRAW16: case U_EMR_POLYGON: case U_EMR_POLYGON16: case U_EMR_POLYLINE:
    case U_EMR_POLYLINE16: case U_EMR_POLYLINETO: case U_EMR_POLYLINETO16: case U_EMR_POLYPOLYGON:
    case U_EMR_POLYPOLYGON16: case U_EMR_POLYPOLYLINE: case U_EMR_POLYPOLYLINE16: case U_EMR_RECTANGLE:
    case U_EMR_RESTOREDC: case U_EMR_ROUNDRECT: case U_EMR_SAVEDC: case U_EMR_SCALEVIEWPORTEXTEX:
    case U_EMR_SCALEWINDOWEXTEX: case U_EMR_SELECTCLIPPATH: case U_EMR_SELECTOBJECT:
    case U_EMR_SETARCDIRECTION: case U_EMR_SETBKCOLOR: case U_EMR_SETBKMODE: case U_EMR_SETDIBITSTODEVICE:
    case U_EMR_SETMAPMODE: case U_EMR_SETPIXELV: case U_EMR_SETPOLYFILLMODE: case U_EMR_SETTEXTALIGN:
    case U_EMR_SETTEXTCOLOR: case U_EMR_SETVIEWPORTEXTEX: case U_EMR_SETVIEWPORTORGEX:
    case U_EMR_SETWINDOWEXTEX: case U_EMR_SETWINDOWORGEX: case U_EMR_SETWORLDTRANSFORM: case U_EMR_STRETCHBLT:
    case U_EMR_STRETCHDIBITS: case U_EMR_STROKEANDFILLPATH: case U_EMR_STROKEPATH: case U_EMR_SMALLTEXTOUT:
      return true;
    default:
      return false;
  }
}

// libuemf's check of the record at `offset`. Text records are checked without
// their character spacing array, which the player does not use: writers that
// leave it out put an offset to nowhere there.
// libuemf's check refuses every EMR_SMALLTEXTOUT without a rectangle, so
// those are checked here by their own layout.
bool recordSafe(const QByteArray& bytes, uint64_t offset, uint32_t type, uint32_t size) {
  // The caller must have checked that `size` bytes from `offset` lie in the file, because the
  // checks below start from that length.
  const char* record = bytes.constData() + offset;
  if (type == U_EMR_SMALLTEXTOUT)
    return smallTextOf(RecordView(reinterpret_cast<const uint8_t*>(record), size)).has_value();
  if (U_emf_record_safe(record)) return true;
  if (type != U_EMR_EXTTEXTOUTA && type != U_EMR_EXTTEXTOUTW) return false;
  const size_t text = offsetof(U_EMREXTTEXTOUTW, emrtext);
  if (size < text + sizeof(U_EMRTEXT)) return false;
  // The second attempt works on a copy in which the offset of the spacing array is set to 0. The
  // file's own bytes stay as they are, and they are what gets replayed.
  QByteArray copy(record, size);
  uint32_t options = 0;
  std::memcpy(&options, copy.constData() + text + offsetof(U_EMRTEXT, fOptions), 4);
  // The spacing offset comes after the optional rectangle: at 36 + 20 + 16 = 72 with it, at 56
  // without it.
  const size_t offDx = text + sizeof(U_EMRTEXT) + ((options & U_ETO_NO_RECT) ? 0 : sizeof(U_RECTL));
  if (size < offDx + 4) return false;
  std::memset(copy.data() + offDx, 0, 4);
  return U_emf_record_safe(copy.constData());
}

// Picks out the types that can leave marks on the page, as against those that only change state or
// create objects. loadEmf uses it to refuse a file that would come out blank.
bool drawsSomething(uint32_t type) {
  switch (type) {
    case U_EMR_POLYBEZIER: case U_EMR_POLYGON: case U_EMR_POLYLINE: case U_EMR_POLYBEZIERTO:
    case U_EMR_POLYLINETO: case U_EMR_POLYPOLYLINE: case U_EMR_POLYPOLYGON: case U_EMR_SETPIXELV:
    case U_EMR_ANGLEARC: case U_EMR_ELLIPSE: case U_EMR_RECTANGLE: case U_EMR_ROUNDRECT: case U_EMR_ARC:
    case U_EMR_CHORD: case U_EMR_PIE: case U_EMR_LINETO: case U_EMR_ARCTO: case U_EMR_POLYDRAW:
    case U_EMR_FILLPATH: case U_EMR_STROKEANDFILLPATH: case U_EMR_STROKEPATH: case U_EMR_FILLRGN:
    case U_EMR_PAINTRGN: case U_EMR_BITBLT: case U_EMR_STRETCHBLT: case U_EMR_SETDIBITSTODEVICE:
    case U_EMR_STRETCHDIBITS: case U_EMR_EXTTEXTOUTA: case U_EMR_EXTTEXTOUTW: case U_EMR_POLYBEZIER16:
    case U_EMR_POLYGON16: case U_EMR_POLYLINE16: case U_EMR_POLYBEZIERTO16: case U_EMR_POLYLINETO16:
    case U_EMR_POLYPOLYLINE16: case U_EMR_POLYPOLYGON16: case U_EMR_POLYDRAW16: case U_EMR_SMALLTEXTOUT:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Works in three stages: check the header, work out the frame and natural size from it, then walk
// the records once to note which to replay. Only after the walk is it decided whether there is
// anything to show. Each failure goes through throwInvalid, and the code after such a call relies
// on it not returning.
std::shared_ptr<const Picture> loadEmf(const QByteArray& bytes, const QString& name) {
  const auto* base = reinterpret_cast<const uint8_t*>(bytes.constData());
  const RecordView file(base, static_cast<size_t>(bytes.size()));
  if (file.size() < kHeaderMinSize) throwInvalid(name, QStringLiteral("zu kurz für einen EMF-Kopf"));
  const uint32_t headerSize = file.u32(4);
  if (file.u32(0) != U_EMR_HEADER || file.u32(40) != kSignature)
    throwInvalid(name, QStringLiteral("kein EMF-Kopf am Dateianfang"));
  if (headerSize < kHeaderMinSize || headerSize % 4 != 0 || headerSize > file.size())
    throwInvalid(name, QStringLiteral("ungültige Größe des EMF-Kopfs"));
  // Comes after the checks on the header's size, so the library starts from a length known to lie
  // inside the file.
  if (!U_emf_record_safe(bytes.constData())) throwInvalid(name, QStringLiteral("beschädigter EMF-Kopf"));

  // The bounds include their last pixel, hence the added 1: from 0 to 99 is a width of 100.
  const QRectF bounds(QPointF(file.i32(8), file.i32(12)), QPointF(file.i32(16) + 1.0, file.i32(20) + 1.0));
  const QRectF frame(QPointF(file.i32(24), file.i32(28)), QPointF(file.i32(32), file.i32(36)));
  const uint32_t handles = file.u16(56);
  const double devW = file.i32(72), devH = file.i32(76), mmW = file.i32(80), mmH = file.i32(84);
  // 96 pixels per inch stands in when the header gives no usable device size. Both axes fall back
  // together, so they never mix two sources.
  double pxPerMmX = 96 / 25.4, pxPerMmY = 96 / 25.4;
  if (devW > 0 && devH > 0 && mmW > 0 && mmH > 0) {
    pxPerMmX = devW / mmW;
    pxPerMmY = devH / mmH;
  }

  QRectF frameDevice;
  QSizeF natural;
  if (frame.width() > 0 && frame.height() > 0) {
    // Hundredths of a millimetre become device pixels here and 96-per-inch pixels below. On a
    // device with 1920 pixels over 480 mm, a frame 5080 wide is 50.8 mm, so 203.2 device pixels,
    // but 2 inches and thus 192 pixels of natural width.
    frameDevice = QRectF(frame.left() * pxPerMmX / 100, frame.top() * pxPerMmY / 100,
                         frame.width() * pxPerMmX / 100, frame.height() * pxPerMmY / 100);
    natural = QSizeF(frame.width() / 2540.0 * 96, frame.height() / 2540.0 * 96);
  } else if (bounds.width() > 0 && bounds.height() > 0) {
    // Without a usable frame the drawn bounds take its place. They are already in device pixels,
    // so only the natural size needs converting.
    frameDevice = bounds;
    natural = QSizeF(bounds.width() / pxPerMmX / 25.4 * 96, bounds.height() / pxPerMmY / 25.4 * 96);
  } else {
    throwInvalid(name, QStringLiteral("leerer Bildrahmen"));
  }
  // A frame of 0.1 mm would round to 0 pixels; the lower limit makes it 1, so the size is never
  // empty.
  const QSize size(std::clamp(static_cast<int>(std::lround(natural.width())), 1, 16384),
                   std::clamp(static_cast<int>(std::lround(natural.height())), 1, 16384));

  // A file whose structure is broken (framing, sizes past the end, a second
  // header, no end) is refused. A record that is framed soundly but whose
  // contents fail libuemf's check is left out of the drawing and counted.
  std::vector<uint32_t> records;
  uint64_t offset = headerSize;
  bool ended = false, drawing = false, plusOnly = false;
  int skipped = 0;
  QString firstSkipped;
  while (offset < file.size()) {
    // Type and length take 8 bytes and are read next; with fewer left they would come back as 0.
    if (file.size() - offset < 8) throwInvalid(name, at(offset) + QStringLiteral(" ist abgeschnitten"));
    const uint32_t type = file.u32(offset);
    const uint32_t size = file.u32(offset + 4);
    // The lower limit also guarantees that the walk moves forward, since a length of 0 would keep
    // it at the same record for ever.
    if (size < 8 || size % 4 != 0) throwInvalid(name, at(offset, type) + QStringLiteral(" hat eine ungültige Länge"));
    // Written as a subtraction from the file size, which cannot go negative because the loop
    // condition keeps offset below it.
    if (size > file.size() - offset)
      throwInvalid(name, at(offset, type) + QStringLiteral(" reicht über das Dateiende hinaus"));
    if (type == U_EMR_HEADER) throwInvalid(name, at(offset) + QStringLiteral(" ist ein zweiter EMF-Kopf"));
    if (replayed(type)) {
      if (recordSafe(bytes, offset, type, size)) {
        records.push_back(static_cast<uint32_t>(offset));
        drawing = drawing || drawsSomething(type);
      } else {
        // Only the first damaged record is described, for the message used if nothing drawable is
        // left; the rest are just counted.
        if (skipped++ == 0) firstSkipped = at(offset, type) + QStringLiteral(" ist beschädigt");
      }
    }
    // Set as soon as one EMF+ comment is seen. Whether the file has nothing else is settled after
    // the walk, together with `drawing`. The length test keeps the read at 12 inside this record.
    plusOnly = plusOnly || (type == U_EMR_COMMENT && size >= 16 && file.u32(offset + 12) == 0x2B464D45);
    offset += size;
    if (type == U_EMR_EOF) {
      ended = true;
      // Whatever follows the end record is neither checked nor replayed.
      break;
    }
  }
  if (!ended) throwInvalid(name, QStringLiteral("der Ende-Datensatz fehlt"));
  // GDI+ drawings (EMF+) are shown through the EMF records written beside
  // them; a file with none of those has nothing this player can show.
  if (!drawing && skipped > 0) throwInvalid(name, firstSkipped);
  if (!drawing && plusOnly)
    throwInvalid(name, QStringLiteral("nur EMF+-Zeichnung ohne EMF-Ersatzdarstellung"));
  if (!drawing) throwInvalid(name, QStringLiteral("die Datei enthält keine Zeichnung"));
  // QByteArray shares its data, so the picture holds on to the file's bytes without copying them.
  return std::make_shared<EmfPicture>(bytes, std::move(records), frameDevice, size, pxPerMmX, pxPerMmY, handles,
                                      skipped);
}

}  // namespace media
