// MS Sans Serif's texts on the screens, drawn from its bitmap strikes: every
// pixel of a text is the text's own colour or not the text's at all, and the
// text's pixels are the strike's glyphs at the strike's advances, as FreeType
// reads them from the font file itself (bold: the strike drawn twice, a pixel
// apart, each advance a pixel wider).
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

#include <set>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_WINFONTS_H

#include "platform/BitmapFace.h"
#include "results/Unit25.h"
#include "screens/Unit2.h"
#include "screens/Unit3.h"
#include "series/Unit4.h"
#include "statements/Unit14.h"
#include "statements/Unit23.h"
#include "statements/Unit9.h"
#include "support/AppFixture.h"

namespace {

// A line of Latin-1 text set in the strike of a character height, straight
// from the font file: true where a pixel is set.
struct Bits {
  int width = 0, height = 0;
  std::vector<bool> set;
  bool at(int x, int y) const { return set[size_t(y) * size_t(width) + size_t(x)]; }
};

Bits StrikeLine(const QString& text, int pixels, bool bold) {
  Bits out;
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) return out;
  FT_Face face = nullptr;
  for (FT_Long index = 0; FT_New_Face(library, bitmapface::kSansSerifFile, index, &face) == 0; ++index) {
    FT_WinFNT_HeaderRec header;
    FT_Get_WinFNT_Header(face, &header);
    if (header.pixel_height - header.internal_leading == pixels) break;
    FT_Done_Face(face);
    face = nullptr;
  }
  if (!face) {
    FT_Done_FreeType(library);
    return out;
  }
  FT_Set_Charmap(face, face->charmaps[0]);
  FT_Select_Size(face, 0);
  out.height = face->available_sizes[0].height;
  // Twice as wide as any line can be; cut to the pen's end below.
  const int room = int(text.size()) * 40 + 2;
  std::vector<bool> canvas(size_t(room) * size_t(out.height), false);
  int pen = 0;
  for (QChar c : text) {
    EXPECT_TRUE(c.unicode() >= 0x20 && c.unicode() <= 0xFF) << "a Latin-1 text";
    FT_Load_Glyph(face, FT_Get_Char_Index(face, c.unicode()), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
    const FT_Bitmap& b = face->glyph->bitmap;
    for (int pass = 0; pass < (bold ? 2 : 1); ++pass)
      for (unsigned y = 0; y < b.rows; ++y)
        for (unsigned x = 0; x < b.width; ++x)
          if (b.buffer[y * unsigned(b.pitch) + x / 8] & (0x80 >> (x % 8)))
            canvas[y * size_t(room) + size_t(pen + int(x) + pass)] = true;
    pen += int(face->glyph->advance.x >> 6) + (bold ? 1 : 0);
  }
  out.width = pen + (bold ? 1 : 0);
  out.set.resize(size_t(out.width) * size_t(out.height));
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      out.set[size_t(y) * size_t(out.width) + size_t(x)] = canvas[size_t(y) * size_t(room) + size_t(x)];
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return out;
}

// The pixels of `image` within `area` that are exactly `color`.
Bits Inked(const QImage& image, QRect area, QColor color) {
  Bits out{area.width(), area.height(), std::vector<bool>(size_t(area.width()) * size_t(area.height()))};
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x)
      out.set[size_t(y) * size_t(area.width()) + size_t(x)] =
          image.pixelColor(area.x() + x, area.y() + y).rgb() == color.rgb();
  return out;
}

// How many pixels of `area` are of a colour between the background's and the
// text's: smoothing.
int GreyPixels(const QImage& image, QRect area, QColor text, QColor background) {
  int grey = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (p != text.rgb() && p != background.rgb()) ++grey;
    }
  return grey;
}

QString Dump(const Bits& bits) {
  QString s;
  for (int y = 0; y < bits.height; ++y) {
    for (int x = 0; x < bits.width; ++x) s += bits.at(x, y) ? QLatin1Char('#') : QLatin1Char('.');
    s += QLatin1Char('\n');
  }
  return s;
}

// Whether `strike` lies in `inked` at (`left`, `top`) and nothing else is inked.
bool LiesAt(const Bits& inked, const Bits& strike, int left, int top) {
  for (int y = 0; y < inked.height; ++y)
    for (int x = 0; x < inked.width; ++x) {
      const int sx = x - left, sy = y - top;
      const bool want = sx >= 0 && sy >= 0 && sx < strike.width && sy < strike.height && strike.at(sx, sy);
      if (inked.at(x, y) != want) return false;
    }
  return true;
}

// Where in `inked` the strike's line lies alone, or (-1, -1).
QPoint Find(const Bits& inked, const Bits& strike) {
  for (int top = 0; top + strike.height <= inked.height; ++top)
    for (int left = 0; left + strike.width <= inked.width + 1; ++left)
      if (LiesAt(inked, strike, left, top)) return {left, top};
  return {-1, -1};
}

class StrikeDrawingTest : public AppFixture {
 protected:
  void SetUp() override {
    if (!QFileInfo::exists(QString::fromLatin1(bitmapface::kSansSerifFile)))
      GTEST_SKIP() << bitmapface::kSansSerifFile << " is not installed (package fonts-wine)";
    AppFixture::SetUp();
  }
};

TEST_F(StrikeDrawingTest, TheFaceIsFoundWithItsThreeStrikes) {
  EXPECT_TRUE(bitmapface::SansSerifFound());
  for (int pixels : {11, 13, 16}) EXPECT_TRUE(bitmapface::HasStrike(pixels)) << pixels;
  for (int pixels : {12, 19, 24, 32}) EXPECT_FALSE(bitmapface::HasStrike(pixels)) << pixels;
  // The strike's characters by their Unicode code points: Latin-1 and
  // Windows-1252's own in 0x80-0x9F, which the file indexes by byte.
  TFont form;
  const QFont font = form.ToQFont();
  ASSERT_EQ(font.family(), bitmapface::SansSerifFamily());
  const QRawFont face = QRawFont::fromFont(font);
  ASSERT_EQ(face.familyName(), bitmapface::SansSerifFamily());
  for (char32_t c : {U'b', U'ö', U'ß', U'´', U'€', U'„', U'“', U'–', U'Ÿ'})
    EXPECT_TRUE(face.supportsCharacter(uint(c))) << "U+" << std::hex << unsigned(c);
  EXPECT_FALSE(face.supportsCharacter(uint(U'→'))) << "a character the strike has not";
  const QFontMetrics metrics(font);
  // Its advances are the strike's: "Größe: 42 Übungen" is 94 px at 11 px.
  EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("Größe: 42 Übungen")), 94);
}

// The faces made at start, before Qt's font database is first filled, are
// those the screens draw: a strike made at its first use empties the
// database, which is filled again at the next text drawn (on a click, as long
// as the whole start takes), and one made at start but never drawn is work
// for nothing.
TEST_F(StrikeDrawingTest, TheStrikesMadeAtStartAreThoseTheScreensDraw) {
  std::set<std::pair<int, bool>> made;
  for (const bitmapface::StartFace& face : bitmapface::kStartFaces) made.insert({face.pixels, face.bold});
  std::set<std::pair<int, bool>> drawn;
  auto note = [&](const TFont* font) {
    if (font->DrawnFromStrike()) drawn.insert({font->Height(), bool(font->Style() & fsBold)});
  };
  for (TForm* form : app_->Forms()) {
    note(form->Font());
    for (TControl* control : form->Controls()) note(control->Font());
  }
  EXPECT_EQ(drawn, made);
}

// On a scaled display (QT_SCALE_FACTOR) the strikes are not drawn: the
// outline stand-in scales with the screens, where Qt would draw the strike
// nearest the scaled size instead, a third smaller at a factor of 2. Run at
// a factor of 1.5 by the test StrikeDrawingScaled.
TEST_F(StrikeDrawingTest, AScaledDisplayKeepsTheOutlineStandIn) {
  if (qApp->devicePixelRatio() == 1.0) GTEST_SKIP() << "the display is not scaled (run by StrikeDrawingScaled)";
  for (TControl* control : std::initializer_list<TControl*>{Form25->Label6, Form25->Button1, Form4->Edit1}) {
    EXPECT_FALSE(control->Font()->DrawnFromStrike());
    EXPECT_NE(control->Widget()->font().family(), bitmapface::SansSerifFamily());
  }
}

// Labels: the text at the top of the label where its alignment puts it, in
// whole pixels of its colour, the letters apart as in the strike.
TEST_F(StrikeDrawingTest, LabelsAreTheStrikeInWholePixelsAtTheirOrigin) {
  const struct {
    TLabel* label;
    const char* caption;
  } rows[] = {
      {Form25->Label6, "benötigte Zeit:"}, {Form9->Label16, "errreichte Punktzahl:"}, {Form14->Label6, "right"},
      {Form23->Label6, "right"},           {Form3->Label4, "a)Buckingham Palace"},  // 16 px, bold
  };
  for (const auto& row : rows) {
    TLabel* label = row.label;
    ASSERT_EQ(label->Caption(), QString::fromUtf8(row.caption));
    const QImage image = label->Widget()->grab().toImage();
    const QColor ink = ToQColor(label->Font()->Color());
    const Bits strike = StrikeLine(label->Caption(), label->Font()->Height(), label->Font()->Style() & fsBold);
    ASSERT_GT(strike.width, 0) << row.caption << " " << label->Font()->Height();
    const QRect area = image.rect();
    const Bits inked = Inked(image, area, ink);
    const QPoint at = Find(inked, strike);
    EXPECT_NE(at, QPoint(-1, -1)) << row.caption << ": drawn\n"
                                  << Dump(inked).toStdString() << "strike\n"
                                  << Dump(strike).toStdString();
    // A line left-justified at the top starts at the corner; a centred one
    // (the answer boxes) half the room to spare from it, rounded down.
    const int spare = image.width() - strike.width;
    EXPECT_EQ(at, QPoint(label->Alignment() == taCenter ? spare / 2 : 0, 0)) << row.caption;
    const QColor paper = image.pixelColor(area.right(), area.bottom());
    EXPECT_EQ(GreyPixels(image, area, ink, paper), 0) << row.caption;
  }
}

// Buttons and the score box: the caption wherever the control centres it,
// but the strike's pixels and nothing between them.
TEST_F(StrikeDrawingTest, ButtonCaptionsAndTheScoreBoxAreTheStrike) {
  struct Row {
    TWinControl* control;
    QString text;
  };
  Form4->Edit1->SetText(QStringLiteral("17"));
  const Row rows[] = {
      {Form25->Button1, Form25->Button1->Caption()},  // the form font
      {Form25->Button3, Form25->Button3->Caption()},
      {Form2->Button1, Form2->Button1->Caption()},  // 16 px, bold
      {Form4->Edit1, QStringLiteral("17")},
  };
  for (const Row& row : rows) {
    QWidget* widget = row.control->Widget();
    const TFont* font = row.control->Font();
    ASSERT_TRUE(font->Name() == QLatin1String("MS Sans Serif")) << row.text.toStdString();
    const QImage image = widget->grab().toImage();
    // The frame and bevel are drawn in dark colours too: only the inside counts.
    QRect inside;
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      QStyleOptionButton option;
      option.initFrom(button);
      inside = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).adjusted(1, 1, -1, -1);
    } else {
      inside = widget->rect().adjusted(3, 3, -3, -3);
    }
    const QColor ink =
        ToQColor(font->Color() == clWindowText && qobject_cast<QPushButton*>(widget) ? clBtnText : font->Color());
    const Bits strike = StrikeLine(row.text, font->Height(), font->Style() & fsBold);
    ASSERT_GT(strike.width, 0);
    const Bits inked = Inked(image, inside, ink);
    EXPECT_NE(Find(inked, strike), QPoint(-1, -1)) << row.text.toStdString() << ": drawn\n"
                                                   << Dump(inked).toStdString() << "strike\n"
                                                   << Dump(strike).toStdString();
    const QColor paper = image.pixelColor(inside.topLeft());
    EXPECT_EQ(GreyPixels(image, inside, ink, paper), 0) << row.text.toStdString();
  }
}

}  // namespace
