// Placeable Windows metafiles: the 22-byte placeable header (key and checksum)
// gives the picture's box in logical units and its units per inch; the
// standard header and every record are framed and checked with libuemf and
// kept for replay. Metafiles without the placeable header are refused.
#include <uwmf.h>

#include <QPainter>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

#include "media/picture/MetafilePictures.h"
#include "media/picture/MetafilePlayer.h"

namespace media {
namespace {

using metafile::GdiObject;

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableSize = 22;
// Checksum at 20 plus its 2 bytes gives 22. The loader applies the struct's offsets to the raw
// bytes, so padding in front of that field would shift its reads.
static_assert(offsetof(U_WMRPLACEABLE, Checksum) + sizeof(uint16_t) == kPlaceableSize,
              "libuemf's placeable header lies in memory as in the file");
// Nine 16-bit words, the same figure the loader demands in the header's own size field.
constexpr size_t kHeaderSize = 18;

// Keeps the whole file and the places of its accepted records instead of a decoded form. Each draw
// replays them through a new player, so no pen, clip or object survives from one draw to the next.
class WmfPicture final : public Picture {
 public:
  WmfPicture(QByteArray bytes, std::vector<uint32_t> records, QRectF frame, QSize size, uint32_t objects)
      : bytes_(std::move(bytes)), records_(std::move(records)), frame_(frame), size_(size), objects_(objects) {}

  QSize size() const override { return size_; }
  bool isVector() const override { return true; }
  void draw(QPainter& painter, const QRectF& target) const override;

 private:
  QByteArray bytes_;
  // Byte offsets from the start of bytes_, in file order, without the end record. The loader has
  // checked that each record lies wholly inside the file, and draw relies on that.
  std::vector<uint32_t> records_;
  QRectF frame_;  // logical units: the first window, or the placeable box
  QSize size_;
  // The object count from the standard header, used to prepare the player's table.
  uint32_t objects_;
};

// Translates single records into calls on the shared drawing state. libuemf decodes the fields;
// where it returns a pointer to variable data, the helpers here turn it into an offset and check
// it against the record before reading.
class WmfPlayer : public metafile::MetafilePlayer {
 public:
  WmfPlayer(QPainter& painter, const QRectF& target, const QTransform& deviceToTarget, const QRectF& frame,
            uint32_t objects)
      : MetafilePlayer(painter, target, deviceToTarget) {
    // Frame and object table are set before the first record, since window and object records act
    // on them.
    setWindowFrame(frame);
    reserveObjects(objects);
  }
  void play(const ByteView& r) {
    // Byte 4 is the low byte of the 16-bit function number, and the high byte is ignored: LineTo,
    // 0x0213, is looked up as 0x13. A byte always indexes the 256 entries, and an empty entry
    // skips the record.
    if (const Handler handler = handlers()[r.u8(4)]) handler(*this, r);
  }

 private:
  using Handler = void (*)(WmfPlayer&, const ByteView&);
  // The one list of the records the player acts on, by type.
  static const std::array<Handler, 256>& handlers();

  static const char* bytes(const ByteView& r) { return reinterpret_cast<const char*>(r.data()); }
  static QColor colour(U_COLORREF c) { return QColor(c.Red, c.Green, c.Blue); }
  static QPointF pt(U_POINT16 p) { return QPointF(p.x, p.y); }
  // Built from two corners, so reversed edges are kept: left 50 and right 10 give a width of -40.
  static QRectF rect(U_RECT16 r) { return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)); }
  // Offset of `p` inside the record, when it points into it.
  static std::optional<size_t> offsetOf(const ByteView& r, const char* p) {
    const auto* b = reinterpret_cast<const char*>(r.data());
    // A pointer just past the last byte is accepted too, so callers still have to check the length
    // they want to read.
    if (!p || p < b || p > b + r.size()) return std::nullopt;
    return static_cast<size_t>(p - b);
  }
  // Reads `count` pairs of 16-bit x and y, 4 bytes a point. The count is 64 bits wide so that the
  // product cannot wrap. On failure nothing is appended; a count of 0 succeeds and leaves `out` as
  // it was.
  static bool points(const ByteView& r, const char* data, uint64_t count, QPolygonF& out) {
    const auto at = offsetOf(r, data);
    if (!at || !r.contains(*at, count * 4)) return false;
    for (uint64_t i = 0; i < count; ++i) out.append(QPointF(r.i16(*at + i * 4), r.i16(*at + i * 4 + 2)));
    return true;
  }
  QImage dibAt(const ByteView& r, const char* dib) {
    const auto at = offsetOf(r, dib);
    if (!at) return {};
    // The length of a packed DIB is not known here, so the decoder gets everything up to the end
    // of the record as its limit.
    return decodePackedDib(r.sub(*at, r.size() - *at));
  }
  static bool bottomUpAt(const ByteView& r, const char* dib) {
    const auto at = offsetOf(r, dib);
    // False also when the pointer lies outside the record; dibAt then gives a null image for the
    // same pointer.
    return at && dibBottomUp(r.sub(*at, r.size() - *at));
  }
  // A monochrome pattern brush of the Bitmap16 at `bitmap` (its bits `bitsAfter`
  // bytes on, top row first), or a grey brush when it is not one bit a pixel
  // or lies past the record.
  metafile::GdiObject monoBrushAt(const ByteView& r, const char* bitmap, size_t bitsAfter) {
    const auto at = offsetOf(r, bitmap);
    // Only the header is covered by this check; the bits are checked below, once stride and height
    // are known.
    if (!at || !r.contains(*at, sizeof(U_BITMAP16))) return makePatternBrush(QImage());
    const int width = r.i16(*at + offsetof(U_BITMAP16, Width)), height = r.i16(*at + offsetof(U_BITMAP16, Height));
    const int stride = r.i16(*at + offsetof(U_BITMAP16, WidthBytes));
    const int planes = r.u8(*at + offsetof(U_BITMAP16, Planes)), bits = r.u8(*at + offsetof(U_BITMAP16, BitsPixel));
    // Bounds the pixel-by-pixel copy below to 256 * 256 steps.
    constexpr int kMaxSide = 256;
    // A row of 9 pixels needs (9 + 7) / 8 = 2 bytes. As the width is already positive, the stride
    // test also refuses zero and negative strides before the product is taken as unsigned.
    if (planes != 1 || bits != 1 || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        stride < (width + 7) / 8 || !r.contains(*at + bitsAfter, uint64_t(stride) * height))
      return makePatternBrush(QImage());
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 of the row and shifts
    // it right by 7 - 2 = 5. The stride, not the width, leads to the next row, so padding is
    // skipped.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        image.setPixel(x, y, (r.u8(*at + bitsAfter + size_t(y) * stride + x / 8) >> (7 - x % 8)) & 1);
    return makeMonoBrush(image);
  }
  void drawText(const ByteView& r, U_POINT16 dst, int16_t length, const char* string, uint16_t options, U_RECT16 box,
                const int16_t* dx = nullptr);
  void createBrush(const ByteView& r);
  void createFont(const ByteView& r);
};

// Shared by both text records. A negative length or a string reaching past the record drops the
// text; an unusable spacing array only drops the spacing.
void WmfPlayer::drawText(const ByteView& r, U_POINT16 dst, int16_t length, const char* string, uint16_t options,
                         U_RECT16 box, const int16_t* dx) {
  const auto at = offsetOf(r, string);
  if (!at || length < 0 || !r.contains(*at, static_cast<uint64_t>(length))) return;
  const QString s = eightBitText(r.data() + *at, static_cast<size_t>(length));
  // The spacing array, one distance a byte, when it lies inside the record.
  std::vector<double> advances;
  const auto dxAt = offsetOf(r, reinterpret_cast<const char*>(dx));
  // The array is taken whole or not at all, 2 bytes for each byte of the string. If it does not
  // fit, `advances` stays empty and the widths of the face decide.
  if (dx && dxAt && length > 0 && r.contains(*dxAt, uint64_t(length) * 2)) {
    for (int16_t i = 0; i < length; ++i) advances.push_back(r.i16(*dxAt + size_t(i) * 2));
  }
  // Only the opaque and clipping flags are passed on; other option bits of the record are masked
  // out.
  text(pt(dst), s, options & (U_ETO_OPAQUE | U_ETO_CLIPPED), rect(box), advances);
}

// Stores a brush on each path, solid black when the record is damaged. Later records name objects
// by slot number, so a creation that took no slot would shift the ones after it.
void WmfPlayer::createBrush(const ByteView& r) {
  const char* data = nullptr;
  U_WLOGBRUSH brush{};
  const auto at = U_WMRCREATEBRUSHINDIRECT_get(bytes(r), &data) ? offsetOf(r, data) : std::nullopt;
  if (!at || !r.contains(*at, sizeof brush)) {
    storeObjectInFreeSlot(makeBrush(0, QColor(Qt::black), 0));
    return;
  }
  // Copied out because the record's bytes need not be aligned for the struct.
  std::memcpy(&brush, r.data() + *at, sizeof brush);
  storeObjectInFreeSlot(makeBrush(brush.Style, colour(brush.Color), brush.Hatch));
}

// Takes a slot even when the record is too short; the font then keeps the defaults of
// MetafileFont.
void WmfPlayer::createFont(const ByteView& r) {
  const char* data = nullptr;
  const auto at = U_WMRCREATEFONTINDIRECT_get(bytes(r), &data) ? offsetOf(r, data) : std::nullopt;
  GdiObject font;
  font.type = GdiObject::Type::Font;
  constexpr size_t faceAt = offsetof(U_FONT, FaceName);
  // Only the fields in front of the face name must be present, as the name may be stored shorter
  // than its full size.
  if (at && r.contains(*at, faceAt)) {
    QString face;
    // The name ends at a zero byte, at the end of the record or after U_LF_FACESIZE bytes,
    // whichever comes first.
    for (size_t i = *at + faceAt; i < r.size() && i < *at + faceAt + U_LF_FACESIZE; ++i) {
      const uint8_t ch = r.u8(i);
      if (ch == 0) break;
      // Each byte becomes the character of the same number, whatever the font's character set is.
      face.append(QChar(ch));
    }
    font.font = makeFont(r.i16(*at + offsetof(U_FONT, Height)), r.i16(*at + offsetof(U_FONT, Width)),
                         r.i16(*at + offsetof(U_FONT, Escapement)), r.i16(*at + offsetof(U_FONT, Weight)),
                         r.u8(*at + offsetof(U_FONT, Italic)), r.u8(*at + offsetof(U_FONT, Underline)),
                         r.u8(*at + offsetof(U_FONT, StrikeOut)), face, r.u8(*at + offsetof(U_FONT, CharSet)));
    // makeFont has no parameter for this, so it is set afterwards on the finished font.
    font.font.pitchAndFamily = r.u8(*at + offsetof(U_FONT, PitchAndFamily));
  }
  storeObjectInFreeSlot(font);
}

// Builds the table on the first call and shares it among the players. The handlers capture
// nothing, which lets them be plain function pointers; the player they act on comes in as an
// argument.
const std::array<WmfPlayer::Handler, 256>& WmfPlayer::handlers() {
  using P = WmfPlayer;
  using V = const ByteView&;
  static const std::array<Handler, 256> table = [] {
    // Value-initialised, so types not registered below hold a null handler, which play tests for.
    std::array<Handler, 256> h{};
    auto on = [&h](std::initializer_list<uint8_t> types, Handler handler) {
      for (uint8_t t : types) h[t] = handler;
    };
    // As in the handlers that follow, a getter that reports failure leaves the state as it was and
    // the replay goes on with the next record.
    on({U_WMR_SETBKCOLOR}, [](P& p, V r) {
      U_COLORREF color{};
      if (U_WMRSETBKCOLOR_get(bytes(r), &color)) p.dc().bkColor = colour(color);
    });
    on({U_WMR_SETTEXTCOLOR}, [](P& p, V r) {
      U_COLORREF color{};
      if (U_WMRSETTEXTCOLOR_get(bytes(r), &color)) p.dc().textColor = colour(color);
    });
    on({U_WMR_SETBKMODE}, [](P& p, V r) {
      uint16_t mode = 0;
      // Any mode other than opaque counts as transparent.
      if (U_WMRSETBKMODE_get(bytes(r), &mode)) p.dc().opaqueBackground = mode == U_OPAQUE;
    });
    on({U_WMR_SETROP2}, [](P& p, V r) {
      uint16_t mode = 0;
      if (U_WMRSETROP2_get(bytes(r), &mode)) p.dc().rop2 = mode;
    });
    on({U_WMR_SETSTRETCHBLTMODE}, [](P& p, V r) {
      uint16_t mode = 0;
      if (U_WMRSETSTRETCHBLTMODE_get(bytes(r), &mode)) p.dc().stretchMode = mode;
    });
    on({U_WMR_SETPOLYFILLMODE}, [](P& p, V r) {
      uint16_t mode = 0;
      if (U_WMRSETPOLYFILLMODE_get(bytes(r), &mode))
        p.dc().fillRule = mode == U_WINDING ? Qt::WindingFill : Qt::OddEvenFill;
    });
    on({U_WMR_SETTEXTALIGN}, [](P& p, V r) {
      uint16_t mode = 0;
      if (U_WMRSETTEXTALIGN_get(bytes(r), &mode)) p.dc().textAlign = mode;
    });
    // Window records move the logical window over the fixed frame set in the constructor; the
    // viewport records have no handler.
    on({U_WMR_SETWINDOWORG}, [](P& p, V r) {
      U_POINT16 org{};
      if (U_WMRSETWINDOWORG_get(bytes(r), &org)) p.setWindowOrg(pt(org));
    });
    on({U_WMR_SETWINDOWEXT}, [](P& p, V r) {
      U_POINT16 ext{};
      if (U_WMRSETWINDOWEXT_get(bytes(r), &ext)) p.setWindowExt(pt(ext));
    });
    on({U_WMR_OFFSETWINDOWORG}, [](P& p, V r) {
      U_POINT16 offset{};
      // Relative to the origin in force: (10, 20) with an offset of (5, -5) becomes (15, 15).
      if (U_WMROFFSETWINDOWORG_get(bytes(r), &offset)) p.setWindowOrg(p.dc().windowOrg + pt(offset));
    });
    on({U_WMR_SCALEWINDOWEXT}, [](P& p, V r) {
      U_POINT16 denom{}, num{};
      // A zero denominator drops the record instead of dividing by it. The product is computed in
      // floating point, so an extent of 5 scaled by 1/2 becomes 2.5.
      if (U_WMRSCALEWINDOWEXT_get(bytes(r), &denom, &num) && denom.x != 0 && denom.y != 0)
        p.setWindowExt(QPointF(p.dc().windowExt.x() * num.x / denom.x, p.dc().windowExt.y() * num.y / denom.y));
    });
    on({U_WMR_MOVETO}, [](P& p, V r) {
      U_POINT16 to{};
      if (U_WMRMOVETO_get(bytes(r), &to)) p.moveTo(pt(to));
    });
    on({U_WMR_LINETO}, [](P& p, V r) {
      U_POINT16 to{};
      if (U_WMRLINETO_get(bytes(r), &to)) p.lineTo(pt(to));
    });
    on({U_WMR_EXCLUDECLIPRECT}, [](P& p, V r) {
      U_RECT16 box{};
      if (U_WMREXCLUDECLIPRECT_get(bytes(r), &box)) p.excludeClip(rect(box));
    });
    on({U_WMR_INTERSECTCLIPRECT}, [](P& p, V r) {
      U_RECT16 box{};
      if (U_WMRINTERSECTCLIPRECT_get(bytes(r), &box)) p.intersectClip(rect(box));
    });
    // The three records carry the same fields and differ only in the figure, so the type is read
    // again from the record to choose getter and kind.
    on({U_WMR_ARC, U_WMR_PIE, U_WMR_CHORD}, [](P& p, V r) {
      U_POINT16 start{}, end{};
      U_RECT16 box{};
      const uint8_t type = r.u8(4);
      const bool ok = type == U_WMR_ARC   ? U_WMRARC_get(bytes(r), &start, &end, &box)
                      : type == U_WMR_PIE ? U_WMRPIE_get(bytes(r), &start, &end, &box)
                                          : U_WMRCHORD_get(bytes(r), &start, &end, &box);
      const ArcKind kind = type == U_WMR_ARC ? ArcKind::Arc : type == U_WMR_PIE ? ArcKind::Pie : ArcKind::Chord;
      if (ok) p.arc(rect(box), pt(start), pt(end), kind);
    });
    on({U_WMR_ELLIPSE}, [](P& p, V r) {
      U_RECT16 box{};
      if (U_WMRELLIPSE_get(bytes(r), &box)) p.ellipse(rect(box));
    });
    on({U_WMR_RECTANGLE}, [](P& p, V r) {
      U_RECT16 box{};
      if (U_WMRRECTANGLE_get(bytes(r), &box)) p.rectangle(rect(box));
    });
    on({U_WMR_ROUNDRECT}, [](P& p, V r) {
      int16_t width = 0, height = 0;
      U_RECT16 box{};
      if (U_WMRROUNDRECT_get(bytes(r), &width, &height, &box)) p.roundRect(rect(box), QSizeF(width, height));
    });
    on({U_WMR_PATBLT}, [](P& p, V r) {
      U_POINT16 at{}, size{};
      uint32_t rop = 0;
      if (U_WMRPATBLT_get(bytes(r), &at, &size, &rop)) p.patBlt(QRectF(pt(at), QSizeF(size.x, size.y)), rop);
    });
    on({U_WMR_SETPIXEL}, [](P& p, V r) {
      U_COLORREF color{};
      U_POINT16 at{};
      if (U_WMRSETPIXEL_get(bytes(r), &color, &at)) p.setPixel(pt(at), colour(color));
    });
    on({U_WMR_SAVEDC}, [](P& p, V) { p.saveDc(); });
    on({U_WMR_RESTOREDC}, [](P& p, V r) {
      int16_t which = 0;
      // The value is signed: -1 stands for the state saved last.
      if (U_WMRRESTOREDC_get(bytes(r), &which)) p.restoreDc(which);
    });
    on({U_WMR_POLYGON, U_WMR_POLYLINE}, [](P& p, V r) {
      uint16_t count = 0;
      const char* data = nullptr;
      QPolygonF pts;
      const bool polygon = r.u8(4) == U_WMR_POLYGON;
      const bool ok = polygon ? U_WMRPOLYGON_get(bytes(r), &count, &data) : U_WMRPOLYLINE_get(bytes(r), &count, &data);
      // The getter supplies only a count and a pointer; the count is believed only once that many
      // points fit in the record.
      if (!ok || !points(r, data, count, pts)) return;
      if (polygon) p.polygon(pts);
      else p.polyline(pts, false);
    });
    // The record holds an array of 16-bit point counts and then the points of all polygons in one
    // run.
    on({U_WMR_POLYPOLYGON}, [](P& p, V r) {
      uint16_t count = 0;
      const uint16_t* counts = nullptr;
      const char* data = nullptr;
      if (!U_WMRPOLYPOLYGON_get(bytes(r), &count, &counts, &data)) return;
      const auto countsAt = offsetOf(r, reinterpret_cast<const char*>(counts));
      // Only the array of counts is checked here; the points are checked polygon by polygon in the
      // loop.
      if (!countsAt || !r.contains(*countsAt, uint64_t(count) * 2)) return;
      std::vector<QPolygonF> polys;
      const char* next = data;
      for (uint16_t i = 0; i < count; ++i) {
        const uint16_t n = r.u16(*countsAt + size_t(i) * 2);
        QPolygonF pts;
        // One polygon reaching past the record drops the whole record; nothing is painted before
        // all have been read.
        if (!points(r, next, n, pts)) return;
        // With counts of 3 and 4, the second polygon starts 12 bytes after the first.
        next += size_t(n) * 4;
        polys.push_back(std::move(pts));
      }
      p.polyPolygon(polys);
    });
    on({U_WMR_TEXTOUT}, [](P& p, V r) {
      // libuemf reads the position behind the string without looking at the
      // record's size: the string (padded to a word) and the position must
      // lie within the record first.
      constexpr size_t lengthAt = 6, stringAt = 8;
      if (!r.contains(lengthAt, 2)) return;
      const int16_t length = r.i16(lengthAt);
      // Five characters are padded to 6 bytes and followed by 4 for the position, so 10 bytes must
      // follow offset 8 and the record needs at least 18.
      if (length < 0 || !r.contains(stringAt, ((uint64_t(length) + 1) & ~uint64_t(1)) + 4)) return;
      U_POINT16 dst{};
      int16_t count = 0;
      const char* string = nullptr;
      // This record has no options, box or spacing, so empty ones are passed.
      if (U_WMRTEXTOUT_get(bytes(r), &dst, &count, &string)) p.drawText(r, dst, count, string, 0, U_RECT16{});
    });
    on({U_WMR_EXTTEXTOUT}, [](P& p, V r) {
      U_POINT16 dst{};
      int16_t count = 0;
      uint16_t options = 0;
      const char* string = nullptr;
      const int16_t* dx = nullptr;
      U_RECT16 box{};
      if (U_WMREXTTEXTOUT_get(bytes(r), &dst, &count, &options, &string, &dx, &box))
        p.drawText(r, dst, count, string, options, box, dx);
    });
    on({U_WMR_SELECTOBJECT}, [](P& p, V r) {
      uint16_t index = 0;
      if (U_WMRSELECTOBJECT_get(bytes(r), &index)) p.selectObject(index);
    });
    on({U_WMR_DELETEOBJECT}, [](P& p, V r) {
      uint16_t index = 0;
      if (U_WMRDELETEOBJECT_get(bytes(r), &index)) p.deleteObject(index);
    });
    on({U_WMR_CREATEPENINDIRECT}, [](P& p, V r) {
      U_PEN pen{};
      // The width field has two words, of which only the first counts, read as signed.
      if (U_WMRCREATEPENINDIRECT_get(bytes(r), &pen))
        p.storeObjectInFreeSlot(makePen(pen.Style, static_cast<int16_t>(pen.Widthw[0]), colour(pen.Color)));
    });
    on({U_WMR_CREATEBRUSHINDIRECT}, [](P& p, V r) { p.createBrush(r); });
    on({U_WMR_CREATEFONTINDIRECT}, [](P& p, V r) { p.createFont(r); });
    on({U_WMR_DIBCREATEPATTERNBRUSH}, [](P& p, V r) {
      uint16_t style = 0, usage = 0;
      const char* bm16 = nullptr;
      const char* dib = nullptr;
      QImage image;
      // Whatever its style says (libuemf takes BS_PATTERN's for a device
      // bitmap), what follows is a DIB with its own colours.
      if (U_WMRDIBCREATEPATTERNBRUSH_get(bytes(r), &style, &usage, &bm16, &dib) && (dib || bm16))
        image = p.dibAt(r, dib ? dib : bm16);
      // Reached also when no bitmap could be read; the null image still yields a brush for the
      // slot.
      p.storeObjectInFreeSlot(makePatternBrush(image));
    });
    on({U_WMR_CREATEPATTERNBRUSH}, [](P& p, V r) {
      // A device bitmap's header (14 bytes with its unused bits pointer), 18
      // bytes the format leaves unused, then the bits, drawn in the text and
      // background colours.
      constexpr size_t headerAt = 6;
      // The bits start 10 + 4 + 18 = 32 bytes after the header's start, 38 bytes into the record.
      if (r.contains(headerAt, sizeof(U_BITMAP16)))
        p.storeObjectInFreeSlot(p.monoBrushAt(r, bytes(r) + headerAt, sizeof(U_BITMAP16) + 4 + 18));
      else p.storeObjectInFreeSlot(makePatternBrush(QImage()));
    });
    // Objects that draw nothing here but take their slot in the table.
    on({U_WMR_CREATEPALETTE, U_WMR_CREATEREGION, U_WMR_CREATEBITMAPINDIRECT, U_WMR_CREATEBITMAP}, [](P& p, V) {
      // Without a placeholder, the next object created would land in this slot, and later select
      // records would pick the wrong one.
      GdiObject other;
      other.type = GdiObject::Type::Other;
      p.storeObjectInFreeSlot(other);
    });
    on({U_WMR_DIBSTRETCHBLT}, [](P& p, V r) {
      U_POINT16 dst{}, dstSize{}, src{}, srcSize{};
      uint32_t rop = 0;
      const char* dib = nullptr;
      if (!U_WMRDIBSTRETCHBLT_get(bytes(r), &dst, &dstSize, &src, &srcSize, &rop, &dib)) return;
      const QRectF dest(pt(dst), QSizeF(dstSize.x, dstSize.y));
      // The record also exists without a bitmap; then the raster operation works with the selected
      // brush on the destination alone.
      if (dib)
        p.drawBitmap(dest, p.dibAt(r, dib), QRectF(pt(src), QSizeF(srcSize.x, srcSize.y)), rop, bottomUpAt(r, dib));
      else p.patBlt(dest, rop);
    });
    on({U_WMR_DIBBITBLT}, [](P& p, V r) {
      U_POINT16 dst{}, size{}, src{};
      uint32_t rop = 0;
      const char* dib = nullptr;
      if (!U_WMRDIBBITBLT_get(bytes(r), &dst, &size, &src, &rop, &dib)) return;
      // One size serves destination and source, since this record does not stretch.
      const QRectF dest(pt(dst), QSizeF(size.x, size.y));
      if (dib) p.drawBitmap(dest, p.dibAt(r, dib), QRectF(pt(src), QSizeF(size.x, size.y)), rop, bottomUpAt(r, dib));
      else p.patBlt(dest, rop);
    });
    on({U_WMR_STRETCHDIB}, [](P& p, V r) {
      U_POINT16 dst{}, dstSize{}, src{}, srcSize{};
      uint16_t usage = 0;
      uint32_t rop = 0;
      const char* dib = nullptr;
      // Bitmaps whose colours are indices into the logical palette are skipped: palette records
      // only reserve a slot here, so there are no entries to look up.
      if (U_WMRSTRETCHDIB_get(bytes(r), &dst, &dstSize, &src, &srcSize, &usage, &rop, &dib) && dib &&
          usage == U_DIB_RGB_COLORS)
        p.drawBitmap(QRectF(pt(dst), QSizeF(dstSize.x, dstSize.y)), p.dibAt(r, dib),
                     QRectF(pt(src), QSizeF(srcSize.x, srcSize.y)), rop, bottomUpAt(r, dib));
    });
    on({U_WMR_SETDIBTODEV}, [](P& p, V r) {
      U_POINT16 dst{}, src{}, size{};
      uint16_t usage = 0, scanCount = 0, startScan = 0;
      const char* dib = nullptr;
      // The record carries no raster operation, so the bitmap is drawn as a plain copy.
      if (U_WMRSETDIBTODEV_get(bytes(r), &dst, &size, &src, &usage, &scanCount, &startScan, &dib) && dib &&
          usage == U_DIB_RGB_COLORS)
        p.drawBitmap(QRectF(pt(dst), QSizeF(size.x, size.y)), p.dibAt(r, dib), QRectF(pt(src), QSizeF(size.x, size.y)),
                     U_SRCCOPY, bottomUpAt(r, dib));
    });
    // Escapes, palettes, regions and the rest draw nothing.
    return h;
  }();
  return table;
}

void WmfPicture::draw(QPainter& painter, const QRectF& target) const {
  // Zero sides would divide by zero below. The frame is not tested with isEmpty because that also
  // rejects negative extents, which are valid for a window running upwards or to the left.
  if (target.isEmpty() || frame_.width() == 0 || frame_.height() == 0) return;
  // Applied from left to right: move the frame's corner to the origin, scale, move to the target.
  // A frame of 1000 x 500 at (0, 0) on a target of 200 x 100 at (10, 20) scales by 0.2 and takes
  // (500, 250) to (110, 70). A negative extent gives a negative factor, which flips that axis.
  const QTransform deviceToTarget =
      QTransform::fromTranslate(-frame_.left(), -frame_.top()) *
      QTransform::fromScale(target.width() / frame_.width(), target.height() / frame_.height()) *
      QTransform::fromTranslate(target.left(), target.top());
  WmfPlayer player(painter, target, deviceToTarget, frame_, objects_);
  const auto* base = reinterpret_cast<const uint8_t*>(bytes_.constData());
  for (uint32_t offset : records_) {
    const ByteView all(base + offset, static_cast<size_t>(bytes_.size()) - offset);
    // The record states its length in 16-bit words, hence the doubling. Cutting the view to this
    // length is what makes the handlers' bounds checks stop at the record's end.
    player.play(all.sub(0, uint64_t(all.u32(0)) * 2));
  }
}

// Tells by the type alone whether a record is a drawing one; state and object records do not
// count. The loader uses it to refuse files that only set things up.
bool drawsSomething(uint8_t type) {
  switch (type) {
    case U_WMR_LINETO:
    case U_WMR_ARC:
    case U_WMR_ELLIPSE:
    case U_WMR_FLOODFILL:
    case U_WMR_PIE:
    case U_WMR_RECTANGLE:
    case U_WMR_ROUNDRECT:
    case U_WMR_PATBLT:
    case U_WMR_SETPIXEL:
    case U_WMR_TEXTOUT:
    case U_WMR_BITBLT:
    case U_WMR_STRETCHBLT:
    case U_WMR_POLYGON:
    case U_WMR_POLYLINE:
    case U_WMR_FILLREGION:
    case U_WMR_FRAMEREGION:
    case U_WMR_PAINTREGION:
    case U_WMR_CHORD:
    case U_WMR_EXTTEXTOUT:
    case U_WMR_SETDIBTODEV:
    case U_WMR_POLYPOLYGON:
    case U_WMR_DIBBITBLT:
    case U_WMR_DIBSTRETCHBLT:
    case U_WMR_STRETCHDIB:
    case U_WMR_EXTFLOODFILL: return true;
    default: return false;
  }
}

}  // namespace

// Checks both headers, then walks the records once, noting their offsets and the first window
// settings. Any failure throws before a picture exists, so draw can rely on the framing without
// repeating these checks.
std::shared_ptr<const Picture> loadWmf(const QByteArray& bytes, const QString& name) {
  const auto* base = reinterpret_cast<const uint8_t*>(bytes.constData());
  const ByteView file(base, static_cast<size_t>(bytes.size()));
  // With at least 40 bytes present, the fixed header offsets read below are all inside the file.
  if (file.size() < kPlaceableSize + kHeaderSize) throwInvalid(name, QStringLiteral("zu kurz für einen WMF-Kopf"));
  // The placeable header's fields lie at the offsets of libuemf's struct (its
  // members fall on their natural alignment, so it has no inner padding).
  constexpr size_t dst = offsetof(U_WMRPLACEABLE, Dst);
  if (file.u32(offsetof(U_WMRPLACEABLE, Key)) != kPlaceableKey)
    throwInvalid(name, QStringLiteral("Windows-Metadatei ohne den Kopf für platzierbare Metadateien"));
  // The checksum is the XOR of the ten 16-bit words in front of it.
  constexpr size_t checksumAt = offsetof(U_WMRPLACEABLE, Checksum);
  uint16_t checksum = 0;
  for (size_t at = 0; at < checksumAt; at += 2) checksum ^= file.u16(at);
  if (checksum != file.u16(checksumAt)) throwInvalid(name, QStringLiteral("falsche Prüfsumme im Kopf"));

  const QRectF box(QPointF(file.i16(dst + offsetof(U_RECT16, left)), file.i16(dst + offsetof(U_RECT16, top))),
                   QPointF(file.i16(dst + offsetof(U_RECT16, right)), file.i16(dst + offsetof(U_RECT16, bottom))));
  const uint16_t inch = file.u16(offsetof(U_WMRPLACEABLE, Inch));
  // Compared with zero only, as a box with swapped edges is accepted; its size is taken as an
  // absolute value further down.
  if (box.width() == 0 || box.height() == 0) throwInvalid(name, QStringLiteral("leerer Bildrahmen"));
  // The unit count is the divisor of the size in pixels below.
  if (inch == 0) throwInvalid(name, QStringLiteral("keine Einheiten je Zoll angegeben"));

  U_WMRPLACEABLE placeable{};
  U_WMRHEADER header{};
  const int headerBytes = wmfheader_get(bytes.constData(), bytes.constData() + bytes.size(), &placeable, &header);
  // Exactly 22 + 18 = 40 bytes must have been recognised, because the record walk starts at that
  // fixed offset. Types 1 and 2 are the format's memory and disk metafiles.
  if (headerBytes <= 0 || static_cast<size_t>(headerBytes) != kPlaceableSize + kHeaderSize ||
      (header.iType != 1 && header.iType != 2) || header.Size16w != 9)
    throwInvalid(name, QStringLiteral("ungültiger WMF-Kopf"));

  std::vector<uint32_t> records;
  uint64_t offset = kPlaceableSize + kHeaderSize;
  bool ended = false, drawing = false;
  std::optional<QPointF> windowOrg, windowExt;
  const char* end = bytes.constData() + bytes.size();
  while (offset < file.size()) {
    // Six bytes are the smallest record: a 4-byte length and a 2-byte function number.
    if (file.size() - offset < 6) throwInvalid(name, recordAt(offset) + QStringLiteral(" ist abgeschnitten"));
    // Widened before doubling: a length of 0x80000001 words would wrap to 2 bytes in 32 bits.
    const uint64_t size = uint64_t(file.u32(offset)) * 2;
    const uint8_t type = file.u8(offset + 4);
    // Also keeps the walk moving, since a length of 0 would leave the offset where it is for ever.
    if (size < 6) throwInvalid(name, recordAt(offset, U_wmr_names(type)) + QStringLiteral(" hat eine ungültige Länge"));
    // Compared with the bytes left, which cannot underflow inside this loop.
    if (size > file.size() - offset)
      throwInvalid(name, recordAt(offset, U_wmr_names(type)) + QStringLiteral(" reicht über das Dateiende hinaus"));
    const char* record = bytes.constData() + offset;
    if (U_WMRRECSAFE_get(record, end) != size)
      throwInvalid(name, recordAt(offset, U_wmr_names(type)) + QStringLiteral(" ist beschädigt"));
    // The end record is not kept, and whatever follows it in the file is ignored.
    if (type == U_WMR_EOF) {
      ended = true;
      break;
    }
    U_POINT16 p{};
    // Only the first origin counts for the frame; later ones still take effect during replay, as
    // the record is kept like the others.
    if (type == U_WMR_SETWINDOWORG && !windowOrg && U_WMRSETWINDOWORG_get(record, &p)) windowOrg = QPointF(p.x, p.y);
    // An extent with a zero side cannot serve as a frame, so the search goes on to the next one.
    if (type == U_WMR_SETWINDOWEXT && !windowExt && U_WMRSETWINDOWEXT_get(record, &p) && p.x != 0 && p.y != 0)
      windowExt = QPointF(p.x, p.y);
    // The offset fits 32 bits because Picture::fromBytes refuses files above 64 MiB.
    records.push_back(static_cast<uint32_t>(offset));
    drawing = drawing || drawsSomething(type);
    offset += size;
  }
  // The loop can also stop because the data ends exactly after a complete record; such a file is
  // refused as cut off.
  if (!ended) throwInvalid(name, QStringLiteral("der Ende-Datensatz fehlt"));
  if (!drawing) throwInvalid(name, QStringLiteral("die Datei enthält keine Zeichnung"));

  // The window the file first sets is its drawing's frame; without one the
  // placeable box is.
  QRectF frame = box;
  if (windowExt) {
    // An extent without an origin starts at (0, 0), the origin a new device context has.
    const QPointF org = windowOrg.value_or(QPointF(0, 0));
    frame = QRectF(org.x(), org.y(), windowExt->x(), windowExt->y());
  } else if (windowOrg) {
    // With an origin but no usable extent, the placeable box keeps its size and only moves.
    frame.moveTopLeft(*windowOrg);
  }
  // The natural size comes from the placeable box even when the frame is the window: 2880 units at
  // 1440 an inch are 2880 * 96 / 1440 = 192 pixels. The clamp keeps a tiny box at one pixel and
  // limits a small unit count to 16384.
  const QSize size(std::clamp(static_cast<int>(std::lround(std::fabs(box.width()) * 96.0 / inch)), 1, 16384),
                   std::clamp(static_cast<int>(std::lround(std::fabs(box.height()) * 96.0 / inch)), 1, 16384));
  return std::make_shared<WmfPicture>(bytes, std::move(records), frame, size, header.nObjects);
}

}  // namespace media
