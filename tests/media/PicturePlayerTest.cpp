// Replaying metafile records: mapping modes, world transforms, saved states,
// clipping, paths, bitmaps and the object table, each checked by where a red
// square lands; and hostile records, after which drawing goes on unharmed.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <cmath>
#include <functional>
#include <limits>

#include "PictureFixtures.h"
#include "media/picture/Picture.h"

namespace {

using media::Picture;
using picture_test::EmfBuilder;
using picture_test::render;

const U_COLORREF kRed = U_RGB(255, 0, 0);
const U_COLORREF kBlue = U_RGB(0, 0, 255);

// Takes edges, not a size: R(10, 10, 50, 50) is the box from 10 to 50 both ways, 40 units wide and
// high. Right and bottom are exclusive in the filled areas checked below, so its last pixel is 49.
U_RECTL R(int l, int t, int r, int b) { return rectl_set(point32_set(l, t), point32_set(r, b)); }

// Each case draws a red square that should cover (10,10)-(50,50) of the
// 100 x 100 target, however its records get there.
struct EmfCase {
  // In the EMF suites the label also becomes the test's name once its other characters are turned
  // into underscores, so two labels in one table must still differ after that change, or
  // googletest refuses the duplicate name.
  const char* label;
  std::function<void(EmfBuilder&)> records;
};

// Googletest finds this by argument-dependent lookup when it reports a parameter. Without it a
// failing case would be shown as the raw bytes of the struct, since a std::function cannot be
// printed.
void PrintTo(const EmfCase& c, std::ostream* os) { *os << c.label; }

// Draws with no pen, so that no outline adds pixels beyond the filled area. It creates its brush
// under index 1, which a case calling it last must be ready to have taken over.
void redSquare(EmfBuilder& e) { e.noPen().brush(1, kRed).rect(10, 10, 50, 50); }

// Builds the bitmap, wraps it in an EMR_STRETCHDIBITS record and returns a copy of the record's
// bytes, ready for EmfBuilder::raw. The whole bitmap is the source, so the scale is destW / bmpW
// across and destH / bmpH down.
QByteArray stretchDibRed(int destL, int destT, int destW, int destH, int bmpW, int bmpH) {
  // A 24-bit bitmap, all red, with rows padded to four bytes.
  const int stride = (bmpW * 3 + 3) / 4 * 4;
  // The zero fill leaves blue, green and the padding at 0. For a width of 2 a row holds 6 bytes of
  // pixels and the stride comes to (6 + 3) / 4 * 4 = 8.
  QByteArray px(stride * bmpH, '\0');
  // Pixels are stored blue, green, red, so the byte at offset 2 of each is the red one.
  for (int y = 0; y < bmpH; ++y)
    for (int x = 0; x < bmpW; ++x) px[y * stride + x * 3 + 2] = char(255);
  U_BITMAPINFOHEADER bih = bitmapinfoheader_set(bmpW, bmpH, 1, 24, U_BI_RGB, px.size(), 0, 0, 0, 0);
  // No colour table is passed, because a 24-bit bitmap holds its colours in the pixels. The result
  // is heap memory that belongs to the caller and is freed once the record has been built from it.
  PU_BITMAPINFO bmi = bitmapinfo_set(bih, nullptr);
  char* rec = U_EMRSTRETCHDIBITS_set(R(destL, destT, destL + destW, destT + destH), point32_set(destL, destT),
                                     point32_set(destW, destH), point32_set(0, 0), point32_set(bmpW, bmpH),
                                     U_DIB_RGB_COLORS, U_SRCCOPY, bmi, px.size(), px.data());
  std::free(bmi);
  // An EMF record starts with its type and then its size in bytes, four bytes each, so the size is
  // at offset 4. It is copied out with memcpy because the record is a plain char buffer.
  uint32_t size;
  std::memcpy(&size, rec + 4, 4);
  // QByteArray takes a deep copy here, which is what allows the record to be freed on the next
  // line.
  QByteArray out(rec, size);
  std::free(rec);
  return out;
}

// A 1 x 2 bottom-up DIB: the first stored row (the bottom one) red, the top
// one blue. Its lower half, source rectangle (0,0)-(1,1), is the red row.
QByteArray stretchDibLowerRow() {
  // One 24-bit pixel takes 3 bytes and is padded to 4, so two rows make 8 bytes and the second
  // stored row starts at byte 4.
  QByteArray px(8, '\0');
  px[2] = char(255);  // bottom row: blue, green, red
  px[4] = char(255);  // top row: blue
  U_BITMAPINFOHEADER bih = bitmapinfoheader_set(1, 2, 1, 24, U_BI_RGB, px.size(), 0, 0, 0, 0);
  PU_BITMAPINFO bmi = bitmapinfo_set(bih, nullptr);
  // The source is 1 x 1 at (0,0), stretched to 40 x 40. A renderer that counts the source from the
  // top row would pick the blue pixel, and the square would come out blue instead of red.
  char* rec = U_EMRSTRETCHDIBITS_set(R(10, 10, 50, 50), point32_set(10, 10), point32_set(40, 40), point32_set(0, 0),
                                     point32_set(1, 1), U_DIB_RGB_COLORS, U_SRCCOPY, bmi, px.size(), px.data());
  std::free(bmi);
  uint32_t size;
  std::memcpy(&size, rec + 4, 4);
  QByteArray out(rec, size);
  std::free(rec);
  return out;
}

// Two points inside and three outside are enough to pin the square down. (12,48) lies two pixels
// from the left and bottom edges, so a shifted or shrunken square misses it; the white points to
// the right, below and diagonally catch one that is too large or was left unclipped. Errors of a
// pixel at the edges pass.
void expectRedSquare(const QImage& image) {
  EXPECT_EQ(image.pixel(30, 30), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(12, 48), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(70, 70), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(30, 70), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(70, 30), qRgb(255, 255, 255));
}

class EmfReplay : public ::testing::TestWithParam<EmfCase> {};

// The case's records go through the builder into a complete metafile, the loader and the renderer,
// so a case fails if the file is refused as well as if it is drawn wrongly.
TEST_P(EmfReplay, RedSquareLandsInTheTopLeftQuarter) {
  EmfBuilder emf;
  GetParam().records(emf);
  const auto picture = Picture::fromBytes(emf.finish(), QStringLiteral("emf"), QStringLiteral("test.emf"));
  expectRedSquare(render(*picture));
}

// After hostile records only the red square drawn last is certain.
class EmfHostile : public ::testing::TestWithParam<EmfCase> {};

// Checks the two inner points of the square and none outside it, because a hostile record may
// rightly have painted the rest of the picture: a bitmap or an ellipse over the whole target is no
// failure here.
TEST_P(EmfHostile, DrawingGoesOnAfterwards) {
  EmfBuilder emf;
  GetParam().records(emf);
  const auto picture = Picture::fromBytes(emf.finish(), QStringLiteral("emf"), QStringLiteral("test.emf"));
  const QImage image = render(*picture);
  EXPECT_EQ(image.pixel(30, 30), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(12, 48), qRgb(255, 0, 0));
}

const EmfCase kMappingCases[] = {
    {"device units", [](EmfBuilder& e) { redSquare(e); }},
    {"anisotropic window onto viewport",
     [](EmfBuilder& e) {
       // The window gives the logical extent and the viewport the device extent, so the scale is
       // 100 / 1000 = 0.1 and the edges 100 and 500 land on 10 and 50.
       e.add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
       e.add(U_EMRSETWINDOWEXTEX_set(sizel_set(1000, 1000)));
       e.add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(100, 100)));
       e.noPen().brush(1, kRed).rect(100, 100, 500, 500);
     }},
    {"anisotropic with y upwards",
     [](EmfBuilder& e) {
       e.add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
       // With the origin at y 1000 and a negative extent, device y is (y - 1000) * 100 / -1000:
       // logical 900 becomes 10 and 500 becomes 50. A renderer that drops the sign of the extent
       // would put the square off the target.
       e.add(U_EMRSETWINDOWORGEX_set(point32_set(0, 1000)));
       e.add(U_EMRSETWINDOWEXTEX_set(sizel_set(1000, -1000)));
       e.add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(100, 100)));
       e.noPen().brush(1, kRed).rect(100, 900, 500, 500);
     }},
    {"isotropic keeps the smaller scale",
     [](EmfBuilder& e) {
       // The extents alone would give a scale of 1 across and 0.1 down. Isotropic mode must use
       // one scale for both axes, the smaller, so 100 and 500 become 10 and 50 across as well;
       // taking the larger one would push the square off the target.
       e.add(U_EMRSETMAPMODE_set(U_MM_ISOTROPIC));
       e.add(U_EMRSETWINDOWEXTEX_set(sizel_set(100, 1000)));
       e.add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(100, 100)));
       e.noPen().brush(1, kRed).rect(100, 100, 500, 500);
     }},
    {"tenths of a millimetre, y upwards",
     [](EmfBuilder& e) {
       // This mode fixes the scale by the reference device's size and takes y upwards, hence the
       // negative y values. 100 units are 10 mm and must land on pixel 10, so the case relies on
       // the fixture's device having one pixel to the millimetre.
       e.add(U_EMRSETMAPMODE_set(U_MM_LOMETRIC));
       e.noPen().brush(1, kRed).rect(100, -100, 500, -500);
     }},
    {"viewport origin",
     [](EmfBuilder& e) {
       // The viewport origin is added in device units after any scaling, so the logical edges 0
       // and 40 become 10 and 50.
       e.add(U_EMRSETVIEWPORTORGEX_set(point32_set(10, 10)));
       e.noPen().brush(1, kRed).rect(0, 0, 40, 40);
     }},
    {"world transform scales",
     [](EmfBuilder& e) {
       e.add(U_EMRSETWORLDTRANSFORM_set(xform_set(2, 0, 0, 2, 0, 0)));
       e.noPen().brush(1, kRed).rect(5, 5, 25, 25);
     }},
    {"world transform modified by a translation",
     [](EmfBuilder& e) {
       // Right multiplication puts the new matrix after the old one: scale first, then move. 0
       // becomes 0 * 2 + 10 = 10 and 20 becomes 50. Multiplied on the left, the move would be
       // doubled too and the square would run from 20 to 60, leaving (12,48) white.
       e.add(U_EMRSETWORLDTRANSFORM_set(xform_set(2, 0, 0, 2, 0, 0)));
       e.add(U_EMRMODIFYWORLDTRANSFORM_set(xform_set(1, 0, 0, 1, 10, 10), U_MWT_RIGHTMULTIPLY));
       e.noPen().brush(1, kRed).rect(0, 0, 20, 20);
     }},
    {"restored state undoes a transform",
     [](EmfBuilder& e) {
       // The transform set between save and restore moves drawing by 500 units, off the target. -1
       // names the most recently saved state, so the square appears only if the transform belongs
       // to what is saved and brought back.
       e.add(U_EMRSAVEDC_set());
       e.add(U_EMRSETWORLDTRANSFORM_set(xform_set(1, 0, 0, 1, 500, 500)));
       e.add(U_EMRRESTOREDC_set(-1));
       redSquare(e);
     }},
    {"intersected clip",
     [](EmfBuilder& e) {
       // The rectangle drawn fills the target, so the clip alone gives the square its edges.
       e.add(U_EMRINTERSECTCLIPRECT_set(R(10, 10, 50, 50)));
       e.noPen().brush(1, kRed).rect(0, 0, 100, 100);
     }},
    {"excluded clip",
     [](EmfBuilder& e) {
       // The two exclusions add up: the first takes away the right half, the second the lower left
       // quarter, and what remains is (0,0)-(50,50). The rectangle starts at 10, which gives the
       // square its upper and left edges.
       e.add(U_EMREXCLUDECLIPRECT_set(R(50, 0, 100, 100)));
       e.add(U_EMREXCLUDECLIPRECT_set(R(0, 50, 50, 100)));
       e.noPen().brush(1, kRed).rect(10, 10, 100, 100);
     }},
    {"filled path",
     [](EmfBuilder& e) {
       const U_POINT16 pts[4] = {{10, 10}, {50, 10}, {50, 50}, {10, 50}};
       e.noPen().brush(1, kRed);
       // Between begin and end the polygon is collected into the path instead of being drawn, and
       // FILLPATH then paints it with the current brush. The brush is chosen before the path is
       // begun.
       e.add(U_EMRBEGINPATH_set());
       e.add(U_EMRPOLYGON16_set(R(10, 10, 50, 50), 4, pts));
       e.add(U_EMRENDPATH_set());
       e.add(U_EMRFILLPATH_set(R(10, 10, 50, 50)));
     }},
    {"stretched bitmap", [](EmfBuilder& e) { e.raw(stretchDibRed(10, 10, 40, 40, 2, 2)); }},
    {"bitmap source counted from the bottom row", [](EmfBuilder& e) { e.raw(stretchDibLowerRow()); }},
    {"selecting a stock brush, then the created one again",
     [](EmfBuilder& e) {
       // Selecting another brush must not drop the created one from the object table: index 1
       // still names the red brush when it is selected again. If the stock brush stayed in use,
       // the square would be black.
       e.noPen().brush(1, kRed);
       e.add(U_EMRSELECTOBJECT_set(U_BLACK_BRUSH));
       e.add(U_EMRSELECTOBJECT_set(1));
       e.rect(10, 10, 50, 50);
     }},
};

// Googletest allows only letters, digits and underscores in a parameter's name, while these labels
// hold spaces and commas, so other characters are replaced: "filled path" becomes "filled_path".
INSTANTIATE_TEST_SUITE_P(Mapping, EmfReplay, ::testing::ValuesIn(kMappingCases), [](const auto& info) {
  std::string n = info.param.label;
  // The cast in the loop below is needed because std::isalnum is undefined for negative values,
  // which a plain char may hold.
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

// Hostile records are accepted at load where libuemf passes them, and drawing
// afterwards still works.
const EmfCase kHostileCases[] = {
    {"saved states far beyond the bound",
     [](EmfBuilder& e) {
       // Far more saves than a real picture nests, then a restore that goes back further than the
       // number of saves, then one with a positive number, which names a saved state by its place
       // instead of counting back. The square must still be drawn in an unchanged state.
       for (int i = 0; i < 20000; ++i) e.add(U_EMRSAVEDC_set());
       e.add(U_EMRRESTOREDC_set(-1000000));
       e.add(U_EMRRESTOREDC_set(7));
       redSquare(e);
     }},
    {"object indexes out of every table",
     [](EmfBuilder& e) {
       // The values sit at the ends of the index range: with the top bit set an index lies among
       // the stock objects, and 0x7FFFFFFF is the largest without it. A table grown to fit such an
       // index would need billions of entries. The square then creates and selects an ordinary
       // object to show that the table still works.
       e.add(U_EMRCREATEBRUSHINDIRECT_set(0xFFFFFFF0u, logbrush_set(U_BS_SOLID, kBlue, 0)));
       e.add(U_EMRCREATEPEN_set(0x7FFFFFFF, logpen_set(U_PS_SOLID, point32_set(1, 0), kBlue)));
       e.add(U_EMRSELECTOBJECT_set(0x7FFFFFFF));
       e.add(U_EMRSELECTOBJECT_set(0x8000FFFFu));
       e.add(U_EMRDELETEOBJECT_set(0xFFFFFFF0u));
       redSquare(e);
     }},
    {"world transform of NaN and infinities",
     [](EmfBuilder& e) {
       // No reset stands between these records and the square, so it lands in place only if none
       // of the three matrices is taken over: not the one of NaN, not the product with an
       // infinity, and not the zero matrix, which maps everything to a point and has no inverse.
       const float nan = std::numeric_limits<float>::quiet_NaN();
       const float inf = std::numeric_limits<float>::infinity();
       e.add(U_EMRSETWORLDTRANSFORM_set(xform_set(nan, 0, 0, nan, 0, 0)));
       e.add(U_EMRMODIFYWORLDTRANSFORM_set(xform_set(inf, 0, 0, 1, 0, 0), U_MWT_LEFTMULTIPLY));
       e.add(U_EMRSETWORLDTRANSFORM_set(xform_set(0, 0, 0, 0, 0, 0)));
       redSquare(e);
     }},
    {"coordinates at the ends of the integer range",
     [](EmfBuilder& e) {
       e.brush(2, kBlue);
       // The box is 4294967294 units wide and high, twice what a signed 32-bit integer holds, so a
       // width worked out in int would overflow.
       e.add(U_EMRELLIPSE_set(R(-2147483647, -2147483647, 2147483647, 2147483647)));
       e.add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
       // One logical unit becomes 2147483647 device units, so the rectangle's corners at 1000
       // units lie about 2 * 10^12 pixels away, beyond 32 bits once scaled.
       e.add(U_EMRSETWINDOWEXTEX_set(sizel_set(1, 1)));
       e.add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(2147483647, 2147483647)));
       e.add(U_EMRRECTANGLE_set(R(-1000, -1000, 1000, 1000)));
       // Back to one unit per pixel. The huge scale would otherwise hold for the red square too,
       // and the points checked would no longer tell anything about it.
       e.add(U_EMRSETMAPMODE_set(U_MM_TEXT));
       redSquare(e);
     }},
    {"bitmap wider than allowed",
     [](EmfBuilder& e) {
       // The bitmap is 5000 pixels wide and one high, with 15000 bytes in its row. Whether it is
       // drawn or left out does not matter here, as the square is painted over it afterwards.
       e.raw(stretchDibRed(0, 0, 100, 100, 5000, 1));
       redSquare(e);
     }},
    {"text squeezed to a sliver a thousand times wider than high",
     [](EmfBuilder& e) {
       // The converted face name is heap memory owned by the caller. It is freed as soon as the
       // LOGFONT is filled, because the name is stored inside that struct.
       uint16_t* face = U_Utf8ToUtf16le("Liberation Sans", 0, nullptr);
       const U_LOGFONT lf = logfont_set(-32, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
                                        U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH, face);
       std::free(face);
       e.add(U_EMREXTCREATEFONTINDIRECTW_set(3, reinterpret_cast<const char*>(&lf), nullptr));
       e.add(U_EMRSELECTOBJECT_set(3));
       // Stretches 60 times across and shrinks to a twentieth down, a ratio of 1200 to 1: the
       // 32-unit font is 1.6 pixels high, and the text's y of 200 comes to 10, inside the picture,
       // so the text is really drawn and not skipped as out of view.
       e.add(U_EMRSETWORLDTRANSFORM_set(xform_set(60, 0, 0, 0.05f, 0, 0)));
       uint16_t text[7] = {'A', 'r', 'i', 'a', 'l', 'W', 'm'};
       uint32_t dx[7] = {16, 16, 16, 16, 16, 16, 16};
       char* et = emrtext_set(point32_set(0, 200), 7, 2, text, U_ETO_NONE, U_RCL_DEF, dx);
       e.add(U_EMREXTTEXTOUTW_set(U_RCL_DEF, U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(et)));
       std::free(et);
       // The identity matrix takes the stretch away again, so that the square below is placed in
       // device units.
       e.add(U_EMRSETWORLDTRANSFORM_set(xform_set(1, 0, 0, 1, 0, 0)));
       redSquare(e);
     }},
    {"path never ended, then filled",
     [](EmfBuilder& e) {
       // With no ENDPATH the path stays open while it is filled, stroked and made the clip, and it
       // is empty as well. The square is visible only if it is neither collected into that open
       // path nor cut away by a clip made from it.
       e.add(U_EMRBEGINPATH_set());
       e.add(U_EMRFILLPATH_set(R(0, 0, 0, 0)));
       e.add(U_EMRSTROKEPATH_set(R(0, 0, 0, 0)));
       e.add(U_EMRSELECTCLIPPATH_set(U_RGN_AND));
       e.add(U_EMRSELECTCLIPPATH_set(U_RGN_COPY));
       redSquare(e);
     }},
};

INSTANTIATE_TEST_SUITE_P(Hostile, EmfHostile, ::testing::ValuesIn(kHostileCases), [](const auto& info) {
  std::string n = info.param.label;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

// ---- WMF ------------------------------------------------------------------------

// A placeable WMF whose box is (0,0)-(100,100) at 96 units per inch.
QByteArray placeableWmf(const std::vector<char*>& records, uint16_t objects) {
  // Takes ownership of the records: each is copied into the body and freed here, so a caller must
  // pass heap blocks and must not use them again. `objects` is the number of object slots the
  // header declares, which the tests set to the most objects alive at one time.
  QByteArray body;
  for (char* r : records) {
    body.append(r, U_wmr_size(reinterpret_cast<U_METARECORD*>(r)));
    std::free(r);
  }
  // The closing record is three 16-bit words long, hence the 6 bytes.
  char* eof = U_WMREOF_set();
  body.append(eof, 6);
  std::free(eof);
  // Two headers precede the records: the placeable one of 22 bytes and the standard one of 18.
  // Offsets below 22 belong to the first. Fields not written stay zero, among them the box's left
  // and top at 6 and 8.
  QByteArray out(22 + 18, '\0');
  auto put16 = [&](int at, uint16_t v) { std::memcpy(out.data() + at, &v, 2); };
  auto put32 = [&](int at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
  put32(0, 0x9AC6CDD7);
  put16(10, 100);
  put16(12, 100);
  put16(14, 96);
  // The placeable header's checksum is the exclusive or of its first ten words, bytes 0 to 19. It
  // must be worked out after those fields are filled in, and a change to the box or the units
  // needs no other step.
  uint16_t sum = 0;
  for (int i = 0; i < 10; ++i) {
    uint16_t w;
    std::memcpy(&w, out.constData() + i * 2, 2);
    sum ^= w;
  }
  put16(20, sum);
  put16(22, 1);
  put16(24, 9);
  put16(26, 0x300);
  // WMF sizes are counted in 16-bit words. This one covers the standard header and the records,
  // not the placeable header before them.
  put32(28, (18 + body.size()) / 2);
  put16(32, objects);
  put32(34, 64);
  return out + body;
}

// WMF create records carry no index; each object takes the lowest free slot. Deleting slot 0 makes
// the red brush land there, so selecting 0 gives red, and the pen then takes 2 because 1 is still
// in use. Numbering objects without reuse would leave slot 0 empty. The window of 1000 units
// covers the 100-unit box, so 100 and 500 become 10 and 50.
TEST(WmfReplay, WindowMapsOntoTheBoxAndCreatedObjectsFillTheLowestFreeSlot) {
  const std::vector<char*> records = {
      U_WMRSETWINDOWORG_set(point16_set(0, 0)),
      U_WMRSETWINDOWEXT_set(point16_set(1000, 1000)),
      U_WMRCREATEBRUSHINDIRECT_set(U_WLOGBRUSH_set(U_BS_SOLID, kBlue, 0)),  // slot 0
      U_WMRCREATEBRUSHINDIRECT_set(U_WLOGBRUSH_set(U_BS_SOLID, kBlue, 0)),  // slot 1
      U_WMRDELETEOBJECT_set(0),
      U_WMRCREATEBRUSHINDIRECT_set(U_WLOGBRUSH_set(U_BS_SOLID, kRed, 0)),  // slot 0 again
      U_WMRCREATEPENINDIRECT_set(U_PEN_set(U_PS_NULL, 0, kRed)),           // slot 2
      U_WMRSELECTOBJECT_set(0),
      U_WMRSELECTOBJECT_set(2),
      U_WMRRECTANGLE_set(U_RECT16_set(point16_set(100, 100), point16_set(500, 500))),
  };
  const auto picture = Picture::fromBytes(placeableWmf(records, 3), QStringLiteral("wmf"), QStringLiteral("t.wmf"));
  EXPECT_EQ(picture->size(), QSize(100, 100));
  expectRedSquare(render(*picture));
}

TEST(WmfReplay, PolygonCountBeyondItsRecordDrawsNothingButTheRest) {
  const U_POINT16 pts[3] = {{0, 0}, {100, 0}, {0, 100}};
  // After the record's size (4 bytes) and function (2 bytes) the point count stands at offset 6.
  // It is overwritten with 60000 while the record holds 3 points; read as a signed 16-bit number
  // it would even be negative, -5536.
  char* poly = U_WMRPOLYGON_set(3, pts);
  const uint16_t huge = 60000;
  std::memcpy(poly + 6, &huge, 2);
  const std::vector<char*> records = {
      U_WMRCREATEBRUSHINDIRECT_set(U_WLOGBRUSH_set(U_BS_SOLID, kBlue, 0)),
      U_WMRSELECTOBJECT_set(0),
      poly,
      U_WMRCREATEBRUSHINDIRECT_set(U_WLOGBRUSH_set(U_BS_SOLID, kRed, 0)),
      U_WMRSELECTOBJECT_set(1),
      U_WMRCREATEPENINDIRECT_set(U_PEN_set(U_PS_NULL, 0, kRed)),
      U_WMRSELECTOBJECT_set(2),
      U_WMRRECTANGLE_set(U_RECT16_set(point16_set(10, 10), point16_set(50, 50))),
  };
  const auto picture = Picture::fromBytes(placeableWmf(records, 3), QStringLiteral("wmf"), QStringLiteral("t.wmf"));
  expectRedSquare(render(*picture));
}

}  // namespace

namespace {

TEST(EmfBudget, DrawingStopsAfterTheBoundedNumberOfOperations) {
  EmfBuilder emf;
  // With neither pen nor brush the rectangles leave no mark, yet they count as operations. The
  // white pixel at the end therefore shows that the later square was dropped, not that it was
  // painted over.
  emf.noPen().add(U_EMRSELECTOBJECT_set(U_NULL_BRUSH));
  char* rect = U_EMRRECTANGLE_set(R(0, 0, 1, 1));
  // The record is 24 bytes long: 8 of type and size and 16 for the rectangle. Its bytes are
  // repeated 500001 times below, about 12 MB, which is why the space is reserved beforehand.
  QByteArray one(rect, 24);
  std::free(rect);
  QByteArray many;
  many.reserve(one.size() * 500001);
  for (int i = 0; i < 500001; ++i) many.append(one);
  emf.raw(many);
  redSquare(emf);
  const auto picture = Picture::fromBytes(emf.finish(), QStringLiteral("emf"), QStringLiteral("viel.emf"));
  // The square comes after half a million painted primitives and is dropped.
  EXPECT_EQ(render(*picture).pixel(30, 30), qRgb(255, 255, 255));
}

}  // namespace

namespace {

// A red "T", 40 pixels high, at (50, 50) with the given alignment.
struct TextCase {
  // Used unchanged as the test's name, so it may hold letters, digits and underscores only.
  const char* label;
  uint32_t align;
  bool yUp;       // drawn under tenths of a millimetre (y upwards) instead of pixels
  QRect inkArea;  // where all the ink must be
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.label; }

// An EMR_EXTTEXTOUTA/W record (libuemf's, whose offDx field follows the
// rectangle) without its spacing array: the offset points past the record,
// so the face lays the characters out.
char* withoutSpacing(char* record) {
  // Changes the record in place and hands the same pointer back, so it can wrap a writer's call
  // while ownership passes on to whoever takes the result. The offset written equals the record's
  // own size, the first byte past its end.
  uint32_t size;
  std::memcpy(&size, record + 4, 4);
  std::memcpy(record + offsetof(U_EMREXTTEXTOUTW, emrtext) + sizeof(U_EMRTEXT) + sizeof(U_RECTL), &size, 4);
  return record;
}

// Writes one letter with its reference point at (50,50) in pixels. In the y-up case the same point
// is (500,-500) in tenths of a millimetre and the height 400 units, so the two systems should give
// the same letter in the same place.
QByteArray textEmf(const TextCase& c) {
  EmfBuilder e;
  int x = 50, y = 50, height = 40;
  if (c.yUp) {
    e.add(U_EMRSETMAPMODE_set(U_MM_LOMETRIC));
    x = 500, y = -500, height = 400;
  }
  uint16_t* face = U_Utf8ToUtf16le("Liberation Sans", 0, nullptr);
  // The height is passed as a negative number, which asks for an em of that size rather than a
  // character cell.
  const U_LOGFONT lf = logfont_set(-height, 0, 0, 0, U_FW_BOLD, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
                                   U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH, face);
  std::free(face);
  e.add(U_EMREXTCREATEFONTINDIRECTW_set(3, reinterpret_cast<const char*>(&lf), nullptr));
  e.add(U_EMRSELECTOBJECT_set(3));
  e.add(U_EMRSETBKMODE_set(U_TRANSPARENT));
  e.add(U_EMRSETTEXTCOLOR_set(kRed));
  e.add(U_EMRSETTEXTALIGN_set(c.align));
  uint16_t text[1] = {'T'};
  // The writer wants a spacing array, but withoutSpacing makes its offset useless, so this value
  // does not decide where the letter goes.
  uint32_t dx[1] = {static_cast<uint32_t>(height / 2)};
  char* et = emrtext_set(point32_set(x, y), 1, 2, text, U_ETO_NONE, U_RCL_DEF, dx);
  e.add(withoutSpacing(U_EMREXTTEXTOUTW_set(U_RCL_DEF, U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(et))));
  std::free(et);
  return e.finish();
}

class EmfText : public ::testing::TestWithParam<TextCase> {};

TEST_P(EmfText, LandsByItsAlignmentAndStaysUpright) {
  const auto picture = Picture::fromBytes(textEmf(GetParam()), QStringLiteral("emf"), QStringLiteral("t.emf"));
  const QImage image = render(*picture);
  QRect ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // The thresholds take strongly red pixels and leave out the pale ones that smoothing puts on
      // the edges of the letter, so the box found is that of the solid ink.
      const QRgb p = image.pixel(x, y);
      if (qRed(p) > 200 && qGreen(p) < 120) ink |= QRect(x, y, 1, 1);
    }
  // Stops here if nothing was drawn. An empty box would make the later checks meaningless, and the
  // row widths would be read from no row at all.
  ASSERT_FALSE(ink.isEmpty()) << "no text drawn";
  EXPECT_TRUE(GetParam().inkArea.contains(ink))
      << "ink at " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
  // Upright: the bar of the T is the widest row, at the top.
  auto rowWidth = [&](int y) {
    // Counts the inked pixels of one row between the sides of the ink; the bool of the comparison
    // is added as 0 or 1.
    int n = 0;
    for (int x = ink.left(); x <= ink.right(); ++x)
      n += qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 120;
    return n;
  };
  // Two rows in from either end avoids the smoothed edge rows. Near the top lies the bar, near the
  // bottom the stem, which is less than half as wide. A letter drawn upside down, as a y-up
  // mapping can cause, has them the other way round and fails.
  EXPECT_GT(rowWidth(ink.top() + 2), 2 * rowWidth(ink.bottom() - 2));
}

// The areas lie around the reference point (50,50) with a pixel to spare. Left begins at x 49,
// right ends at 11 + 40 - 1 = 50, the baseline and bottom cases end at y 50. An alignment that is
// ignored moves the ink out of its area.
INSTANTIATE_TEST_SUITE_P(
    Alignment, EmfText,
    ::testing::Values(TextCase{"left_top", U_TA_LEFT | U_TA_TOP, false, QRect(49, 49, 40, 45)},
                      TextCase{"right_top", U_TA_RIGHT | U_TA_TOP, false, QRect(11, 49, 40, 45)},
                      TextCase{"center_baseline", U_TA_CENTER | U_TA_BASELINE, false, QRect(30, 15, 41, 36)},
                      TextCase{"left_bottom_y_up", U_TA_LEFT | U_TA_BOTTOM, true, QRect(49, 5, 40, 46)}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace

// ---- files of other programs ------------------------------------------------------

namespace {

// Takes a record from libuemf, copies as many bytes as its size field at offset 4 says, and frees
// it; the pointer must not be used afterwards. Needed where a test wants to alter a record or pass
// it to EmfBuilder::raw.
QByteArray recordBytes(char* record) {
  uint32_t size;
  std::memcpy(&size, record + 4, 4);
  QByteArray out(record, size);
  std::free(record);
  return out;
}

// Creates a bold font under `index` and selects it. The index must not be one the same test uses
// for a brush or pen, since EMF objects share one table. A negative height makes `height` the size
// of the em.
void font(EmfBuilder& e, uint32_t index, int height) {
  uint16_t* face = U_Utf8ToUtf16le("Liberation Sans", 0, nullptr);
  const U_LOGFONT lf = logfont_set(-height, 0, 0, 0, U_FW_BOLD, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
                                   U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH, face);
  std::free(face);
  e.add(U_EMREXTCREATEFONTINDIRECTW_set(index, reinterpret_cast<const char*>(&lf), nullptr));
  e.add(U_EMRSELECTOBJECT_set(index));
}

// Text with the spacing array `dx` (one distance a character), or without one.
char* textW(int x, int y, const char* utf8, uint32_t options = U_ETO_NONE, std::vector<uint32_t> dx = {},
            U_RECTL rect = U_RCL_DEF) {
  size_t n = 0;
  uint16_t* text = U_Utf8ToUtf16le(utf8, 0, &n);
  const bool spaced = !dx.empty();
  dx.resize(n, 20);
  char* et = emrtext_set(point32_set(x, y), uint32_t(n), 2, text, options, rect, dx.data());
  std::free(text);
  char* record = U_EMREXTTEXTOUTW_set(U_RCL_DEF, U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(et));
  std::free(et);
  // Without spacing the filled array is still in the record, but its offset is pointed past the
  // end so that it goes unused.
  return spaced ? record : withoutSpacing(record);
}

// Pixels of the image that match `pick`, as a bounding box and a count.
struct Ink {
  QRect box;
  int count = 0;
};
// `box` is the smallest rectangle around the matching pixels and stays empty when there are none,
// with `count` 0. Tests that compare two renderings ask for a minimum count first, since two blank
// pictures are equal too.
Ink inkOf(const QImage& image, const std::function<bool(QRgb)>& pick) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (pick(image.pixel(x, y))) {
        ink.box |= QRect(x, y, 1, 1);
        ++ink.count;
      }
  return ink;
}
// The gaps in the thresholds leave out smoothed edge pixels: half-covered red over white is about
// (255,128,128), whose green is above 120.
bool reddish(QRgb p) { return qRed(p) > 200 && qGreen(p) < 120 && qBlue(p) < 120; }
bool bluish(QRgb p) { return qBlue(p) > 200 && qRed(p) < 120 && qGreen(p) < 120; }

QImage drawEmf(const QByteArray& bytes, QSize size = QSize(100, 100)) {
  return render(*Picture::fromBytes(bytes, QStringLiteral("emf"), QStringLiteral("t.emf")), size);
}

TEST(OtherPrograms, TransparentTextAfterAnOpaqueShapeGetsNoBox) {
  EmfBuilder e;
  e.add(U_EMRSETBKCOLOR_set(kBlue));
  e.add(U_EMRSETBKMODE_set(U_OPAQUE));
  e.noPen().brush(1, kRed).rect(0, 0, 10, 10);  // leaves the painter's background opaque
  font(e, 2, 30);
  // The mode goes back to transparent after the shape was filled in opaque mode. If the text were
  // drawn with what the shape left in the painter, it would get a box in the blue background
  // colour.
  e.add(U_EMRSETBKMODE_set(U_TRANSPARENT));
  e.add(U_EMRSETTEXTCOLOR_set(kRed));
  e.add(textW(20, 40, "Ti"));
  const QImage image = drawEmf(e.finish());
  // The red shape ends at x 9 and the text starts at 20, so red beyond 20 can come only from the
  // text.
  EXPECT_GT(inkOf(image, reddish).box.right(), 20) << "the text is drawn";
  EXPECT_EQ(inkOf(image, bluish).count, 0) << "no box in the background colour";
}

// A 2 x 2 one-bit bitmap, black and white (0 and 1), bits bottom-up: the top
// row white, black; the bottom row black, white. Drawn over (10,10)-(50,50).
QByteArray oneBitCheckerboard(uint32_t rop) {
  U_RGBQUAD colours[2] = {rgbquad_set(0, 0, 0, 0), rgbquad_set(255, 255, 255, 0)};
  // Two pixels at one bit each fit in a byte, but a row is padded to four, so the rows start at
  // bytes 0 and 4. The leftmost pixel is the highest bit: 0x40 is 01 and 0x80 is 10.
  QByteArray px(8, '\0');
  px[0] = char(0x40);  // bottom row: 0, 1
  px[4] = char(0x80);  // top row: 1, 0
  U_BITMAPINFOHEADER bih = bitmapinfoheader_set(2, 2, 1, 1, U_BI_RGB, px.size(), 0, 0, 2, 0);
  PU_BITMAPINFO bmi = bitmapinfo_set(bih, colours);
  char* rec = U_EMRSTRETCHDIBITS_set(R(10, 10, 50, 50), point32_set(10, 10), point32_set(40, 40), point32_set(0, 0),
                                     point32_set(2, 2), U_DIB_RGB_COLORS, rop, bmi, px.size(), px.data());
  std::free(bmi);
  // recordBytes copies and frees the record; the bitmap info was already released, as its contents
  // are in the record by then.
  return recordBytes(rec);
}

// An 8-bit bitmap whose colour table has two entries (green, red) while its
// pixels use the indexes 0, 1 and 200: the index past the table is drawn
// black, not looked up in memory beyond it.
TEST(OtherPrograms, BitmapIndexPastItsColourTableIsDrawnBlack) {
  U_RGBQUAD colours[2] = {rgbquad_set(0, 255, 0, 0), rgbquad_set(255, 0, 0, 0)};
  // Three 8-bit pixels padded to four bytes: indexes 0, 1 and 200, and a padding byte. Stretched
  // to 60 pixels each takes 20 columns, from 10, 30 and 50, and the points at 15, 40 and 65 fall
  // one into each.
  QByteArray px(4, '\0');
  px[1] = char(1);
  px[2] = char(200);
  U_BITMAPINFOHEADER bih = bitmapinfoheader_set(3, 1, 1, 8, U_BI_RGB, px.size(), 0, 0, 2, 0);
  PU_BITMAPINFO bmi = bitmapinfo_set(bih, colours);
  char* rec = U_EMRSTRETCHDIBITS_set(R(10, 10, 70, 50), point32_set(10, 10), point32_set(60, 40), point32_set(0, 0),
                                     point32_set(3, 1), U_DIB_RGB_COLORS, U_SRCCOPY, bmi, px.size(), px.data());
  std::free(bmi);
  EmfBuilder e;
  e.raw(recordBytes(rec));
  const QImage image = drawEmf(e.finish());
  EXPECT_EQ(image.pixel(15, 30), qRgb(0, 255, 0));
  EXPECT_TRUE(reddish(image.pixel(40, 30)));
  EXPECT_EQ(image.pixel(65, 30), qRgb(0, 0, 0));
}

// The bitmap works as a stencil over the blue field: the brush selected at that moment colours its
// white pixels. In the 40 x 40 target each source pixel is 20 x 20, white at the upper left and
// lower right, so (20,20) and (40,40) turn red and the other two points stay blue.
TEST(OtherPrograms, OneBitBitmapDrawnInTheBrushColour) {
  EmfBuilder e;
  e.noPen().brush(1, kBlue).rect(0, 0, 100, 100);
  e.brush(2, kRed);
  e.raw(oneBitCheckerboard(0x00E20746));
  const QImage image = drawEmf(e.finish());
  EXPECT_EQ(image.pixel(20, 20), qRgb(255, 0, 0)) << "white bits take the brush colour";
  EXPECT_EQ(image.pixel(40, 40), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(40, 20), qRgb(0, 0, 255)) << "black bits leave what is beneath";
  EXPECT_EQ(image.pixel(20, 40), qRgb(0, 0, 255));
}

TEST(OtherPrograms, DestinationInvertInvertsWhatIsBeneath) {
  EmfBuilder e;
  e.noPen().brush(1, kBlue).rect(10, 10, 50, 50);
  // A red brush is selected although the operation uses none: a renderer that falls back to
  // filling with the brush would give red instead of the inverted colours.
  e.brush(2, kRed);
  // The record carries no bitmap, as inverting needs the destination alone. Blue (0,0,255) becomes
  // (255,255,0) and white becomes black over the whole 100 x 100 area.
  e.add(U_EMRBITBLT_set(R(0, 0, 100, 100), point32_set(0, 0), point32_set(100, 100), point32_set(0, 0),
                        xform_set(1, 0, 0, 1, 0, 0), U_RGB(0, 0, 0), U_DIB_RGB_COLORS, U_DSTINVERT, nullptr, 0,
                        nullptr));
  const QImage image = drawEmf(e.finish());
  EXPECT_EQ(image.pixel(30, 30), qRgb(255, 255, 0)) << "blue inverted";
  EXPECT_EQ(image.pixel(70, 70), qRgb(0, 0, 0)) << "white inverted";
}

struct SmallTextCase {
  const char* label;
  uint32_t options;
  QByteArray text;  // as stored: 8 or 16 bits per character
};

void PrintTo(const SmallTextCase& c, std::ostream* os) { *os << c.label; }

class SmallTextOut : public ::testing::TestWithParam<SmallTextCase> {};

TEST_P(SmallTextOut, IsDrawnAtItsReferencePoint) {
  EmfBuilder e;
  font(e, 1, 30);
  e.add(U_EMRSETBKMODE_set(U_TRANSPARENT));
  e.add(U_EMRSETTEXTCOLOR_set(kRed));
  const SmallTextCase& c = GetParam();
  // The record counts characters, not bytes. With the small-characters flag the two are equal;
  // otherwise two bytes make one character, so the 4 bytes of the second case are 2 characters.
  const int chars = (c.options & U_ETO_SMALL_CHARS) ? int(c.text.size()) : int(c.text.size() / 2);
  e.add(U_EMRSMALLTEXTOUT_set(point32_set(30, 30), chars, c.options, U_GM_COMPATIBLE, 1, 1, R(0, 0, 100, 100),
                              c.text.constData()));
  const Ink ink = inkOf(drawEmf(e.finish()), reddish);
  // A minimum of ink comes before the place, since a stray pixel or an empty box says nothing
  // about where the text went.
  ASSERT_GT(ink.count, 20) << "no text drawn";
  EXPECT_TRUE(QRect(29, 29, 60, 35).contains(ink.box))
      << "ink at " << ink.box.x() << "," << ink.box.y() << " " << ink.box.width() << "x" << ink.box.height();
}

// The first case also leaves the rectangle out of the record, so its text begins earlier there;
// reading it at the offset of the other case would miss the letters. The 16-bit text passes its
// length because it holds zero bytes, at the first of which QByteArray would otherwise stop.
INSTANTIATE_TEST_SUITE_P(
    Characters, SmallTextOut,
    ::testing::Values(SmallTextCase{"eight_bit_without_rectangle", U_ETO_SMALL_CHARS | U_ETO_NO_RECT, QByteArray("TH")},
                      SmallTextCase{"sixteen_bit_with_rectangle", U_ETO_NONE, QByteArray("T\0H\0", 4)}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(OtherPrograms, FilledShapesThatTouchMeetWithoutASeam) {
  // Two red triangles sharing the diagonal, drawn at a size that puts the
  // diagonal between pixel centres.
  EmfBuilder e;
  // Both triangles name the same two corners of the diagonal, (100,0) and (0,100). With smoothed
  // edges a pixel on it could be half covered twice: 0.5 red, then half of the remaining half,
  // 0.75 in all, and a quarter of white would shine through as a thin line. The test allows no
  // such pixel.
  e.noPen().brush(1, kRed);
  const U_POINT16 upper[3] = {{0, 0}, {100, 0}, {0, 100}};
  const U_POINT16 lower[3] = {{100, 0}, {100, 100}, {0, 100}};
  e.add(U_EMRPOLYGON16_set(R(0, 0, 100, 100), 3, upper));
  e.add(U_EMRPOLYGON16_set(R(0, 0, 100, 100), 3, lower));
  const QImage image = drawEmf(e.finish(), QSize(289, 313));
  const Ink notRed = inkOf(image, [](QRgb p) { return p != qRgb(255, 0, 0); });
  EXPECT_EQ(notRed.count, 0) << "seam pixels, first at " << notRed.box.x() << "," << notRed.box.y();
}

TEST(OtherPrograms, APenFarWiderThanThePictureIsDrawnClampedWithoutAWarning) {
  // 100 pixels for 10 million logical units: a pen 8 million wide is 80 pixels.
  EmfBuilder e;
  // The scale is 100 / 10000000, so the line at y 5000000 runs along pixel row 50 and the pen of
  // 80 pixels covers rows 10 to 90. Hence red at 15 and 85 and white at 5. Flat caps keep the pen
  // from reaching past the line's ends.
  e.add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
  e.add(U_EMRSETWINDOWEXTEX_set(sizel_set(10000000, 10000000)));
  e.add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(100, 100)));
  e.add(U_EMRCREATEPEN_set(1, logpen_set(U_PS_SOLID | U_PS_ENDCAP_FLAT, point32_set(8000000, 0), kRed)));
  e.add(U_EMRSELECTOBJECT_set(1));
  e.add(U_EMRMOVETOEX_set(point32_set(0, 5000000)));
  e.add(U_EMRLINETO_set(point32_set(10000000, 5000000)));
  // Static because the handler below must convert to a plain function pointer: its lambda can
  // capture nothing and reaches the list only this way. It is cleared before use as it outlives a
  // single run of the test.
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) { warnings << message; });
  const QImage image = drawEmf(e.finish());
  // The former handler is put back before the checks, so that messages of later tests are not
  // collected here.
  qInstallMessageHandler(previous);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(image.pixel(50, 15), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(50, 85), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(50, 5), qRgb(255, 255, 255));
}

// A record whose framing is sound but whose contents fail the check is left
// out; the rest of the file is drawn.
TEST(OtherPrograms, ADamagedRecordIsSkippedAndCountedTheRestDrawn) {
  EmfBuilder e;
  const U_POINT16 pts[3] = {{0, 0}, {90, 0}, {0, 90}};
  // The polygon's point count follows 8 bytes of type and size and 16 of bounds, at offset 24. The
  // value written there asks for 268435456 points, a gigabyte of coordinates in a record that
  // holds three, while the record's own size stays right and the next one can still be found.
  char* poly = U_EMRPOLYGON16_set(R(0, 0, 90, 90), 3, pts);
  const uint32_t huge = 0x10000000;
  std::memcpy(poly + 24, &huge, 4);  // a point count far past the record
  // Blue is the brush in use for the damaged polygon, so had it been drawn, its colour would
  // differ from the square's.
  e.noPen().brush(2, kBlue).add(poly);
  redSquare(e);
  const auto picture = Picture::fromBytes(e.finish(), QStringLiteral("emf"), QStringLiteral("t.emf"));
  EXPECT_EQ(picture->skippedRecords(), 1);
  expectRedSquare(render(*picture));
}

TEST(OtherPrograms, TextWithoutItsSpacingArrayIsDrawn) {
  // The spacing offset of each text record points past its record, as
  // writers do that leave the array out: the text is drawn all the same.
  EmfBuilder e;
  font(e, 1, 30);
  e.add(U_EMRSETBKMODE_set(U_TRANSPARENT));
  e.add(U_EMRSETTEXTCOLOR_set(kRed));
  for (int line = 0; line < 3; ++line) {
    QByteArray text = recordBytes(textW(10, 5 + 30 * line, "Tx"));
    // The offset of the spacing array stands behind the text header and its rectangle. textW has
    // already pointed it past the record; it is written again here so that the test holds whatever
    // that helper does.
    const size_t offDx = offsetof(U_EMREXTTEXTOUTW, emrtext) + sizeof(U_EMRTEXT) + sizeof(U_RECTL);
    const uint32_t past = uint32_t(text.size());
    std::memcpy(text.data() + offDx, &past, 4);
    e.raw(text);
  }
  const auto picture = Picture::fromBytes(e.finish(), QStringLiteral("emf"), QStringLiteral("t.emf"));
  // Being drawn is not enough: a bad spacing offset must not make the loader count the record as
  // damaged either.
  EXPECT_EQ(picture->skippedRecords(), 0);
  const Ink ink = inkOf(render(*picture), reddish);
  // The lines start at y 5, 35 and 65. Ink above 15 comes from the first and ink below 65 from the
  // third, which rules out a renderer that stops after one record.
  EXPECT_LT(ink.box.top(), 15);
  EXPECT_GT(ink.box.bottom(), 65) << "all three lines drawn";
}

}  // namespace

// ---- text as its writer stored it ------------------------------------------------

namespace {

// Besides creating and selecting the font, this sets the transparent mode and the red text colour
// the comparisons look for. The charset is what matters: it decides how the 8-bit text that
// follows is read, while 16-bit text needs it only for symbol faces.
void fontOf(EmfBuilder& e, uint32_t index, const char* face, uint8_t charset, int height = 24) {
  uint16_t* name = U_Utf8ToUtf16le(face, 0, nullptr);
  const U_LOGFONT lf = logfont_set(-height, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, charset, U_OUT_DEFAULT_PRECIS,
                                   U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH, name);
  std::free(name);
  e.add(U_EMREXTCREATEFONTINDIRECTW_set(index, reinterpret_cast<const char*>(&lf), nullptr));
  e.add(U_EMRSELECTOBJECT_set(index));
  e.add(U_EMRSETBKMODE_set(U_TRANSPARENT));
  e.add(U_EMRSETTEXTCOLOR_set(kRed));
}

// Writes 8-bit characters, one byte each, as the 1 passed to emrtext_set says. The distances of 12
// are there for the writer and are put out of use by withoutSpacing, so that the face's own widths
// apply, just as in textW.
char* textA(int x, int y, const QByteArray& bytes) {
  std::vector<uint32_t> dx(size_t(bytes.size()), 12);
  char* et = emrtext_set(point32_set(x, y), uint32_t(bytes.size()), 1, const_cast<char*>(bytes.constData()), U_ETO_NONE,
                         U_RCL_DEF, dx.data());
  char* record = U_EMREXTTEXTOUTA_set(U_RCL_DEF, U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(et));
  std::free(et);
  return withoutSpacing(record);
}

// 8-bit text in a font of a charset, and the same text written as 16-bit
// characters in the face that shows it: the two draw the same pixels.
struct CharsetCase {
  // The label goes into the test name unchanged, so letters, digits and underscores only.
  const char* label;
  const char* face;
  uint8_t charset;
  QByteArray bytes;
  const char* expectedFace;
  const char* expectedUtf8;
};

void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.label; }

class EightBitText : public ::testing::TestWithParam<CharsetCase> {};

// Both pictures go through the same renderer with the same size, place and colour, so they can
// differ only by which characters and face were chosen. Comparing whole images also catches a
// character shown as an empty box or with another width.
TEST_P(EightBitText, ReadsByTheCharsetOfTheSelectedFont) {
  const CharsetCase& c = GetParam();
  EmfBuilder eight;
  fontOf(eight, 1, c.face, c.charset);
  eight.add(textA(10, 30, c.bytes));
  EmfBuilder expected;
  fontOf(expected, 1, c.expectedFace, U_ANSI_CHARSET);
  expected.add(textW(10, 30, c.expectedUtf8));
  const QImage ours = drawEmf(eight.finish());
  const QImage theirs = drawEmf(expected.finish());
  // Guards the comparison: if the face lacked the characters and nothing appeared, two blank
  // pictures would count as equal.
  ASSERT_GT(inkOf(theirs, reddish).count, 10) << "the expected text draws nothing";
  EXPECT_EQ(ours, theirs) << "ink at " << inkOf(ours, reddish).box.x() << " against " << inkOf(theirs, reddish).box.x();
}

// The same byte stands for different letters in different charsets: 0xe8 is a Russian letter in
// one case, an accented c in another and an arrow in Wingdings. When adding bytes, mind that a hex
// escape in C++ swallows the hex digits after it, so the next character must not be one of 0-9 or
// a-f.
INSTANTIATE_TEST_SUITE_P(Charsets, EightBitText,
                         ::testing::Values(CharsetCase{"ansi_quotes_dash_euro", "Liberation Sans", U_ANSI_CHARSET,
                                                       QByteArray("\x84Ja\x93 \x96 5\x80"), "Liberation Sans",
                                                       "„Ja“ – 5€"},
                                           CharsetCase{"default_ellipsis", "Liberation Sans", U_DEFAULT_CHARSET,
                                                       QByteArray("so\x85"), "Liberation Sans", "so…"},
                                           CharsetCase{"umlauts_unchanged", "Liberation Sans", U_ANSI_CHARSET,
                                                       QByteArray("Gr\xfc\xdf"), "Liberation Sans", "Grüß"},
                                           CharsetCase{"russian", "Liberation Sans", U_RUSSIAN_CHARSET,
                                                       QByteArray("\xcc\xe8\xf0"), "Liberation Sans", "Мир"},
                                           CharsetCase{"east_europe", "Liberation Sans", U_EASTEUROPE_CHARSET,
                                                       QByteArray("\x8a\xe8"), "Liberation Sans", "Šč"},
                                           CharsetCase{"greek", "Liberation Sans", U_GREEK_CHARSET,
                                                       QByteArray("\xe1\xe2"), "Liberation Sans", "αβ"},
                                           CharsetCase{"symbol_font_letters", "Symbol", U_SYMBOL_CHARSET,
                                                       QByteArray("pa\xb3"), "Symbola", "πα≥"},
                                           CharsetCase{"wingdings_check_and_arrow", "Wingdings", U_SYMBOL_CHARSET,
                                                       QByteArray("\xfc\xe8J"), "Symbola", "\u2714\U0001F87A\u263A"}),
                         [](const auto& info) { return std::string(info.param.label); });

// Word and others store a symbol font's 16-bit text at the face's
// private-use codes.
TEST(EightBitText, PrivateUseCodesOfASymbolFaceBecomeItsSigns) {
  // The characters are the face's byte codes moved up to U+F000: U+F0FC stands for byte 0xFC,
  // which the Wingdings case above reads as the same check mark, U+2714. Drawn as they are, such
  // codes would have no sign in an ordinary face.
  EmfBuilder ours;
  fontOf(ours, 1, "Wingdings", U_SYMBOL_CHARSET);
  ours.add(textW(10, 30, "\uF0FC\uF0FE"));
  EmfBuilder expected;
  fontOf(expected, 1, "Symbola", U_ANSI_CHARSET);
  expected.add(textW(10, 30, "\u2714\U0001F5F9"));
  const QImage theirs = drawEmf(expected.finish());
  ASSERT_GT(inkOf(theirs, reddish).count, 10);
  EXPECT_EQ(drawEmf(ours.finish()), theirs);
}

TEST(EightBitText, WmfTextReadsByItsFontsCharset) {
  auto wmfText = [](const char* face, uint8_t charset, const QByteArray& bytes) {
    // The font description is needed only until the create record below has been built from it,
    // and is freed right after. The records themselves are freed by placeableWmf.
    U_FONT* font = U_FONT_set(-24, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, charset, U_OUT_DEFAULT_PRECIS, U_CLIP_DEFAULT_PRECIS,
                              U_DEFAULT_QUALITY, U_DEFAULT_PITCH, const_cast<char*>(face));
    const std::vector<char*> records = {
        U_WMRCREATEFONTINDIRECT_set(font),
        U_WMRSELECTOBJECT_set(0),
        U_WMRSETBKMODE_set(U_TRANSPARENT),
        U_WMRSETTEXTCOLOR_set(kRed),
        U_WMRTEXTOUT_set(point16_set(10, 30), const_cast<char*>(bytes.constData())),
    };
    std::free(font);
    return render(*Picture::fromBytes(placeableWmf(records, 1), QStringLiteral("wmf"), QStringLiteral("t.wmf")));
  };
  // The same text as 16-bit characters of an EMF on the same 100 x 100 box.
  EmfBuilder expected;
  fontOf(expected, 1, "Liberation Sans", U_ANSI_CHARSET);
  expected.add(textW(10, 30, "„Ja“"));
  const QImage theirs = drawEmf(expected.finish());
  ASSERT_GT(inkOf(theirs, reddish).count, 10);
  // The WMF picture is compared with an EMF one pixel by pixel, which works because both are 100 x
  // 100 and the font height, place and colour agree. The text is passed without a length, so it
  // must not hold a zero byte.
  EXPECT_EQ(wmfText("Liberation Sans", U_ANSI_CHARSET, QByteArray("\x84Ja\x93")), theirs);
}

// A record with no spacing array (offDx 0) ends right after its characters;
// with more characters than a quarter of its size it used to be taken as
// damaged.
TEST(OtherPrograms, TextWithNoSpacingArrayAndManyCharactersIsDrawn) {
  EmfBuilder e;
  font(e, 1, 6);
  e.add(U_EMRSETBKMODE_set(U_TRANSPARENT));
  e.add(U_EMRSETTEXTCOLOR_set(kRed));
  const std::string line(60, 'H');
  QByteArray text = recordBytes(textW(2, 40, line.c_str()));
  const size_t offDx = offsetof(U_EMREXTTEXTOUTW, emrtext) + sizeof(U_EMRTEXT) + sizeof(U_RECTL);
  // The spacing array lies at the end of the record, 4 bytes for each of the 60 characters, so 240
  // bytes are cut off. Offset, size field and actual length must be changed together, or the
  // record would be damaged in another way than the one tested.
  const uint32_t zero = 0, size = uint32_t(text.size() - 4 * line.size());
  std::memcpy(text.data() + offDx, &zero, 4);
  std::memcpy(text.data() + 4, &size, 4);
  text.truncate(size);
  // The case tests a check that compares the count with the size in fours, so the fixture must
  // really be on the far side of it: 240 has to exceed what is left. A shorter line would pass
  // without testing anything.
  ASSERT_GT(4 * line.size(), size) << "the fixture must hold more characters than a quarter of its size";
  e.raw(text);
  const auto picture = Picture::fromBytes(e.finish(), QStringLiteral("emf"), QStringLiteral("t.emf"));
  EXPECT_EQ(picture->skippedRecords(), 0);
  const Ink ink = inkOf(render(*picture), reddish);
  EXPECT_GT(ink.box.width(), 80) << "the whole line drawn";
}

}  // namespace

// ---- records of other programs, each against a hand-made picture ----------------

namespace {

// A picture drawn by hand: white, with rectangles of colour.
struct Patch {
  QRect area;
  QRgb colour;
};
// Patches are painted in the order given, so a later one covers an earlier one where they overlap.
// The cases use this to lay a small area of another colour over a larger one.
QImage handMade(std::initializer_list<Patch> patches) {
  QImage image(100, 100, QImage::Format_ARGB32);
  image.fill(Qt::white);
  // QRect's bottom() and right() are the last pixels inside, hence the <=. QRect(10, 10, 40, 40)
  // covers 10 to 49, the same pixels as a metafile rectangle with edges 10 and 50.
  for (const Patch& p : patches)
    for (int y = p.area.top(); y <= p.area.bottom(); ++y)
      for (int x = p.area.left(); x <= p.area.right(); ++x) image.setPixel(x, y, p.colour);
  return image;
}

// Every pixel whose neighbours in `expected` all have its colour (edges are
// left to the renderer) matches within `tolerance` per channel.
void expectLike(const QImage& ours, const QImage& expected, int tolerance = 3) {
  int wrong = 0;
  QString first;
  // Starts at 1 and ends one short, so that the 3 x 3 neighbourhood stays inside the image. The
  // outermost ring of pixels is thus not compared. `ours` must be at least as large as `expected`.
  for (int y = 1; y + 1 < expected.height(); ++y)
    for (int x = 1; x + 1 < expected.width(); ++x) {
      const QRgb e = expected.pixel(x, y);
      bool inside = true;
      for (int dy = -1; dy <= 1 && inside; ++dy)
        for (int dx = -1; dx <= 1 && inside; ++dx) inside = expected.pixel(x + dx, y + dy) == e;
      if (!inside) continue;
      const QRgb o = ours.pixel(x, y);
      if (std::abs(qRed(o) - qRed(e)) > tolerance || std::abs(qGreen(o) - qGreen(e)) > tolerance ||
          std::abs(qBlue(o) - qBlue(e)) > tolerance) {
        // Only the first mismatch is described while all are counted, so that a wholly wrong
        // picture gives one line of output instead of thousands.
        if (wrong++ == 0)
          first = QStringLiteral("(%1,%2) is %3, expected %4").arg(x).arg(y).arg(QColor(o).name(), QColor(e).name());
      }
    }
  EXPECT_EQ(wrong, 0) << "first: " << first.toStdString();
}

// A 24-bit bitmap of `width` x `height` pixels, bottom-up, `colour` giving
// each pixel from the top left.
struct Bitmap {
  QByteArray bits;
  PU_BITMAPINFO bmi;
  Bitmap(int width, int height, const std::function<QRgb(int, int)>& colour) {
    // Rows are padded to four bytes: 2 pixels take 6 bytes and a stride of 8, 80 pixels take 240
    // and need no padding.
    const int stride = (width * 3 + 3) / 4 * 4;
    bits = QByteArray(stride * height, '\0');
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const QRgb c = colour(x, y);
        // Turns the row over, as the first stored row is the lowest: with a height of 40, the
        // caller's y 0 goes into stored row 39.
        const int row = height - 1 - y;
        bits[row * stride + x * 3] = char(qBlue(c));
        bits[row * stride + x * 3 + 1] = char(qGreen(c));
        bits[row * stride + x * 3 + 2] = char(qRed(c));
      }
    bmi = bitmapinfo_set(bitmapinfoheader_set(width, height, 1, 24, U_BI_RGB, bits.size(), 0, 0, 0, 0), nullptr);
  }
  // The struct owns `bmi` and frees it once, so it must not be copied; the helpers take it by
  // reference. A record built from it has to be finished before it goes out of scope.
  ~Bitmap() { std::free(bmi); }
};

// A one-bit mask, bottom-up, `set` giving each pixel from the top left.
struct Mask {
  QByteArray bits;
  PU_BITMAPINFO bmi;
  Mask(int width, int height, const std::function<bool(int, int)>& set) {
    // Each row is a whole number of 32-bit words: 80 bits need three, (80 + 31) / 32 * 4 = 12
    // bytes. The highest bit of a byte is its leftmost pixel, so x 9 is the bit 0x40 of byte 1.
    const int stride = (width + 31) / 32 * 4;
    bits = QByteArray(stride * height, '\0');
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (set(x, y)) bits[(height - 1 - y) * stride + x / 8] |= char(0x80 >> (x % 8));
    const U_RGBQUAD palette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    bmi = bitmapinfo_set(bitmapinfoheader_set(width, height, 1, 1, U_BI_RGB, bits.size(), 2, 0, 0, 0),
                         const_cast<PU_RGBQUAD>(palette));
  }
  ~Mask() { std::free(bmi); }
};

const U_XFORM kIdentity{1, 0, 0, 1, 0, 0};
constexpr QRgb kR = 0xFFFF0000, kG = 0xFF00FF00, kB = 0xFF0000FF, kW = 0xFFFFFFFF, kK = 0xFF000000;
constexpr QRgb kCyan = 0xFF00FFFF;

// EMR_MASKBLT laid out by hand: libuemf's writer puts the mask's header
// over the source's bits.
QByteArray maskBltRecord(const QRect& dest, const Bitmap& source, const Mask& mask, uint32_t rop) {
  // The zero start leaves the source and mask origins at (0,0), so both are read from their first
  // corner. The parts follow one another: fixed header, source header, source bits, mask header
  // with its two colours, mask bits.
  U_EMRMASKBLT m{};
  const uint32_t bmi = sizeof(U_BITMAPINFOHEADER), maskBmi = sizeof(U_BITMAPINFOHEADER) + 2 * sizeof(U_RGBQUAD);
  m.emr.iType = U_EMR_MASKBLT;
  // QRect's right() and bottom() are the last pixels inside, so 1 is added to get the exclusive
  // edge: a box 80 wide from 10 gives 90.
  m.rclBounds = R(dest.left(), dest.top(), dest.right() + 1, dest.bottom() + 1);
  m.Dest = point32_set(dest.left(), dest.top());
  m.cDest = point32_set(dest.width(), dest.height());
  m.dwRop = rop;
  m.xformSrc = kIdentity;
  m.iUsageSrc = m.iUsageMask = U_DIB_RGB_COLORS;
  // Each offset is the one before plus that part's size, so a part can be changed in one place
  // without the others going wrong. The total, set last, stays a multiple of four because both
  // bitmaps have padded rows.
  m.offBmiSrc = sizeof(m);
  m.cbBmiSrc = bmi;
  m.offBitsSrc = m.offBmiSrc + bmi;
  m.cbBitsSrc = uint32_t(source.bits.size());
  m.offBmiMask = m.offBitsSrc + m.cbBitsSrc;
  m.cbBmiMask = maskBmi;
  m.offBitsMask = m.offBmiMask + maskBmi;
  m.cbBitsMask = uint32_t(mask.bits.size());
  m.emr.nSize = m.offBitsMask + m.cbBitsMask;
  // The pieces must be appended in the order the offsets assume. The source contributes its header
  // alone, having no colour table, the mask its header and two colours.
  QByteArray out(reinterpret_cast<const char*>(&m), sizeof(m));
  out.append(reinterpret_cast<const char*>(source.bmi), int(bmi));
  out.append(source.bits);
  out.append(reinterpret_cast<const char*>(mask.bmi), int(maskBmi));
  out.append(mask.bits);
  return out;
}

// Wraps one rectangle as region data, with 1 added to right and bottom to make exclusive edges.
// The result is heap memory that the caller frees once its record is built.
U_RGNDATA* regionOf(const QRect& r) {
  U_RECTL rect = R(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
  U_RGNDATAHEADER head = rgndataheader_set(1, rect);
  return rgndata_set(head, &rect);
}

// A poly text record of two 16-bit strings, each with its rectangle and no
// spacing array, laid out by hand (libuemf writes none).
QByteArray polyTextW(QPoint a, const char16_t* first, QPoint b, const char16_t* second) {
  const std::u16string s1(first), s2(second);
  // `head` is the size of the part before the first text entry. An entry is a text header, a
  // rectangle and a 4-byte spacing offset, and both entries come before the strings, whose starts
  // are rounded up to four bytes: two characters take 4, three would take 8.
  constexpr size_t head = offsetof(U_EMRPOLYTEXTOUTW, emrtext);
  constexpr size_t each = sizeof(U_EMRTEXT) + sizeof(U_RECTL) + 4;
  const size_t text1 = head + 2 * each, text2 = text1 + (s1.size() * 2 + 3) / 4 * 4;
  const size_t size = text2 + (s2.size() * 2 + 3) / 4 * 4;
  // Zero filled, which leaves options, rectangles and spacing offsets at 0; an offset of 0 means
  // that there is no spacing array.
  QByteArray r(int(size), '\0');
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(r.data() + at, &v, 4); };
  put32(0, U_EMR_POLYTEXTOUTW);
  put32(4, uint32_t(size));
  put32(offsetof(U_EMRPOLYTEXTOUTW, iGraphicsMode), U_GM_COMPATIBLE);
  put32(offsetof(U_EMRPOLYTEXTOUTW, cStrings), 2);
  const struct {
    QPoint at;
    const std::u16string& s;
    size_t offString;
  } strings[] = {{a, s1, text1}, {b, s2, text2}};
  for (int i = 0; i < 2; ++i) {
    const size_t e = head + size_t(i) * each;
    put32(e + offsetof(U_EMRTEXT, ptlReference), uint32_t(strings[i].at.x()));
    put32(e + offsetof(U_EMRTEXT, ptlReference) + 4, uint32_t(strings[i].at.y()));
    put32(e + offsetof(U_EMRTEXT, nChars), uint32_t(strings[i].s.size()));
    put32(e + offsetof(U_EMRTEXT, offString), uint32_t(strings[i].offString));
    // The string's offset counts from the start of the record, not from its entry, and its length
    // field counts characters while two bytes are copied for each.
    std::memcpy(r.data() + strings[i].offString, strings[i].s.data(), strings[i].s.size() * 2);
  }
  return r;
}

struct RecordCase {
  // Used as the test's name without any replacement, so it may hold letters, digits and
  // underscores only.
  const char* label;
  std::function<void(EmfBuilder&)> records;
  std::function<QImage()> expected;
  int tolerance;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.label; }

class OtherRecords : public ::testing::TestWithParam<RecordCase> {};

// The loader must accept the case's records as sound, with none skipped, before the picture is
// compared; otherwise a refused record might pass where little was to be drawn.
TEST_P(OtherRecords, DrawAsTheHandMadePicture) {
  EmfBuilder e;
  GetParam().records(e);
  const auto picture = Picture::fromBytes(e.finish(), QStringLiteral("emf"), QStringLiteral("t.emf"));
  EXPECT_EQ(picture->skippedRecords(), 0);
  const QImage ours = render(*picture);
  expectLike(ours, GetParam().expected(), GetParam().tolerance);
}

const RecordCase kRecordCases[] = {
    {"xor_pen_inverts_white_and_turns_red_cyan",
     [](EmfBuilder& e) {
       e.noPen().brush(1, kRed).rect(10, 10, 50, 50);
       // Exclusive or with white turns each channel over: the white ground becomes black and red
       // (255,0,0) becomes (0,255,255), cyan. The mix mode applies to fills as well as to lines,
       // despite the name. The expected picture paints the black square first and lays the cyan
       // overlap over it.
       e.add(U_EMRSETROP2_set(U_R2_XORPEN));
       e.brush(2, U_RGB(255, 255, 255)).rect(30, 30, 70, 70);
     },
     [] {
       return handMade({{QRect(10, 10, 40, 40), kR}, {QRect(30, 30, 40, 40), kK}, {QRect(30, 30, 20, 20), kCyan}});
     },
     0},
    {"not_inverts_whatever_the_brush",
     [](EmfBuilder& e) {
       e.noPen().brush(1, kRed).rect(10, 10, 50, 50);
       // This mode turns over what is beneath without regard to the brush. The blue brush shows
       // it: the result must be the same as in the case above, which used a white one.
       e.add(U_EMRSETROP2_set(U_R2_NOT));
       e.brush(2, kBlue).rect(30, 30, 70, 70);
     },
     [] {
       return handMade({{QRect(10, 10, 40, 40), kR}, {QRect(30, 30, 40, 40), kK}, {QRect(30, 30, 20, 20), kCyan}});
     },
     0},
    {"nop_draws_nothing_copy_draws_again",
     [](EmfBuilder& e) {
       // Nothing may appear at (60,60)-(90,90) while this mode holds. The copy mode must then
       // bring ordinary drawing back, so the case also fails if the mode sticks.
       e.add(U_EMRSETROP2_set(U_R2_NOP));
       e.noPen().brush(1, kBlue).rect(60, 60, 90, 90);
       e.add(U_EMRSETROP2_set(U_R2_COPYPEN));
       e.brush(2, kRed).rect(10, 10, 50, 50);
     },
     [] {
       return handMade({{QRect(10, 10, 40, 40), kR}});
     },
     0},
    {"frame_region_borders_the_region_in_its_brush",
     [](EmfBuilder& e) {
       // The brush is created but not selected. The frame record names it by its index, and a
       // renderer using the selected brush would draw the border in another colour.
       e.add(U_EMRCREATEBRUSHINDIRECT_set(1, logbrush_set(U_BS_SOLID, kRed, 0)));
       U_RGNDATA* rgn = regionOf(QRect(10, 10, 40, 40));
       // The border is 5 wide and 5 high and lies inside the region: red from 10 to 14, and white
       // again from 15 to 44.
       e.add(U_EMRFRAMERGN_set(R(10, 10, 50, 50), 1, sizel_set(5, 5), rgn));
       std::free(rgn);
     },
     [] {
       return handMade({{QRect(10, 10, 40, 40), kR}, {QRect(15, 15, 30, 30), kW}});
     },
     0},
    {"gradient_rectangles_left_to_right_and_top_to_bottom",
     [](EmfBuilder& e) {
       // Vertex colours have 16 bits a channel, so 0xFF00 is full strength, 255 in the upper byte.
       // The first pair runs from red to blue, the second from black to white.
       U_TRIVERTEX v[4] = {{10, 10, 0xFF00, 0, 0, 0},
                           {90, 40, 0, 0, 0xFF00, 0},
                           {10, 50, 0, 0, 0, 0},
                           {90, 90, 0xFF00, 0xFF00, 0xFF00, 0}};
       // Pairs of indexes into the vertices, naming opposite corners of a rectangle. The second
       // record passes four vertices and uses the last two, so a renderer that takes the vertices
       // in order instead of following the indexes draws the wrong rectangle.
       const uint32_t horizontal[2] = {0, 1}, vertical[2] = {2, 3};
       e.add(U_EMRGRADIENTFILL_set(R(10, 10, 90, 40), 2, 1, U_GRADIENT_FILL_RECT_H, v, horizontal));
       e.add(U_EMRGRADIENTFILL_set(R(10, 50, 90, 90), 4, 1, U_GRADIENT_FILL_RECT_V, v, vertical));
     },
     [] {
       QImage image = handMade({});
       for (int x = 10; x < 90; ++x)
         for (int y = 10; y < 40; ++y) {
           // The colour is taken at the pixel's centre: x 10 is 0.5 / 80 of the way across, x 89
           // is 79.5 / 80.
           const double k = (x + 0.5 - 10) / 80;
           image.setPixel(x, y, qRgb(int(255 * (1 - k)), 0, int(255 * k)));
         }
       for (int y = 50; y < 90; ++y)
         for (int x = 10; x < 90; ++x) {
           const int g = int(255 * (y + 0.5 - 50) / 40);
           image.setPixel(x, y, qRgb(g, g, g));
         }
       return image;
     },
     6},
    {"gradient_triangle_shades_between_its_corners",
     [](EmfBuilder& e) {
       U_TRIVERTEX v[3] = {{0, 0, 0xFF00, 0, 0, 0}, {100, 0, 0, 0xFF00, 0, 0}, {0, 100, 0, 0, 0xFF00, 0}};
       const uint32_t triangle[3] = {0, 1, 2};
       e.add(U_EMRGRADIENTFILL_set(R(0, 0, 100, 100), 3, 1, U_GRADIENT_FILL_TRIANGLE, v, triangle));
     },
     [] {
       // Each pixel of the triangle mixes the corners' colours by its
       // distance from them; the shading may step by a few levels.
       QImage image = handMade({});
       for (int y = 0; y < 100; ++y)
         for (int x = 0; x + y < 99; ++x) {
           // The three weights add up to 1: green grows to the right, blue downwards, and red is
           // what remains. The loop stops at x + y = 98, where red is still 0.01, so it does not
           // turn negative.
           const double g = (x + 0.5) / 100, b = (y + 0.5) / 100, r = 1 - g - b;
           image.setPixel(x, y, qRgb(int(255 * r), int(255 * g), int(255 * b)));
         }
       return image;
     },
     24},
    {"offset_clip_moves_the_clipping_region",
     [](EmfBuilder& e) {
       // The clip of (0,0)-(40,40) is moved to (10,10)-(50,50) by the offset record, and the
       // rectangle drawn over the whole picture then shows it. Without the move the red would
       // start at 0.
       e.add(U_EMRINTERSECTCLIPRECT_set(R(0, 0, 40, 40)));
       e.add(U_EMROFFSETCLIPRGN_set(point32_set(10, 10)));
       e.noPen().brush(1, kRed).rect(0, 0, 100, 100);
     },
     [] {
       return handMade({{QRect(10, 10, 40, 40), kR}});
     },
     0},
    {"invert_region_inverts_what_lies_beneath",
     [](EmfBuilder& e) {
       e.noPen().brush(1, kRed).rect(10, 10, 50, 50);
       // The region itself is turned over where it lies, with no brush involved: white beneath
       // becomes black, the red overlap cyan.
       U_RGNDATA* rgn = regionOf(QRect(30, 30, 40, 40));
       e.add(U_EMRINVERTRGN_set(rgn));
       std::free(rgn);
     },
     [] {
       return handMade({{QRect(10, 10, 40, 40), kR}, {QRect(30, 30, 40, 40), kK}, {QRect(30, 30, 20, 20), kCyan}});
     },
     0},
    {"alpha_blend_mixes_by_its_constant_alpha",
     [](EmfBuilder& e) {
       Bitmap red(2, 2, [](int, int) { return kR; });
       // The final 0 says that the bitmap has no alpha of its own. At 128 / 255 = 0.502 red over
       // white keeps red at 255 and brings green and blue to 255 * 0.498 = 127, the expected
       // colour.
       const U_BLEND half{0, 0, 128, 0};  // AC_SRC_OVER, constant alpha 128
       e.add(U_EMRALPHABLEND_set(R(10, 10, 50, 50), point32_set(10, 10), point32_set(40, 40), point32_set(0, 0),
                                 point32_set(2, 2), kIdentity, U_RGB(0, 0, 0), U_DIB_RGB_COLORS, half, red.bmi,
                                 uint32_t(red.bits.size()), red.bits.data()));
     },
     [] {
       return handMade({{QRect(10, 10, 40, 40), qRgb(255, 127, 127)}});
     },
     3},
    {"transparent_blit_leaves_out_its_colour",
     [](EmfBuilder& e) {
       // Source and target are both 80 x 40, so no scaling mixes the two halves and the green to
       // be left out matches exactly. The red half lands on x 10 to 49, and white stays where the
       // green would be.
       Bitmap halves(80, 40, [](int x, int) { return x < 40 ? kR : kG; });
       e.add(U_EMRTRANSPARENTBLT_set(R(10, 10, 90, 50), point32_set(10, 10), point32_set(80, 40), point32_set(0, 0),
                                     point32_set(80, 40), kIdentity, U_RGB(0, 0, 0), U_DIB_RGB_COLORS, 0x00FF00u,
                                     halves.bmi, uint32_t(halves.bits.size()), halves.bits.data()));
     },
     [] {
       return handMade({{QRect(10, 10, 40, 40), kR}});
     },
     0},
    {"mask_blit_draws_where_the_mask_is_set",
     [](EmfBuilder& e) {
       Bitmap red(80, 80, [](int, int) { return kR; });
       // Set in the upper left and lower right quarters. Where the mask is set this operation
       // copies the bitmap, and elsewhere it leaves the picture as it is, so two red quarters
       // appear on white. A mask read upside down would fill the other two.
       Mask mask(80, 80, [](int x, int y) { return (x < 40) == (y < 40); });
       e.raw(maskBltRecord(QRect(10, 10, 80, 80), red, mask, 0xAACC0020));
     },
     [] {
       return handMade({{QRect(10, 10, 40, 40), kR}, {QRect(50, 50, 40, 40), kR}});
     },
     0},
    {"parallelogram_blit_lands_on_its_three_corners",
     [](EmfBuilder& e) {
       Bitmap quarters(80, 80, [](int x, int y) { return y < 40 ? (x < 40 ? kR : kB) : (x < 40 ? kG : kK); });
       // The three points are where the bitmap's upper left, upper right and lower left corners
       // go; the fourth follows from them. Its x axis thus runs down and its y axis to the left,
       // which takes red to the upper right, blue to the lower right, green to the upper left and
       // black to the lower left.
       const U_POINTL corners[3] = {point32_set(90, 10), point32_set(90, 90), point32_set(10, 10)};
       // Turned a quarter: the bitmap's top edge runs down the right side.
       e.add(U_EMRPLGBLT_set(R(10, 10, 90, 90), const_cast<PU_POINTL>(corners), point32_set(0, 0), point32_set(80, 80),
                             kIdentity, U_RGB(0, 0, 0), U_DIB_RGB_COLORS, point32_set(0, 0), U_DIB_RGB_COLORS,
                             quarters.bmi, uint32_t(quarters.bits.size()), quarters.bits.data(), nullptr, 0, nullptr));
     },
     [] {
       return handMade({{QRect(50, 10, 40, 40), kR},
                        {QRect(50, 50, 40, 40), kB},
                        {QRect(10, 10, 40, 40), kG},
                        {QRect(10, 50, 40, 40), kK}});
     },
     0},
};

INSTANTIATE_TEST_SUITE_P(Records, OtherRecords, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.label); });

// In the picture box's transparent cache a raster operation over empty
// pixels leaves no colour above its alpha (which would add light to whatever
// the cache is drawn on): those pixels come out opaque.
TEST(OtherRecords, AMixModeOverTheTransparentCacheLeavesValidPixels) {
  EmfBuilder e;
  e.noPen().brush(1, kRed).rect(10, 10, 50, 50);
  e.add(U_EMRSETROP2_set(U_R2_XORPEN));
  e.brush(2, U_RGB(255, 255, 255)).rect(30, 30, 70, 70);
  const auto picture = Picture::fromBytes(e.finish(), QStringLiteral("emf"), QStringLiteral("t.emf"));
  // In a premultiplied format no colour channel may exceed the alpha, which is the condition
  // counted below. The picture is drawn through its own draw call here, as the render helper of
  // the other tests shows empty areas as white.
  QImage cache(100, 100, QImage::Format_ARGB32_Premultiplied);
  cache.fill(Qt::transparent);
  QPainter painter(&cache);
  picture->draw(painter, QRectF(0, 0, 100, 100));
  // Painting must be finished before the image's pixels are read.
  painter.end();
  int invalid = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const QRgb p = cache.pixel(x, y);
      invalid += qRed(p) > qAlpha(p) || qGreen(p) > qAlpha(p) || qBlue(p) > qAlpha(p);
    }
  EXPECT_EQ(invalid, 0);
  // qRgb has full alpha, so these comparisons check that the pixels are opaque as well as their
  // colour.
  EXPECT_EQ(cache.pixel(40, 40), qRgb(0, 255, 255)) << "red under white turns cyan";
  EXPECT_EQ(cache.pixel(60, 60), qRgb(255, 255, 255)) << "white over nothing is white";
  EXPECT_EQ(qAlpha(cache.pixel(80, 80)), 0) << "outside both, nothing";
}

// The same drawing as the EMF case of this mode, with brushes and pen in slots by order of
// creation. Three objects are alive at once, which is the count given to the header.
TEST(OtherRecords, WmfMixModeXorInvertsWhatLiesBeneath) {
  const std::vector<char*> records = {
      U_WMRCREATEPENINDIRECT_set(U_PEN_set(U_PS_NULL, 0, kRed)),  // slot 0
      U_WMRSELECTOBJECT_set(0),
      U_WMRCREATEBRUSHINDIRECT_set(U_WLOGBRUSH_set(U_BS_SOLID, kRed, 0)),  // slot 1
      U_WMRSELECTOBJECT_set(1),
      U_WMRRECTANGLE_set(U_RECT16_set(point16_set(10, 10), point16_set(50, 50))),
      U_WMRSETROP2_set(U_R2_XORPEN),
      U_WMRCREATEBRUSHINDIRECT_set(U_WLOGBRUSH_set(U_BS_SOLID, U_RGB(255, 255, 255), 0)),  // slot 2
      U_WMRSELECTOBJECT_set(2),
      U_WMRRECTANGLE_set(U_RECT16_set(point16_set(30, 30), point16_set(70, 70))),
  };
  const auto picture = Picture::fromBytes(placeableWmf(records, 3), QStringLiteral("wmf"), QStringLiteral("t.wmf"));
  expectLike(render(*picture),
             handMade({{QRect(10, 10, 40, 40), kR}, {QRect(30, 30, 40, 40), kK}, {QRect(30, 30, 20, 20), kCyan}}), 0);
}

// The strings of a poly text record draw as the same strings in text records
// of their own.
TEST(OtherRecords, PolyTextDrawsEachOfItsStrings) {
  // The two pictures share font, colours and places and differ only in the record type, so an
  // exact match shows that each string uses its own reference point. The strings stay clear of
  // each other, one at y 10 and one at y 60.
  EmfBuilder poly;
  font(poly, 1, 20);
  poly.add(U_EMRSETBKMODE_set(U_TRANSPARENT));
  poly.add(U_EMRSETTEXTCOLOR_set(kRed));
  poly.raw(polyTextW(QPoint(5, 10), u"Tx", QPoint(40, 60), u"Hy"));
  EmfBuilder single;
  font(single, 1, 20);
  single.add(U_EMRSETBKMODE_set(U_TRANSPARENT));
  single.add(U_EMRSETTEXTCOLOR_set(kRed));
  single.add(textW(5, 10, "Tx"));
  single.add(textW(40, 60, "Hy"));
  const QImage expected = drawEmf(single.finish());
  ASSERT_GT(inkOf(expected, reddish).count, 20);
  EXPECT_EQ(drawEmf(poly.finish()), expected);
}

// A poly text record whose strings lie past its end draws what lies inside.
TEST(OtherRecords, PolyTextWithAStringPastItsEndDrawsTheOthers) {
  EmfBuilder e;
  font(e, 1, 20);
  e.add(U_EMRSETBKMODE_set(U_TRANSPARENT));
  e.add(U_EMRSETTEXTCOLOR_set(kRed));
  QByteArray r = polyTextW(QPoint(5, 10), u"Tx", QPoint(40, 60), u"Hy");
  // The value goes into the string offset of the second entry, reached by stepping over one whole
  // entry from the first. The first entry is left as it was and must still be drawn.
  const uint32_t far = 0x7FFFFFF0;
  std::memcpy(r.data() + offsetof(U_EMRPOLYTEXTOUTW, emrtext) + sizeof(U_EMRTEXT) + sizeof(U_RECTL) + 4 +
                  offsetof(U_EMRTEXT, offString),
              &far, 4);
  e.raw(r);
  const Ink ink = inkOf(drawEmf(e.finish()), reddish);
  EXPECT_GT(ink.count, 10);
  // The second string belongs at y 60, so ink that ends above 50 is the first string's alone.
  EXPECT_LT(ink.box.bottom(), 50) << "only the first string";
}

// ---- GDI's own rules ------------------------------------------------------

// Pies turn by their direction as seen on the device: counter-clockwise from
// the right (3 o'clock) to the top (12 o'clock) is the upper right quarter,
// whether logical y runs down or up.
struct PieCase {
  const char* label;
  // `clockwise` is heeded for an EMF alone, through its arc direction record; the WMF cases leave
  // it false.
  bool wmf;
  bool yUp;
  bool clockwise;
};
void PrintTo(const PieCase& c, std::ostream* os) { *os << c.label; }

QImage pie(const PieCase& c) {
  // Box (10,10)-(90,90) of a 100 x 100 picture; logical y up is 100 - y.
  auto y = [&](int v) { return c.yUp ? 100 - v : v; };
  // With y up the window's origin is at 100 and its extent negative, so a logical y of 90 lands on
  // device row 10. The points go through y() in either case, and the picture asked for is the same
  // one on the device.
  if (c.wmf) {
    std::vector<char*> records = {
        U_WMRSETWINDOWORG_set(point16_set(0, c.yUp ? 100 : 0)),
        U_WMRSETWINDOWEXT_set(point16_set(100, c.yUp ? -100 : 100)),
        U_WMRCREATEPENINDIRECT_set(U_PEN_set(U_PS_NULL, 0, kRed)),
        U_WMRSELECTOBJECT_set(0),
        U_WMRCREATEBRUSHINDIRECT_set(U_WLOGBRUSH_set(U_BS_SOLID, kRed, 0)),
        U_WMRSELECTOBJECT_set(1),
        U_WMRPIE_set(point16_set(90, y(50)), point16_set(50, y(10)),
                     U_RECT16_set(point16_set(10, y(10)), point16_set(90, y(90)))),
    };
    return render(*Picture::fromBytes(placeableWmf(records, 2), QStringLiteral("wmf"), QStringLiteral("t.wmf")));
  }
  EmfBuilder e;
  if (c.yUp) {
    // The same mapping as the WMF branch sets up, but an EMF needs the anisotropic mode first:
    // under the default mode the extents have no effect.
    e.add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
    e.add(U_EMRSETWINDOWORGEX_set(point32_set(0, 100)));
    e.add(U_EMRSETWINDOWEXTEX_set(sizel_set(100, -100)));
    e.add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(100, 100)));
  }
  if (c.clockwise) e.add(U_EMRSETARCDIRECTION_set(U_AD_CLOCKWISE));
  e.noPen().brush(1, kRed);
  // The start point is on the right of the box and the end point at its top. Which of the two
  // possible slices is filled depends on the direction alone.
  e.add(U_EMRPIE_set(R(10, y(10), 90, y(90)), point32_set(90, y(50)), point32_set(50, y(10))));
  return drawEmf(e.finish());
}

class ArcDirection : public ::testing::TestWithParam<PieCase> {};

TEST_P(ArcDirection, IsTheDirectionSeenOnTheDevice) {
  const PieCase c = GetParam();
  const QImage image = pie(c);
  // Counter-clockwise: only the upper right quarter; clockwise: all but it.
  EXPECT_EQ(reddish(image.pixel(70, 30)), !c.clockwise) << "upper right";
  // One point in each of the other three quarters, so a pie drawn the wrong way round, or turned
  // over by the y axis, misses at least one of them.
  for (const QPoint p : {QPoint(30, 30), QPoint(30, 70), QPoint(70, 70)})
    EXPECT_EQ(reddish(image.pixel(p)), c.clockwise) << p.x() << "," << p.y();
}

const PieCase kPieCases[] = {
    {"emf_y_down", false, false, false}, {"emf_y_up", false, true, false}, {"emf_y_up_clockwise", false, true, true},
    {"wmf_y_down", true, false, false},  {"wmf_y_up", true, true, false},
};
INSTANTIATE_TEST_SUITE_P(Pies, ArcDirection, ::testing::ValuesIn(kPieCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Dashed pens: one pixel wide, dashes of fixed pixel lengths (18 on, 6 off;
// dots 3 and 3; ...); wider, an extended geometric pen's in multiples of the
// width, a plain pen's solid; a pattern of the pen's own in logical units.
// Measured along a line across the picture.
struct DashCase {
  const char* label;
  std::function<void(EmfBuilder&)> pen;
  // The count of entries also limits how much is measured, and the first entry is a dash, not a
  // gap.
  std::vector<int> runs;  // the first lengths, on and off by turns
};
void PrintTo(const DashCase& c, std::ostream* os) { *os << c.label; }

// `entries` is a pattern of the pen's own and is used with U_PS_USERSTYLE; without one a null
// pointer and a count of 0 go to the writer. The pen is put under index 1 and selected, so a test
// calls this once for each file.
void extPen(EmfBuilder& e, uint32_t style, uint32_t width, std::vector<uint32_t> entries = {}) {
  PU_EXTLOGPEN elp = extlogpen_set(style, width, U_BS_SOLID, U_RGB(0, 0, 0), 0, entries.size(),
                                   entries.empty() ? nullptr : entries.data());
  e.add(U_EMREXTCREATEPEN_set(1, nullptr, 0, nullptr, elp));
  std::free(elp);
  e.add(U_EMRSELECTOBJECT_set(1));
}

// A width of 0 stands for the thinnest line, one pixel whatever the scale.
void plainPen(EmfBuilder& e, uint32_t style, int width) {
  e.add(U_EMRCREATEPEN_set(1, logpen_set(style, point32_set(width, 0), U_RGB(0, 0, 0))));
  e.add(U_EMRSELECTOBJECT_set(1));
}

class Dashes : public ::testing::TestWithParam<DashCase> {};

TEST_P(Dashes, AreAsLongAsTheFormatsRendererDrawsThem) {
  const DashCase& c = GetParam();
  EmfBuilder e;
  c.pen(e);
  e.add(U_EMRMOVETOEX_set(point32_set(0, 50)));
  e.add(U_EMRLINETO_set(point32_set(100, 50)));
  const QImage image = drawEmf(e.finish());
  std::vector<int> runs;
  // Starting with a dash assumed turns a light first pixel into a leading run of 0, so a pattern
  // that begins with a gap fails instead of being read one place off.
  bool on = true;
  int length = 0;
  for (int x = 0; x < 100 && runs.size() < c.runs.size(); ++x) {
    const bool dark = qGray(image.pixel(x, 50)) < 128;
    if (dark == on) {
      ++length;
    } else {
      runs.push_back(length);
      on = dark;
      length = 1;
    }
  }
  // The last run ends at the picture's edge, with no change of colour to close it. For a solid
  // line the loop stores nothing and this adds the single run of 100. When enough runs were found,
  // nothing is added.
  if (runs.size() < c.runs.size()) runs.push_back(length);
  EXPECT_EQ(runs, c.runs);
}

// A geometric dash is 3 pen widths and its gap 1, so a width of 4 gives 12 and 4. Flat caps matter
// there: square ones would add half a width at both ends and make it 16 on and nothing off. The
// plain pen of the same width is solid.
const DashCase kDashCases[] = {
    {"solid", [](EmfBuilder& e) { plainPen(e, U_PS_SOLID, 0); }, {100}},
    {"dash", [](EmfBuilder& e) { plainPen(e, U_PS_DASH, 0); }, {18, 6, 18, 6}},
    {"dot", [](EmfBuilder& e) { plainPen(e, U_PS_DOT, 1); }, {3, 3, 3, 3}},
    {"dash_dot", [](EmfBuilder& e) { plainPen(e, U_PS_DASHDOT, 0); }, {9, 6, 3, 6, 9}},
    {"cosmetic_dash_dot_dot",
     [](EmfBuilder& e) { extPen(e, U_PS_COSMETIC | U_PS_DASHDOTDOT, 1); },
     {9, 3, 3, 3, 3, 3, 9}},
    {"plain_dash_4_wide_is_solid", [](EmfBuilder& e) { plainPen(e, U_PS_DASH, 4); }, {100}},
    {"geometric_dash_4_wide",
     [](EmfBuilder& e) { extPen(e, U_PS_GEOMETRIC | U_PS_DASH | U_PS_ENDCAP_FLAT, 4); },
     {12, 4, 12, 4}},
    {"geometric_own_pattern",
     [](EmfBuilder& e) {
       // The pattern 10, 4, 2, 4 is measured in logical units, one pixel each here, and not
       // multiplied by the width of 2. The fifth run shows it starting over.
       extPen(e, U_PS_GEOMETRIC | U_PS_USERSTYLE | U_PS_ENDCAP_FLAT, 2, {10, 4, 2, 4});
     },
     {10, 4, 2, 4, 10}},
};
INSTANTIATE_TEST_SUITE_P(Pens, Dashes, ::testing::ValuesIn(kDashCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Text by its spacing array: each character at the distance the array gives
// from the one before, whatever the face's own widths; the alignment by the
// array's sum. The same picture as its characters drawn one by one.
TEST(SpacedText, CharactersLieWhereTheSpacingArrayPutsThem) {
  struct Case {
    const char* label;
    uint32_t align;
    int x;
  };
  for (const Case c : {Case{"left", U_TA_LEFT | U_TA_TOP, 10}, Case{"right", U_TA_RIGHT | U_TA_TOP, 90},
                       Case{"centre", U_TA_CENTER | U_TA_TOP, 50}}) {
    SCOPED_TRACE(c.label);
    EmfBuilder spaced;
    font(spaced, 1, 30);
    spaced.add(U_EMRSETBKMODE_set(U_TRANSPARENT)).add(U_EMRSETTEXTCOLOR_set(kRed));
    spaced.add(U_EMRSETTEXTALIGN_set(c.align));
    spaced.add(textW(c.x, 20, "IH", U_ETO_NONE, {50, 30}));
    EmfBuilder apart;
    font(apart, 1, 30);
    apart.add(U_EMRSETBKMODE_set(U_TRANSPARENT)).add(U_EMRSETTEXTCOLOR_set(kRed));
    apart.add(U_EMRSETTEXTALIGN_set(U_TA_LEFT | U_TA_TOP));
    // The reference picture places the letters one by one, so the second stands 50 to the right of
    // the first without any spacing array involved.
    apart.add(textW(10, 20, "I")).add(textW(60, 20, "H"));
    const QImage expected = drawEmf(apart.finish());
    ASSERT_GT(inkOf(expected, reddish).count, 50);
    EXPECT_EQ(drawEmf(spaced.finish()), expected);
  }
}

TEST(SpacedText, WmfCharactersLieWhereTheSpacingArrayPutsThem) {
  // Puts the given text records behind the ones that set up font and colours. Their ownership
  // passes on with them: placeableWmf frees them, so each list must be built afresh for a call.
  auto wmf = [](std::vector<char*> text) {
    U_FONT* font =
        U_FONT_set(-30, 0, 0, 0, U_FW_BOLD, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS, U_CLIP_DEFAULT_PRECIS,
                   U_DEFAULT_QUALITY, U_DEFAULT_PITCH, const_cast<char*>("Liberation Sans"));
    std::vector<char*> records = {U_WMRCREATEFONTINDIRECT_set(font), U_WMRSELECTOBJECT_set(0),
                                  U_WMRSETBKMODE_set(U_TRANSPARENT), U_WMRSETTEXTCOLOR_set(kRed)};
    std::free(font);
    records.insert(records.end(), text.begin(), text.end());
    return render(*Picture::fromBytes(placeableWmf(records, 1), QStringLiteral("wmf"), QStringLiteral("t.wmf")));
  };
  // WMF distances are 16-bit numbers, unlike the 32-bit ones of an EMF record. The option word is
  // 0, so the empty rectangle passed below neither clips nor fills.
  int16_t dx[] = {50, 30};
  const U_RECT16 none = U_RECT16_set(point16_set(0, 0), point16_set(0, 0));
  const QImage spaced = wmf({U_WMREXTTEXTOUT_set(point16_set(10, 20), 2, 0, "IH", dx, none)});
  const QImage apart = wmf({U_WMRTEXTOUT_set(point16_set(10, 20), const_cast<char*>("I")),
                            U_WMRTEXTOUT_set(point16_set(60, 20), const_cast<char*>("H"))});
  ASSERT_GT(inkOf(apart, reddish).count, 50);
  EXPECT_EQ(spaced, apart);
}

// ETO_CLIPPED cuts the text to the record's rectangle.
TEST(SpacedText, ClippedTextStaysInsideItsRectangle) {
  // Run without clipping as well, to show that the two wide letters would reach beyond x 60 by
  // themselves. Otherwise text that is merely too short would pass the clipped check.
  for (const bool clipped : {false, true}) {
    EmfBuilder e;
    font(e, 1, 60);
    e.add(U_EMRSETBKMODE_set(U_TRANSPARENT)).add(U_EMRSETTEXTCOLOR_set(kRed));
    e.add(textW(10, 10, "WW", clipped ? U_ETO_CLIPPED : U_ETO_NONE, {}, R(0, 0, 40, 100)));
    const Ink ink = inkOf(drawEmf(e.finish()), reddish);
    EXPECT_GT(ink.count, 100);
    if (clipped) EXPECT_LE(ink.box.right(), 40);
    else EXPECT_GT(ink.box.right(), 60);
  }
}

// A bitmap drawn at a quarter of its size: a 40 x 40 white page with a black
// line down every fourth column, onto 10 x 10 pixels. Each pixel of the
// picture takes four columns, one of them black; the stretch mode says how
// they combine.
struct StretchCase {
  const char* label;
  int mode;                     // 0: none set
  int lowestGrey, highestGrey;  // of every pixel drawn
  // Asks for the stronger check that no pixel is a mixture, which the grey range 0 to 255 could
  // not show.
  bool whole = false;           // each pixel one of the bitmap's, black or white
};
void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.label; }

class StretchModes : public ::testing::TestWithParam<StretchCase> {};

TEST_P(StretchModes, CombineThePixelsThatFallTogether) {
  const StretchCase& c = GetParam();
  constexpr int side = 40, stride = side * 3;
  // 40 pixels of 3 bytes make 120, already a multiple of four, so the rows need no padding.
  QByteArray px(stride * side, char(255));
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; x += 4) std::memset(px.data() + y * stride + x * 3, 0, 3);
  U_BITMAPINFOHEADER bih = bitmapinfoheader_set(side, side, 1, 24, U_BI_RGB, px.size(), 0, 0, 0, 0);
  PU_BITMAPINFO bmi = bitmapinfo_set(bih, nullptr);
  EmfBuilder e;
  // Mode 0 writes no record at all and thereby tests the default.
  if (c.mode) e.add(U_EMRSETSTRETCHBLTMODE_set(c.mode));
  e.add(U_EMRSTRETCHDIBITS_set(R(20, 20, 30, 30), point32_set(20, 20), point32_set(10, 10), point32_set(0, 0),
                               point32_set(side, side), U_DIB_RGB_COLORS, U_SRCCOPY, bmi, px.size(), px.data()));
  std::free(bmi);
  const QImage image = drawEmf(e.finish());
  int lowest = 255, highest = 0;
  // Leaves out the outermost ring of the 10 x 10 target, where smoothing against the white around
  // it could change the values.
  for (int y = 21; y < 29; ++y)
    for (int x = 21; x < 29; ++x) {
      lowest = std::min(lowest, qGray(image.pixel(x, y)));
      highest = std::max(highest, qGray(image.pixel(x, y)));
    }
  EXPECT_GE(lowest, c.lowestGrey);
  EXPECT_LE(highest, c.highestGrey);
  if (c.whole)
    for (int y = 21; y < 29; ++y)
      for (int x = 21; x < 29; ++x) {
        const QRgb p = image.pixel(x, y);
        EXPECT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255)) << x << "," << y;
      }
}

// Three white columns and a black one average to 255 * 3 / 4 = 191, and the range allows 10 either
// way. White on black keeps the lightest of the four, hence nearly white. Colour on colour keeps a
// single column, so black and white are both accepted, but nothing between.
const StretchCase kStretchCases[] = {
    // Black on white, the default, is averaged as well: the darker-wins rule
    // makes black blots of scanned pages drawn small.
    {"black_on_white_by_default", 0, 181, 201},
    {"black_on_white", U_BLACKONWHITE, 181, 201},
    {"white_on_black", U_WHITEONBLACK, 245, 255},
    {"halftone_averages", U_HALFTONE, 181, 201},  // three white columns of four
    {"colour_on_colour_keeps_one", U_COLORONCOLOR, 0, 255, true},
};
INSTANTIATE_TEST_SUITE_P(Bitmaps, StretchModes, ::testing::ValuesIn(kStretchCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A font's positive height is its character cell, the face's ascent and
// descent together (a negative one its em): the opaque box behind a line of
// text, the cell, is as high as the height asks, whatever the face.
TEST(FontHeight, APositiveHeightIsTheCellOfTheFace) {
  for (const char* face : {"Liberation Sans", "Symbola"}) {
    SCOPED_TRACE(face);
    uint16_t* name = U_Utf8ToUtf16le(face, 0, nullptr);
    // The positive 60 is the point of the test; the other fonts in these tests pass a negative
    // height. Taken as the em, it would give a box higher than 60 in a face whose ascent and
    // descent add up to more than its em.
    const U_LOGFONT lf = logfont_set(60, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
                                     U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH, name);
    std::free(name);
    EmfBuilder e;
    e.add(U_EMREXTCREATEFONTINDIRECTW_set(1, reinterpret_cast<const char*>(&lf), nullptr));
    e.add(U_EMRSELECTOBJECT_set(1));
    e.add(U_EMRSETBKMODE_set(U_OPAQUE)).add(U_EMRSETBKCOLOR_set(kBlue)).add(U_EMRSETTEXTCOLOR_set(kRed));
    e.add(textW(10, 20, "x"));
    // Both the blue box and the red letter are darker than the limit of 200 while the white ground
    // is not, so the box found is that of the whole cell.
    const Ink box = inkOf(drawEmf(e.finish()), [](QRgb p) { return qGray(p) < 200; });
    EXPECT_NEAR(box.box.height(), 60, 1);
    EXPECT_NEAR(box.box.top(), 20, 1);
  }
}

// A sharp mitred corner of a wide pen: its tip reaches 5.6 widths from the
// inner corner, within the default miter limit (10), past a limit of 4.
TEST(GeometricPens, AMitredCornerIsBevelledOnlyPastTheMiterLimit) {
  // 0 stands for no record, which leaves the default limit in force.
  for (const uint32_t limit : {0u, 4u}) {
    SCOPED_TRACE(limit);
    EmfBuilder e;
    if (limit) e.add(U_EMRSETMITERLIMIT_set(limit));
    extPen(e, U_PS_GEOMETRIC | U_PS_SOLID | U_PS_JOIN_MITER | U_PS_ENDCAP_FLAT, 10);
    // The sides lean 10 across in 55 down, so the sine of half the angle is 10 / 55.9 = 0.179 and
    // the mitre is 1 / 0.179 = 5.6 widths long. Half of it, 28 pixels, lies above the corner at y
    // 40, so the tip reaches about y 12 and covers (50,20). Bevelled, the corner ends close to 40.
    const U_POINTL corner[] = {point32_set(40, 95), point32_set(50, 40), point32_set(60, 95)};
    e.add(U_EMRPOLYLINE_set(R(40, 40, 60, 95), 3, corner));
    const QImage image = drawEmf(e.finish());
    EXPECT_LT(qGray(image.pixel(50, 45)), 100) << "the corner is drawn";
    EXPECT_EQ(qGray(image.pixel(50, 20)) < 100, limit == 0) << "the tip";
  }
}

// A wide pen of style PS_INSIDEFRAME draws a rectangle's or an ellipse's
// outline inside its box; any other pen centres it on the box's edge.
TEST(GeometricPens, AnInsideFramePenStaysInsideTheBox) {
  for (const bool inside : {false, true}) {
    SCOPED_TRACE(inside);
    for (const bool ellipse : {false, true}) {
      EmfBuilder e;
      // Centred on the edge at 10, the 10-wide pen covers 5 to 15; inside the frame it covers 10
      // to 20. Column 7 therefore tells the two apart, and column 13 is dark in both.
      plainPen(e, inside ? U_PS_INSIDEFRAME : U_PS_SOLID, 10);
      // No fill, so what is found at column 13 is the pen's doing.
      e.add(U_EMRSELECTOBJECT_set(U_NULL_BRUSH));
      if (ellipse) e.add(U_EMRELLIPSE_set(R(10, 10, 90, 90)));
      else e.rect(10, 10, 90, 90);
      const QImage image = drawEmf(e.finish());
      EXPECT_EQ(qGray(image.pixel(7, 50)) < 100, !inside) << "outside the box, ellipse " << ellipse;
      EXPECT_LT(qGray(image.pixel(13, 50)), 100) << "inside it, ellipse " << ellipse;
    }
  }
}

// A monochrome pattern brush is drawn in the text colour where its bits are
// 0 and the background colour where they are 1, not in the bitmap's own
// colours: an 8 x 8 pattern of stripes, rows of 0 and rows of 1 by turns.
void expectOnlyRedAndBlue(const QImage& image) {
  // The area checked has 3600 pixels, about half of them in either colour, so 1000 leaves room for
  // where the pattern starts. `other` must be 0: stripes drawn in the bitmap's own black and
  // white, or blended by scaling, would show there.
  int red = 0, blue = 0, other = 0;
  for (int y = 20; y < 80; ++y)
    for (int x = 20; x < 80; ++x) {
      const QRgb p = image.pixel(x, y);
      (p == qRgb(255, 0, 0) ? red : p == qRgb(0, 0, 255) ? blue : other)++;
    }
  EXPECT_GT(red, 1000);
  EXPECT_GT(blue, 1000);
  EXPECT_EQ(other, 0);
}

TEST(MonochromeBrush, EmfTakesTheTextAndBackgroundColours) {
  QByteArray px(8 * 4, '\0');  // rows padded to four bytes
  // Even rows are set to 1 and odd ones stay 0, one byte of bits in each row and three of padding.
  for (int y = 0; y < 8; y += 2) px[y * 4] = char(0xFF);
  U_RGBQUAD table[2] = {rgbquad_set(0, 0, 0, 0), rgbquad_set(255, 255, 255, 0)};
  U_BITMAPINFOHEADER bih = bitmapinfoheader_set(8, 8, 1, 1, U_BI_RGB, px.size(), 0, 0, 2, 0);
  PU_BITMAPINFO bmi = bitmapinfo_set(bih, table);
  EmfBuilder e;
  e.add(U_EMRCREATEMONOBRUSH_set(1, U_DIB_PAL_COLORS, bmi, px.size(), px.constData()));
  std::free(bmi);
  e.add(U_EMRSELECTOBJECT_set(1)).noPen();
  // The colours are set after the brush was created and selected, so it has to take them when it
  // is drawn with, not when it is made.
  e.add(U_EMRSETTEXTCOLOR_set(kRed)).add(U_EMRSETBKCOLOR_set(kBlue));
  e.rect(0, 0, 100, 100);
  expectOnlyRedAndBlue(drawEmf(e.finish()));
}

TEST(MonochromeBrush, WmfPatternBrushTakesTheTextAndBackgroundColours) {
  // META_CREATEPATTERNBRUSH laid out by hand: the device bitmap's header
  // (14 bytes), 18 reserved bytes, the bits (two bytes a row).
  QByteArray r(6 + 14 + 18 + 16, '\0');
  auto put16 = [&](int at, uint16_t v) { std::memcpy(r.data() + at, &v, 2); };
  put16(0, uint16_t(r.size() / 2));
  put16(4, U_WMR_CREATEPATTERNBRUSH | 0x0100);
  put16(8, 8), put16(10, 8), put16(12, 2);  // width, height, bytes a row
  r[14] = 1, r[15] = 1;                     // planes, bits a pixel
  for (int y = 0; y < 8; y += 2) r[38 + y * 2] = char(0xFF);
  // Copied into memory from malloc because placeableWmf releases its records with free; the
  // QByteArray's own buffer must not be handed over.
  char* record = static_cast<char*>(std::malloc(size_t(r.size())));
  std::memcpy(record, r.constData(), size_t(r.size()));
  const std::vector<char*> records = {
      record,  // slot 0
      U_WMRSELECTOBJECT_set(0),
      U_WMRCREATEPENINDIRECT_set(U_PEN_set(U_PS_NULL, 0, kRed)),  // slot 1
      U_WMRSELECTOBJECT_set(1),
      U_WMRSETTEXTCOLOR_set(kRed),
      U_WMRSETBKCOLOR_set(kBlue),
      U_WMRRECTANGLE_set(U_RECT16_set(point16_set(0, 0), point16_set(100, 100))),
  };
  expectOnlyRedAndBlue(
      render(*Picture::fromBytes(placeableWmf(records, 2), QStringLiteral("wmf"), QStringLiteral("t.wmf"))));
}

// A font's average character width: glyphs as wide as it says in logical
// units across; without one, as wide as the face draws them, whatever the
// ratio of the window's and viewport's extents.
TEST(FontWidth, GlyphsAreAsWideAsTheFontsAverageWidthOrTheFacesOwn) {
  // Returns the width of the ink of two letters in pixels. In the squeezed case a logical x unit
  // is half a pixel, so the text is placed at 10 to start at pixel 5 again and the results can be
  // compared.
  auto inkWidth = [](int lfWidth, bool squeezedMapping) {
    uint16_t* name = U_Utf8ToUtf16le("Liberation Sans", 0, nullptr);
    const U_LOGFONT lf = logfont_set(-30, lfWidth, 0, 0, U_FW_NORMAL, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
                                     U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH, name);
    std::free(name);
    EmfBuilder e;
    int x = 5;
    if (squeezedMapping) {  // x in half pixels
      e.add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
      e.add(U_EMRSETWINDOWEXTEX_set(sizel_set(200, 100)));
      e.add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(100, 100)));
      x = 10;
    }
    e.add(U_EMREXTCREATEFONTINDIRECTW_set(1, reinterpret_cast<const char*>(&lf), nullptr));
    e.add(U_EMRSELECTOBJECT_set(1));
    e.add(U_EMRSETBKMODE_set(U_TRANSPARENT)).add(U_EMRSETTEXTCOLOR_set(kRed));
    e.add(textW(x, 20, "HH"));
    return inkOf(drawEmf(e.finish()), reddish).box.width();
  };
  // Liberation Sans at 30 pixels: 0.441 em, as its tables of the time said.
  const int average = 13;
  const int own = inkWidth(0, false);
  ASSERT_GT(own, 20);
  EXPECT_NEAR(inkWidth(2 * average, false), 2 * own, own * 0.15) << "twice the average width";
  EXPECT_NEAR(inkWidth(average, false), own, own * 0.1) << "the face's own average";
  EXPECT_NEAR(inkWidth(0, true), own, own * 0.1) << "a squeezing mapping leaves the glyphs as they are";
}

// SRCAND, SRCPAINT and SRCINVERT combine a bitmap with what lies beneath bit
// by bit: a light grey bitmap (0xC0) over a grey field (0x80) and over white.
// Over the transparent cache a picture is drawn into, the bitmap is drawn as
// it is.
TEST(BitmapRasterOps, CombineBitByBit) {
  struct Case {
    // The expected values follow from the bits: 0xC0 and 0x80 give 0x80, or gives 0xC0, exclusive
    // or 0x40; against white (0xFF) they give 0xC0, 0xFF and 0x3F.
    const char* label;
    uint32_t rop;
    int overGrey, overWhite;
  };
  for (const Case c :
       {Case{"and", U_SRCAND, 0x80, 0xC0}, Case{"or", U_SRCPAINT, 0xC0, 0xFF}, Case{"xor", U_SRCINVERT, 0x40, 0x3F}}) {
    SCOPED_TRACE(c.label);
    constexpr int side = 4, stride = 12;
    // The same value in all three channels, so the order of the colour bytes cannot affect the
    // result and checking red is enough.
    QByteArray px(stride * side, char(0xC0));
    U_BITMAPINFOHEADER bih = bitmapinfoheader_set(side, side, 1, 24, U_BI_RGB, px.size(), 0, 0, 0, 0);
    PU_BITMAPINFO bmi = bitmapinfo_set(bih, nullptr);
    EmfBuilder e;
    // The grey field ends at x 50 and the bitmap covers 20 to 80, so (30,50) lies over grey and
    // (70,50) over the bare ground.
    e.noPen().brush(1, U_RGB(0x80, 0x80, 0x80)).rect(0, 0, 50, 100);
    e.add(U_EMRSTRETCHDIBITS_set(R(20, 20, 80, 80), point32_set(20, 20), point32_set(60, 60), point32_set(0, 0),
                                 point32_set(side, side), U_DIB_RGB_COLORS, c.rop, bmi, px.size(), px.data()));
    std::free(bmi);
    const auto picture = Picture::fromBytes(e.finish(), QStringLiteral("emf"), QStringLiteral("t.emf"));
    const QImage onWhite = render(*picture);
    EXPECT_EQ(qRed(onWhite.pixel(30, 50)), c.overGrey);
    EXPECT_EQ(qRed(onWhite.pixel(70, 50)), c.overWhite);
    // The second drawing goes onto an empty image. There the bitmap finds nothing to combine with
    // at x 70 and must appear in its own grey, opaque, for each of the three operations.
    QImage cache(100, 100, QImage::Format_ARGB32_Premultiplied);
    cache.fill(Qt::transparent);
    QPainter painter(&cache);
    picture->draw(painter, QRectF(0, 0, 100, 100));
    painter.end();
    EXPECT_EQ(cache.pixel(70, 50), qRgb(0xC0, 0xC0, 0xC0)) << "over nothing";
    EXPECT_EQ(qAlpha(cache.pixel(90, 50)), 0) << "beside it, nothing";
  }
}

// Text that updates the current position: aligned left, each piece starts
// where the one before ended; aligned right, each ends where the one before
// started; centred, all are centred on the same point.
TEST(SpacedText, TheCurrentPositionMovesByTheAlignment) {
  auto inkOfTwo = [](uint32_t align) {
    EmfBuilder e;
    font(e, 1, 30);
    e.add(U_EMRSETBKMODE_set(U_TRANSPARENT)).add(U_EMRSETTEXTCOLOR_set(kRed));
    // With this flag a text starts at the current position, set to (50,20) by the move, and the
    // (0,0) of the text records is ignored. Each record then leaves a new position for the next.
    e.add(U_EMRSETTEXTALIGN_set(align | U_TA_UPDATECP | U_TA_TOP));
    e.add(U_EMRMOVETOEX_set(point32_set(50, 20)));
    e.add(textW(0, 0, "H")).add(textW(0, 0, "H"));
    return inkOf(drawEmf(e.finish()), reddish).box;
  };
  const QRect left = inkOfTwo(U_TA_LEFT), right = inkOfTwo(U_TA_RIGHT), centre = inkOfTwo(U_TA_CENTER);
  // From x 50 two letters run to the right when aligned left, and to the left when aligned right.
  // More than 30 pixels of ink means two letters side by side, less than 25 means that they lie on
  // one another.
  EXPECT_GE(left.left(), 50);
  EXPECT_GT(left.width(), 30) << "two letters side by side";
  EXPECT_LE(right.right(), 50);
  EXPECT_GT(right.width(), 30) << "two letters side by side";
  EXPECT_LT(centre.width(), 25) << "one over the other";
}

// A face that is not installed is stood in for by one of the kind its pitch
// and family name: a serif face for a roman one, a fixed-pitch face for a
// modern one. Each draws as that kind's own face does.
TEST(FontFallback, AMissingFaceIsStoodInForByOneOfItsKind) {
  auto draw = [](const char* face, uint8_t pitchAndFamily) {
    uint16_t* name = U_Utf8ToUtf16le(face, 0, nullptr);
    const U_LOGFONT lf = logfont_set(-30, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
                                     U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, pitchAndFamily, name);
    std::free(name);
    EmfBuilder e;
    e.add(U_EMREXTCREATEFONTINDIRECTW_set(1, reinterpret_cast<const char*>(&lf), nullptr));
    e.add(U_EMRSELECTOBJECT_set(1));
    e.add(U_EMRSETBKMODE_set(U_TRANSPARENT)).add(U_EMRSETTEXTCOLOR_set(kRed));
    e.add(textW(5, 20, "Hail"));
    return drawEmf(e.finish());
  };
  // Asks Qt which installed family it picks for a face that does not exist, given the kind alone.
  // The expected pictures thus use whatever this machine has, instead of a face named in the test.
  auto faceOf = [](QFont::StyleHint hint) {
    QFont font(QStringLiteral("No Such Face"));
    font.setStyleHint(hint);
    return QFontInfo(font).family().toUtf8();
  };
  const QByteArray serif = faceOf(QFont::Serif), mono = faceOf(QFont::Monospace);
  // Where the serif or fixed-pitch choice is the sans-serif face again, the kinds cannot be told
  // apart and the last check would fail for no fault of the renderer, so the test is skipped.
  if (serif == faceOf(QFont::SansSerif) || mono == faceOf(QFont::SansSerif))
    GTEST_SKIP() << "no serif or fixed-pitch face apart from the sans-serif one here";
  EXPECT_EQ(draw("No Such Face", U_FF_ROMAN | U_VARIABLE_PITCH), draw(serif.constData(), 0));
  EXPECT_EQ(draw("No Such Face", U_FF_MODERN | U_FIXED_PITCH), draw(mono.constData(), 0));
  // The same missing name with two families must give two pictures, which rules out one fallback
  // face for everything.
  EXPECT_NE(draw("No Such Face", U_FF_ROMAN), draw("No Such Face", U_FF_SWISS));
}

}  // namespace
