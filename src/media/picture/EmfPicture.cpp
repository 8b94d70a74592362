// Enhanced metafiles: the header record gives the frame (in 0.01 mm) and the
// reference device; every record is framed, and those the player acts on are
// checked with libuemf's safety checks and kept for replay.
#include <uemf.h>
#include <uemf_safe.h>

#include <QPainter>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <vector>

#include "media/DibHeader.h"
#include "media/picture/MetafilePictures.h"
#include "media/picture/MetafilePlayer.h"

namespace media {
namespace {

// Field offsets inside a record, by libuemf's record structures.
#define AT(record, field) offsetof(record, field)

// The header as first defined, without the later extensions.
constexpr uint32_t kHeaderMinSize = AT(U_EMRHEADER, cbPixelFormat);
// The first 88 bytes end with the device size in millimetres, the last header field loadEmf reads.
// A header of at least this size therefore covers all of those reads, and a change in the
// structure's packing stops the build here.
static_assert(kHeaderMinSize == 88);

// EMR_SMALLTEXTOUT: the reference point, the count, the options and the
// scales, then a clipping rectangle unless ETO_NO_RECT, then the characters:
// 8-bit with ETO_SMALL_CHARS, else 16-bit. Its layout, when the characters
// lie inside the record.
struct SmallText {
  // Byte offset from the start of the record, past the rectangle if there is one.
  size_t textAt;
  // Counted in characters, not bytes: 16-bit text takes twice as many bytes.
  uint32_t chars;
  bool narrow;
  bool hasRect;
};
// Both recordSafe and smallTextOut go through this function, so a record accepted at load time is
// read by the same layout when it is replayed. With a rectangle, the text starts 16 bytes after
// the fixed part; five 16-bit characters then need 10 more bytes inside the record.
std::optional<SmallText> smallTextOf(const ByteView& r) {
  const uint32_t chars = r.u32(AT(U_EMRSMALLTEXTOUT, cChars));
  const uint32_t options = r.u32(AT(U_EMRSMALLTEXTOUT, fuOptions));
  const bool hasRect = !(options & U_ETO_NO_RECT), narrow = options & U_ETO_SMALL_CHARS;
  const size_t textAt = sizeof(U_EMRSMALLTEXTOUT) + (hasRect ? sizeof(U_RECTL) : 0);
  // The count is widened before it is doubled. In 32 bits, 0x80000001 characters of two bytes
  // would wrap to 2 bytes and pass the check.
  if (r.overrun() || !r.contains(textAt, uint64_t(chars) * (narrow ? 1 : 2))) return std::nullopt;
  return SmallText{textAt, chars, narrow, hasRect};
}

// A loaded metafile, kept as the file's bytes plus the offsets of the records to replay. Nothing
// is rendered in advance: each draw() builds a new EmfPlayer and runs the records through it in
// file order, so no drawing state is carried from one call to the next and the picture itself
// stays unchanged.
class EmfPicture final : public Picture {
 public:
  // The offsets must point at records whose sizes were already checked against the end of `bytes`,
  // as loadEmf does. draw() relies on that and does not check the framing again.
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
  // Counts records the player would have acted on but whose contents failed the check. Records of
  // types without a handler are not included.
  int skippedRecords() const override { return skipped_; }
  bool isVector() const override { return true; }
  void draw(QPainter& painter, const QRectF& target) const override;

 private:
  // The offsets in records_ index into this array, so the two belong together and neither may
  // change alone.
  QByteArray bytes_;
  std::vector<uint32_t> records_;  // offsets of the records to replay
  // The picture's frame in pixels of the reference device; draw() maps this rectangle onto the
  // target.
  QRectF frameDevice_;
  // Natural size in pixels at 96 per inch, with each side between 1 and 16384.
  QSize size_;
  // Resolution of the reference device, or 96 pixels per inch when the header gives no usable
  // sizes.
  double pxPerMmX_, pxPerMmY_;
  // Number of object handles the header announces; the player passes it to reserveObjects.
  uint32_t handles_;
  int skipped_;
};

// Turns EMF records into calls on MetafilePlayer, which holds the device context (dc()) and the
// object table (objects()). The methods here only unpack fields, check that variable parts lie
// inside the record, and pass the values on. Records build on the state left by earlier ones, so
// one player must see them all in file order.
class EmfPlayer : public metafile::MetafilePlayer {
 public:
  EmfPlayer(QPainter& painter, const QRectF& target, const QTransform& deviceToTarget, double pxPerMmX, double pxPerMmY,
            uint32_t handles)
      : MetafilePlayer(painter, target, deviceToTarget) {
    setDeviceResolution(pxPerMmX, pxPerMmY);
    reserveObjects(handles);
  }
  // The view must cover exactly one record and begin at its type field: offsets in a record count
  // from its start, and contains() is what keeps counts and offsets from the file within its end.
  // replays() is asked before the table is indexed, because a type above U_EMR_MAX has no entry
  // there.
  void play(const ByteView& r) {
    const uint32_t type = r.u32(0);
    if (replays(type)) handlers()[type](*this, r);
  }
  // Whether play() acts on records of `type`.
  static bool replays(uint32_t type) { return type <= U_EMR_MAX && handlers()[type] != nullptr; }

 private:
  using Handler = void (*)(EmfPlayer&, const ByteView&);
  // The one list of the records the player acts on, by type.
  static const std::array<Handler, U_EMR_MAX + 1>& handlers();

  // Also used for sizes, since a SIZEL is laid out like a POINTL: two 32-bit integers.
  static QPointF pointL(const ByteView& r, size_t o) { return QPointF(r.i32(o), r.i32(o + 4)); }
  static QPointF point16(const ByteView& r, size_t o) { return QPointF(r.i16(o), r.i16(o + 2)); }
  // The corners are taken as written, so a rectangle with swapped corners has a negative width or
  // height. Callers that need a proper one normalise it themselves.
  static QRectF rectL(const ByteView& r, size_t o) {
    return QRectF(QPointF(r.i32(o), r.i32(o + 4)), QPointF(r.i32(o + 8), r.i32(o + 12)));
  }
  // `count` points of 4 (16-bit) or 8 (32-bit) bytes from `offset`.
  static bool points(const ByteView& r, size_t offset, uint64_t count, bool wide, QPolygonF& out) {
    const uint64_t each = wide ? 8 : 4;
    // This check has to come before the reserve below. The count is read from the file, and only
    // after this is it known to be backed by real bytes; otherwise a short record could ask for
    // memory for four billion points.
    if (!r.contains(offset, count * each)) return false;
    out.reserve(static_cast<qsizetype>(count));
    for (uint64_t i = 0; i < count; ++i) out.append(wide ? pointL(r, offset + i * 8) : point16(r, offset + i * 4));
    return true;
  }
  void poly(const ByteView& r, uint32_t type);
  void polyPoly(const ByteView& r, uint32_t type);
  void polyDraw(const ByteView& r, bool wide);
  void textOut(const ByteView& r, bool wide);
  void smallTextOut(const ByteView& r);
  void bitBlt(const ByteView& r, uint32_t type);
  void blendBlt(const ByteView& r, uint32_t type);
  void maskBlt(const ByteView& r);
  void plgBlt(const ByteView& r);
  void gradientFill(const ByteView& r);
  void frameRgn(const ByteView& r);
  void polyTextOut(const ByteView& r, bool wide);
  // The bitmap at (offBmi, cbBmi, offBits, cbBits) of a record, or a null
  // image when its parts do not lie inside the record.
  QImage bitmapAt(const ByteView& r, size_t offBmiAt, bool withAlpha = false);
  // Appends to `rects`, and adds nothing when the region does not fit its record.
  void region(const ByteView& r, size_t rgnOffset, uint32_t rgnSize, std::vector<QRectF>& rects);
  void worldTransform(const ByteView& r, uint32_t type);
  void extSelectClipRegion(const ByteView& r);
  void fillRegion(const ByteView& r, uint32_t type);
  void extCreatePen(const ByteView& r);
  void createDibBrush(const ByteView& r);
  void createFont(const ByteView& r);
};

// The 16-bit forms have the layout of the 32-bit ones with U_POINT16 points.
static_assert(AT(U_EMRPOLYBEZIER, aptl) == AT(U_EMRPOLYBEZIER16, apts));
// polyPoly reads the 16-bit records through the 32-bit structure's offsets, which is valid only
// while these agree.
static_assert(AT(U_EMRPOLYPOLYLINE, aPolyCounts) == AT(U_EMRPOLYPOLYLINE16, aPolyCounts));
static_assert(AT(U_EMRPOLYDRAW, aptl) == AT(U_EMRPOLYDRAW16, apts));

// Serves ten record types with one layout. The 16-bit types are numbered from U_EMR_POLYBEZIER16
// upwards and the 32-bit ones below it, so a single comparison gives the point size. When the
// points do not fit the record, nothing is drawn.
void EmfPlayer::poly(const ByteView& r, uint32_t type) {
  const bool wide = type < U_EMR_POLYBEZIER16;
  QPolygonF pts;
  if (!points(r, AT(U_EMRPOLYBEZIER, aptl), r.u32(AT(U_EMRPOLYBEZIER, cptl)), wide, pts)) return;
  switch (type) {
    case U_EMR_POLYBEZIER:
    case U_EMR_POLYBEZIER16: polyBezier(pts, false); break;
    case U_EMR_POLYGON:
    case U_EMR_POLYGON16: polygon(pts); break;
    case U_EMR_POLYLINE:
    case U_EMR_POLYLINE16: polyline(pts, false); break;
    // The `true` marks the "To" forms, which continue from the current position instead of
    // starting at their own first point.
    case U_EMR_POLYBEZIERTO:
    case U_EMR_POLYBEZIERTO16: polyBezier(pts, true); break;
    case U_EMR_POLYLINETO:
    case U_EMR_POLYLINETO16: polyline(pts, true); break;
    default: break;
  }
}

// The record holds one point count per polygon, then the points of all polygons in a single run.
// With 16-bit points and counts of 3 and 4, the points start 8 bytes after countsAt, and the
// second polygon starts 3 * 4 = 12 bytes after that.
void EmfPlayer::polyPoly(const ByteView& r, uint32_t type) {
  const bool wide = type == U_EMR_POLYPOLYLINE || type == U_EMR_POLYPOLYGON;
  const uint32_t nPolys = r.u32(AT(U_EMRPOLYPOLYLINE, nPolys));
  const uint32_t total = r.u32(AT(U_EMRPOLYPOLYLINE, cptl));
  constexpr size_t countsAt = AT(U_EMRPOLYPOLYLINE, aPolyCounts);
  if (r.overrun() || !r.contains(countsAt, uint64_t(nPolys) * 4)) return;
  const uint64_t pointsAt = countsAt + uint64_t(nPolys) * 4;
  if (!r.contains(pointsAt, uint64_t(total) * (wide ? 8 : 4))) return;
  std::vector<QPolygonF> polys;
  uint64_t next = 0;
  for (uint32_t i = 0; i < nPolys; ++i) {
    const uint32_t n = r.u32(countsAt + size_t(i) * 4);
    // `next` has 64 bits, so the sum cannot wrap. Counts that add up to more than the total drop
    // the whole record, including the polygons already read, because drawing happens only after
    // the loop.
    if (next + n > total) return;
    QPolygonF pts;
    if (!points(r, pointsAt + next * (wide ? 8 : 4), n, wide, pts)) return;
    next += n;
    polys.push_back(std::move(pts));
  }
  if (type == U_EMR_POLYPOLYGON || type == U_EMR_POLYPOLYGON16) polyPolygon(polys);
  else polyPolyline(polys);
}

// The points come first, then one type byte for each of them. Both arrays are checked before the
// first move or line, so a record with too few type bytes draws nothing instead of half a figure.
void EmfPlayer::polyDraw(const ByteView& r, bool wide) {
  const uint32_t n = r.u32(AT(U_EMRPOLYDRAW, cptl));
  QPolygonF pts;
  constexpr size_t pointsAt = AT(U_EMRPOLYDRAW, aptl);
  if (!points(r, pointsAt, n, wide, pts)) return;
  const uint64_t typesAt = pointsAt + uint64_t(n) * (wide ? 8 : 4);
  if (!r.contains(typesAt, n)) return;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t kind = r.u8(typesAt + i);
    // The closing flag is combined with the kind in one byte. It is masked off here, since a line
    // with the flag set would otherwise match none of the cases.
    switch (kind & ~U_PT_CLOSEFIGURE) {
      case U_PT_MOVETO: moveTo(pts[i]); break;
      case U_PT_LINETO: lineTo(pts[i]); break;
      case U_PT_BEZIERTO:
        // A curve takes three points: two control points and the end. With n = 5 a curve may start
        // at i = 2 but not at i = 3, where its end point would be missing; such a remainder is not
        // drawn as a curve.
        if (i + 2 < n) {
          polyBezier(QPolygonF{pts[i], pts[i + 1], pts[i + 2]}, true);
          // With the loop's own increment this steps over all three points of the curve.
          i += 2;
        }
        break;
      default: break;
    }
    if (kind & U_PT_CLOSEFIGURE) closeFigure();
  }
}

// EMR_EXTTEXTOUTA and W share their layout: the text's reference point,
// count, string offset and options, a clipping rectangle unless ETO_NO_RECT,
// and the offset of a spacing array (a writer may leave it out: offDx 0).
// Its layout, when the characters lie inside the record.
struct ExtText {
  QPointF reference;
  uint32_t chars;
  // Byte offset of the characters, counted from the start of the record.
  uint32_t textAt;
  uint32_t options;
  // Stays a null rectangle when the options say there is none.
  QRectF rect;
  uint32_t dxAt;  // 0: no spacing array
};

// The spacing array at `at`: one distance for each of `chars` characters
// (with ETO_PDY a horizontal and a vertical one, of which the horizontal is
// taken), or none when it does not lie inside the record.
std::vector<double> spacingOf(const ByteView& r, uint32_t at, uint32_t chars, uint32_t options) {
  // With ETO_PDY the values come in pairs, so the horizontal distance of character 2 lies 16 bytes
  // into the array instead of 8.
  const uint64_t stride = (options & U_ETO_PDY) ? 8 : 4;
  std::vector<double> advances;
  // An array that does not fit is treated like a missing one. The text is still drawn, only
  // without the record's own distances.
  if (at == 0 || chars == 0 || !r.contains(at, uint64_t(chars) * stride)) return advances;
  advances.reserve(chars);
  for (uint32_t i = 0; i < chars; ++i) advances.push_back(r.i32(at + size_t(i * stride)));
  return advances;
}
// recordSafe calls this at load time and textOut at replay, so both apply the same rules. Offsets
// inside the text block are added to the place of `emrtext`, whereas the string and spacing
// offsets stored in the record count from the record's start.
std::optional<ExtText> extTextOf(const ByteView& r, bool wide) {
  constexpr size_t et = AT(U_EMREXTTEXTOUTW, emrtext);
  const uint32_t options = r.u32(et + AT(U_EMRTEXT, fOptions));
  const bool hasRect = !(options & U_ETO_NO_RECT);
  // Covers the fixed text block and the rectangle together, so the reads of both below stay inside
  // the record.
  if (!r.contains(et, sizeof(U_EMRTEXT) + (hasRect ? sizeof(U_RECTL) : 0))) return std::nullopt;
  ExtText t;
  t.reference = QPointF(r.i32(et + AT(U_EMRTEXT, ptlReference)), r.i32(et + AT(U_EMRTEXT, ptlReference) + 4));
  t.chars = r.u32(et + AT(U_EMRTEXT, nChars));
  t.textAt = r.u32(et + AT(U_EMRTEXT, offString));
  t.options = options;
  if (hasRect) {
    const size_t at = et + sizeof(U_EMRTEXT);
    t.rect = QRectF(QPointF(r.i32(at), r.i32(at + 4)), QPointF(r.i32(at + 8), r.i32(at + 12)));
  }
  // The spacing field follows the rectangle directly, so it moves forward by 16 bytes when there
  // is one. A record that ends before this field is accepted and gets 0, the value for no spacing
  // array.
  const size_t dxField = et + sizeof(U_EMRTEXT) + (hasRect ? sizeof(U_RECTL) : 0);
  t.dxAt = r.contains(dxField, 4) ? r.u32(dxField) : 0;
  // The string's offset and count both come from the file, so the characters are checked by
  // themselves, in 64 bits so that doubling the count cannot wrap.
  if (r.overrun() || !r.contains(t.textAt, uint64_t(t.chars) * (wide ? 2 : 1))) return std::nullopt;
  return t;
}

void EmfPlayer::textOut(const ByteView& r, bool wide) {
  const auto t = extTextOf(r, wide);
  if (!t) return;
  QString s;
  if (wide) {
    s.resize(t->chars);
    // Copied unit by unit, so a surrogate pair stays two neighbouring units of the string.
    for (uint32_t i = 0; i < t->chars; ++i) s[i] = QChar(r.u16(t->textAt + size_t(i) * 2));
  } else {
    // Passing a bare pointer is possible here because extTextOf has already established that this
    // many bytes lie inside the record.
    s = eightBitText(r.data() + t->textAt, t->chars);
  }
  // Only the string is emptied. text() is still called and still receives the options and the
  // rectangle.
  if (t->options & U_ETO_GLYPH_INDEX) s.clear();  // glyph numbers of an unknown font
  text(t->reference, s, t->options, t->rect, spacingOf(r, t->dxAt, t->chars, t->options));
}

// Works like textOut, but the layout comes from smallTextOf and no spacing is passed on, as this
// record has no spacing array. The options are read again here because SmallText does not keep
// them.
void EmfPlayer::smallTextOut(const ByteView& r) {
  const auto layout = smallTextOf(r);
  if (!layout) return;
  QString s;
  if (layout->narrow) {
    s = eightBitText(r.data() + layout->textAt, layout->chars);
  } else {
    s.resize(layout->chars);
    for (uint32_t i = 0; i < layout->chars; ++i) s[i] = QChar(r.u16(layout->textAt + size_t(i) * 2));
  }
  const uint32_t options = r.u32(AT(U_EMRSMALLTEXTOUT, fuOptions));
  if (options & U_ETO_GLYPH_INDEX) s.clear();
  // The rectangle sits right behind the fixed part, the same place smallTextOf allows for when it
  // computes the start of the text.
  const QRectF rect = layout->hasRect ? rectL(r, sizeof(U_EMRSMALLTEXTOUT)) : QRectF();
  text(pointL(r, AT(U_EMRSMALLTEXTOUT, Dest)), s, options, rect);
}

// Takes four bitmap records in two steps: the branches fill in the rectangles, the operation and
// the four bitmap offsets and sizes from two different layouts, then the common part decodes and
// draws. A new type with another layout needs only a branch that sets all of these values.
void EmfPlayer::bitBlt(const ByteView& r, uint32_t type) {
  QRectF dest, src;
  uint32_t rop, offBmi, cbBmi, offBits, cbBits;
  if (type == U_EMR_STRETCHDIBITS || type == U_EMR_SETDIBITSTODEVICE) {
    // The two share their layout up to the bits; SetDIBitsToDevice copies
    // the source size unscaled.
    using R = U_EMRSTRETCHDIBITS;
    static_assert(AT(R, cbBitsSrc) == AT(U_EMRSETDIBITSTODEVICE, cbBitsSrc));
    const QPointF at = pointL(r, AT(R, Dest));
    // SetDIBitsToDevice stores no destination size. A source of 32 by 16 therefore also gives a
    // destination of 32 by 16.
    const QPointF size = pointL(r, type == U_EMR_STRETCHDIBITS ? AT(R, cDest) : AT(R, cSrc));
    dest = QRectF(at.x(), at.y(), size.x(), size.y());
    src = QRectF(pointL(r, AT(R, Src)), QSizeF(r.i32(AT(R, cSrc)), r.i32(AT(R, cSrc) + 4)));
    offBmi = r.u32(AT(R, offBmiSrc)), cbBmi = r.u32(AT(R, cbBmiSrc));
    offBits = r.u32(AT(R, offBitsSrc)), cbBits = r.u32(AT(R, cbBitsSrc));
    // SetDIBitsToDevice has no raster operation field either; it is a plain copy.
    rop = type == U_EMR_STRETCHDIBITS ? r.u32(AT(R, dwRop)) : U_SRCCOPY;
  } else {  // BITBLT, STRETCHBLT: the same but for the source size at the end
    using R = U_EMRSTRETCHBLT;
    static_assert(AT(R, cbBitsSrc) == AT(U_EMRBITBLT, cbBitsSrc));
    dest = QRectF(pointL(r, AT(R, Dest)), QSizeF(r.i32(AT(R, cDest)), r.i32(AT(R, cDest) + 4)));
    rop = r.u32(AT(R, dwRop));
    offBmi = r.u32(AT(R, offBmiSrc)), cbBmi = r.u32(AT(R, cbBmiSrc));
    offBits = r.u32(AT(R, offBitsSrc)), cbBits = r.u32(AT(R, cbBitsSrc));
    // The shorter BITBLT structure ends before this field, and whatever follows there may already
    // be bitmap data. Its source therefore takes the destination's size, which means no scaling.
    const double cx = type == U_EMR_STRETCHBLT ? r.i32(AT(R, cSrc)) : dest.width();
    const double cy = type == U_EMR_STRETCHBLT ? r.i32(AT(R, cSrc) + 4) : dest.height();
    src = QRectF(pointL(r, AT(R, Src)), QSizeF(cx, cy));
  }
  // One check after all the fixed fields have been read, before any of the values is used.
  if (r.overrun()) return;
  // Without a bitmap the operation involves only the brush and the destination, as when a PATCOPY
  // fills a rectangle.
  if (cbBmi == 0) {
    patBlt(dest, rop);
    return;
  }
  if (!r.contains(offBmi, cbBmi) || !r.contains(offBits, cbBits)) return;
  // Kept in a variable because it is needed twice: for decoding, and below to find out whether the
  // rows run from the bottom up.
  const ByteView header = r.sub(offBmi, cbBmi);
  const QImage image = decodeDib(header, r.sub(offBits, cbBits));
  // StretchDIBits and SetDIBitsToDevice count the source rectangle from the
  // bottom of a bottom-up DIB; BitBlt and StretchBlt take it in device order.
  const bool dibOrder = type == U_EMR_STRETCHDIBITS || type == U_EMR_SETDIBITSTODEVICE;
  drawBitmap(dest, image, src, rop, dibOrder && dibBottomUp(header));
}

// `at` is the place of the first of four consecutive 32-bit fields: header offset, header size,
// bits offset, bits size. It is not the place of the bitmap. A header size of 0 also gives a null
// image, so a record without a mask looks to the callers like one whose mask cannot be read.
QImage EmfPlayer::bitmapAt(const ByteView& r, size_t at, bool withAlpha) {
  const uint32_t offBmi = r.u32(at), cbBmi = r.u32(at + 4), offBits = r.u32(at + 8), cbBits = r.u32(at + 12);
  if (r.overrun() || cbBmi == 0 || !r.contains(offBmi, cbBmi) || !r.contains(offBits, cbBits)) return {};
  return decodeDibAlpha(r.sub(offBmi, cbBmi), r.sub(offBits, cbBits), withAlpha);
}

// EMR_ALPHABLEND and EMR_TRANSPARENTBLT share their layout; the first has a
// blend function where the second has the colour that is left out.
void EmfPlayer::blendBlt(const ByteView& r, uint32_t type) {
  using R = U_EMRALPHABLEND;
  static_assert(AT(R, cSrc) == AT(U_EMRTRANSPARENTBLT, cSrc) && AT(R, Blend) == AT(U_EMRTRANSPARENTBLT, TColor));
  const QRectF dest(pointL(r, AT(R, Dest)), QSizeF(r.i32(AT(R, cDest)), r.i32(AT(R, cDest) + 4)));
  const QRectF src(pointL(r, AT(R, Src)), QSizeF(r.i32(AT(R, cSrc)), r.i32(AT(R, cSrc) + 4)));
  const bool blend = type == U_EMR_ALPHABLEND;
  // The blend function and the transparent colour occupy the same four bytes. Both readings are
  // taken here, and `blend` decides below which of them counts.
  const uint8_t global = r.u8(AT(R, Blend) + AT(U_BLEND, Global));
  const bool perPixel = r.u8(AT(R, Blend) + AT(U_BLEND, Op)) & U_AC_SRC_ALPHA;
  const uint32_t transparent = r.u32(AT(U_EMRTRANSPARENTBLT, TColor));
  if (r.overrun()) return;
  // Alpha in the pixels is asked for only when this is an alpha blend and its flag says the source
  // has it. In the other cases the bitmap is decoded without it.
  QImage image = bitmapAt(r, AT(R, offBmiSrc), blend && perPixel);
  if (image.isNull()) return;
  // The constant opacity runs from 0 to 255 and becomes a factor from 0 to 1; 128 gives about 0.5.
  if (blend) drawBitmap(dest, image, src, U_SRCCOPY, false, global / 255.0);
  else drawBitmap(dest, withTransparentColour(image, colorRef(transparent)), src, U_SRCCOPY);
}

// EMR_MASKBLT: where the one-bit mask is set, the source by the foreground
// operation; elsewhere the destination is left (the background operation
// writers use).
void EmfPlayer::maskBlt(const ByteView& r) {
  using R = U_EMRMASKBLT;
  const QRectF dest(pointL(r, AT(R, Dest)), QSizeF(r.i32(AT(R, cDest)), r.i32(AT(R, cDest) + 4)));
  // The record has no source size of its own, so the source is as large as the destination.
  const QRectF src(pointL(r, AT(R, Src)), dest.size());
  // The top byte carries the background operation. Removing it leaves an ordinary ternary
  // operation that can be compared with the known codes: 0xAACC0020 becomes 0x00CC0020, which is
  // U_SRCCOPY.
  const uint32_t rop = r.u32(AT(R, dwRop)) & 0x00FFFFFF;
  if (r.overrun()) return;
  if (r.u32(AT(R, cbBmiSrc)) == 0) {
    patBlt(dest, rop);
    return;
  }
  QImage image = bitmapAt(r, AT(R, offBmiSrc));
  if (image.isNull()) return;
  const QImage mask = bitmapAt(r, AT(R, offBmiMask));
  if (!mask.isNull()) {
    const QPoint at(r.i32(AT(R, Mask)), r.i32(AT(R, Mask) + 4));
    // Limited to the pixels the bitmap really has. The mask is then cut to the same size, so that
    // the two images match pixel for pixel in maskedBy.
    const QRect part = src.toAlignedRect().intersected(image.rect());
    // The mask's own pixels at the mask point line up with the source's.
    const QImage m = mask.copy(QRect(at, part.size()));
    QImage cut = image.copy(part);
    image = maskedBy(cut, m);
    // The cut image has its own origin, so the source rectangle starts at 0, 0 here and no longer
    // at the record's source point.
    drawBitmap(dest, image, QRectF(0, 0, part.width(), part.height()), rop == U_SRCCOPY ? U_SRCCOPY : rop);
    return;
  }
  drawBitmap(dest, image, src, rop);
}

void EmfPlayer::plgBlt(const ByteView& r) {
  using R = U_EMRPLGBLT;
  // Three corners of the target parallelogram, 8 bytes apart. The fourth follows from them and is
  // not stored.
  const QPointF a = pointL(r, AT(R, aptlDst)), b = pointL(r, AT(R, aptlDst) + 8), c = pointL(r, AT(R, aptlDst) + 16);
  const QRectF src(pointL(r, AT(R, Src)), QSizeF(r.i32(AT(R, cSrc)), r.i32(AT(R, cSrc) + 4)));
  if (r.overrun()) return;
  QImage image = bitmapAt(r, AT(R, offBmiSrc));
  if (image.isNull()) return;
  QRectF part = src;
  // A null image means no usable mask; the source is then drawn whole, with the rectangle from the
  // record.
  const QImage mask = bitmapAt(r, AT(R, offBmiMask));
  if (!mask.isNull()) {
    const QRect cut = src.normalized().toAlignedRect().intersected(image.rect());
    const QPoint at(r.i32(AT(R, Mask)), r.i32(AT(R, Mask) + 4));
    // Source and mask are cut to the same size. Since the result starts at 0, 0, `part` has to
    // replace the record's source rectangle below.
    image = maskedBy(image.copy(cut), mask.copy(QRect(at, cut.size())));
    part = QRectF(0, 0, cut.width(), cut.height());
  }
  drawBitmapOnto(a, b, c, image, part);
}

// EMR_GRADIENTFILL: the vertices (position and 16-bit colour), then the
// rectangles (two vertex numbers) or triangles (three).
void EmfPlayer::gradientFill(const ByteView& r) {
  using R = U_EMRGRADIENTFILL;
  // Both counts come from the file, and the place of the second array depends on the first count.
  // Nothing is read from either array until the check below has covered both.
  const uint32_t vertices = r.u32(AT(R, nTriVert)), objects = r.u32(AT(R, nGradObj)), mode = r.u32(AT(R, ulMode));
  constexpr size_t verticesAt = sizeof(R);
  // Bytes for each object: three vertex numbers of 4 bytes for a triangle, two for a rectangle.
  const uint64_t each = mode == U_GRADIENT_FILL_TRIANGLE ? 12 : 8;
  // A vertex takes 16 bytes, so with 4 vertices the objects start 64 bytes after the fixed part.
  // The 64-bit arithmetic keeps a large count from wrapping to a small offset.
  const uint64_t objectsAt = verticesAt + uint64_t(vertices) * sizeof(U_TRIVERTEX);
  if (r.overrun() || mode > U_GRADIENT_FILL_TRIANGLE ||
      !r.contains(verticesAt, uint64_t(vertices) * sizeof(U_TRIVERTEX)) ||
      !r.contains(objectsAt, uint64_t(objects) * each))
    return;
  // Reads vertex `i`, or returns false when an object names a number beyond the vertex array. The
  // outputs are then left as they were and must not be used.
  auto vertex = [&](uint32_t i, QPointF& at, QColor& colour) {
    if (i >= vertices) return false;
    const size_t v = verticesAt + size_t(i) * sizeof(U_TRIVERTEX);
    at = pointL(r, v);
    // Channels have 16 bits with the intensity in the high byte, so 0xFF00 becomes 255. The
    // vertex's alpha value is not read.
    colour = QColor(r.u16(v + AT(U_TRIVERTEX, Red)) >> 8, r.u16(v + AT(U_TRIVERTEX, Green)) >> 8,
                    r.u16(v + AT(U_TRIVERTEX, Blue)) >> 8);
    return true;
  };
  for (uint32_t o = 0; o < objects; ++o) {
    const size_t at = size_t(objectsAt + uint64_t(o) * each);
    if (mode == U_GRADIENT_FILL_TRIANGLE) {
      QPointF p[3];
      QColor c[3];
      bool ok = true;
      // Once one vertex is missing, the remaining ones are no longer looked up. Only this triangle
      // is left out; the loop goes on with the next.
      for (int k = 0; k < 3; ++k) ok = ok && vertex(r.u32(at + size_t(k) * 4), p[k], c[k]);
      if (ok) gradientTriangle(p, c);
    } else {
      QPointF p0, p1;
      QColor c0, c1;
      if (vertex(r.u32(at), p0, c0) && vertex(r.u32(at + 4), p1, c1))
        gradientRect(QRectF(p0, p1), c0, c1, mode == U_GRADIENT_FILL_RECT_V);
    }
  }
}

// Draws the border of a region with the brush the record names, not the selected one. The brush
// starts as none, so a handle that resolves to no brush draws nothing.
void EmfPlayer::frameRgn(const ByteView& r) {
  using R = U_EMRFRAMERGN;
  std::vector<QRectF> rects;
  region(r, AT(R, RgnData), r.u32(AT(R, cbRgnData)), rects);
  const uint32_t ih = r.u32(AT(R, ihBrush));
  const QSizeF stroke(r.i32(AT(R, szlStroke)), r.i32(AT(R, szlStroke) + 4));
  if (r.overrun()) return;
  QBrush brush(Qt::NoBrush);
  // The flag separates the system's stock objects from slots of the file's own table. Below it, 0
  // to 4 are the solid stock brushes; other stock numbers leave the brush empty.
  if (ih & U_STOCK_OBJECT) {
    const uint32_t stock = ih & ~U_STOCK_OBJECT;
    const int grey[] = {255, 192, 128, 64, 0};  // WHITE, LTGRAY, GRAY, DKGRAY, BLACK_BRUSH
    if (stock <= 4) brush = QBrush(QColor(grey[stock], grey[stock], grey[stock]));
  } else if (ih < objects().size() && objects()[ih].type == metafile::GdiObject::Type::Brush) {
    // Reached only after the slot number and the slot's type were checked, because the same table
    // also holds pens, fonts and other objects.
    brush = objects()[ih].brush;
  }
  if (brush.style() != Qt::NoBrush) frameRegion(rects, brush, stroke);
}

// EMR_POLYTEXTOUTA/W: a count of strings, each laid out as the text of
// EMR_EXTTEXTOUT (with its rectangle unless ETO_NO_RECT and the offset of a
// spacing array), the characters' offsets counted from the record's start.
void EmfPlayer::polyTextOut(const ByteView& r, bool wide) {
  constexpr size_t first = AT(U_EMRPOLYTEXTOUTW, emrtext);
  const uint32_t count = r.u32(AT(U_EMRPOLYTEXTOUTW, cStrings));
  if (r.overrun()) return;
  size_t at = first;
  // The count itself is not compared with the record's size. The checks at the top of the loop end
  // it at the first entry that does not fit, so too large a count costs no more than the entries
  // really present.
  for (uint32_t i = 0; i < count; ++i) {
    if (!r.contains(at, sizeof(U_EMRTEXT))) return;
    const uint32_t options = r.u32(at + AT(U_EMRTEXT, fOptions));
    const size_t rectAt = at + sizeof(U_EMRTEXT);
    // An entry is the fixed text block, 16 bytes of rectangle if there is one, and 4 bytes for the
    // spacing offset. `next - 4` is therefore always the place of that offset.
    const size_t next = rectAt + ((options & U_ETO_NO_RECT) ? 0 : sizeof(U_RECTL)) + 4;
    if (!r.contains(at, next - at)) return;
    const uint32_t n = r.u32(at + AT(U_EMRTEXT, nChars)), offString = r.u32(at + AT(U_EMRTEXT, offString));
    const QRectF rect = (options & U_ETO_NO_RECT) ? QRectF() : rectL(r, rectAt);
    // A string that lies outside the record is passed over, while the entries after it are still
    // drawn, since their position does not depend on it.
    if (r.contains(offString, uint64_t(n) * (wide ? 2 : 1))) {
      QString s;
      if (wide) {
        s.resize(n);
        for (uint32_t k = 0; k < n; ++k) s[k] = QChar(r.u16(offString + size_t(k) * 2));
      } else {
        s = eightBitText(r.data() + offString, n);
      }
      if (options & U_ETO_GLYPH_INDEX) s.clear();
      text(pointL(r, at + AT(U_EMRTEXT, ptlReference)), s, options, rect, spacingOf(r, r.u32(next - 4), n, options));
    }
    at = next;
  }
}

// A region's rectangles: U_RGNDATAHEADER, then its nCount rectangles.
void EmfPlayer::region(const ByteView& r, size_t at, uint32_t size, std::vector<QRectF>& rects) {
  constexpr size_t kHeader = sizeof(U_RGNDATAHEADER);
  if (size < kHeader || !r.contains(at, size)) return;
  const uint32_t count = r.u32(at + AT(U_RGNDATAHEADER, nCount));
  // The rectangles, 16 bytes each, must fit both the record and the region's own stated size. A
  // size of the header plus 32 bytes allows two rectangles; a count of 3 is refused even when the
  // record goes on behind them.
  if (!r.contains(at + kHeader, uint64_t(count) * 16) || uint64_t(count) * 16 > size - kHeader) return;
  for (uint32_t i = 0; i < count; ++i) rects.push_back(rectL(r, at + kHeader + size_t(i) * 16));
}

// Reads the matrix from one place for both record types, then combines it with the current world
// transform as the mode says. An unknown mode changes nothing.
void EmfPlayer::worldTransform(const ByteView& r, uint32_t type) {
  constexpr size_t m = AT(U_EMRMODIFYWORLDTRANSFORM, xform);
  static_assert(m == AT(U_EMRSETWORLDTRANSFORM, xform));
  // QTransform takes its six values in the order XFORM stores them, and both treat points as row
  // vectors. Products can therefore be written in the same order as in GDI.
  const QTransform x(r.f32(m + AT(U_XFORM, eM11)), r.f32(m + AT(U_XFORM, eM12)), r.f32(m + AT(U_XFORM, eM21)),
                     r.f32(m + AT(U_XFORM, eM22)), r.f32(m + AT(U_XFORM, eDx)), r.f32(m + AT(U_XFORM, eDy)));
  // Setting is modifying by replacement (a mode past libuemf's U_MWT_MAX).
  constexpr uint32_t kSet = U_MWT_MAX + 1;
  // A SETWORLDTRANSFORM record ends after the matrix and has no mode field to read.
  const uint32_t mode = type == U_EMR_SETWORLDTRANSFORM ? kSet : r.u32(AT(U_EMRMODIFYWORLDTRANSFORM, iMode));
  if (r.overrun()) return;
  switch (mode) {
    case U_MWT_IDENTITY: setWorld(QTransform()); break;
    // In a QTransform product the left factor acts first: here the new matrix applies before the
    // existing world transform, in the next case after it.
    case U_MWT_LEFTMULTIPLY: setWorld(x * dc().world); break;
    case U_MWT_RIGHTMULTIPLY: setWorld(dc().world * x); break;
    case kSet: setWorld(x); break;
    default: break;
  }
}

void EmfPlayer::extSelectClipRegion(const ByteView& r) {
  const uint32_t size = r.u32(AT(U_EMREXTSELECTCLIPRGN, cbRgnData));
  const int mode = r.i32(AT(U_EMREXTSELECTCLIPRGN, iMode));
  if (r.overrun()) return;
  // Copying without any region data means no clipping at all. It must be handled before the
  // general path, where an empty list would give an empty clip path instead.
  if (size == 0 && mode == U_RGN_COPY) {
    resetClip();
    return;
  }
  std::vector<QRectF> rects;
  region(r, AT(U_EMREXTSELECTCLIPRGN, RgnData), size, rects);
  QPainterPath p;
  // Normalised because rectL keeps swapped corners as they are.
  for (const auto& rect : rects) p.addRect(rect.normalized());
  // A region with more rectangles than the limit is ignored, and the clip stays as it was.
  if (rects.size() <= metafile::kMaxClipElements) setClipDevice(p, mode);
}

// EMR_FILLRGN with its own brush, EMR_PAINTRGN with the selected one.
void EmfPlayer::fillRegion(const ByteView& r, uint32_t type) {
  std::vector<QRectF> rects;
  const bool fill = type == U_EMR_FILLRGN;
  static_assert(AT(U_EMRFILLRGN, cbRgnData) == AT(U_EMRPAINTRGN, cbRgnData));
  // The region's size sits at the same offset in both records, but the data starts later in
  // EMR_FILLRGN, which has its brush handle in between.
  region(r, fill ? AT(U_EMRFILLRGN, RgnData) : AT(U_EMRPAINTRGN, RgnData), r.u32(AT(U_EMRFILLRGN, cbRgnData)), rects);
  QBrush brush = currentBrush();
  if (fill) {
    const uint32_t ih = r.u32(AT(U_EMRFILLRGN, ihBrush));
    if (ih & U_STOCK_OBJECT) brush = QBrush(Qt::NoBrush);
    else if (ih < objects().size() && objects()[ih].type == metafile::GdiObject::Type::Brush)
      brush = objects()[ih].brush;
  }
  // The qualified name is needed: this class's own fillRegion hides the base class's method of
  // that name.
  MetafilePlayer::fillRegion(rects, brush);
}

// Builds the pen in stages: style, width and colour through makePen, then no line at all for a
// null brush, then the custom dash pattern. The object is stored at the end in every case, so that
// later records selecting this handle find a pen.
void EmfPlayer::extCreatePen(const ByteView& r) {
  constexpr size_t elp = AT(U_EMREXTCREATEPEN, elp);
  const uint32_t style = r.u32(elp + AT(U_EXTLOGPEN, elpPenStyle));
  const uint32_t width = r.u32(elp + AT(U_EXTLOGPEN, elpWidth));
  const uint32_t brushStyle = r.u32(elp + AT(U_EXTLOGPEN, elpBrushStyle));
  // A cosmetic pen is one pixel wide, whatever its width says.
  const bool geometric = style & U_PS_GEOMETRIC;
  metafile::GdiObject pen =
      makePen(style, geometric ? double(width) : 0.0, colorRef(r.u32(elp + AT(U_EXTLOGPEN, elpColor))));
  pen.wideDashes = geometric;
  if (brushStyle == U_BS_NULL) pen.pen.setStyle(Qt::NoPen);
  // A pattern of its own: dash and gap lengths, in logical units for a
  // geometric pen (Qt counts them in pen widths), in pixels for a cosmetic one.
  const uint32_t entries = r.u32(elp + AT(U_EXTLOGPEN, elpNumEntries));
  const size_t entryAt = elp + AT(U_EXTLOGPEN, elpStyleEntry);
  // Longer patterns are not applied, and the pen keeps what makePen gave it.
  constexpr uint32_t kMaxEntries = 32;
  if ((style & U_PS_STYLE_MASK) == U_PS_USERSTYLE && pen.pen.style() != Qt::NoPen && entries > 0 &&
      entries <= kMaxEntries && r.contains(entryAt, uint64_t(entries) * 4)) {
    // Qt measures dashes in pen widths. For a geometric pen of width 4, entries of 12 and 8 become
    // 3 and 2. A width of 0 falls back to 1, which avoids dividing by zero.
    const double unit = geometric && width > 0 ? double(width) : 1.0;
    QList<qreal> pattern;
    double total = 0;
    for (uint32_t i = 0; i < entries; ++i) {
      const double length = std::min<double>(r.u32(entryAt + size_t(i) * 4), 1e6) / unit;
      // A length of 0 is raised to 0.01 in the pattern, while `total` adds the unraised value. A
      // pattern made only of zeros thus keeps a total of 0 and is not set below.
      pattern.append(std::max(length, 0.01));
      total += length;
    }
    if (pattern.size() % 2) pattern += pattern;  // an odd count repeats with dash and gap swapped
    if (total > 0) pen.pen.setDashPattern(pattern);
  }
  storeObject(r.u32(AT(U_EMREXTCREATEPEN, ihPen)), pen);
}

// Serves two brush records with the same layout. If the bitmap does not lie inside the record, the
// image stays null but an object is still stored under the handle.
void EmfPlayer::createDibBrush(const ByteView& r) {
  using R = U_EMRCREATEDIBPATTERNBRUSHPT;
  static_assert(AT(R, cbBits) == AT(U_EMRCREATEMONOBRUSH, cbBits));
  const uint32_t offBmi = r.u32(AT(R, offBmi)), cbBmi = r.u32(AT(R, cbBmi));
  const uint32_t offBits = r.u32(AT(R, offBits)), cbBits = r.u32(AT(R, cbBits));
  QImage image;
  bool oneBit = false;
  if (!r.overrun() && r.contains(offBmi, cbBmi) && r.contains(offBits, cbBits)) {
    image = decodeDib(r.sub(offBmi, cbBmi), r.sub(offBits, cbBits));
    // The header is read again for its bit count, which decides whether the monochrome rule below
    // applies.
    const auto header = readDibHeader(r.sub(offBmi, cbBmi));
    oneBit = header && header->bitCount == 1;
  }
  // A monochrome brush takes the text and background colours, not its own.
  const bool mono = r.u32(0) == U_EMR_CREATEMONOBRUSH && oneBit;
  storeObject(r.u32(AT(R, ihBrush)), mono ? makeMonoBrush(image) : makePatternBrush(image));
}

void EmfPlayer::createFont(const ByteView& r) {
  // The LOGFONT lies inside a larger structure, so all field offsets below are added to this
  // start.
  constexpr size_t lf = AT(U_EMREXTCREATEFONTINDIRECTW, elfw) + AT(U_LOGFONT_PANOSE, elfLogFont);
  QString face;
  // The name ends at the first zero or after U_LF_FACESIZE characters, whichever comes first; a
  // name that fills the whole field has no closing zero.
  for (size_t i = 0; i < U_LF_FACESIZE; ++i) {
    const uint16_t c = r.u16(lf + AT(U_LOGFONT, lfFaceName) + i * 2);
    if (c == 0) break;
    face.append(QChar(c));
  }
  metafile::GdiObject font;
  font.type = metafile::GdiObject::Type::Font;
  font.font = makeFont(r.i32(lf + AT(U_LOGFONT, lfHeight)), r.i32(lf + AT(U_LOGFONT, lfWidth)),
                       r.i32(lf + AT(U_LOGFONT, lfEscapement)), r.i32(lf + AT(U_LOGFONT, lfWeight)),
                       r.u8(lf + AT(U_LOGFONT, lfItalic)), r.u8(lf + AT(U_LOGFONT, lfUnderline)),
                       r.u8(lf + AT(U_LOGFONT, lfStrikeOut)), face, r.u8(lf + AT(U_LOGFONT, lfCharSet)));
  // Set separately because it is not among makeFont's arguments. This has to happen before the
  // object is stored.
  font.font.pitchAndFamily = r.u8(lf + AT(U_LOGFONT, lfPitchAndFamily));
  storeObject(r.u32(AT(U_EMREXTCREATEFONTINDIRECTW, ihFont)), font);
}

// The table decides both what play() does and which records loadEmf keeps, as replays() looks it
// up too. To support another record type, add it here, and in drawsSomething as well if it puts
// something on the page.
const std::array<EmfPlayer::Handler, U_EMR_MAX + 1>& EmfPlayer::handlers() {
  using P = EmfPlayer;
  using V = const ByteView&;
  // Built once, on the first call, and constant afterwards; C++ makes the initialisation of such a
  // local static thread-safe.
  static const std::array<Handler, U_EMR_MAX + 1> table = [] {
    // The empty braces set every entry to null, the mark of a type the player ignores.
    std::array<Handler, U_EMR_MAX + 1> h{};
    auto on = [&h](std::initializer_list<uint32_t> types, Handler handler) {
      for (uint32_t t : types) h[t] = handler;
    };
    // The handlers are lambdas without captures and so convert to plain function pointers. Where
    // several types share one, it reads the type again from the start of the record.
    on({U_EMR_POLYBEZIER, U_EMR_POLYGON, U_EMR_POLYLINE, U_EMR_POLYBEZIERTO, U_EMR_POLYLINETO, U_EMR_POLYBEZIER16,
        U_EMR_POLYGON16, U_EMR_POLYLINE16, U_EMR_POLYBEZIERTO16, U_EMR_POLYLINETO16},
       [](P& p, V r) { p.poly(r, r.u32(0)); });
    on({U_EMR_POLYPOLYLINE, U_EMR_POLYPOLYGON, U_EMR_POLYPOLYLINE16, U_EMR_POLYPOLYGON16},
       [](P& p, V r) { p.polyPoly(r, r.u32(0)); });
    on({U_EMR_POLYDRAW}, [](P& p, V r) { p.polyDraw(r, true); });
    on({U_EMR_POLYDRAW16}, [](P& p, V r) { p.polyDraw(r, false); });
    on({U_EMR_SETWINDOWEXTEX}, [](P& p, V r) { p.setWindowExt(pointL(r, AT(U_EMRSETWINDOWEXTEX, szlExtent))); });
    on({U_EMR_SETWINDOWORGEX}, [](P& p, V r) { p.setWindowOrg(pointL(r, AT(U_EMRSETWINDOWORGEX, ptlOrigin))); });
    on({U_EMR_SETVIEWPORTEXTEX}, [](P& p, V r) { p.setViewportExt(pointL(r, AT(U_EMRSETVIEWPORTEXTEX, szlExtent))); });
    on({U_EMR_SETVIEWPORTORGEX}, [](P& p, V r) { p.setViewportOrg(pointL(r, AT(U_EMRSETVIEWPORTORGEX, ptlOrigin))); });
    // Both records have the same layout and differ only in the extent they scale. The arithmetic
    // is in floating point, so an extent of 100 scaled by 1/3 keeps its fraction. A zero
    // denominator leaves the extent as it was.
    on({U_EMR_SCALEVIEWPORTEXTEX, U_EMR_SCALEWINDOWEXTEX}, [](P& p, V r) {
      using R = U_EMRSCALEVIEWPORTEXTEX;
      const double xn = r.i32(AT(R, xNum)), xd = r.i32(AT(R, xDenom));
      const double yn = r.i32(AT(R, yNum)), yd = r.i32(AT(R, yDenom));
      if (xd == 0 || yd == 0) return;
      if (r.u32(0) == U_EMR_SCALEVIEWPORTEXTEX)
        p.setViewportExt(QPointF(p.dc().viewportExt.x() * xn / xd, p.dc().viewportExt.y() * yn / yd));
      else p.setWindowExt(QPointF(p.dc().windowExt.x() * xn / xd, p.dc().windowExt.y() * yn / yd));
    });
    on({U_EMR_SETPIXELV}, [](P& p, V r) {
      p.setPixel(pointL(r, AT(U_EMRSETPIXELV, ptlPixel)), colorRef(r.u32(AT(U_EMRSETPIXELV, crColor))));
    });
    on({U_EMR_SETMAPMODE}, [](P& p, V r) { p.setMapMode(r.i32(AT(U_EMRSETMAPMODE, iMode))); });
    on({U_EMR_SETBKMODE}, [](P& p, V r) { p.dc().opaqueBackground = r.u32(AT(U_EMRSETBKMODE, iMode)) == U_OPAQUE; });
    on({U_EMR_SETPOLYFILLMODE}, [](P& p, V r) {
      // Any value other than U_WINDING counts as alternate filling.
      p.dc().fillRule = r.u32(AT(U_EMRSETPOLYFILLMODE, iMode)) == U_WINDING ? Qt::WindingFill : Qt::OddEvenFill;
    });
    on({U_EMR_SETTEXTALIGN}, [](P& p, V r) { p.dc().textAlign = r.u32(AT(U_EMRSETTEXTALIGN, iMode)); });
    on({U_EMR_SETTEXTCOLOR}, [](P& p, V r) { p.dc().textColor = colorRef(r.u32(AT(U_EMRSETTEXTCOLOR, crColor))); });
    on({U_EMR_SETBKCOLOR}, [](P& p, V r) { p.dc().bkColor = colorRef(r.u32(AT(U_EMRSETBKCOLOR, crColor))); });
    on({U_EMR_MOVETOEX}, [](P& p, V r) { p.moveTo(pointL(r, AT(U_EMRMOVETOEX, ptl))); });
    on({U_EMR_LINETO}, [](P& p, V r) { p.lineTo(pointL(r, AT(U_EMRLINETO, ptl))); });
    on({U_EMR_EXCLUDECLIPRECT}, [](P& p, V r) { p.excludeClip(rectL(r, AT(U_EMREXCLUDECLIPRECT, rclClip))); });
    on({U_EMR_INTERSECTCLIPRECT}, [](P& p, V r) { p.intersectClip(rectL(r, AT(U_EMRINTERSECTCLIPRECT, rclClip))); });
    on({U_EMR_SAVEDC}, [](P& p, V) { p.saveDc(); });
    on({U_EMR_RESTOREDC}, [](P& p, V r) { p.restoreDc(r.i32(AT(U_EMRRESTOREDC, iRelative))); });
    on({U_EMR_SETWORLDTRANSFORM, U_EMR_MODIFYWORLDTRANSFORM}, [](P& p, V r) { p.worldTransform(r, r.u32(0)); });
    on({U_EMR_SELECTOBJECT}, [](P& p, V r) { p.selectObject(r.u32(AT(U_EMRSELECTOBJECT, ihObject))); });
    on({U_EMR_DELETEOBJECT}, [](P& p, V r) { p.deleteObject(r.u32(AT(U_EMRDELETEOBJECT, ihObject))); });
    on({U_EMR_CREATEPEN}, [](P& p, V r) {
      constexpr size_t lp = AT(U_EMRCREATEPEN, lopn);
      p.storeObject(r.u32(AT(U_EMRCREATEPEN, ihPen)),
                    makePen(r.u32(lp + AT(U_LOGPEN, lopnStyle)), r.i32(lp + AT(U_LOGPEN, lopnWidth)),
                            colorRef(r.u32(lp + AT(U_LOGPEN, lopnColor)))));
    });
    on({U_EMR_EXTCREATEPEN}, [](P& p, V r) { p.extCreatePen(r); });
    on({U_EMR_CREATEBRUSHINDIRECT}, [](P& p, V r) {
      constexpr size_t lb = AT(U_EMRCREATEBRUSHINDIRECT, lb);
      p.storeObject(r.u32(AT(U_EMRCREATEBRUSHINDIRECT, ihBrush)),
                    makeBrush(r.u32(lb + AT(U_LOGBRUSH, lbStyle)), colorRef(r.u32(lb + AT(U_LOGBRUSH, lbColor))),
                              r.u32(lb + AT(U_LOGBRUSH, lbHatch))));
    });
    on({U_EMR_CREATEDIBPATTERNBRUSHPT, U_EMR_CREATEMONOBRUSH}, [](P& p, V r) { p.createDibBrush(r); });
    on({U_EMR_EXTCREATEFONTINDIRECTW}, [](P& p, V r) { p.createFont(r); });
    // Objects that draw nothing here but take their slot in the table.
    on({U_EMR_CREATEPALETTE, U_EMR_CREATECOLORSPACE, U_EMR_CREATECOLORSPACEW}, [](P& p, V r) {
      static_assert(AT(U_EMRCREATEPALETTE, ihPal) == AT(U_EMRCREATECOLORSPACE, ihCS));
      // Brush lookups compare the slot's type, so an entry of this kind is passed over there.
      metafile::GdiObject other;
      other.type = metafile::GdiObject::Type::Other;
      p.storeObject(r.u32(AT(U_EMRCREATEPALETTE, ihPal)), other);
    });
    on({U_EMR_ELLIPSE}, [](P& p, V r) { p.ellipse(rectL(r, AT(U_EMRELLIPSE, rclBox))); });
    on({U_EMR_RECTANGLE}, [](P& p, V r) { p.rectangle(rectL(r, AT(U_EMRRECTANGLE, rclBox))); });
    on({U_EMR_ROUNDRECT}, [](P& p, V r) {
      const QPointF corner = pointL(r, AT(U_EMRROUNDRECT, szlCorner));
      p.roundRect(rectL(r, AT(U_EMRROUNDRECT, rclBox)), QSizeF(corner.x(), corner.y()));
    });
    // The four records share one layout, the box followed by the start and end points, so the
    // structure of EMR_ARC serves for all of them.
    on({U_EMR_ARC, U_EMR_ARCTO, U_EMR_CHORD, U_EMR_PIE}, [](P& p, V r) {
      const uint32_t type = r.u32(0);
      const ArcKind kind = type == U_EMR_ARC     ? ArcKind::Arc
                           : type == U_EMR_ARCTO ? ArcKind::ArcTo
                           : type == U_EMR_CHORD ? ArcKind::Chord
                                                 : ArcKind::Pie;
      p.arc(rectL(r, AT(U_EMRARC, rclBox)), pointL(r, AT(U_EMRARC, ptlStart)), pointL(r, AT(U_EMRARC, ptlEnd)), kind);
    });
    on({U_EMR_ANGLEARC}, [](P& p, V r) {
      using R = U_EMRANGLEARC;
      p.angleArc(pointL(r, AT(R, ptlCenter)), r.u32(AT(R, nRadius)), r.f32(AT(R, eStartAngle)),
                 r.f32(AT(R, eSweepAngle)));
    });
    on({U_EMR_SETARCDIRECTION},
       [](P& p, V r) { p.dc().clockwiseArcs = r.u32(AT(U_EMRSETARCDIRECTION, iArcDirection)) == U_AD_CLOCKWISE; });
    on({U_EMR_BEGINPATH}, [](P& p, V) { p.beginPath(); });
    on({U_EMR_ENDPATH}, [](P& p, V) { p.endPath(); });
    on({U_EMR_CLOSEFIGURE}, [](P& p, V) { p.closeFigure(); });
    // The two flags say whether to fill and whether to stroke; the three path records differ only
    // in these.
    on({U_EMR_FILLPATH}, [](P& p, V) { p.fillPath(true, false); });
    on({U_EMR_STROKEANDFILLPATH}, [](P& p, V) { p.fillPath(true, true); });
    on({U_EMR_STROKEPATH}, [](P& p, V) { p.fillPath(false, true); });
    on({U_EMR_ABORTPATH}, [](P& p, V) { p.abortPath(); });
    on({U_EMR_SELECTCLIPPATH}, [](P& p, V r) { p.selectClipPath(r.i32(AT(U_EMRSELECTCLIPPATH, iMode))); });
    on({U_EMR_EXTSELECTCLIPRGN}, [](P& p, V r) { p.extSelectClipRegion(r); });
    on({U_EMR_FILLRGN, U_EMR_PAINTRGN}, [](P& p, V r) { p.fillRegion(r, r.u32(0)); });
    on({U_EMR_BITBLT, U_EMR_STRETCHBLT, U_EMR_STRETCHDIBITS, U_EMR_SETDIBITSTODEVICE},
       [](P& p, V r) { p.bitBlt(r, r.u32(0)); });
    on({U_EMR_ALPHABLEND, U_EMR_TRANSPARENTBLT}, [](P& p, V r) { p.blendBlt(r, r.u32(0)); });
    on({U_EMR_MASKBLT}, [](P& p, V r) { p.maskBlt(r); });
    on({U_EMR_PLGBLT}, [](P& p, V r) { p.plgBlt(r); });
    on({U_EMR_GRADIENTFILL}, [](P& p, V r) { p.gradientFill(r); });
    on({U_EMR_FRAMERGN}, [](P& p, V r) { p.frameRgn(r); });
    on({U_EMR_INVERTRGN}, [](P& p, V r) {
      std::vector<QRectF> rects;
      p.region(r, AT(U_EMRINVERTRGN, RgnData), r.u32(AT(U_EMRINVERTRGN, cbRgnData)), rects);
      p.invertRegion(rects);
    });
    on({U_EMR_OFFSETCLIPRGN}, [](P& p, V r) { p.offsetClip(pointL(r, AT(U_EMROFFSETCLIPRGN, ptlOffset))); });
    on({U_EMR_POLYTEXTOUTW}, [](P& p, V r) { p.polyTextOut(r, true); });
    on({U_EMR_POLYTEXTOUTA}, [](P& p, V r) { p.polyTextOut(r, false); });
    on({U_EMR_SETSTRETCHBLTMODE}, [](P& p, V r) { p.dc().stretchMode = r.i32(AT(U_EMRSETSTRETCHBLTMODE, iMode)); });
    on({U_EMR_SETMITERLIMIT}, [](P& p, V r) {
      const uint32_t limit = r.u32(AT(U_EMRSETMITERLIMIT, eMiterLimit));
      // A limit of 0 or a truncated record keeps the old value, and anything above 1000 is reduced
      // to 1000.
      if (!r.overrun() && limit >= 1) p.dc().miterLimit = std::min<uint32_t>(limit, 1000);
    });
    on({U_EMR_SETROP2}, [](P& p, V r) { p.dc().rop2 = r.i32(AT(U_EMRSETROP2, iMode)); });
    on({U_EMR_EXTTEXTOUTW}, [](P& p, V r) { p.textOut(r, true); });
    on({U_EMR_EXTTEXTOUTA}, [](P& p, V r) { p.textOut(r, false); });
    on({U_EMR_SMALLTEXTOUT}, [](P& p, V r) { p.smallTextOut(r); });
    // The rest (comments, EMF+ among them, palettes, colour management, ...)
    // draws nothing here.
    return h;
  }();
  return table;
}

// Replays all kept records with a player made for this call. It uses the sizes loadEmf checked,
// and relies on bytes_ being the same data those checks were made on.
void EmfPicture::draw(QPainter& painter, const QRectF& target) const {
  // Also keeps the divisions by the frame's width and height below away from zero.
  if (target.isEmpty() || frameDevice_.isEmpty()) return;
  // The factors apply from left to right: move the frame's corner to the origin, scale, then move
  // to the target. With a frame from x = 10, 200 wide, and a target from 0, 100 wide, device x =
  // 110 becomes 100 and then 50.
  const QTransform deviceToTarget =
      QTransform::fromTranslate(-frameDevice_.left(), -frameDevice_.top()) *
      QTransform::fromScale(target.width() / frameDevice_.width(), target.height() / frameDevice_.height()) *
      QTransform::fromTranslate(target.left(), target.top());
  EmfPlayer player(painter, target, deviceToTarget, pxPerMmX_, pxPerMmY_, handles_);
  const auto* base = reinterpret_cast<const uint8_t*>(bytes_.constData());
  for (uint32_t offset : records_) {
    // This view runs to the end of the file and serves only to read the record's size. The player
    // gets a view cut to that size, so its bounds checks stop at the record's own end.
    const ByteView r(base + offset, static_cast<size_t>(bytes_.size()) - offset);
    player.play(r.sub(0, r.u32(AT(U_EMR, nSize))));
  }
}

// libuemf's check refuses every EMR_SMALLTEXTOUT without a rectangle, and
// every EMR_EXTTEXTOUTA/W without room for a spacing array even where the
// record says it has none, so text records are checked here by their own
// layout.
bool recordSafe(const QByteArray& bytes, uint64_t offset, uint32_t type, uint32_t size) {
  // Decides whether a record's contents can be replayed. The caller must already have checked the
  // size against the end of the file, because libuemf's check is given only a pointer and cannot
  // know where the file stops.
  const char* record = bytes.constData() + offset;
  const ByteView view(reinterpret_cast<const uint8_t*>(record), size);
  if (type == U_EMR_SMALLTEXTOUT) return smallTextOf(view).has_value();
  if (type == U_EMR_EXTTEXTOUTA || type == U_EMR_EXTTEXTOUTW)
    return extTextOf(view, type == U_EMR_EXTTEXTOUTW).has_value();
  // Each string of a poly text record is checked as it is read.
  if (type == U_EMR_POLYTEXTOUTA || type == U_EMR_POLYTEXTOUTW) return view.contains(0, AT(U_EMRPOLYTEXTOUTW, emrtext));
  return U_emf_record_safe(record);
}

// Tells records that put something on the page from those that only change state, such as objects,
// clipping or mappings. loadEmf refuses a file without a single record of the first kind, so a
// drawing type missing from this list would make a file that uses only that type fail to load.
bool drawsSomething(uint32_t type) {
  switch (type) {
    case U_EMR_POLYBEZIER:
    case U_EMR_POLYGON:
    case U_EMR_POLYLINE:
    case U_EMR_POLYBEZIERTO:
    case U_EMR_POLYLINETO:
    case U_EMR_POLYPOLYLINE:
    case U_EMR_POLYPOLYGON:
    case U_EMR_SETPIXELV:
    case U_EMR_ANGLEARC:
    case U_EMR_ELLIPSE:
    case U_EMR_RECTANGLE:
    case U_EMR_ROUNDRECT:
    case U_EMR_ARC:
    case U_EMR_CHORD:
    case U_EMR_PIE:
    case U_EMR_LINETO:
    case U_EMR_ARCTO:
    case U_EMR_POLYDRAW:
    case U_EMR_FILLPATH:
    case U_EMR_STROKEANDFILLPATH:
    case U_EMR_STROKEPATH:
    case U_EMR_FILLRGN:
    case U_EMR_PAINTRGN:
    case U_EMR_BITBLT:
    case U_EMR_STRETCHBLT:
    case U_EMR_SETDIBITSTODEVICE:
    case U_EMR_STRETCHDIBITS:
    case U_EMR_EXTTEXTOUTA:
    case U_EMR_EXTTEXTOUTW:
    case U_EMR_POLYBEZIER16:
    case U_EMR_POLYGON16:
    case U_EMR_POLYLINE16:
    case U_EMR_POLYBEZIERTO16:
    case U_EMR_POLYLINETO16:
    case U_EMR_POLYPOLYLINE16:
    case U_EMR_POLYPOLYGON16:
    case U_EMR_POLYDRAW16:
    case U_EMR_SMALLTEXTOUT:
    case U_EMR_ALPHABLEND:
    case U_EMR_TRANSPARENTBLT:
    case U_EMR_MASKBLT:
    case U_EMR_PLGBLT:
    case U_EMR_GRADIENTFILL:
    case U_EMR_FRAMERGN:
    case U_EMR_POLYTEXTOUTA:
    case U_EMR_POLYTEXTOUTW:
    case U_EMR_INVERTRGN: return true;
    default: return false;
  }
}

}  // namespace

// Checks the header, works out the frame and the natural size, then walks all records up to the
// end record and collects the offsets of those to replay. Every reason for refusal goes through
// throwInvalid; damage confined to single records is only counted, as long as something drawable
// remains. The result keeps the bytes together with the offsets.
std::shared_ptr<const Picture> loadEmf(const QByteArray& bytes, const QString& name) {
  const auto* base = reinterpret_cast<const uint8_t*>(bytes.constData());
  const ByteView file(base, static_cast<size_t>(bytes.size()));
  if (file.size() < kHeaderMinSize) throwInvalid(name, QStringLiteral("zu kurz für einen EMF-Kopf"));
  using H = U_EMRHEADER;
  const uint32_t headerSize = file.u32(AT(U_EMR, nSize));
  if (file.u32(AT(U_EMR, iType)) != U_EMR_HEADER || file.u32(AT(H, dSignature)) != U_ENHMETA_SIGNATURE)
    throwInvalid(name, QStringLiteral("kein EMF-Kopf am Dateianfang"));
  // The first record starts where the header ends, so a wrong size here would shift everything
  // after it. The bound also comes before libuemf's check, which sees only a pointer to the start
  // of the file.
  if (headerSize < kHeaderMinSize || headerSize % 4 != 0 || headerSize > file.size())
    throwInvalid(name, QStringLiteral("ungültige Größe des EMF-Kopfs"));
  if (!U_emf_record_safe(bytes.constData())) throwInvalid(name, QStringLiteral("beschädigter EMF-Kopf"));

  // `grow` widens rectangles whose right and bottom edges are inclusive: left 0 and right 99 with
  // grow 1 give a width of 100.
  auto rectAt = [&](size_t at, double grow) {
    return QRectF(QPointF(file.i32(at + AT(U_RECTL, left)), file.i32(at + AT(U_RECTL, top))),
                  QPointF(file.i32(at + AT(U_RECTL, right)) + grow, file.i32(at + AT(U_RECTL, bottom)) + grow));
  };
  const QRectF bounds = rectAt(AT(H, rclBounds), 1.0);  // inclusive device pixels
  const QRectF frame = rectAt(AT(H, rclFrame), 0.0);    // 0.01 mm
  const uint32_t handles = file.u16(AT(H, nHandles));
  const double devW = file.i32(AT(H, szlDevice) + AT(U_SIZEL, cx));
  const double devH = file.i32(AT(H, szlDevice) + AT(U_SIZEL, cy));
  const double mmW = file.i32(AT(H, szlMillimeters) + AT(U_SIZEL, cx));
  const double mmH = file.i32(AT(H, szlMillimeters) + AT(U_SIZEL, cy));
  // The fallback of 96 pixels per inch, about 3.78 per millimetre, stays in force when any of the
  // four device sizes is zero or negative.
  double pxPerMmX = 96 / 25.4, pxPerMmY = 96 / 25.4;
  if (devW > 0 && devH > 0 && mmW > 0 && mmH > 0) {
    // For example, 1920 pixels across 480 mm give 4 pixels per millimetre.
    pxPerMmX = devW / mmW;
    pxPerMmY = devH / mmH;
  }

  QRectF frameDevice;
  QSizeF natural;
  if (frame.width() > 0 && frame.height() > 0) {
    // Dividing by 100 turns 0.01 mm into millimetres. At 4 pixels per millimetre, a frame 10000
    // units wide is 100 mm or 400 device pixels.
    frameDevice = QRectF(frame.left() * pxPerMmX / 100, frame.top() * pxPerMmY / 100, frame.width() * pxPerMmX / 100,
                         frame.height() * pxPerMmY / 100);
    // An inch is 2540 units of 0.01 mm, so a width of 10000 gives 377.95 and is rounded to 378
    // pixels. The device resolution plays no part here.
    natural = QSizeF(frame.width() / 2540.0 * 96, frame.height() / 2540.0 * 96);
  } else if (bounds.width() > 0 && bounds.height() > 0) {
    // Without a usable frame the bounds stand in. They are already in device pixels, so only the
    // natural size needs the resolution.
    frameDevice = bounds;
    natural = QSizeF(bounds.width() / pxPerMmX / 25.4 * 96, bounds.height() / pxPerMmY / 25.4 * 96);
  } else {
    throwInvalid(name, QStringLiteral("leerer Bildrahmen"));
  }
  // Very flat pictures keep at least one pixel on each side, and very large ones are limited to
  // 16384.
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
    // Type and size take 8 bytes and must be present before either is read.
    if (file.size() - offset < 8) throwInvalid(name, recordAt(offset) + QStringLiteral(" ist abgeschnitten"));
    const uint32_t type = file.u32(offset + AT(U_EMR, iType));
    const uint32_t size = file.u32(offset + AT(U_EMR, nSize));
    // A size of 0 would keep the loop on the same record for ever, and anything below 8 would not
    // even cover the two fields just read.
    if (size < 8 || size % 4 != 0)
      throwInvalid(name, recordAt(offset, U_emr_names(type)) + QStringLiteral(" hat eine ungültige Länge"));
    // Written as a subtraction, which cannot wrap because the loop condition keeps the offset
    // below the file's size.
    if (size > file.size() - offset)
      throwInvalid(name, recordAt(offset, U_emr_names(type)) + QStringLiteral(" reicht über das Dateiende hinaus"));
    if (type == U_EMR_HEADER) throwInvalid(name, recordAt(offset) + QStringLiteral(" ist ein zweiter EMF-Kopf"));
    // Records without a handler only have to be framed correctly. They are neither kept nor
    // counted as skipped.
    if (EmfPlayer::replays(type)) {
      if (recordSafe(bytes, offset, type, size)) {
        records.push_back(static_cast<uint32_t>(offset));
        drawing = drawing || drawsSomething(type);
      } else if (skipped++ == 0) {
        // Only the first damaged record is described, for the message used when nothing drawable
        // is left.
        firstSkipped = recordAt(offset, U_emr_names(type)) + QStringLiteral(" ist beschädigt");
      }
    }
    // Set once any EMF+ comment is seen, whatever else the file holds; it matters only together
    // with `drawing` being false. The size test comes first so that the identifier is read from
    // this record and not from the next one.
    plusOnly = plusOnly || (type == U_EMR_COMMENT && size >= AT(U_EMRCOMMENT_EMFPLUS, cIdent) + 4 &&
                            file.u32(offset + AT(U_EMRCOMMENT_EMFPLUS, cIdent)) == U_EMR_COMMENT_EMFPLUSRECORD);
    offset += size;
    if (type == U_EMR_EOF) {
      ended = true;
      // Whatever follows the end record is not looked at.
      break;
    }
  }
  if (!ended) throwInvalid(name, QStringLiteral("der Ende-Datensatz fehlt"));
  // These three checks go from the most specific reason to the most general. A file whose only
  // drawing records were damaged is reported with the damaged record, not as an empty drawing.
  if (!drawing && skipped > 0) throwInvalid(name, firstSkipped);
  // GDI+ drawings (EMF+) are shown through the EMF records written beside
  // them; a file with none of those has nothing this player can show.
  if (!drawing && plusOnly) throwInvalid(name, QStringLiteral("nur EMF+-Zeichnung ohne EMF-Ersatzdarstellung"));
  if (!drawing) throwInvalid(name, QStringLiteral("die Datei enthält keine Zeichnung"));
  return std::make_shared<EmfPicture>(bytes, std::move(records), frameDevice, size, pxPerMmX, pxPerMmY, handles,
                                      skipped);
}

}  // namespace media
