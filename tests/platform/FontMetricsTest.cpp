// The widths the platform measures lines of text with, against the faces'
// own numbers: MS Sans Serif's bitmap strikes (advance widths read off the
// faces' font files) and Arial's metric-compatible face hinted at its pixel
// size (advances from FreeType's own hinting of Liberation Sans, independent
// of Qt); the heights of a line; and lines drawn to the width and within the
// height they were measured with.
#include <QImage>
#include <QPainter>

#include "support/AppFixture.h"

namespace {

class FontMetricsTest : public AppFixture {};

TFont Font(const char* family, int height, bool bold) {
  TFont font;
  font.SetName(QString::fromLatin1(family));
  font.SetHeight(height);
  font.SetStyle(bold ? fsBold : 0);
  return font;
}

TEST_F(FontMetricsTest, EachStrikeAndArialMeasureALineByTheFacesOwnAdvances) {
  const QString text = QStringLiteral("Größe: 42 Übungen");  // 17 characters
  const struct {
    const char* family;
    int height;
    bool bold;
    int width;
  } rows[] = {
      // One row per strike of MS Sans Serif (8, 10, 12, 14, 18 and 24 points).
      {"MS Sans Serif", 11, false, 94},
      {"MS Sans Serif", 13, false, 116},
      {"MS Sans Serif", 16, false, 142},
      {"MS Sans Serif", 19, false, 167},
      {"MS Sans Serif", 24, false, 211},
      {"MS Sans Serif", 32, false, 283},
      // Bold: a pixel more for each character, and one for the line.
      {"MS Sans Serif", 11, true, 94 + 17 + 1},
      {"MS Sans Serif", 19, true, 167 + 17 + 1},
      // The family is named as the screens name it, in any case.
      {"ms sans serif", 19, true, 167 + 17 + 1},
      {"Arial", 15, false, 127},
      {"Arial", 15, true, 138},
      {"Arial", 19, false, 168},
      {"Arial", 19, true, 181},
  };
  for (const auto& row : rows) {
    const TFont font = Font(row.family, row.height, row.bold);
    EXPECT_EQ(font.LineWidth(text), row.width) << row.family << " " << row.height << (row.bold ? " bold" : "");
  }
  // Windows-1252's typographic characters in the strikes that have them.
  EXPECT_EQ(Font("MS Sans Serif", 11, false).LineWidth(QStringLiteral("„Café“ – 5 €")), 57);
  EXPECT_EQ(Font("MS Sans Serif", 13, false).LineWidth(QStringLiteral("„Café“ – 5 €")), 65);
  // An empty line is no width, bold or not.
  EXPECT_EQ(Font("MS Sans Serif", 19, true).LineWidth(QString()), 0);
}

TEST_F(FontMetricsTest, ACharacterAStrikeHasNoGlyphForTakesTheOutlineFacesAdvance) {
  // The 14-point strike has no euro sign: the line keeps the strike's other
  // advances, the euro sign takes the hinted outline face's.
  const TFont sans = Font("MS Sans Serif", 19, false);
  const int euro = Font("Arial", 19, false).LineWidth(QStringLiteral("€"));
  ASSERT_GT(euro, 0);
  EXPECT_EQ(sans.LineWidth(QStringLiteral("Preis: 5 €")), sans.LineWidth(QStringLiteral("Preis: 5 ")) + euro);
}

// OCR-A is monospaced: a line is its characters times the design face's
// advance, 625/1000 em in whole pixels, whatever the installed face's own.
TEST_F(FontMetricsTest, TheOcrFaceMeasuresALineByTheDesignFacesAdvance) {
  EXPECT_EQ(Font("OCR-A BT", 32, false).LineWidth(QStringLiteral("Englisch Einstufung")), 19 * 20);
  EXPECT_EQ(Font("OCR-A BT", 16, false).LineWidth(QStringLiteral("Größe: 42")), 9 * 10);
  EXPECT_EQ(Font("ocr a", 24, false).LineWidth(QStringLiteral("ABC")), 3 * 15);
  EXPECT_EQ(Font("OCR-A BT", 32, false).LineWidth(QString()), 0);
  EXPECT_EQ(Font("OCR-A BT", 32, false).LineWidth(QStringLiteral("a\tb")), -1);
}

// The height of a line: a strike's cell; Arial's from its vertical device
// metrics, which Liberation Sans's rounded ascent and descent miss at many
// sizes (bold 16 and 24, regular 24); OCR-A's design line height.
TEST_F(FontMetricsTest, EachFaceGivesALineTheHeightTheScreensWereLaidOutWith) {
  const struct {
    const char* family;
    int height;
    bool bold;
    int cell;
  } rows[] = {
      {"MS Sans Serif", 11, false, 13}, {"MS Sans Serif", 19, true, 24}, {"MS Sans Serif", 24, false, 29},
      {"Arial", 15, true, 18},          {"Arial", 16, true, 19},         {"Arial", 19, true, 22},
      {"Arial", 24, true, 29},          {"arial", 24, true, 29},         {"Arial", 19, false, 22},
      {"Arial", 24, false, 27},         {"OCR-A BT", 32, false, 35},
  };
  for (const auto& row : rows)
    EXPECT_EQ(Font(row.family, row.height, row.bold).CellHeight(), row.cell)
        << row.family << " " << row.height << (row.bold ? " bold" : "");
}

TEST_F(FontMetricsTest, WhatHasNoMeasureOfItsOwnIsLeftToTheFace) {
  EXPECT_EQ(Font("MS Sans Serif", 12, false).LineWidth(QStringLiteral("no strike")), -1);
  EXPECT_EQ(Font("Arial Black", 19, false).LineWidth(QStringLiteral("not metric-compatible")), -1);
  EXPECT_EQ(Font("Arial", 15, false).LineWidth(QStringLiteral("a\tb")), -1);
  EXPECT_EQ(Font("MS Sans Serif", 11, false).LineWidth(QStringLiteral("a\tb")), -1);
  EXPECT_EQ(Font("Arial", 15, false).StrikeWidth(QStringLiteral("a bitmap strike only")), -1);
}

// The drawn line takes the measured width: its ink ends within it, no more
// than a side bearing short of its end; and its ink, descenders included,
// lies whole within the line's height.
TEST_F(FontMetricsTest, ALineIsDrawnToTheWidthItWasMeasuredWith) {
  const struct {
    const char* family;
    int height;
    bool bold;
    const char* text;
    int bearing;  // the widest side bearing of the line's first and last characters
  } rows[] = {
      {"MS Sans Serif", 19, true, "Thank you very much for the good biscuit", 2},
      {"MS Sans Serif", 11, false, "bisher erreichte Punktzahl", 2},
      {"Arial", 15, true, "The person who has written the letter is married", 2},
      {"Arial", 19, true, "The house stands on top of the hill", 2},
      {"Arial", 24, true, "Du hast es geschafft! Deine Punktzahl", 2},
      // A monospaced face centres its narrow glyphs in the advance.
      {"OCR-A BT", 32, false, "Englisch Einstufung", 5},
  };
  for (const auto& row : rows) {
    const TFont font = Font(row.family, row.height, row.bold);
    const QString text = QString::fromLatin1(row.text);
    const int width = font.LineWidth(text);
    ASSERT_GT(width, 0) << row.text;
    // Room above and below the line, to see ink that falls outside it.
    const int margin = 20, cell = font.CellHeight();
    QImage image(width + 40, cell + 2 * margin, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QFont face = font.ToQFont().resolve(QApplication::font());
    {
      QPainter painter(&image);
      painter.setFont(face);
      painter.setPen(Qt::black);
      font.DrawLine(painter, QRectF(0, margin, width, cell), Qt::AlignLeft | Qt::AlignTop, text);
    }
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    // Nothing is cut off: the ink is as tall as the same line's drawn freely
    // from a baseline, to the same width.
    QImage free(image.width() * 2, image.height() * 2, QImage::Format_RGB32);
    free.fill(Qt::white);
    {
      QPainter painter(&free);
      painter.setFont(face);
      painter.setPen(Qt::black);
      painter.scale(width / QFontMetricsF(face).horizontalAdvance(text), 1);
      painter.drawText(QPointF(0, image.height()), text);
    }
    int freeTop = free.height(), freeBottom = -1;
    for (int y = 0; y < free.height(); ++y)
      for (int x = 0; x < free.width(); ++x)
        if (qGray(free.pixel(x, y)) < 128) {
          freeTop = std::min(freeTop, y);
          freeBottom = std::max(freeBottom, y);
        }
    EXPECT_GE(top, margin) << row.text;
    EXPECT_LT(bottom, margin + cell) << row.text;
    EXPECT_GE(bottom - top, freeBottom - freeTop - 1) << row.text;
    EXPECT_LE(left, row.bearing) << row.text;
    EXPECT_LE(right + 1, width) << row.text;
    EXPECT_GE(right + 1, width - row.bearing - 1) << row.text;
  }
}

// The box of the dark pixels of an image, or an empty rectangle.
QRect Ink(const QImage& image) {
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// A line in a box wider than itself (the answer boxes centre theirs) stands
// where its alignment puts a line of its measured width: its ink starts and
// ends within a side bearing of that width's ends.
TEST_F(FontMetricsTest, AnAlignedLineStandsWhereItsMeasuredWidthPutsIt) {
  const struct {
    const char* family;
    int height;
    bool bold;
    const char* text;
  } lines[] = {
      {"Arial", 15, true, "wrong"},
      {"MS Sans Serif", 11, false, "richtig"},
      {"MS Sans Serif", 19, true, "b) from"},
  };
  const struct {
    int flags;
    const char* name;
  } alignments[] = {{Qt::AlignLeft, "left"}, {Qt::AlignHCenter, "centre"}, {Qt::AlignRight, "right"}};
  constexpr int kBearing = 2, kMargin = 10;
  for (const auto& l : lines)
    for (const auto& a : alignments) {
      const TFont font = Font(l.family, l.height, l.bold);
      const QString text = QString::fromLatin1(l.text);
      const int width = font.LineWidth(text);
      ASSERT_GT(width, 0) << l.text;
      const int box = width + 41;  // an odd difference: the centre falls between pixels
      QImage image(box + 2 * kMargin, font.CellHeight() + 2 * kMargin, QImage::Format_RGB32);
      image.fill(Qt::white);
      {
        QPainter painter(&image);
        painter.setFont(font.ToQFont().resolve(QApplication::font()));
        painter.setPen(Qt::black);
        font.DrawLine(painter, QRectF(kMargin, kMargin, box, font.CellHeight()), a.flags | Qt::AlignTop, text);
      }
      const double start = kMargin + (a.flags == Qt::AlignLeft    ? 0.0
                                      : a.flags == Qt::AlignRight ? double(box - width)
                                                                  : (box - width) / 2.0);
      const QRect ink = Ink(image);
      ASSERT_FALSE(ink.isEmpty()) << l.text << " " << a.name;
      EXPECT_GE(ink.left(), start - 1) << l.text << " " << a.name;
      EXPECT_LE(ink.left(), start + kBearing) << l.text << " " << a.name;
      EXPECT_LE(ink.right() + 1, start + width + 1) << l.text << " " << a.name;
      EXPECT_GE(ink.right() + 1, start + width - kBearing - 1) << l.text << " " << a.name;
      EXPECT_GE(ink.top(), kMargin) << l.text << " " << a.name;
      EXPECT_LT(ink.bottom(), kMargin + font.CellHeight()) << l.text << " " << a.name;
    }
}

}  // namespace
