// Writes the seven pictures of the picture series into the folder given as the
// only argument: six metafiles through libuemf's writer and one bitmap through
// Qt. The drawings are fixed data, so every build writes the same bytes.
//
// All drawings are designed on a canvas of 2890 x 3130 units, ten units to a
// pixel of the 289 x 313 picture box, y downwards.
#include <uemf.h>
#include <uwmf.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int W = 2890;
constexpr int H = 3130;

struct Pt {
  int x, y;
};
using Pts = std::vector<Pt>;

struct Rgb {
  uint8_t r, g, b;
};

// std::exit does not run the destructors of local objects, so a canvas that is open at that moment
// does not write its end record.
void fail(const std::string& what) {
  std::fprintf(stderr, "make_pictures: %s\n", what.c_str());
  std::exit(1);
}

// One drawing API, written out either as EMF or as WMF records.
class Canvas {
 public:
  // The canvas works like a device context: fill and pen choose the brush and pen for all later
  // shapes until they are changed. Rectangles and ellipses are given by two opposite corners, not
  // by a width and height.
  virtual ~Canvas() = default;
  virtual void fill(Rgb c) = 0;
  virtual void noFill() = 0;
  virtual void pen(Rgb c, int width) = 0;
  virtual void noPen() = 0;
  virtual void rect(int l, int t, int r, int b) = 0;
  virtual void roundRect(int l, int t, int r, int b, int rx, int ry) = 0;
  virtual void ellipse(int l, int t, int r, int b) = 0;
  virtual void polygon(const Pts& p) = 0;
  virtual void polyline(const Pts& p) = 0;
  // A closed shape of cubic curves: p[0], then three points per segment.
  virtual void curveShape(const Pts& p) = 0;
  // An open curve, stroked only.
  virtual void curve(const Pts& p) = 0;
  // x is the middle of the text and y its baseline in the EMF version; the WMF version draws
  // nothing.
  virtual void text(int x, int y, const char* s, int height, Rgb c) = 0;
  void circle(int cx, int cy, int r) { ellipse(cx - r, cy - r, cx + r, cy + r); }

 protected:
  // Replaces each cubic segment by 16 straight pieces. At s = 16, u is zero and the point is
  // exactly d, so out.back() is the right start for the next segment. Seven points, two segments,
  // become 33. p must not be empty, and points that do not fill a segment are ignored.
  static Pts flatten(const Pts& p) {
    Pts out{p[0]};
    for (size_t i = 1; i + 2 < p.size(); i += 3) {
      const Pt a = out.back(), b = p[i], c = p[i + 1], d = p[i + 2];
      for (int s = 1; s <= 16; ++s) {
        const double t = s / 16.0, u = 1 - t;
        out.push_back({static_cast<int>(
                           std::lround(u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x)),
                       static_cast<int>(std::lround(u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y +
                                                    t * t * t * d.y))});
      }
    }
    return out;
  }
};

U_COLORREF cref(Rgb c) { return U_RGB(c.r, c.g, c.b); }

// EMF: logical units are pixels of a 192 dpi reference device (MM_TEXT), two
// to a pixel of the picture box, so that every reader maps them alike.
class EmfCanvas final : public Canvas {
 public:
  // Opens the record buffer and the handle table, then writes the header and the drawing modes.
  // The header has to be the first record, so nothing may be appended before it.
  explicit EmfCanvas(const std::string& path) : path_(path) {
    if (emf_start(path.c_str(), 1 << 20, 1 << 18, &et_) || emf_htable_create(128, 128, &eht_))
      fail("emf_start " + path);
    // Frame: 289 x 313 pixels at 96 dpi, in 0.01 mm.
    const U_RECTL bounds = rectl_set(point32_set(0, 0), point32_set(s(W) - 1, s(H) - 1));
    // Multiplied before dividing, to lose less in integer arithmetic: 289 * 2540 / 96 = 7646 and
    // 313 * 2540 / 96 = 8281.
    const U_RECTL frame = rectl_set(point32_set(0, 0), point32_set(289 * 2540 / 96, 313 * 2540 / 96));
    // 3840 pixels on 508 mm are the 192 dpi of the reference device. Changing one size without the
    // other would scale the picture.
    append(U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, sizel_set(3840, 2160), sizel_set(508, 286), 0));
    append(U_EMRSETBKMODE_set(U_TRANSPARENT));
    append(U_EMRSETPOLYFILLMODE_set(U_WINDING));
  }
  // The file is completed here: end record, then emf_finish, and only then are the buffers
  // released. The canvas must therefore be destroyed before the file is used.
  ~EmfCanvas() override {
    append(U_EMREOF_set(0, nullptr, et_));
    if (emf_finish(et_, eht_)) fail("emf_finish " + path_);
    emf_free(&et_);
    emf_htable_free(&eht_);
  }
  void fill(Rgb c) override {
    // The create call stores the new handle in next_ while the arguments are evaluated, so
    // replace() already finds it there.
    replace(brush_, createbrushindirect_set(&next_, eht_, logbrush_set(U_BS_SOLID, cref(c), 0)));
  }
  void noFill() override {
    replace(brush_, createbrushindirect_set(&next_, eht_, logbrush_set(U_BS_NULL, cref({0, 0, 0}), 0)));
  }
  void pen(Rgb c, int width) override {
    replace(pen_,
            createpen_set(&next_, eht_, logpen_set(U_PS_SOLID | U_PS_GEOMETRIC, point32_set(s(width), 0), cref(c))));
  }
  void noPen() override {
    replace(pen_, createpen_set(&next_, eht_, logpen_set(U_PS_NULL, point32_set(0, 0), cref({0, 0, 0}))));
  }
  void rect(int l, int t, int r, int b) override { append(U_EMRRECTANGLE_set(box(l, t, r, b))); }
  void roundRect(int l, int t, int r, int b, int rx, int ry) override {
    // Callers give corner radii, while the record wants the full width and height of the corner
    // ellipse.
    append(U_EMRROUNDRECT_set(box(l, t, r, b), sizel_set(s(2 * rx), s(2 * ry))));
  }
  void ellipse(int l, int t, int r, int b) override { append(U_EMRELLIPSE_set(box(l, t, r, b))); }
  void polygon(const Pts& p) override {
    const auto q = pts16(p);
    append(U_EMRPOLYGON16_set(bounds(p), q.size(), q.data()));
  }
  void polyline(const Pts& p) override {
    const auto q = pts16(p);
    append(U_EMRPOLYLINE16_set(bounds(p), q.size(), q.data()));
  }
  void curveShape(const Pts& p) override {
    const auto q = pts16(p);
    // A filled shape with curved edges has to be built as a path: start point, curves, closing,
    // end of path, and then one record that fills and strokes it. The start point goes into the
    // move, so the curve record begins with the second point.
    append(U_EMRBEGINPATH_set());
    append(U_EMRMOVETOEX_set(point32_set(q[0].x, q[0].y)));
    append(U_EMRPOLYBEZIERTO16_set(bounds(p), q.size() - 1, q.data() + 1));
    append(U_EMRCLOSEFIGURE_set());
    append(U_EMRENDPATH_set());
    append(U_EMRSTROKEANDFILLPATH_set(bounds(p)));
  }
  void curve(const Pts& p) override {
    const auto q = pts16(p);
    append(U_EMRPOLYBEZIER16_set(bounds(p), q.size(), q.data()));
  }
  // Creates a font for this one call. The default font is selected again before the new one is
  // deleted, since an object should not be deleted while it is in use.
  void text(int x, int y, const char* str, int height, Rgb c) override {
    uint16_t* face = U_Utf8ToUtf16le("Liberation Sans", 0, nullptr);
    // A negative height asks for the character height without the font's internal leading.
    const U_LOGFONT lf = logfont_set(-s(height), 0, 0, 0, U_FW_BOLD, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
                                     U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, U_DEFAULT_PITCH | U_FF_SWISS, face);
    std::free(face);
    uint32_t font = 0;
    append(extcreatefontindirectw_set(&font, eht_, reinterpret_cast<const char*>(&lf), nullptr));
    append(selectobject_set(font, eht_));
    append(U_EMRSETTEXTCOLOR_set(cref(c)));
    append(U_EMRSETTEXTALIGN_set(U_TA_CENTER | U_TA_BASELINE));
    size_t len = 0;
    uint16_t* wide = U_Utf8ToUtf16le(str, 0, &len);
    uint32_t* dx = dx_set(-s(height), U_FW_BOLD, len);
    char* et = emrtext_set(point32_set(s(x), s(y)), len, 2, wide, U_ETO_NONE, U_RCL_DEF, dx);
    append(U_EMREXTTEXTOUTW_set(U_RCL_DEF, U_GM_COMPATIBLE, 1, 1, reinterpret_cast<PU_EMRTEXT>(et)));
    // These buffers were allocated by the library's helpers and are released here, after the
    // record has been appended.
    std::free(et);
    std::free(dx);
    std::free(wide);
    append(selectobject_set(U_DEVICE_DEFAULT_FONT, eht_));
    append(deleteobject_set(&font, eht_));
  }

 private:
  // Five canvas units to one device unit: 2890 becomes 578, two for each of the 289 pixels.
  // Rounding to nearest moves a coordinate by at most half a device unit.
  static int s(int v) { return static_cast<int>(std::lround(v / 5.0)); }
  // A null record counts as a failure like a failed append. The last argument lets the library
  // free the record, so callers must not use it afterwards.
  void append(char* rec) {
    if (!rec || emf_append(reinterpret_cast<PU_ENHMETARECORD>(rec), et_, 1)) fail("emf_append " + path_);
  }
  // The order matters: the new object is selected first, and only then can the old one be deleted,
  // as it is no longer in use. A slot of 0 means that nothing of this kind was created yet.
  // Deleting at each change keeps no more than the current pen and brush alive between calls.
  void replace(uint32_t& slot, char* create) {
    append(create);
    append(selectobject_set(next_, eht_));
    if (slot) append(deleteobject_set(&slot, eht_));
    slot = next_;
  }
  static U_RECTL box(int l, int t, int r, int b) { return rectl_set(point32_set(s(l), s(t)), point32_set(s(r), s(b))); }
  // Covers the control points too. A cubic curve stays within the hull of its control points, so
  // the box also holds the curve, though not the width of the pen. p must not be empty.
  static U_RECTL bounds(const Pts& p) {
    int l = p[0].x, t = p[0].y, r = l, b = t;
    for (const Pt& q : p) l = std::min(l, q.x), t = std::min(t, q.y), r = std::max(r, q.x), b = std::max(b, q.y);
    return box(l, t, r, b);
  }
  static std::vector<U_POINT16> pts16(const Pts& p) {
    std::vector<U_POINT16> q;
    for (const Pt& a : p) q.push_back(point16_set(s(a.x), s(a.y)));
    return q;
  }
  std::string path_;
  EMFTRACK* et_ = nullptr;
  EMFHANDLES* eht_ = nullptr;
  // next_ only passes a new handle from a create call to replace(); pen_ and brush_ remember what
  // is selected now.
  uint32_t next_ = 0, pen_ = 0, brush_ = 0;
};

// Keeps canvas units as they are, since the window set in the constructor scales them and 2890 and
// 3130 fit the 16-bit coordinates. WMF has no records for Bézier curves, so they are turned into
// lines first.
class WmfCanvas final : public Canvas {
 public:
  explicit WmfCanvas(const std::string& path) : path_(path) {
    if (wmf_start(path.c_str(), 1 << 20, 1 << 18, &wt_) || wmf_htable_create(128, 128, &wht_))
      fail("wmf_start " + path);
    // Placeable header: the box is W x H logical units at 960 units per inch,
    // which is 289 x 313 pixels at 96 dpi.
    U_PAIRF* size = U_PAIRF_set(W / 960.0f, H / 960.0f);
    append(U_WMRHEADER_set(size, 960), true);
    std::free(size);
    // The mapping mode comes before the window extent, because the extent has no effect in the
    // modes with fixed scales.
    append(U_WMRSETMAPMODE_set(U_MM_ANISOTROPIC));
    append(U_WMRSETWINDOWORG_set(point16_set(0, 0)));
    append(U_WMRSETWINDOWEXT_set(point16_set(W, H)));
    append(U_WMRSETPOLYFILLMODE_set(U_WINDING));
  }
  // Same order as in the EMF version: end record, finishing the file, then releasing the buffers.
  ~WmfCanvas() override {
    append(U_WMREOF_set());
    if (wmf_finish(wt_)) fail("wmf_finish " + path_);
    wmf_free(&wt_);
    wmf_htable_free(&wht_);
  }
  void fill(Rgb c) override {
    replace(brush_, wcreatebrushindirect_set(&next_, wht_, U_WLOGBRUSH_set(U_BS_SOLID, cref(c), 0)));
  }
  void noFill() override {
    replace(brush_, wcreatebrushindirect_set(&next_, wht_, U_WLOGBRUSH_set(U_BS_NULL, cref({0, 0, 0}), 0)));
  }
  void pen(Rgb c, int width) override {
    // Width is in canvas units here, unlike the EMF pen, which is divided by five.
    replace(pen_, wcreatepenindirect_set(&next_, wht_, U_PEN_set(U_PS_SOLID, width, cref(c))));
  }
  void noPen() override {
    replace(pen_, wcreatepenindirect_set(&next_, wht_, U_PEN_set(U_PS_NULL, 0, cref({0, 0, 0}))));
  }
  void rect(int l, int t, int r, int b) override { append(U_WMRRECTANGLE_set(box(l, t, r, b))); }
  void roundRect(int l, int t, int r, int b, int rx, int ry) override {
    append(U_WMRROUNDRECT_set(2 * rx, 2 * ry, box(l, t, r, b)));
  }
  void ellipse(int l, int t, int r, int b) override { append(U_WMRELLIPSE_set(box(l, t, r, b))); }
  void polygon(const Pts& p) override {
    const auto q = pts16(p);
    append(U_WMRPOLYGON_set(q.size(), q.data()));
  }
  // Lines as MoveTo and LineTo, which every reader strokes without filling.
  void polyline(const Pts& p) override {
    const auto q = pts16(p);
    append(U_WMRMOVETO_set(q[0]));
    for (size_t i = 1; i < q.size(); ++i) append(U_WMRLINETO_set(q[i]));
  }
  // The flattened outline needs no separate closing step, as a polygon joins its last point to the
  // first.
  void curveShape(const Pts& p) override { polygon(flatten(p)); }
  void curve(const Pts& p) override { polyline(flatten(p)); }
  void text(int, int, const char*, int, Rgb) override {}

 private:
  void append(char* rec, bool header = false) {
    // The header goes through its own append function; all other records take the ordinary one.
    const int err = header ? wmf_header_append(reinterpret_cast<U_METARECORD*>(rec), wt_, 1)
                           : wmf_append(reinterpret_cast<U_METARECORD*>(rec), wt_, 1);
    if (!rec || err) fail("wmf_append " + path_);
  }
  // Follows the same create, select, delete order as the EMF version, for the same reason.
  void replace(uint32_t& slot, char* create) {
    append(create);
    append(wselectobject_set(next_, wht_));
    if (slot) append(wdeleteobject_set(&slot, wht_));
    slot = next_;
  }
  static U_RECT16 box(int l, int t, int r, int b) { return U_RECT16_set(point16_set(l, t), point16_set(r, b)); }
  static std::vector<U_POINT16> pts16(const Pts& p) {
    std::vector<U_POINT16> q;
    for (const Pt& a : p) q.push_back(point16_set(a.x, a.y));
    return q;
  }
  std::string path_;
  WMFTRACK* wt_ = nullptr;
  WMFHANDLES* wht_ = nullptr;
  uint32_t next_ = 0, pen_ = 0, brush_ = 0;
};

const Rgb kBlack{30, 30, 30}, kWhite{255, 255, 255}, kSky{150, 210, 250}, kGrass{90, 180, 80};

// Covers the whole canvas with the upper colour and then paints the ground over it from horizon
// down. It leaves no pen and the ground brush selected, so callers must choose their own before
// drawing.
void background(Canvas& c, Rgb top, Rgb ground, int horizon) {
  c.noPen();
  c.fill(top);
  c.rect(0, 0, W, H);
  c.fill(ground);
  c.rect(0, horizon, W, H);
}

// ---- dancers2.wmf: two friends dancing -------------------------------------------
void dancer(Canvas& c, int x, Rgb dress, Rgb hair, bool skirt, int lean) {
  // x is the axis of the body. lean shifts the hands and elbows in full but the head only by a
  // third: -60 moves the arms 60 and the head 20 to the left.
  c.pen(kBlack, 40);
  // legs and arms
  c.polyline({{x - 120, 2150}, {x - 220, 2600}, {x - 330, 2620}});
  c.polyline({{x + 120, 2150}, {x + 260, 2560}, {x + 380, 2500}});
  c.polyline({{x - 150, 1400}, {x - 420 + lean, 1150}, {x - 520 + lean, 850}});
  c.polyline({{x + 150, 1400}, {x + 430 + lean, 1500}, {x + 560 + lean, 1300}});
  // Painted after the limbs, so the dress hides where they start.
  c.fill(dress);
  if (skirt) {
    c.polygon({{x - 160, 1300}, {x + 160, 1300}, {x + 420, 2250}, {x - 420, 2250}});
  } else {
    c.polygon({{x - 170, 1300}, {x + 170, 1300}, {x + 190, 2200}, {x - 190, 2200}});
  }
  c.fill({250, 215, 180});
  c.circle(x + lean / 3, 1080, 190);
  c.fill(hair);
  // Two segments: the first goes over the top of the head from left to right, the second returns
  // along the fringe to the start.
  c.curveShape({{x - 200 + lean / 3, 1060},
                {x - 230, 760},
                {x + 230, 760},
                {x + 200 + lean / 3, 1060},
                {x + 100, 950},
                {x - 100, 950},
                {x - 200 + lean / 3, 1060}});
  c.fill(kBlack);
  c.noPen();
  c.circle(x - 70 + lean / 3, 1070, 25);
  c.circle(x + 70 + lean / 3, 1070, 25);
}

// x and y are the middle of the note's head; stem and flag rise from there to y - 420.
void note(Canvas& c, int x, int y, Rgb colour) {
  c.noPen();
  c.fill(colour);
  c.ellipse(x - 90, y - 60, x + 90, y + 60);
  c.rect(x + 60, y - 420, x + 90, y);
  c.polygon({{x + 90, y - 420}, {x + 260, y - 300}, {x + 240, y - 250}, {x + 90, y - 330}});
}

void dancers(Canvas& c) {
  background(c, {255, 240, 200}, {200, 140, 90}, 2500);
  c.pen({160, 100, 60}, 20);
  // Eight boards' edges, from x = 300 to 2820, all slanting 250 to the left. They come before the
  // dancers so that the figures stand on them.
  for (int x = 300; x < W; x += 360) c.polyline({{x, 2500}, {x - 250, H}});
  dancer(c, 950, {220, 40, 120}, {120, 60, 20}, true, -60);
  dancer(c, 1950, {40, 110, 210}, {40, 30, 20}, false, 60);
  note(c, 500, 600, {150, 40, 180});
  note(c, 1400, 420, {230, 90, 30});
  note(c, 2400, 650, {30, 150, 80});
  c.pen({230, 180, 0}, 30);
  c.noFill();
  // The points beside the joint at (1500, 250) lie 400 and 250 away on opposite sides, so the two
  // segments meet without a kink.
  c.curve({{200, 300}, {700, 100}, {1100, 500}, {1500, 250}, {1900, 0}, {2300, 450}, {2700, 250}});
}

// ---- schule.emf: a school ---------------------------------------------------------
void school(Canvas& c) {
  // The grass starts at 2400 but the wall reaches 2500, which sets the building a little into the
  // meadow.
  background(c, kSky, kGrass, 2400);
  c.fill({255, 220, 40});
  c.pen({255, 170, 0}, 30);
  c.circle(2500, 380, 200);
  // building
  c.pen({120, 40, 30}, 30);
  c.fill({200, 80, 60});
  c.rect(300, 1300, 2600, 2500);
  c.fill({150, 40, 40});
  // The gable overlaps the top of the wall by 30 units and hides its upper outline.
  c.polygon({{200, 1330}, {1450, 620}, {2700, 1330}});
  // clock in the gable
  c.fill(kWhite);
  c.pen(kBlack, 30);
  c.circle(1450, 1080, 170);
  c.polyline({{1450, 1080}, {1450, 960}});
  c.polyline({{1450, 1080}, {1540, 1120}});
  // windows
  c.pen({90, 90, 90}, 20);
  c.fill({200, 235, 255});
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 5; ++col) {
      // This window would begin at (1330, 1970), where the door stands, so the lower row has a gap
      // in the middle.
      if (row == 1 && col == 2) continue;
      const int x = 450 + col * 440, y = 1450 + row * 520;
      c.rect(x, y, x + 300, y + 330);
      c.polyline({{x + 150, y}, {x + 150, y + 330}});
    }
  // door and steps
  c.fill({110, 70, 30});
  c.roundRect(1300, 1950, 1600, 2500, 60, 60);
  c.fill({170, 170, 170});
  c.rect(1200, 2500, 1700, 2600);
  // sign
  c.fill(kWhite);
  c.pen({40, 60, 160}, 20);
  // A strip 60 high that fits between the top of the wall and the upper windows, which start at
  // 1450.
  c.rect(950, 1360, 1950, 1420 + 0);
  c.fill({255, 255, 255});
  c.roundRect(1000, 2700, 1900, 2980, 40, 40);
  // 1450 is the middle of the board from 1000 to 1900. The text record brings its own colour and
  // ignores the current pen and brush.
  c.text(1450, 2910, "SCHULE", 220, {40, 60, 160});
  // flag
  c.pen(kBlack, 20);
  c.polyline({{2650, 2500}, {2650, 1700}});
  c.noPen();
  c.fill({30, 30, 30});
  // The flag is 200 high, which three equal whole numbers cannot fill, so the stripes are 67, 67
  // and 66.
  c.rect(2660, 1700, 2860, 1767);
  c.fill({220, 0, 0});
  c.rect(2660, 1767, 2860, 1834);
  c.fill({255, 200, 0});
  c.rect(2660, 1834, 2860, 1900);
}

// ---- flowers.emf: a wedding bouquet -----------------------------------------------
void flower(Canvas& c, int x, int y, int r, Rgb petal, Rgb middle) {
  // Six petals stand 60 degrees apart. For r = 230 they are circles of radius 138, set 207 from
  // the middle, so neighbours overlap. The centre of radius 115 is drawn last and closes the hole
  // of radius 69 they leave.
  c.pen({200, 150, 170}, 10);
  c.fill(petal);
  for (int i = 0; i < 6; ++i) {
    const double a = i * M_PI / 3;
    const int px = x + static_cast<int>(std::lround(std::cos(a) * r * 0.9));
    const int py = y + static_cast<int>(std::lround(std::sin(a) * r * 0.9));
    c.circle(px, py, r * 6 / 10);
  }
  c.fill(middle);
  c.circle(x, y, r / 2);
}

void flowers(Canvas& c) {
  background(c, {255, 235, 240}, {255, 215, 225}, 2700);
  // stems
  c.pen({40, 130, 50}, 40);
  // An open curve takes no fill; clearing the brush keeps this true for readers that would fill
  // it.
  c.noFill();
  for (int i = 0; i < 7; ++i) {
    const int top = 500 + i * 300;
    // Each stem starts at the x of the blossom with the same number, 500 + 300 * i. The shared
    // control point at 1445 gathers them, and the lower ends spread by only 30 each, from 1355 to
    // 1535.
    c.curve({{top, 1200}, {top, 1700}, {1445, 1700}, {1445 + (i - 3) * 30, 2750}});
  }
  // leaves
  c.fill({60, 160, 70});
  c.pen({30, 110, 40}, 15);
  // The two leaves mirror each other about x = 1450; a change to one needs the matching change in
  // the other.
  c.curveShape({{1200, 1900}, {900, 1700}, {700, 1900}, {600, 2000}, {850, 2100}, {1000, 2050}, {1200, 1900}});
  c.curveShape({{1700, 1900}, {2000, 1700}, {2200, 1900}, {2300, 2000}, {2050, 2100}, {1900, 2050}, {1700, 1900}});
  // blossoms
  const Rgb petals[] = {{255, 255, 255}, {250, 120, 160}, {230, 30, 70},  {255, 255, 255},
                        {250, 120, 160}, {255, 180, 60},  {255, 255, 255}};
  for (int i = 0; i < 7; ++i) {
    // Odd blossoms sit at 750 and even ones at 1150, which makes two staggered rows. petals needs
    // one entry per pass.
    const int x = 500 + i * 300, y = 1000 + ((i % 2) ? -250 : 150);
    flower(c, x, y, 230, petals[i], {255, 210, 0});
  }
  // ribbon
  c.pen({180, 0, 60}, 15);
  c.fill({230, 40, 100});
  c.polygon({{1445, 2250}, {1050, 2050}, {1050, 2450}});
  c.polygon({{1445, 2250}, {1840, 2050}, {1840, 2450}});
  // Drawn after the two loops of the bow to cover the point where their tips meet.
  c.circle(1445, 2250, 90);
  // two rings
  c.noFill();
  c.pen({220, 170, 20}, 60);
  c.circle(1280, 2880, 160);
  c.circle(1560, 2880, 160);
}

// ---- phone.emf: a telephone -------------------------------------------------------
void phone(Canvas& c) {
  background(c, {230, 240, 255}, {160, 110, 70}, 2300);
  // desk edge
  c.noPen();
  c.fill({120, 80, 50});
  // Lies over the top 80 units of the ground, so it must follow background().
  c.rect(0, 2300, W, 2380);
  // body
  c.pen({120, 0, 0}, 30);
  c.fill({220, 30, 30});
  c.polygon({{600, 2250}, {800, 1300}, {2090, 1300}, {2290, 2250}});
  // handset
  c.fill({190, 20, 20});
  c.curveShape({{450, 1250},
                {400, 900},
                {550, 700},
                {800, 760},
                {1100, 700},
                {1790, 700},
                {2090, 760},
                {2340, 700},
                {2490, 900},
                {2440, 1250},
                {2200, 1300},
                {2100, 1050},
                {1900, 1000},
                {1445, 960},
                {1000, 1000},
                {790, 1050},
                {690, 1300},
                {450, 1250}});
  // dial
  c.fill({250, 250, 250});
  c.pen({80, 80, 80}, 20);
  c.circle(1445, 1800, 360);
  c.fill({60, 60, 60});
  c.noPen();
  for (int i = 0; i < 10; ++i) {
    // The holes run counter-clockwise from 60 to 312 degrees, 28 apart, leaving a gap on the
    // right. y is subtracted because it grows downwards. Neighbouring centres are about 126 apart
    // and the holes 110 wide, so they do not touch.
    const double a = (i * 28 + 60) * M_PI / 180;
    c.circle(1445 + static_cast<int>(std::lround(std::cos(a) * 260)),
             1800 - static_cast<int>(std::lround(std::sin(a) * 260)), 55);
  }
  c.fill({220, 30, 30});
  c.circle(1445, 1800, 110);
  // cord
  c.pen({60, 60, 60}, 30);
  c.noFill();
  // The joint at (2650, 2600) lies midway between its two neighbouring control points, so the cord
  // bends smoothly there.
  c.curve({{2290, 2100}, {2600, 2000}, {2450, 2500}, {2650, 2600}, {2850, 2700}, {2700, 2950}, {2500, 3050}});
}

// ---- man.emf: a man -----------------------------------------------------------------
void man(Canvas& c) {
  background(c, {220, 240, 220}, {150, 200, 140}, 2800);
  // legs and shoes
  c.pen(kBlack, 20);
  c.fill({50, 60, 110});
  c.rect(1150, 2000, 1420, 2850);
  c.rect(1470, 2000, 1740, 2850);
  c.fill({60, 40, 20});
  c.roundRect(1050, 2820, 1420, 2960, 50, 50);
  c.roundRect(1470, 2820, 1840, 2960, 50, 50);
  // arms
  c.fill({70, 110, 190});
  c.polygon({{1000, 1150}, {800, 1250}, {650, 2000}, {800, 2030}, {980, 1450}});
  c.polygon({{1890, 1150}, {2090, 1250}, {2240, 2000}, {2090, 2030}, {1910, 1450}});
  c.fill({250, 210, 170});
  c.circle(720, 2060, 90);
  c.circle(2170, 2060, 90);
  // jacket and shirt
  c.fill({70, 110, 190});
  c.polygon({{1000, 1100}, {1890, 1100}, {1950, 2100}, {940, 2100}});
  c.fill(kWhite);
  c.polygon({{1300, 1100}, {1590, 1100}, {1445, 1500}});
  c.fill({200, 20, 40});
  c.polygon({{1445, 1150}, {1500, 1250}, {1480, 1650}, {1445, 1720}, {1410, 1650}, {1390, 1250}});
  // neck and head
  c.fill({250, 210, 170});
  c.rect(1360, 950, 1530, 1120);
  c.ellipse(1130, 350, 1760, 1050);
  c.fill({110, 70, 30});
  // The first segment arches over the skull, the second comes back lower as the hairline across
  // the forehead.
  c.curveShape({{1130, 700}, {1100, 300}, {1790, 300}, {1760, 700}, {1650, 500}, {1240, 500}, {1130, 700}});
  // face
  c.fill(kWhite);
  c.pen(kBlack, 15);
  c.ellipse(1250, 620, 1380, 720);
  c.ellipse(1510, 620, 1640, 720);
  c.fill({60, 100, 160});
  c.circle(1315, 670, 35);
  c.circle(1575, 670, 35);
  c.pen({160, 60, 40}, 30);
  // Mouth and nose are open strokes, so the blue brush of the eyes is dropped first.
  c.noFill();
  c.curve({{1300, 880}, {1380, 960}, {1510, 960}, {1590, 880}});
  c.curve({{1445, 720}, {1420, 800}, {1430, 820}, {1470, 810}});
}

// ---- cakes.emf: cakes on a table --------------------------------------------------
void cakes(Canvas& c) {
  background(c, {255, 245, 225}, {200, 160, 110}, 2200);
  // plates
  c.pen({170, 170, 170}, 20);
  c.fill(kWhite);
  c.ellipse(200, 2000, 1900, 2400);
  c.ellipse(1950, 2450, 2800, 2750);
  // layered cake
  c.pen({140, 80, 40}, 20);
  c.fill({240, 180, 200});
  // Each tier is a rectangle with an ellipse centred on its lower edge and another on its upper
  // edge, which makes it look round. The ellipses at y 2200 and 1650 must follow the rectangle, as
  // they cover its straight outlines. The smaller tier repeats this between 1650 and 1150.
  c.rect(400, 1650, 1700, 2200);
  c.ellipse(400, 2100, 1700, 2300);
  c.fill({250, 240, 230});
  c.ellipse(400, 1550, 1700, 1750);
  c.fill({150, 90, 50});
  c.rect(600, 1150, 1500, 1650);
  c.ellipse(600, 1550, 1500, 1750);
  c.fill({255, 250, 240});
  c.ellipse(600, 1050, 1500, 1250);
  // cream drops
  c.fill(kWhite);
  // Five drops, 175 apart from 700 to 1400, at the front rim of the upper tier.
  for (int x = 700; x <= 1400; x += 175) c.circle(x, 1250, 50);
  // candles and flames
  for (int i = 0; i < 3; ++i) {
    const int x = 800 + i * 250;
    // The pen is set in every pass because the flame of the pass before left none selected.
    c.pen({100, 100, 200}, 10);
    c.fill({120, 160, 255});
    // The foot of the candle is at 1150, the middle of the top ellipse, so it seems to stand
    // inside the rim.
    c.rect(x - 30, 850, x + 30, 1150);
    c.noPen();
    c.fill({255, 170, 0});
    c.curveShape({{x, 650}, {x + 80, 760}, {x + 60, 840}, {x, 840}, {x - 60, 840}, {x - 80, 760}, {x, 650}});
  }
  // a slice on the small plate
  c.pen({140, 80, 40}, 20);
  c.fill({240, 180, 200});
  c.polygon({{2050, 2600}, {2700, 2450}, {2700, 2250}, {2050, 2400}});
  c.fill({255, 250, 240});
  // The top face shares the edge from (2050, 2400) to (2700, 2250) with the side drawn before it;
  // both must move together.
  c.polygon({{2050, 2400}, {2700, 2250}, {2550, 2150}, {2050, 2300}});
  c.fill({220, 20, 40});
  c.circle(2450, 2180, 70);
  // cupcake
  c.fill({120, 200, 230});
  c.polygon({{2000, 1850}, {2600, 1850}, {2500, 2200}, {2100, 2200}});
  c.fill({255, 200, 220});
  c.curveShape({{1980, 1860}, {1950, 1500}, {2650, 1500}, {2620, 1860}, {2400, 1800}, {2200, 1800}, {1980, 1860}});
  c.fill({220, 20, 40});
  c.circle(2300, 1520, 70);
}

// ---- himmelblau.bmp: a sky-blue sky -----------------------------------------------
void sky(const std::string& path) {
  // Uses pixels of the picture box directly, not the canvas units of the other drawings.
  QImage image(289, 313, QImage::Format_RGB32);
  image.fill(QColor(135, 206, 235));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  QLinearGradient g(0, 0, 0, 313);
  g.setColorAt(0, QColor(100, 180, 240));
  g.setColorAt(1, QColor(180, 225, 250));
  p.fillRect(image.rect(), g);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 230, 80));
  p.drawEllipse(QPointF(225, 60), 32, 32);
  p.setBrush(Qt::white);
  const QPointF clouds[] = {{70, 80}, {150, 170}, {60, 250}};
  // Each cloud is four overlapping white ellipses placed relative to c, so adding a point adds a
  // cloud.
  for (const QPointF& c : clouds) {
    p.drawEllipse(c, 38, 22);
    p.drawEllipse(c + QPointF(-30, 8), 26, 16);
    p.drawEllipse(c + QPointF(32, 8), 28, 17);
    p.drawEllipse(c + QPointF(5, -14), 24, 18);
  }
  // The painter is ended before saving, so that all drawing is complete in the image.
  p.end();
  if (!image.save(QString::fromStdString(path), "BMP")) fail("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  // fail() does not return, so argv[1] is read only when it exists.
  if (argc != 2) fail("usage: make_pictures <folder>");
  const std::string dir = std::string(argv[1]) + "/";
  {
    // The inner blocks matter: the canvas writes the end of its file in its destructor, so each
    // picture is complete before the next one starts.
    WmfCanvas c(dir + "dancers2.wmf");
    dancers(c);
  }
  {
    EmfCanvas c(dir + "schule.emf");
    school(c);
  }
  {
    EmfCanvas c(dir + "flowers.emf");
    flowers(c);
  }
  {
    EmfCanvas c(dir + "phone.emf");
    phone(c);
  }
  {
    EmfCanvas c(dir + "man.emf");
    man(c);
  }
  {
    EmfCanvas c(dir + "cakes.emf");
    cakes(c);
  }
  sky(dir + "himmelblau.bmp");
  return 0;
}
