// Placeable Windows metafiles: the 22-byte placeable header (key and checksum)
// gives the picture's box in logical units and its units per inch; the
// standard header and every record are framed and checked with libuemf and
// kept for replay. Metafiles without the placeable header are refused.
#include <uwmf.h>

#include <QPainter>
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
static_assert(offsetof(U_WMRPLACEABLE, Checksum) + sizeof(uint16_t) == kPlaceableSize,
              "libuemf's placeable header lies in memory as in the file");
constexpr size_t kHeaderSize = 18;

class WmfPicture final : public Picture {
 public:
  WmfPicture(QByteArray bytes, std::vector<uint32_t> records, QRectF frame, QSize size, uint32_t objects)
      : bytes_(std::move(bytes)), records_(std::move(records)), frame_(frame), size_(size), objects_(objects) {}

  QSize size() const override { return size_; }
  bool isVector() const override { return true; }
  void draw(QPainter& painter, const QRectF& target) const override;

 private:
  QByteArray bytes_;
  std::vector<uint32_t> records_;
  QRectF frame_;  // logical units: the first window, or the placeable box
  QSize size_;
  uint32_t objects_;
};

class WmfPlayer : public metafile::MetafilePlayer {
 public:
  WmfPlayer(QPainter& painter, const QRectF& target, const QTransform& deviceToTarget, const QRectF& frame,
            uint32_t objects)
      : MetafilePlayer(painter, target, deviceToTarget) {
    setWindowFrame(frame);
    reserveObjects(objects);
  }
  void play(const ByteView& r);

 private:
  static QPointF pt(U_POINT16 p) { return QPointF(p.x, p.y); }
  static QRectF rect(U_RECT16 r) { return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)); }
  // Offset of `p` inside the record, when it points into it.
  static std::optional<size_t> offsetOf(const ByteView& r, const char* p) {
    const auto* b = reinterpret_cast<const char*>(r.data());
    if (!p || p < b || p > b + r.size()) return std::nullopt;
    return static_cast<size_t>(p - b);
  }
  static bool points(const ByteView& r, const char* data, uint64_t count, QPolygonF& out) {
    const auto at = offsetOf(r, data);
    if (!at || !r.contains(*at, count * 4)) return false;
    for (uint64_t i = 0; i < count; ++i) out.append(QPointF(r.i16(*at + i * 4), r.i16(*at + i * 4 + 2)));
    return true;
  }
  QImage dibAt(const ByteView& r, const char* dib) {
    const auto at = offsetOf(r, dib);
    if (!at) return {};
    return decodePackedDib(r.sub(*at, r.size() - *at));
  }
  static bool bottomUpAt(const ByteView& r, const char* dib) {
    const auto at = offsetOf(r, dib);
    return at && dibBottomUp(r.sub(*at, r.size() - *at));
  }
  // A monochrome pattern brush of the Bitmap16 at `bitmap` (its bits `bitsAfter`
  // bytes on, top row first), or a grey brush when it is not one bit a pixel
  // or lies past the record.
  metafile::GdiObject monoBrushAt(const ByteView& r, const char* bitmap, size_t bitsAfter) {
    const auto at = offsetOf(r, bitmap);
    if (!at || !r.contains(*at, sizeof(U_BITMAP16))) return makePatternBrush(QImage());
    const int width = r.i16(*at + offsetof(U_BITMAP16, Width)), height = r.i16(*at + offsetof(U_BITMAP16, Height));
    const int stride = r.i16(*at + offsetof(U_BITMAP16, WidthBytes));
    const int planes = r.u8(*at + offsetof(U_BITMAP16, Planes)), bits = r.u8(*at + offsetof(U_BITMAP16, BitsPixel));
    constexpr int kMaxSide = 256;
    if (planes != 1 || bits != 1 || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        stride < (width + 7) / 8 || !r.contains(*at + bitsAfter, uint64_t(stride) * height))
      return makePatternBrush(QImage());
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        image.setPixel(x, y, (r.u8(*at + bitsAfter + size_t(y) * stride + x / 8) >> (7 - x % 8)) & 1);
    return makeMonoBrush(image);
  }
  void drawText(const ByteView& r, U_POINT16 dst, int16_t length, const char* string, uint16_t options,
                U_RECT16 box, const int16_t* dx = nullptr);
};

void WmfPlayer::drawText(const ByteView& r, U_POINT16 dst, int16_t length, const char* string, uint16_t options,
                         U_RECT16 box, const int16_t* dx) {
  const auto at = offsetOf(r, string);
  if (!at || length < 0 || !r.contains(*at, static_cast<uint64_t>(length))) return;
  const QString s = eightBitText(r.data() + *at, static_cast<size_t>(length));
  // The spacing array, one distance a byte, when it lies inside the record.
  std::vector<double> advances;
  const auto dxAt = offsetOf(r, reinterpret_cast<const char*>(dx));
  if (dx && dxAt && length > 0 && r.contains(*dxAt, uint64_t(length) * 2)) {
    for (int16_t i = 0; i < length; ++i) advances.push_back(r.i16(*dxAt + size_t(i) * 2));
  }
  text(pt(dst), s, options & (U_ETO_OPAQUE | U_ETO_CLIPPED), rect(box), advances);
}

void WmfPlayer::play(const ByteView& r) {
  const char* c = reinterpret_cast<const char*>(r.data());
  U_POINT16 p1{}, p2{}, p3{}, p4{};
  U_RECT16 box{};
  uint16_t mode = 0, u1 = 0, u2 = 0;
  int16_t s1 = 0, s2 = 0;
  uint32_t rop = 0;
  U_COLORREF color{};
  const char* data = nullptr;
  auto colour = [](U_COLORREF c) { return QColor(c.Red, c.Green, c.Blue); };
  switch (r.u8(4)) {
    case U_WMR_SETBKCOLOR:
      if (U_WMRSETBKCOLOR_get(c, &color)) dc().bkColor = colour(color);
      break;
    case U_WMR_SETTEXTCOLOR:
      if (U_WMRSETTEXTCOLOR_get(c, &color)) dc().textColor = colour(color);
      break;
    case U_WMR_SETBKMODE:
      if (U_WMRSETBKMODE_get(c, &mode)) dc().opaqueBackground = mode == U_OPAQUE;
      break;
    case U_WMR_SETROP2:
      if (U_WMRSETROP2_get(c, &mode)) dc().rop2 = mode;
      break;
    case U_WMR_SETSTRETCHBLTMODE:
      if (U_WMRSETSTRETCHBLTMODE_get(c, &mode)) dc().stretchMode = mode;
      break;
    case U_WMR_SETPOLYFILLMODE:
      if (U_WMRSETPOLYFILLMODE_get(c, &mode)) dc().fillRule = mode == U_WINDING ? Qt::WindingFill : Qt::OddEvenFill;
      break;
    case U_WMR_SETTEXTALIGN:
      if (U_WMRSETTEXTALIGN_get(c, &mode)) dc().textAlign = mode;
      break;
    case U_WMR_SETWINDOWORG:
      if (U_WMRSETWINDOWORG_get(c, &p1)) setWindowOrg(pt(p1));
      break;
    case U_WMR_SETWINDOWEXT:
      if (U_WMRSETWINDOWEXT_get(c, &p1)) setWindowExt(pt(p1));
      break;
    case U_WMR_OFFSETWINDOWORG:
      if (U_WMROFFSETWINDOWORG_get(c, &p1)) setWindowOrg(dc().windowOrg + pt(p1));
      break;
    case U_WMR_SCALEWINDOWEXT:
      if (U_WMRSCALEWINDOWEXT_get(c, &p1, &p2) && p1.x != 0 && p1.y != 0)
        setWindowExt(QPointF(dc().windowExt.x() * p2.x / p1.x, dc().windowExt.y() * p2.y / p1.y));
      break;
    case U_WMR_MOVETO:
      if (U_WMRMOVETO_get(c, &p1)) moveTo(pt(p1));
      break;
    case U_WMR_LINETO:
      if (U_WMRLINETO_get(c, &p1)) lineTo(pt(p1));
      break;
    case U_WMR_EXCLUDECLIPRECT:
      if (U_WMREXCLUDECLIPRECT_get(c, &box)) excludeClip(rect(box));
      break;
    case U_WMR_INTERSECTCLIPRECT:
      if (U_WMRINTERSECTCLIPRECT_get(c, &box)) intersectClip(rect(box));
      break;
    case U_WMR_ARC:
      if (U_WMRARC_get(c, &p1, &p2, &box)) arc(rect(box), pt(p1), pt(p2), ArcKind::Arc);
      break;
    case U_WMR_PIE:
      if (U_WMRPIE_get(c, &p1, &p2, &box)) arc(rect(box), pt(p1), pt(p2), ArcKind::Pie);
      break;
    case U_WMR_CHORD:
      if (U_WMRCHORD_get(c, &p1, &p2, &box)) arc(rect(box), pt(p1), pt(p2), ArcKind::Chord);
      break;
    case U_WMR_ELLIPSE:
      if (U_WMRELLIPSE_get(c, &box)) ellipse(rect(box));
      break;
    case U_WMR_RECTANGLE:
      if (U_WMRRECTANGLE_get(c, &box)) rectangle(rect(box));
      break;
    case U_WMR_ROUNDRECT:
      if (U_WMRROUNDRECT_get(c, &s1, &s2, &box)) roundRect(rect(box), QSizeF(s1, s2));
      break;
    case U_WMR_PATBLT:
      if (U_WMRPATBLT_get(c, &p1, &p2, &rop)) patBlt(QRectF(pt(p1), QSizeF(p2.x, p2.y)), rop);
      break;
    case U_WMR_SETPIXEL:
      if (U_WMRSETPIXEL_get(c, &color, &p1)) setPixel(pt(p1), colour(color));
      break;
    case U_WMR_SAVEDC: saveDc(); break;
    case U_WMR_RESTOREDC:
      if (U_WMRRESTOREDC_get(c, &s1)) restoreDc(s1);
      break;
    case U_WMR_POLYGON:
    case U_WMR_POLYLINE: {
      QPolygonF pts;
      const bool ok = r.u8(4) == U_WMR_POLYGON ? U_WMRPOLYGON_get(c, &u1, &data) : U_WMRPOLYLINE_get(c, &u1, &data);
      if (!ok || !points(r, data, u1, pts)) break;
      if (r.u8(4) == U_WMR_POLYGON) polygon(pts);
      else polyline(pts, false);
      break;
    }
    case U_WMR_POLYPOLYGON: {
      const uint16_t* counts = nullptr;
      if (!U_WMRPOLYPOLYGON_get(c, &u1, &counts, &data)) break;
      const auto countsAt = offsetOf(r, reinterpret_cast<const char*>(counts));
      if (!countsAt || !r.contains(*countsAt, uint64_t(u1) * 2)) break;
      std::vector<QPolygonF> polys;
      const char* next = data;
      bool ok = true;
      for (uint16_t i = 0; i < u1 && ok; ++i) {
        const uint16_t n = r.u16(*countsAt + size_t(i) * 2);
        QPolygonF pts;
        ok = points(r, next, n, pts);
        if (ok) next += size_t(n) * 4;
        polys.push_back(std::move(pts));
      }
      if (ok) polyPolygon(polys);
      break;
    }
    case U_WMR_TEXTOUT: {
      // libuemf reads the position behind the string without looking at the
      // record's size: the string (padded to a word) and the position must
      // lie within the record first.
      constexpr size_t lengthAt = 6, stringAt = 8;
      if (!r.contains(lengthAt, 2)) break;
      const int16_t length = r.i16(lengthAt);
      if (length < 0 || !r.contains(stringAt, ((uint64_t(length) + 1) & ~uint64_t(1)) + 4)) break;
      if (U_WMRTEXTOUT_get(c, &p1, &s1, &data)) drawText(r, p1, s1, data, 0, box);
      break;
    }
    case U_WMR_EXTTEXTOUT: {
      const int16_t* dx = nullptr;
      if (U_WMREXTTEXTOUT_get(c, &p1, &s1, &mode, &data, &dx, &box)) drawText(r, p1, s1, data, mode, box, dx);
      break;
    }
    case U_WMR_SELECTOBJECT:
      if (U_WMRSELECTOBJECT_get(c, &u1)) selectObject(u1);
      break;
    case U_WMR_DELETEOBJECT:
      if (U_WMRDELETEOBJECT_get(c, &u1)) deleteObject(u1);
      break;
    case U_WMR_CREATEPENINDIRECT: {
      U_PEN pen{};
      if (!U_WMRCREATEPENINDIRECT_get(c, &pen)) break;
      storeObjectInFreeSlot(makePen(pen.Style, static_cast<int16_t>(pen.Widthw[0]), colour(pen.Color)));
      break;
    }
    case U_WMR_CREATEBRUSHINDIRECT: {
      U_WLOGBRUSH brush{};
      const auto at = U_WMRCREATEBRUSHINDIRECT_get(c, &data) ? offsetOf(r, data) : std::nullopt;
      if (!at || !r.contains(*at, sizeof brush)) {
        storeObjectInFreeSlot(makeBrush(0, QColor(Qt::black), 0));
        break;
      }
      std::memcpy(&brush, r.data() + *at, sizeof brush);
      storeObjectInFreeSlot(makeBrush(brush.Style, colour(brush.Color), brush.Hatch));
      break;
    }
    case U_WMR_CREATEFONTINDIRECT: {
      const auto at = U_WMRCREATEFONTINDIRECT_get(c, &data) ? offsetOf(r, data) : std::nullopt;
      GdiObject font;
      font.type = GdiObject::Type::Font;
      constexpr size_t faceAt = offsetof(U_FONT, FaceName);
      if (at && r.contains(*at, faceAt)) {
        QString face;
        for (size_t i = *at + faceAt; i < r.size() && i < *at + faceAt + U_LF_FACESIZE; ++i) {
          const uint8_t ch = r.u8(i);
          if (ch == 0) break;
          face.append(QChar(ch));
        }
        font.font = makeFont(r.i16(*at + offsetof(U_FONT, Height)), r.i16(*at + offsetof(U_FONT, Width)),
                             r.i16(*at + offsetof(U_FONT, Escapement)),
                             r.i16(*at + offsetof(U_FONT, Weight)), r.u8(*at + offsetof(U_FONT, Italic)),
                             r.u8(*at + offsetof(U_FONT, Underline)), r.u8(*at + offsetof(U_FONT, StrikeOut)), face,
                             r.u8(*at + offsetof(U_FONT, CharSet)));
        font.font.pitchAndFamily = r.u8(*at + offsetof(U_FONT, PitchAndFamily));
      }
      storeObjectInFreeSlot(font);
      break;
    }
    case U_WMR_DIBCREATEPATTERNBRUSH: {
      const char* bm16 = nullptr;
      QImage image;
      // Whatever its style says (libuemf takes BS_PATTERN's for a device
      // bitmap), what follows is a DIB with its own colours.
      if (U_WMRDIBCREATEPATTERNBRUSH_get(c, &u1, &u2, &bm16, &data) && (data || bm16))
        image = dibAt(r, data ? data : bm16);
      storeObjectInFreeSlot(makePatternBrush(image));
      break;
    }
    case U_WMR_CREATEPATTERNBRUSH: {
      // A device bitmap's header (14 bytes with its unused bits pointer), 18
      // bytes the format leaves unused, then the bits, drawn in the text and
      // background colours.
      constexpr size_t headerAt = 6;
      if (r.contains(headerAt, sizeof(U_BITMAP16)))
        storeObjectInFreeSlot(monoBrushAt(r, c + headerAt, sizeof(U_BITMAP16) + 4 + 18));
      else
        storeObjectInFreeSlot(makePatternBrush(QImage()));
      break;
    }
    case U_WMR_CREATEPALETTE:
    case U_WMR_CREATEREGION:
    case U_WMR_CREATEBITMAPINDIRECT:
    case U_WMR_CREATEBITMAP: {
      GdiObject other;
      other.type = GdiObject::Type::Other;
      storeObjectInFreeSlot(other);
      break;
    }
    case U_WMR_DIBSTRETCHBLT:
      if (U_WMRDIBSTRETCHBLT_get(c, &p1, &p2, &p3, &p4, &rop, &data)) {
        const QRectF dest(pt(p1), QSizeF(p2.x, p2.y));
        if (data) drawBitmap(dest, dibAt(r, data), QRectF(pt(p3), QSizeF(p4.x, p4.y)), rop, bottomUpAt(r, data));
        else patBlt(dest, rop);
      }
      break;
    case U_WMR_DIBBITBLT:
      if (U_WMRDIBBITBLT_get(c, &p1, &p2, &p3, &rop, &data)) {
        const QRectF dest(pt(p1), QSizeF(p2.x, p2.y));
        if (data) drawBitmap(dest, dibAt(r, data), QRectF(pt(p3), QSizeF(p2.x, p2.y)), rop, bottomUpAt(r, data));
        else patBlt(dest, rop);
      }
      break;
    case U_WMR_STRETCHDIB:
      if (U_WMRSTRETCHDIB_get(c, &p1, &p2, &p3, &p4, &u1, &rop, &data) && data && u1 == U_DIB_RGB_COLORS)
        drawBitmap(QRectF(pt(p1), QSizeF(p2.x, p2.y)), dibAt(r, data), QRectF(pt(p3), QSizeF(p4.x, p4.y)), rop,
                   bottomUpAt(r, data));
      break;
    case U_WMR_SETDIBTODEV:
      if (U_WMRSETDIBTODEV_get(c, &p1, &p2, &p3, &u1, &u2, &mode, &data) && data && u1 == U_DIB_RGB_COLORS)
        drawBitmap(QRectF(pt(p1), QSizeF(p2.x, p2.y)), dibAt(r, data), QRectF(pt(p3), QSizeF(p2.x, p2.y)),
                   U_SRCCOPY, bottomUpAt(r, data));
      break;
    default: break;  // escapes, palettes, regions and the rest draw nothing
  }
}

void WmfPicture::draw(QPainter& painter, const QRectF& target) const {
  if (target.isEmpty() || frame_.width() == 0 || frame_.height() == 0) return;
  const QTransform deviceToTarget =
      QTransform::fromTranslate(-frame_.left(), -frame_.top()) *
      QTransform::fromScale(target.width() / frame_.width(), target.height() / frame_.height()) *
      QTransform::fromTranslate(target.left(), target.top());
  WmfPlayer player(painter, target, deviceToTarget, frame_, objects_);
  const auto* base = reinterpret_cast<const uint8_t*>(bytes_.constData());
  for (uint32_t offset : records_) {
    const ByteView all(base + offset, static_cast<size_t>(bytes_.size()) - offset);
    player.play(all.sub(0, uint64_t(all.u32(0)) * 2));
  }
}

bool drawsSomething(uint8_t type) {
  switch (type) {
    case U_WMR_LINETO: case U_WMR_ARC: case U_WMR_ELLIPSE: case U_WMR_FLOODFILL: case U_WMR_PIE:
    case U_WMR_RECTANGLE: case U_WMR_ROUNDRECT: case U_WMR_PATBLT: case U_WMR_SETPIXEL: case U_WMR_TEXTOUT:
    case U_WMR_BITBLT: case U_WMR_STRETCHBLT: case U_WMR_POLYGON: case U_WMR_POLYLINE: case U_WMR_FILLREGION:
    case U_WMR_FRAMEREGION: case U_WMR_PAINTREGION: case U_WMR_CHORD: case U_WMR_EXTTEXTOUT:
    case U_WMR_SETDIBTODEV: case U_WMR_POLYPOLYGON: case U_WMR_DIBBITBLT: case U_WMR_DIBSTRETCHBLT:
    case U_WMR_STRETCHDIB: case U_WMR_EXTFLOODFILL:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::shared_ptr<const Picture> loadWmf(const QByteArray& bytes, const QString& name) {
  const auto* base = reinterpret_cast<const uint8_t*>(bytes.constData());
  const ByteView file(base, static_cast<size_t>(bytes.size()));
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
  if (box.width() == 0 || box.height() == 0) throwInvalid(name, QStringLiteral("leerer Bildrahmen"));
  if (inch == 0) throwInvalid(name, QStringLiteral("keine Einheiten je Zoll angegeben"));

  U_WMRPLACEABLE placeable{};
  U_WMRHEADER header{};
  const int headerBytes = wmfheader_get(bytes.constData(), bytes.constData() + bytes.size(), &placeable, &header);
  if (headerBytes <= 0 || static_cast<size_t>(headerBytes) != kPlaceableSize + kHeaderSize ||
      (header.iType != 1 && header.iType != 2) || header.Size16w != 9)
    throwInvalid(name, QStringLiteral("ungültiger WMF-Kopf"));

  std::vector<uint32_t> records;
  uint64_t offset = kPlaceableSize + kHeaderSize;
  bool ended = false, drawing = false;
  std::optional<QPointF> windowOrg, windowExt;
  const char* end = bytes.constData() + bytes.size();
  while (offset < file.size()) {
    if (file.size() - offset < 6) throwInvalid(name, recordAt(offset) + QStringLiteral(" ist abgeschnitten"));
    const uint64_t size = uint64_t(file.u32(offset)) * 2;
    const uint8_t type = file.u8(offset + 4);
    if (size < 6)
      throwInvalid(name, recordAt(offset, U_wmr_names(type)) + QStringLiteral(" hat eine ungültige Länge"));
    if (size > file.size() - offset)
      throwInvalid(name, recordAt(offset, U_wmr_names(type)) + QStringLiteral(" reicht über das Dateiende hinaus"));
    const char* record = bytes.constData() + offset;
    if (U_WMRRECSAFE_get(record, end) != size)
      throwInvalid(name, recordAt(offset, U_wmr_names(type)) + QStringLiteral(" ist beschädigt"));
    if (type == U_WMR_EOF) {
      ended = true;
      break;
    }
    U_POINT16 p{};
    if (type == U_WMR_SETWINDOWORG && !windowOrg && U_WMRSETWINDOWORG_get(record, &p)) windowOrg = QPointF(p.x, p.y);
    if (type == U_WMR_SETWINDOWEXT && !windowExt && U_WMRSETWINDOWEXT_get(record, &p) && p.x != 0 && p.y != 0)
      windowExt = QPointF(p.x, p.y);
    records.push_back(static_cast<uint32_t>(offset));
    drawing = drawing || drawsSomething(type);
    offset += size;
  }
  if (!ended) throwInvalid(name, QStringLiteral("der Ende-Datensatz fehlt"));
  if (!drawing) throwInvalid(name, QStringLiteral("die Datei enthält keine Zeichnung"));

  // The window the file first sets is its drawing's frame; without one the
  // placeable box is.
  QRectF frame = box;
  if (windowExt) {
    const QPointF org = windowOrg.value_or(QPointF(0, 0));
    frame = QRectF(org.x(), org.y(), windowExt->x(), windowExt->y());
  } else if (windowOrg) {
    frame.moveTopLeft(*windowOrg);
  }
  const QSize size(
      std::clamp(static_cast<int>(std::lround(std::fabs(box.width()) * 96.0 / inch)), 1, 16384),
      std::clamp(static_cast<int>(std::lround(std::fabs(box.height()) * 96.0 / inch)), 1, 16384));
  return std::make_shared<WmfPicture>(bytes, std::move(records), frame, size, header.nObjects);
}

}  // namespace media
