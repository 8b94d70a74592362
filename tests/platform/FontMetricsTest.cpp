// The widths the platform measures lines of text with, against the faces'
// own numbers: MS Sans Serif's bitmap strikes (advance widths read off the
// faces' font files) and Arial's metric-compatible face hinted at its pixel
// size (advances from FreeType's own hinting of Liberation Sans, independent
// of Qt); and lines drawn to the width they were measured with.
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

TEST_F(FontMetricsTest, WhatHasNoMeasureOfItsOwnIsLeftToTheFace) {
  EXPECT_EQ(Font("MS Sans Serif", 12, false).LineWidth(QStringLiteral("no strike")), -1);
  EXPECT_EQ(Font("Arial Black", 19, false).LineWidth(QStringLiteral("not metric-compatible")), -1);
  EXPECT_EQ(Font("Arial", 15, false).LineWidth(QStringLiteral("a\tb")), -1);
  EXPECT_EQ(Font("MS Sans Serif", 11, false).LineWidth(QStringLiteral("a\tb")), -1);
  EXPECT_EQ(Font("Arial", 15, false).StrikeWidth(QStringLiteral("a bitmap strike only")), -1);
}

// The drawn line takes the measured width: its ink ends within it, no more
// than a side bearing short of its end.
TEST_F(FontMetricsTest, ALineIsDrawnToTheWidthItWasMeasuredWith) {
  const struct {
    const char* family;
    int height;
    bool bold;
    const char* text;
  } rows[] = {
      {"MS Sans Serif", 19, true, "Thank you very much for the good biscuit"},
      {"MS Sans Serif", 11, false, "bisher erreichte Punktzahl"},
      {"Arial", 15, true, "The person who has written the letter is married"},
      {"Arial", 19, true, "The house stands on top of the hill"},
  };
  for (const auto& row : rows) {
    const TFont font = Font(row.family, row.height, row.bold);
    const QString text = QString::fromLatin1(row.text);
    const int width = font.LineWidth(text);
    ASSERT_GT(width, 0) << row.text;
    QImage image(width + 40, font.CellHeight(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      painter.setFont(font.ToQFont().resolve(QApplication::font()));
      painter.setPen(Qt::black);
      font.DrawLine(painter, QRectF(0, 0, width, image.height()), Qt::AlignLeft | Qt::AlignTop, text);
    }
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    EXPECT_LE(left, 2) << row.text;
    EXPECT_LE(right + 1, width) << row.text;
    EXPECT_GE(right + 1, width - 3) << row.text;
  }
}

}  // namespace
