// make_clips OUTDIR: draws the ten clips of the animation boxes and writes
// them as RLE8 AVIs into OUTDIR. Deterministic: the same bytes on every run.
//
// Every clip is drawn with solid, non-anti-aliased shapes in colours of one
// table on a flat background colour that no figure uses (the animation box
// makes the top-left pixel's colour transparent). A pixel of any other colour
// (a blended fringe) stops the generator.
#include "assets/clips/AviWriter.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
// Becomes palette index 0 in writeClip. It must stay out of kColours, or figure pixels of that
// colour would share the index of the background.
constexpr QRgb kBackground = 0xffc0dcc0;  // "money green": never used by a figure

// The colours of all figures.
enum Colour {
  Skin,
  SkinShade,
  Hair,
  White,
  Black,
  Red,
  DarkRed,
  Blue,
  LightBlue,
  NavyBlue,
  Yellow,
  Orange,
  Green,
  DarkGreen,
  Pink,
  Purple,
  Grey,
  LightGrey,
  DarkGrey,
  Brown,
  Gold,
  Sky,
  kColourCount
};
// Indexed by Colour, so the order must match the enumerators. The alpha byte is ff throughout
// because writeClip looks pixels up with alpha forced to ff.
constexpr QRgb kColours[kColourCount] = {
    0xfff6c8a2, 0xffe2a676, 0xff8b5a2b, 0xffffffff, 0xff202020, 0xffe03030, 0xffa01818, 0xff3060d0,
    0xff88b8f0, 0xff203070, 0xfff8d830, 0xfff08020, 0xff40a840, 0xff206020, 0xfff48cb8, 0xff8a48b0,
    0xff808080, 0xffd0d0d0, 0xff404040, 0xff9a6030, 0xffe0b020, 0xff60a0e8,
};

QColor col(Colour c) { return QColor::fromRgb(kColours[c]); }

void ellipse(QPainter& p, QPointF c, double rx, double ry, Colour fill) {
  p.setPen(Qt::NoPen);
  p.setBrush(col(fill));
  p.drawEllipse(c, rx, ry);
}
void polygon(QPainter& p, const QPolygonF& poly, Colour fill) {
  p.setPen(Qt::NoPen);
  p.setBrush(col(fill));
  p.drawPolygon(poly);
}
// Round caps reach half the width beyond both end points, so joined segments leave no notch at the
// joint.
void line(QPainter& p, QPointF a, QPointF b, double width, Colour c) {
  p.setPen(QPen(col(c), width, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(a, b);
}
// Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. A start of
// 200 and a span of 140 therefore run through the bottom of the box, to 340, which draws a smile.
void arc(QPainter& p, QRectF r, double startDeg, double spanDeg, double width, Colour c) {
  p.setPen(QPen(col(c), width, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawArc(r, int(startDeg * 16), int(spanDeg * 16));
}
// r is the middle of the stroke: radius 86 with width 16 covers 78 to 94.
void ring(QPainter& p, QPointF c, double r, double width, Colour colour) {
  p.setPen(QPen(col(colour), width));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, r, r);
}
// Ten corners, 36 degrees apart, alternate between the outer and inner radius. Subtracting a
// quarter turn puts the first tip at the top; turn is in radians and goes clockwise, as y points
// down.
QPolygonF star(QPointF c, double outer, double inner, double turn) {
  QPolygonF s;
  for (int i = 0; i < 10; ++i) {
    const double a = turn + i * kPi / 5 - kPi / 2;
    const double r = (i % 2) ? inner : outer;
    s << QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
  }
  return s;
}
void cloud(QPainter& p, QPointF c, double s) {
  ellipse(p, c, 50 * s, 26 * s, White);
  ellipse(p, c + QPointF(-38 * s, 8 * s), 32 * s, 20 * s, White);
  ellipse(p, c + QPointF(40 * s, 6 * s), 34 * s, 20 * s, White);
  ellipse(p, c + QPointF(5 * s, -18 * s), 30 * s, 22 * s, White);
}
// A friendly face: eyes, smile, cheeks, around centre c with head radius r.
void face(QPainter& p, QPointF c, double r) {
  ellipse(p, c + QPointF(-0.35 * r, -0.1 * r), 0.1 * r, 0.13 * r, Black);
  ellipse(p, c + QPointF(0.35 * r, -0.1 * r), 0.1 * r, 0.13 * r, Black);
  ellipse(p, c + QPointF(-0.55 * r, 0.25 * r), 0.14 * r, 0.09 * r, Pink);
  ellipse(p, c + QPointF(0.55 * r, 0.25 * r), 0.14 * r, 0.09 * r, Pink);
  // The lower bound keeps the mouth at least 2 pixels wide on small heads, where r / 14 would fall
  // below that.
  arc(p, QRectF(c.x() - 0.35 * r, c.y() - 0.05 * r, 0.7 * r, 0.5 * r), 200, 140, std::max(2.0, r / 14), DarkRed);
}

// A baby seen from the front: onesie, head, arms; `wave` lifts the right arm.
void baby(QPainter& p, QPointF c, double s, double wave, Colour suit) {
  // legs and feet
  ellipse(p, c + QPointF(-18 * s, 52 * s), 13 * s, 9 * s, Skin);
  ellipse(p, c + QPointF(18 * s, 52 * s), 13 * s, 9 * s, Skin);
  // arms
  p.save();
  // Moves the origin to the shoulder, so the arm can be drawn hanging straight down and then swung
  // around that point. A positive angle turns clockwise on screen, which takes this arm out to the
  // left.
  p.translate(c + QPointF(-30 * s, -18 * s));
  p.rotate(35);
  polygon(p, QPolygonF(QRectF(-7 * s, 0, 14 * s, 36 * s)), suit);
  ellipse(p, QPointF(0, 38 * s), 9 * s, 9 * s, Skin);
  p.restore();
  p.save();
  p.translate(c + QPointF(30 * s, -18 * s));
  // With wave 0 the arm points down to the right; at 80 the angle is -115 and the hand is above
  // the shoulder. Body and head are painted later and cover the inner ends of the arms.
  p.rotate(-35 - wave);
  polygon(p, QPolygonF(QRectF(-7 * s, 0, 14 * s, 36 * s)), suit);
  ellipse(p, QPointF(0, 38 * s), 9 * s, 9 * s, Skin);
  p.restore();
  // body
  ellipse(p, c + QPointF(0, 10 * s), 36 * s, 44 * s, suit);
  ellipse(p, c + QPointF(0, 14 * s), 8 * s, 8 * s, Yellow);  // a button
  // head
  ellipse(p, c + QPointF(0, -55 * s), 32 * s, 30 * s, Skin);
  ellipse(p, c + QPointF(-31 * s, -55 * s), 6 * s, 8 * s, SkinShade);
  ellipse(p, c + QPointF(31 * s, -55 * s), 6 * s, 8 * s, SkinShade);
  arc(p, QRectF(c.x() - 8 * s, c.y() - 95 * s, 16 * s, 16 * s), 0, 250, 3 * s, Hair);
  face(p, c + QPointF(0, -55 * s), 30 * s);
}

// draw gets a freshly cleared image for every frame and should depend on the frame number alone,
// from 0 to frames - 1. Its coordinates are fixed for the width and height given beside it.
struct Clip {
  const char* file;
  int width, height, frames;
  std::function<void(QPainter&, int, int)> draw;  // (painter, frame, frames)
};

// ---- the ten clips -------------------------------------------------------

void drawBaby4(QPainter& p, int f, int n) {  // a rocking, waving baby
  // One full turn over the clip, so frame n would equal frame 0 and the loop closes without a
  // jump. The origin is set near the lower edge, which makes the whole figure tilt around the foot
  // of the rocker. The arm waves twice per turn, between 0 and 80 degrees.
  const double a = 2 * kPi * f / n;
  p.translate(150, 196);
  p.rotate(8 * std::sin(a));
  arc(p, QRectF(-95, -70, 190, 70), 200, 140, 8, Brown);  // the rocker
  baby(p, QPointF(0, -78), 0.95, 40 + 40 * std::sin(2 * a), LightBlue);
}

void drawRad2(QPainter& p, int f, int n) {  // a turning wheel
  const QPointF c(150, 109);
  // 50 frames give 7.2 degrees per frame. Only spokes and valve are drawn in the rotated system;
  // tyre, rim and hub look the same at every angle. The hub comes last to cover the point where
  // the spokes meet.
  const double turn = 360.0 * f / n;
  ring(p, c, 86, 16, DarkGrey);  // tyre
  ring(p, c, 74, 6, LightGrey);  // rim
  p.save();
  p.translate(c);
  p.rotate(turn);
  for (int i = 0; i < 8; ++i) {
    const double a = i * kPi / 4;
    line(p, QPointF(0, 0), QPointF(70 * std::cos(a), 70 * std::sin(a)), 4, Grey);
  }
  ellipse(p, QPointF(0, -86), 6, 6, Yellow);  // valve
  p.restore();
  ellipse(p, c, 16, 16, Red);
  ellipse(p, c, 6, 6, DarkRed);
}

// A linear congruential generator modulo 2^32, by unsigned wrap-around. The lowest 8 bits are
// dropped because they repeat after few steps. The state is the caller's, so the sequence depends
// only on the seed.
std::uint32_t lcg(std::uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return s >> 8;
}

void drawZwischen(QPainter& p, int f, int n) {  // a cheering child in confetti
  const double a = 2 * kPi * f / n;
  // Seeded again in every frame so that each piece keeps its column, start, speed and colour. Each
  // piece takes four numbers in a fixed order; one draw more or less would change all the pieces
  // after it.
  std::uint32_t seed = 1234;
  const Colour confetti[] = {Red, Yellow, Blue, Green, Purple, Orange, Pink};
  for (int i = 0; i < 45; ++i) {
    const double x = lcg(seed) % 800;
    const double y0 = lcg(seed) % 520;
    const int laps = 1 + int(lcg(seed) % 2);
    const Colour c = confetti[lcg(seed) % 7];
    // Whole laps of 520 bring each piece back to its start at the end of the clip. The result runs
    // from -20 up to 500 in a picture 480 high, so the jump back to the top happens out of sight.
    // With y0 500, one lap and frame 10 of 37, y is about 100.5.
    const double y = std::fmod(y0 + 520.0 * laps * f / n, 520.0) - 20;
    p.save();
    p.translate(x, y);
    p.rotate(360.0 * laps * f / n + i * 37);
    polygon(p, QPolygonF(QRectF(-7, -4, 14, 8)), c);
    p.restore();
  }
  // The absolute value turns one sine period into two jumps of up to 30 pixels.
  const double jump = 30 * std::abs(std::sin(a));
  const QPointF c(400, 300 - jump);
  const double arms = 20 + 50 * (0.5 + 0.5 * std::sin(2 * a));
  // legs
  polygon(p, QPolygonF(QRectF(c.x() - 35, c.y() + 60, 26, 90)), NavyBlue);
  polygon(p, QPolygonF(QRectF(c.x() + 9, c.y() + 60, 26, 90)), NavyBlue);
  ellipse(p, c + QPointF(-26, 152), 22, 11, DarkGrey);
  ellipse(p, c + QPointF(26, 152), 22, 11, DarkGrey);
  // arms raised
  for (int side : {-1, 1}) {
    p.save();
    p.translate(c + QPointF(side * 45, -40));
    // arms is the angle from straight up, between 20 and 70 degrees. The arm is drawn downwards,
    // so it is turned by 180 less that angle, and side mirrors it.
    p.rotate(-side * (180 - arms));
    polygon(p, QPolygonF(QRectF(-10, 0, 20, 80)), Orange);
    ellipse(p, QPointF(0, 86), 14, 14, Skin);
    p.restore();
  }
  // body and head
  polygon(p, QPolygonF(QRectF(c.x() - 50, c.y() - 50, 100, 120)), Orange);
  polygon(p, star(c + QPointF(0, 5), 26, 11, 0), Yellow);
  ellipse(p, c + QPointF(0, -100), 48, 46, Skin);
  arc(p, QRectF(c.x() - 50, c.y() - 152, 100, 70), 10, 160, 14, Hair);
  ellipse(p, c + QPointF(-18, -110), 6, 8, Black);
  ellipse(p, c + QPointF(18, -110), 6, 8, Black);
  ellipse(p, c + QPointF(0, -82), 16, 12, DarkRed);  // a cheering mouth
  ellipse(p, c + QPointF(-32, -92), 8, 5, Pink);
  ellipse(p, c + QPointF(32, -92), 8, 5, Pink);
}

void drawBabyflug(QPainter& p, int f, int n) {  // a baby flying across the sky
  const double t = double(f) / n;
  cloud(p, QPointF(150, 120), 1.2);
  cloud(p, QPointF(620, 90), 1.0);
  cloud(p, QPointF(470, 470), 1.3);
  // The centre starts 120 pixels left of the picture and in frame 84 of 85 is at about 908, beyond
  // the right edge at 800. Meanwhile it makes two full waves up and down.
  const QPointF c(-120 + 1040 * t, 300 + 110 * std::sin(4 * kPi * t));
  const double flap = std::sin(2 * kPi * 6 * t);
  for (int side : {-1, 1}) {
    p.save();
    p.translate(c + QPointF(side * 24, -10));
    // Multiplying by side mirrors the angle, so both wings beat together. They are drawn before
    // the baby and stay behind it.
    p.rotate(side * (20 + 25 * flap));
    ellipse(p, QPointF(side * 52, -20), 56, 22, White);
    ellipse(p, QPointF(side * 40, -10), 36, 14, LightGrey);
    p.restore();
  }
  baby(p, c, 1.3, 60 + 30 * flap, Yellow);
}

void drawFisch(QPainter& p, int f, int n) {  // a fish swimming to and fro
  const double a = 2 * kPi * f / n;
  // seaweed
  for (int i = 0; i < 3; ++i) {
    // The phase i keeps the three plants out of step. The upper segment leans opposite to the
    // lower one, which bends the stalk.
    const double x = 40 + i * 110, sway = 10 * std::sin(a * 2 + i);
    line(p, QPointF(x, 218), QPointF(x + sway, 175), 8, DarkGreen);
    line(p, QPointF(x + sway, 175), QPointF(x - sway, 140), 6, Green);
  }
  // bubbles
  for (int i = 0; i < 4; ++i) {
    // Bubbles rise one or two whole laps of 250, from 230 down to -20. Both ends lie outside the
    // 218 pixel height even for the largest ring, so the wrap is not seen.
    const double y = 230 - std::fmod(250.0 * (i % 2 + 1) * f / n + i * 60, 250.0);
    ring(p, QPointF(60 + i * 65, y), 5 + i, 2, LightBlue);
  }
  const QPointF c(150 + 85 * std::sin(a), 100 + 25 * std::sin(2 * a));
  // x follows sin(a), so the sign of cos(a) is the direction of travel. The fish is drawn facing
  // right and mirrored on the way back; the switch falls at the outermost points, where it stands
  // still.
  const double dir = std::cos(a) >= 0 ? 1 : -1;
  p.save();
  p.translate(c);
  p.scale(dir, 1);
  p.save();
  // A nested save puts the pivot at the root of the tail, so its wagging leaves the body alone.
  p.translate(-40, 0);
  p.rotate(18 * std::sin(6 * a));
  polygon(p, QPolygonF({QPointF(0, 0), QPointF(-34, -26), QPointF(-26, 0), QPointF(-34, 26)}), Orange);
  p.restore();
  polygon(p, QPolygonF({QPointF(-10, -28), QPointF(10, -44), QPointF(22, -26)}), Orange);
  ellipse(p, QPointF(0, 0), 48, 30, Gold);
  line(p, QPointF(-12, -26), QPointF(-12, 26), 5, Orange);
  line(p, QPointF(4, -29), QPointF(4, 29), 5, Orange);
  ellipse(p, QPointF(28, -8), 8, 8, White);
  ellipse(p, QPointF(30, -8), 4, 4, Black);
  arc(p, QRectF(30, 4, 14, 10), 180, 120, 3, DarkRed);
  p.restore();
}

void drawUhr2(QPainter& p, int f, int n) {  // an alarm clock whose hands go round
  const QPointF c(300, 225);
  const double t = double(f) / n;
  // legs and bells
  line(p, c + QPointF(-100, 150), c + QPointF(-130, 195), 14, DarkGrey);
  line(p, c + QPointF(100, 150), c + QPointF(130, 195), 14, DarkGrey);
  const double ring = 6 * std::sin(2 * kPi * 8 * t);
  for (int side : {-1, 1}) {
    p.save();
    p.translate(c + QPointF(side * 120, -150));
    p.rotate(side * 30 + ring);
    ellipse(p, QPointF(0, 0), 52, 34, Gold);
    p.restore();
  }
  line(p, c + QPointF(0, -178), c + QPointF(0, -205), 10, DarkGrey);
  ellipse(p, c + QPointF(0, -208), 14, 10, DarkGrey);
  ellipse(p, c, 182, 182, Red);
  ellipse(p, c, 160, 160, White);
  for (int i = 0; i < 12; ++i) {
    // Angles run clockwise from twelve, hence sin for x and -cos for y. Every third mark starts at
    // 120 instead of 134 and is thicker.
    const double a = i * kPi / 6;
    const double r0 = (i % 3 == 0) ? 120 : 134;
    line(p, c + QPointF(r0 * std::sin(a), -r0 * std::cos(a)), c + QPointF(148 * std::sin(a), -148 * std::cos(a)),
         (i % 3 == 0) ? 10 : 6, Black);
  }
  // The minute hand makes one turn while the hour hand moves 30 degrees, from ten towards eleven.
  const double minute = 2 * kPi * t, hour = (10 + t) * kPi / 6;
  line(p, c, c + QPointF(85 * std::sin(hour), -85 * std::cos(hour)), 14, Black);
  line(p, c, c + QPointF(130 * std::sin(minute), -130 * std::cos(minute)), 9, NavyBlue);
  ellipse(p, c, 14, 14, DarkRed);
}

void drawFlugb(QPainter& p, int f, int n) {  // a propeller plane with a banner
  const double t = double(f) / n;
  cloud(p, QPointF(180, 430), 1.4);
  cloud(p, QPointF(640, 140), 1.1);
  cloud(p, QPointF(420, 300), 0.8);
  const QPointF c(-260 + 1320 * t, 260 + 40 * std::sin(2 * kPi * t));
  p.save();
  p.translate(c);
  p.rotate(-4 * std::cos(2 * kPi * t));
  // banner on a rope
  line(p, QPointF(-120, 0), QPointF(-170, 0), 3, DarkGrey);
  const double wave = 8 * std::sin(2 * kPi * 5 * t);
  polygon(p,
          QPolygonF({QPointF(-170, -30), QPointF(-260, -30 + wave), QPointF(-350, -30), QPointF(-350, 30),
                     QPointF(-260, 30 + wave), QPointF(-170, 30)}),
          Yellow);
  for (int i = 0; i < 3; ++i) ellipse(p, QPointF(-205 - i * 50, wave / 2), 12, 12, Red);
  // tail, body, wings
  polygon(p, QPolygonF({QPointF(-120, -10), QPointF(-150, -70), QPointF(-110, -70), QPointF(-70, -10)}), DarkRed);
  ellipse(p, QPointF(0, 0), 130, 36, Red);
  polygon(p, QPolygonF({QPointF(-30, 5), QPointF(40, 5), QPointF(10, 80), QPointF(-40, 80)}), DarkRed);
  ellipse(p, QPointF(40, -16), 26, 14, LightBlue);
  for (int i = 0; i < 3; ++i) ellipse(p, QPointF(-20 - i * 30, -6), 9, 9, White);
  // spinning propeller
  ellipse(p, QPointF(132, 0), 10, 14, DarkGrey);
  // Half the height of the blade seen from the side, from 8 to 68. Ten periods in 60 frames give
  // the heights 68, 38, 38 and again 68; the added 8 keeps the blade from vanishing when the
  // cosine is near zero.
  const double blade = 60 * std::abs(std::cos(2 * kPi * 10 * t)) + 8;
  ellipse(p, QPointF(140, 0), 6, blade, Grey);
  p.restore();
}

void drawNeue(QPainter& p, int f, int n) {  // a sun rises, new stars appear
  const double t = double(f) / n;
  // The rise ends at 60 percent of the clip, frame 30 of 50. The centre goes from 480, below the
  // picture's 436 rows, up to 200 and stays there.
  const double rise = std::min(1.0, t / 0.6);
  const QPointF c(300, 480 - 280 * rise);
  p.save();
  p.translate(c);
  p.rotate(360.0 * t / 4);
  for (int i = 0; i < 12; ++i) {
    p.save();
    p.rotate(i * 30);
    polygon(p, QPolygonF({QPointF(-12, -100), QPointF(0, -150), QPointF(12, -100)}), Orange);
    p.restore();
  }
  p.restore();
  ellipse(p, c, 90, 90, Yellow);
  face(p, c, 80);
  const QPointF stars[] = {{70, 60}, {520, 70}, {140, 190}, {460, 200}, {300, 40}, {40, 300}, {560, 310}, {220, 110}};
  for (int i = 0; i < 8; ++i) {
    // Star i appears in frame 4 + 5 * i and grows over four frames: a quarter of its size when f
    // equals born, full size at born + 3. The last one starts at frame 39 and is complete at 42 of
    // 50.
    const int born = 4 + i * 5;
    if (f < born) continue;
    const double grow = std::min(1.0, (f - born + 1) / 4.0);
    polygon(p, star(stars[i], 26 * grow, 11 * grow, 0.2 * (f - born)), (i % 2) ? Gold : Purple);
  }
}

void drawKugel(QPainter& p, int f, int n) {  // a bouncing ball
  const double t = double(f) / n;
  const double h = std::abs(std::sin(2 * kPi * t));  // two bounces
  const double ground = 390;
  // Flattens the ball only close to the ground. At h = 0 it is 75 wide and 42 high in radius; from
  // h = 0.15 on it is round with radius 60.
  const double squash = h < 0.15 ? (0.15 - h) / 0.15 : 0;
  const double ry = 60 * (1 - 0.3 * squash), rx = 60 * (1 + 0.25 * squash);
  // Uses the squashed ry, so the lower edge rests exactly on the ground at impact: 390 - 42 = 348
  // for the centre.
  const QPointF c(300, ground - ry - 280 * h);
  ellipse(p, QPointF(300, ground + 14), 70 - 35 * h, 12 - 6 * h, Grey);
  ellipse(p, c, rx, ry, Red);
  p.save();
  p.translate(c);
  // The impacts fall at t = 0 and t = 0.5, where the turn is 0 or 180 degrees, so the squash of
  // the band lines up with that of the ball. The highlight is drawn after restore and does not
  // turn.
  p.rotate(360.0 * t);
  p.scale(rx / 60, ry / 60);
  polygon(p, QPolygonF({QPointF(-58, -12), QPointF(58, -12), QPointF(58, 12), QPointF(-58, 12)}), White);
  ellipse(p, QPointF(0, 0), 14, 14, Blue);
  p.restore();
  ellipse(p, c + QPointF(-25, -28 * ry / 60), 12, 8, Pink);
}

void drawVogel(QPainter& p, int f, int n) {  // a bird flapping in a figure eight
  const double t = double(f) / n;
  const double a = 2 * kPi * t;
  const QPointF c(300 + 190 * std::sin(a), 200 + 70 * std::sin(2 * a));
  const double flap = std::sin(2 * kPi * 5 * t);
  p.save();
  p.translate(c);
  p.scale(std::cos(a) >= 0 ? 1 : -1, 1);
  polygon(p, QPolygonF({QPointF(-40, 0), QPointF(-85, -22), QPointF(-78, 0), QPointF(-85, 22)}), NavyBlue);
  // Drawn before the body, as the other wing is drawn after it, which gives the depth. The tip
  // moves with flap from above the body to below it.
  polygon(p, QPolygonF({QPointF(-25, -5), QPointF(25, -5), QPointF(5, -5 - 75 * flap)}), Blue);  // far wing
  ellipse(p, QPointF(0, 0), 50, 28, Blue);
  ellipse(p, QPointF(5, 10), 30, 14, LightBlue);
  ellipse(p, QPointF(45, -18), 24, 22, Blue);
  polygon(p, QPolygonF({QPointF(64, -24), QPointF(88, -16), QPointF(64, -8)}), Orange);
  ellipse(p, QPointF(52, -24), 6, 6, White);
  ellipse(p, QPointF(54, -24), 3, 3, Black);
  polygon(p, QPolygonF({QPointF(-20, 0), QPointF(20, 0), QPointF(-10, -80 * flap + 10)}), NavyBlue);  // near wing
  p.restore();
}

const Clip kClips[] = {
    {"baby4.avi", 300, 200, 26, drawBaby4},          {"Rad2.avi", 300, 218, 50, drawRad2},
    {"zwischen1n6.avi", 800, 480, 37, drawZwischen}, {"babyflug.avi", 800, 582, 85, drawBabyflug},
    {"fisch.avi", 300, 218, 72, drawFisch},          {"uhr2.avi", 600, 436, 85, drawUhr2},
    {"Flugb.avi", 800, 582, 60, drawFlugb},          {"neue.avi", 600, 436, 50, drawNeue},
    {"kugel.avi", 600, 436, 50, drawKugel},          {"vogel.avi", 600, 436, 50, drawVogel},
};

// Draws, indexes and collects all frames before anything is saved, so a stray colour returns false
// without writing this clip. Colour i of the table gets palette index i + 1, after the background.
bool writeClip(const Clip& clip, const std::string& dir) {
  std::vector<QRgb> palette{kBackground};
  std::map<QRgb, std::uint8_t> index{{kBackground, 0}};
  for (QRgb c : kColours) {
    index.emplace(c, static_cast<std::uint8_t>(palette.size()));
    palette.push_back(c);
  }
  clips::AviWriter writer(clip.width, clip.height, 12, 1, palette);
  QImage img(clip.width, clip.height, QImage::Format_RGB32);
  std::vector<std::uint8_t> pixels(std::size_t(clip.width) * std::size_t(clip.height));
  for (int f = 0; f < clip.frames; ++f) {
    img.fill(kBackground);
    {
      // The painter's scope closes before the pixels are read back, so drawing on the image has
      // ended by then.
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing, false);
      clip.draw(p, f, clip.frames);
    }
    for (int y = 0; y < clip.height; ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      for (int x = 0; x < clip.width; ++x) {
        // The top byte of an RGB32 pixel carries no colour; setting it to ff makes the value
        // comparable with the map's keys.
        const auto it = index.find(row[x] | 0xff000000u);
        if (it == index.end()) {
          std::fprintf(stderr, "make_clips: %s frame %d pixel %d,%d has colour #%06X outside the palette\n", clip.file,
                       f, x, y, row[x] & 0xffffffu);
          return false;
        }
        pixels[std::size_t(y) * std::size_t(clip.width) + std::size_t(x)] = it->second;
      }
    }
    writer.addFrame(pixels);
  }
  const std::string path = dir + "/" + clip.file;
  writer.save(path);
  std::printf("make_clips: %s %dx%d, %d frames (%d key)\n", path.c_str(), clip.width, clip.height, writer.frameCount(),
              writer.keyFrameCount());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_clips OUTDIR\n");
    return 2;
  }
  // Must precede the application object, which picks its platform plugin when constructed. The
  // offscreen plugin lets the tool run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  try {
    // Stops at the first clip that fails; clips saved before it stay in the folder.
    for (const Clip& clip : kClips)
      if (!writeClip(clip, argv[1])) return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_clips: %s\n", e.what());
    return 1;
  }
  return 0;
}
