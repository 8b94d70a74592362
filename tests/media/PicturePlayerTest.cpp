// Replaying metafile records: mapping modes, world transforms, saved states,
// clipping, paths, bitmaps and the object table, each checked by where a red
// square lands; and hostile records, after which drawing goes on unharmed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "media/picture/Picture.h"
#include "PictureFixtures.h"

namespace {

using media::Picture;
using picture_test::EmfBuilder;
using picture_test::render;

const U_COLORREF kRed = U_RGB(255, 0, 0);
const U_COLORREF kBlue = U_RGB(0, 0, 255);

U_RECTL R(int l, int t, int r, int b) { return rectl_set(point32_set(l, t), point32_set(r, b)); }

// Each case draws a red square that should cover (10,10)-(50,50) of the
// 100 x 100 target, however its records get there.
struct EmfCase {
  const char* label;
  std::function<void(EmfBuilder&)> records;
};

void redSquare(EmfBuilder& e) { e.noPen().brush(1, kRed).rect(10, 10, 50, 50); }

QByteArray stretchDibRed(int destL, int destT, int destW, int destH, int bmpW, int bmpH) {
  // A 24-bit bitmap, all red, with rows padded to four bytes.
  const int stride = (bmpW * 3 + 3) / 4 * 4;
  QByteArray px(stride * bmpH, '\0');
  for (int y = 0; y < bmpH; ++y)
    for (int x = 0; x < bmpW; ++x) px[y * stride + x * 3 + 2] = char(255);
  U_BITMAPINFOHEADER bih = bitmapinfoheader_set(bmpW, bmpH, 1, 24, U_BI_RGB, px.size(), 0, 0, 0, 0);
  PU_BITMAPINFO bmi = bitmapinfo_set(bih, nullptr);
  char* rec = U_EMRSTRETCHDIBITS_set(R(destL, destT, destL + destW, destT + destH), point32_set(destL, destT),
                                     point32_set(destW, destH), point32_set(0, 0), point32_set(bmpW, bmpH),
                                     U_DIB_RGB_COLORS, U_SRCCOPY, bmi, px.size(), px.data());
  std::free(bmi);
  uint32_t size;
  std::memcpy(&size, rec + 4, 4);
  QByteArray out(rec, size);
  std::free(rec);
  return out;
}

// A 1 x 2 bottom-up DIB: the first stored row (the bottom one) red, the top
// one blue. Its lower half, source rectangle (0,0)-(1,1), is the red row.
QByteArray stretchDibLowerRow() {
  QByteArray px(8, '\0');
  px[2] = char(255);  // bottom row: blue, green, red
  px[4] = char(255);  // top row: blue
  U_BITMAPINFOHEADER bih = bitmapinfoheader_set(1, 2, 1, 24, U_BI_RGB, px.size(), 0, 0, 0, 0);
  PU_BITMAPINFO bmi = bitmapinfo_set(bih, nullptr);
  char* rec = U_EMRSTRETCHDIBITS_set(R(10, 10, 50, 50), point32_set(10, 10), point32_set(40, 40), point32_set(0, 0),
                                     point32_set(1, 1), U_DIB_RGB_COLORS, U_SRCCOPY, bmi, px.size(), px.data());
  std::free(bmi);
  uint32_t size;
  std::memcpy(&size, rec + 4, 4);
  QByteArray out(rec, size);
  std::free(rec);
  return out;
}

void expectRedSquare(const QImage& image) {
  EXPECT_EQ(image.pixel(30, 30), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(12, 48), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(70, 70), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(30, 70), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(70, 30), qRgb(255, 255, 255));
}

class EmfReplay : public ::testing::TestWithParam<EmfCase> {};

TEST_P(EmfReplay, RedSquareLandsInTheTopLeftQuarter) {
  EmfBuilder emf;
  GetParam().records(emf);
  const auto picture = Picture::fromBytes(emf.finish(), QStringLiteral("emf"), QStringLiteral("test.emf"));
  expectRedSquare(render(*picture));
}

// After hostile records only the red square drawn last is certain.
class EmfHostile : public ::testing::TestWithParam<EmfCase> {};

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
       e.add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
       e.add(U_EMRSETWINDOWEXTEX_set(sizel_set(1000, 1000)));
       e.add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(100, 100)));
       e.noPen().brush(1, kRed).rect(100, 100, 500, 500);
     }},
    {"anisotropic with y upwards",
     [](EmfBuilder& e) {
       e.add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
       e.add(U_EMRSETWINDOWORGEX_set(point32_set(0, 1000)));
       e.add(U_EMRSETWINDOWEXTEX_set(sizel_set(1000, -1000)));
       e.add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(100, 100)));
       e.noPen().brush(1, kRed).rect(100, 900, 500, 500);
     }},
    {"isotropic keeps the smaller scale",
     [](EmfBuilder& e) {
       e.add(U_EMRSETMAPMODE_set(U_MM_ISOTROPIC));
       e.add(U_EMRSETWINDOWEXTEX_set(sizel_set(100, 1000)));
       e.add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(100, 100)));
       e.noPen().brush(1, kRed).rect(100, 100, 500, 500);
     }},
    {"tenths of a millimetre, y upwards",
     [](EmfBuilder& e) {
       e.add(U_EMRSETMAPMODE_set(U_MM_LOMETRIC));
       e.noPen().brush(1, kRed).rect(100, -100, 500, -500);
     }},
    {"viewport origin",
     [](EmfBuilder& e) {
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
       e.add(U_EMRSETWORLDTRANSFORM_set(xform_set(2, 0, 0, 2, 0, 0)));
       e.add(U_EMRMODIFYWORLDTRANSFORM_set(xform_set(1, 0, 0, 1, 10, 10), U_MWT_RIGHTMULTIPLY));
       e.noPen().brush(1, kRed).rect(0, 0, 20, 20);
     }},
    {"restored state undoes a transform",
     [](EmfBuilder& e) {
       e.add(U_EMRSAVEDC_set());
       e.add(U_EMRSETWORLDTRANSFORM_set(xform_set(1, 0, 0, 1, 500, 500)));
       e.add(U_EMRRESTOREDC_set(-1));
       redSquare(e);
     }},
    {"intersected clip",
     [](EmfBuilder& e) {
       e.add(U_EMRINTERSECTCLIPRECT_set(R(10, 10, 50, 50)));
       e.noPen().brush(1, kRed).rect(0, 0, 100, 100);
     }},
    {"excluded clip",
     [](EmfBuilder& e) {
       e.add(U_EMREXCLUDECLIPRECT_set(R(50, 0, 100, 100)));
       e.add(U_EMREXCLUDECLIPRECT_set(R(0, 50, 50, 100)));
       e.noPen().brush(1, kRed).rect(10, 10, 100, 100);
     }},
    {"filled path",
     [](EmfBuilder& e) {
       const U_POINT16 pts[4] = {{10, 10}, {50, 10}, {50, 50}, {10, 50}};
       e.noPen().brush(1, kRed);
       e.add(U_EMRBEGINPATH_set());
       e.add(U_EMRPOLYGON16_set(R(10, 10, 50, 50), 4, pts));
       e.add(U_EMRENDPATH_set());
       e.add(U_EMRFILLPATH_set(R(10, 10, 50, 50)));
     }},
    {"stretched bitmap", [](EmfBuilder& e) { e.raw(stretchDibRed(10, 10, 40, 40, 2, 2)); }},
    {"bitmap source counted from the bottom row", [](EmfBuilder& e) { e.raw(stretchDibLowerRow()); }},
    {"selecting a stock brush, then the created one again",
     [](EmfBuilder& e) {
       e.noPen().brush(1, kRed);
       e.add(U_EMRSELECTOBJECT_set(U_BLACK_BRUSH));
       e.add(U_EMRSELECTOBJECT_set(1));
       e.rect(10, 10, 50, 50);
     }},
};

INSTANTIATE_TEST_SUITE_P(Mapping, EmfReplay, ::testing::ValuesIn(kMappingCases), [](const auto& info) {
  std::string n = info.param.label;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

// Hostile records are accepted at load where libuemf passes them, and drawing
// afterwards still works.
const EmfCase kHostileCases[] = {
    {"saved states far beyond the bound",
     [](EmfBuilder& e) {
       for (int i = 0; i < 20000; ++i) e.add(U_EMRSAVEDC_set());
       e.add(U_EMRRESTOREDC_set(-1000000));
       e.add(U_EMRRESTOREDC_set(7));
       redSquare(e);
     }},
    {"object indexes out of every table",
     [](EmfBuilder& e) {
       e.add(U_EMRCREATEBRUSHINDIRECT_set(0xFFFFFFF0u, logbrush_set(U_BS_SOLID, kBlue, 0)));
       e.add(U_EMRCREATEPEN_set(0x7FFFFFFF, logpen_set(U_PS_SOLID, point32_set(1, 0), kBlue)));
       e.add(U_EMRSELECTOBJECT_set(0x7FFFFFFF));
       e.add(U_EMRSELECTOBJECT_set(0x8000FFFFu));
       e.add(U_EMRDELETEOBJECT_set(0xFFFFFFF0u));
       redSquare(e);
     }},
    {"world transform of NaN and infinities",
     [](EmfBuilder& e) {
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
       e.add(U_EMRELLIPSE_set(R(-2147483647, -2147483647, 2147483647, 2147483647)));
       e.add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
       e.add(U_EMRSETWINDOWEXTEX_set(sizel_set(1, 1)));
       e.add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(2147483647, 2147483647)));
       e.add(U_EMRRECTANGLE_set(R(-1000, -1000, 1000, 1000)));
       e.add(U_EMRSETMAPMODE_set(U_MM_TEXT));
       redSquare(e);
     }},
    {"bitmap wider than allowed", [](EmfBuilder& e) {
       e.raw(stretchDibRed(0, 0, 100, 100, 5000, 1));
       redSquare(e);
     }},
    {"text squeezed to a sliver a thousand times wider than high",
     [](EmfBuilder& e) {
       uint16_t* face = U_Utf8ToUtf16le("Liberation Sans", 0, nullptr);
       const U_LOGFONT lf = logfont_set(-32, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
                                        U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH, face);
       std::free(face);
       e.add(U_EMREXTCREATEFONTINDIRECTW_set(3, reinterpret_cast<const char*>(&lf), nullptr));
       e.add(U_EMRSELECTOBJECT_set(3));
       e.add(U_EMRSETWORLDTRANSFORM_set(xform_set(60, 0, 0, 0.05f, 0, 0)));
       uint16_t text[7] = {'A', 'r', 'i', 'a', 'l', 'W', 'm'};
       uint32_t dx[7] = {16, 16, 16, 16, 16, 16, 16};
       char* et = emrtext_set(point32_set(0, 200), 7, 2, text, U_ETO_NONE, U_RCL_DEF, dx);
       e.add(U_EMREXTTEXTOUTW_set(U_RCL_DEF, U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(et)));
       std::free(et);
       e.add(U_EMRSETWORLDTRANSFORM_set(xform_set(1, 0, 0, 1, 0, 0)));
       redSquare(e);
     }},
    {"path never ended, then filled",
     [](EmfBuilder& e) {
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
  QByteArray body;
  for (char* r : records) {
    body.append(r, U_wmr_size(reinterpret_cast<U_METARECORD*>(r)));
    std::free(r);
  }
  char* eof = U_WMREOF_set();
  body.append(eof, 6);
  std::free(eof);
  QByteArray out(22 + 18, '\0');
  auto put16 = [&](int at, uint16_t v) { std::memcpy(out.data() + at, &v, 2); };
  auto put32 = [&](int at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
  put32(0, 0x9AC6CDD7);
  put16(10, 100);
  put16(12, 100);
  put16(14, 96);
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
  put32(28, (18 + body.size()) / 2);
  put16(32, objects);
  put32(34, 64);
  return out + body;
}

TEST(WmfReplay, WindowMapsOntoTheBoxAndCreatedObjectsFillTheLowestFreeSlot) {
  const std::vector<char*> records = {
      U_WMRSETWINDOWORG_set(point16_set(0, 0)),
      U_WMRSETWINDOWEXT_set(point16_set(1000, 1000)),
      U_WMRCREATEBRUSHINDIRECT_set(U_WLOGBRUSH_set(U_BS_SOLID, kBlue, 0)),  // slot 0
      U_WMRCREATEBRUSHINDIRECT_set(U_WLOGBRUSH_set(U_BS_SOLID, kBlue, 0)),  // slot 1
      U_WMRDELETEOBJECT_set(0),
      U_WMRCREATEBRUSHINDIRECT_set(U_WLOGBRUSH_set(U_BS_SOLID, kRed, 0)),  // slot 0 again
      U_WMRCREATEPENINDIRECT_set(U_PEN_set(U_PS_NULL, 0, kRed)),          // slot 2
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
  char* poly = U_WMRPOLYGON_set(3, pts);
  const uint16_t huge = 60000;
  std::memcpy(poly + 6, &huge, 2);
  const std::vector<char*> records = {
      U_WMRCREATEBRUSHINDIRECT_set(U_WLOGBRUSH_set(U_BS_SOLID, kBlue, 0)), U_WMRSELECTOBJECT_set(0), poly,
      U_WMRCREATEBRUSHINDIRECT_set(U_WLOGBRUSH_set(U_BS_SOLID, kRed, 0)),  U_WMRSELECTOBJECT_set(1),
      U_WMRCREATEPENINDIRECT_set(U_PEN_set(U_PS_NULL, 0, kRed)),           U_WMRSELECTOBJECT_set(2),
      U_WMRRECTANGLE_set(U_RECT16_set(point16_set(10, 10), point16_set(50, 50))),
  };
  const auto picture = Picture::fromBytes(placeableWmf(records, 3), QStringLiteral("wmf"), QStringLiteral("t.wmf"));
  expectRedSquare(render(*picture));
}

}  // namespace

namespace {

TEST(EmfBudget, DrawingStopsAfterTheBoundedNumberOfOperations) {
  EmfBuilder emf;
  emf.noPen().add(U_EMRSELECTOBJECT_set(U_NULL_BRUSH));
  char* rect = U_EMRRECTANGLE_set(R(0, 0, 1, 1));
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
  const char* label;
  uint32_t align;
  bool yUp;       // drawn under tenths of a millimetre (y upwards) instead of pixels
  QRect inkArea;  // where all the ink must be
};

QByteArray textEmf(const TextCase& c) {
  EmfBuilder e;
  int x = 50, y = 50, height = 40;
  if (c.yUp) {
    e.add(U_EMRSETMAPMODE_set(U_MM_LOMETRIC));
    x = 500, y = -500, height = 400;
  }
  uint16_t* face = U_Utf8ToUtf16le("Liberation Sans", 0, nullptr);
  const U_LOGFONT lf = logfont_set(-height, 0, 0, 0, U_FW_BOLD, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
                                   U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH, face);
  std::free(face);
  e.add(U_EMREXTCREATEFONTINDIRECTW_set(3, reinterpret_cast<const char*>(&lf), nullptr));
  e.add(U_EMRSELECTOBJECT_set(3));
  e.add(U_EMRSETBKMODE_set(U_TRANSPARENT));
  e.add(U_EMRSETTEXTCOLOR_set(kRed));
  e.add(U_EMRSETTEXTALIGN_set(c.align));
  uint16_t text[1] = {'T'};
  uint32_t dx[1] = {static_cast<uint32_t>(height / 2)};
  char* et = emrtext_set(point32_set(x, y), 1, 2, text, U_ETO_NONE, U_RCL_DEF, dx);
  e.add(U_EMREXTTEXTOUTW_set(U_RCL_DEF, U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(et)));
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
      const QRgb p = image.pixel(x, y);
      if (qRed(p) > 200 && qGreen(p) < 120) ink |= QRect(x, y, 1, 1);
    }
  ASSERT_FALSE(ink.isEmpty()) << "no text drawn";
  EXPECT_TRUE(GetParam().inkArea.contains(ink)) << "ink at " << ink.x() << "," << ink.y() << " " << ink.width()
                                                << "x" << ink.height();
  // Upright: the bar of the T is the widest row, at the top.
  auto rowWidth = [&](int y) {
    int n = 0;
    for (int x = ink.left(); x <= ink.right(); ++x) n += qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 120;
    return n;
  };
  EXPECT_GT(rowWidth(ink.top() + 2), 2 * rowWidth(ink.bottom() - 2));
}

INSTANTIATE_TEST_SUITE_P(Alignment, EmfText,
                         ::testing::Values(TextCase{"left_top", U_TA_LEFT | U_TA_TOP, false, QRect(49, 49, 40, 45)},
                                           TextCase{"right_top", U_TA_RIGHT | U_TA_TOP, false, QRect(11, 49, 40, 45)},
                                           TextCase{"center_baseline", U_TA_CENTER | U_TA_BASELINE, false,
                                                    QRect(30, 15, 41, 36)},
                                           TextCase{"left_bottom_y_up", U_TA_LEFT | U_TA_BOTTOM, true,
                                                    QRect(49, 5, 40, 46)}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

// ---- files of other programs ------------------------------------------------------

namespace {

QByteArray recordBytes(char* record) {
  uint32_t size;
  std::memcpy(&size, record + 4, 4);
  QByteArray out(record, size);
  std::free(record);
  return out;
}

void font(EmfBuilder& e, uint32_t index, int height) {
  uint16_t* face = U_Utf8ToUtf16le("Liberation Sans", 0, nullptr);
  const U_LOGFONT lf = logfont_set(-height, 0, 0, 0, U_FW_BOLD, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
                                   U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH, face);
  std::free(face);
  e.add(U_EMREXTCREATEFONTINDIRECTW_set(index, reinterpret_cast<const char*>(&lf), nullptr));
  e.add(U_EMRSELECTOBJECT_set(index));
}

char* textW(int x, int y, const char* utf8, uint32_t options = U_ETO_NONE) {
  size_t n = 0;
  uint16_t* text = U_Utf8ToUtf16le(utf8, 0, &n);
  std::vector<uint32_t> dx(n, 20);
  char* et = emrtext_set(point32_set(x, y), uint32_t(n), 2, text, options, U_RCL_DEF, dx.data());
  std::free(text);
  char* record = U_EMREXTTEXTOUTW_set(U_RCL_DEF, U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(et));
  std::free(et);
  return record;
}

// Pixels of the image that match `pick`, as a bounding box and a count.
struct Ink {
  QRect box;
  int count = 0;
};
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
  e.add(U_EMRSETBKMODE_set(U_TRANSPARENT));
  e.add(U_EMRSETTEXTCOLOR_set(kRed));
  e.add(textW(20, 40, "Ti"));
  const QImage image = drawEmf(e.finish());
  EXPECT_GT(inkOf(image, reddish).box.right(), 20) << "the text is drawn";
  EXPECT_EQ(inkOf(image, bluish).count, 0) << "no box in the background colour";
}

// A 2 x 2 one-bit bitmap, black and white (0 and 1), bits bottom-up: the top
// row white, black; the bottom row black, white. Drawn over (10,10)-(50,50).
QByteArray oneBitCheckerboard(uint32_t rop) {
  U_RGBQUAD colours[2] = {rgbquad_set(0, 0, 0, 0), rgbquad_set(255, 255, 255, 0)};
  QByteArray px(8, '\0');
  px[0] = char(0x40);  // bottom row: 0, 1
  px[4] = char(0x80);  // top row: 1, 0
  U_BITMAPINFOHEADER bih = bitmapinfoheader_set(2, 2, 1, 1, U_BI_RGB, px.size(), 0, 0, 2, 0);
  PU_BITMAPINFO bmi = bitmapinfo_set(bih, colours);
  char* rec = U_EMRSTRETCHDIBITS_set(R(10, 10, 50, 50), point32_set(10, 10), point32_set(40, 40), point32_set(0, 0),
                                     point32_set(2, 2), U_DIB_RGB_COLORS, rop, bmi, px.size(), px.data());
  std::free(bmi);
  return recordBytes(rec);
}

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
  e.brush(2, kRed);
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

class SmallTextOut : public ::testing::TestWithParam<SmallTextCase> {};

TEST_P(SmallTextOut, IsDrawnAtItsReferencePoint) {
  EmfBuilder e;
  font(e, 1, 30);
  e.add(U_EMRSETBKMODE_set(U_TRANSPARENT));
  e.add(U_EMRSETTEXTCOLOR_set(kRed));
  const SmallTextCase& c = GetParam();
  const int chars = (c.options & U_ETO_SMALL_CHARS) ? int(c.text.size()) : int(c.text.size() / 2);
  e.add(U_EMRSMALLTEXTOUT_set(point32_set(30, 30), chars, c.options, U_GM_COMPATIBLE, 1, 1, R(0, 0, 100, 100),
                              c.text.constData()));
  const Ink ink = inkOf(drawEmf(e.finish()), reddish);
  ASSERT_GT(ink.count, 20) << "no text drawn";
  EXPECT_TRUE(QRect(29, 29, 60, 35).contains(ink.box))
      << "ink at " << ink.box.x() << "," << ink.box.y() << " " << ink.box.width() << "x" << ink.box.height();
}

INSTANTIATE_TEST_SUITE_P(Characters, SmallTextOut,
                         ::testing::Values(SmallTextCase{"eight_bit_without_rectangle",
                                                         U_ETO_SMALL_CHARS | U_ETO_NO_RECT, QByteArray("TH")},
                                           SmallTextCase{"sixteen_bit_with_rectangle", U_ETO_NONE,
                                                         QByteArray("T\0H\0", 4)}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(OtherPrograms, FilledShapesThatTouchMeetWithoutASeam) {
  // Two red triangles sharing the diagonal, drawn at a size that puts the
  // diagonal between pixel centres.
  EmfBuilder e;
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
  e.add(U_EMRSETMAPMODE_set(U_MM_ANISOTROPIC));
  e.add(U_EMRSETWINDOWEXTEX_set(sizel_set(10000000, 10000000)));
  e.add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(100, 100)));
  e.add(U_EMRCREATEPEN_set(1, logpen_set(U_PS_SOLID | U_PS_ENDCAP_FLAT, point32_set(8000000, 0), kRed)));
  e.add(U_EMRSELECTOBJECT_set(1));
  e.add(U_EMRMOVETOEX_set(point32_set(0, 5000000)));
  e.add(U_EMRLINETO_set(point32_set(10000000, 5000000)));
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& message) { warnings << message; });
  const QImage image = drawEmf(e.finish());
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
  char* poly = U_EMRPOLYGON16_set(R(0, 0, 90, 90), 3, pts);
  const uint32_t huge = 0x10000000;
  std::memcpy(poly + 24, &huge, 4);  // a point count far past the record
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
    const size_t offDx = offsetof(U_EMREXTTEXTOUTW, emrtext) + sizeof(U_EMRTEXT) + sizeof(U_RECTL);
    const uint32_t past = uint32_t(text.size());
    std::memcpy(text.data() + offDx, &past, 4);
    e.raw(text);
  }
  const auto picture = Picture::fromBytes(e.finish(), QStringLiteral("emf"), QStringLiteral("t.emf"));
  EXPECT_EQ(picture->skippedRecords(), 0);
  const Ink ink = inkOf(render(*picture), reddish);
  EXPECT_LT(ink.box.top(), 15);
  EXPECT_GT(ink.box.bottom(), 65) << "all three lines drawn";
}

}  // namespace

// ---- text as its writer stored it ------------------------------------------------

namespace {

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

char* textA(int x, int y, const QByteArray& bytes) {
  std::vector<uint32_t> dx(size_t(bytes.size()), 12);
  char* et = emrtext_set(point32_set(x, y), uint32_t(bytes.size()), 1, const_cast<char*>(bytes.constData()),
                         U_ETO_NONE, U_RCL_DEF, dx.data());
  char* record = U_EMREXTTEXTOUTA_set(U_RCL_DEF, U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(et));
  std::free(et);
  return record;
}

// 8-bit text in a font of a charset, and the same text written as 16-bit
// characters in the face that shows it: the two draw the same pixels.
struct CharsetCase {
  const char* label;
  const char* face;
  uint8_t charset;
  QByteArray bytes;
  const char* expectedFace;
  const char* expectedUtf8;
};

void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.label; }

class EightBitText : public ::testing::TestWithParam<CharsetCase> {};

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
  ASSERT_GT(inkOf(theirs, reddish).count, 10) << "the expected text draws nothing";
  EXPECT_EQ(ours, theirs) << "ink at " << inkOf(ours, reddish).box.x() << " against "
                          << inkOf(theirs, reddish).box.x();
}

INSTANTIATE_TEST_SUITE_P(
    Charsets, EightBitText,
    ::testing::Values(
        CharsetCase{"ansi_quotes_dash_euro", "Liberation Sans", U_ANSI_CHARSET, QByteArray("\x84Ja\x93 \x96 5\x80"),
                    "Liberation Sans", "„Ja“ – 5€"},
        CharsetCase{"default_ellipsis", "Liberation Sans", U_DEFAULT_CHARSET, QByteArray("so\x85"),
                    "Liberation Sans", "so…"},
        CharsetCase{"umlauts_unchanged", "Liberation Sans", U_ANSI_CHARSET, QByteArray("Gr\xfc\xdf"),
                    "Liberation Sans", "Grüß"},
        CharsetCase{"russian", "Liberation Sans", U_RUSSIAN_CHARSET, QByteArray("\xcc\xe8\xf0"), "Liberation Sans",
                    "Мир"},
        CharsetCase{"east_europe", "Liberation Sans", U_EASTEUROPE_CHARSET, QByteArray("\x8a\xe8"),
                    "Liberation Sans", "Šč"},
        CharsetCase{"greek", "Liberation Sans", U_GREEK_CHARSET, QByteArray("\xe1\xe2"), "Liberation Sans", "αβ"},
        CharsetCase{"symbol_font_letters", "Symbol", U_SYMBOL_CHARSET, QByteArray("pa\xb3"), "Symbola", "πα≥"},
        CharsetCase{"wingdings_check_and_arrow", "Wingdings", U_SYMBOL_CHARSET, QByteArray("\xfc\xe8J"), "Symbola",
                    "\u2714\U0001F87A\u263A"}),
    [](const auto& info) { return std::string(info.param.label); });

// Word and others store a symbol font's 16-bit text at the face's
// private-use codes.
TEST(EightBitText, PrivateUseCodesOfASymbolFaceBecomeItsSigns) {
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
    U_FONT* font = U_FONT_set(-24, 0, 0, 0, U_FW_NORMAL, 0, 0, 0, charset, U_OUT_DEFAULT_PRECIS,
                              U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH, const_cast<char*>(face));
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
  const uint32_t zero = 0, size = uint32_t(text.size() - 4 * line.size());
  std::memcpy(text.data() + offDx, &zero, 4);
  std::memcpy(text.data() + 4, &size, 4);
  text.truncate(size);
  ASSERT_GT(4 * line.size(), size) << "the fixture must hold more characters than a quarter of its size";
  e.raw(text);
  const auto picture = Picture::fromBytes(e.finish(), QStringLiteral("emf"), QStringLiteral("t.emf"));
  EXPECT_EQ(picture->skippedRecords(), 0);
  const Ink ink = inkOf(render(*picture), reddish);
  EXPECT_GT(ink.box.width(), 80) << "the whole line drawn";
}

}  // namespace
