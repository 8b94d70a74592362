// MS Sans Serif as the platform drew it: from the bitmap strikes of a Windows
// font file, in whole pixels.
//
// The face is Wine's free, metric-compatible MS Sans Serif (sserife.fon, as
// Debian's fonts-wine installs it), with strikes for character heights of 11,
// 13 and 16 pixels. FreeType reads its strikes, but gives them one charmap
// only, of encoding NONE, indexed by the Windows-1252 byte; Qt looks for a
// Unicode charmap, finds none and draws every character as the default glyph.
// So the strikes are read here, through FreeType with that charmap selected,
// and handed to Qt as bitmap faces of a family of their own, by Unicode code
// point: one regular and one bold face per strike, bold made as the platform
// made it from the regular strike (drawn twice, a pixel apart: each glyph and
// its advance a pixel wider). Qt then draws, measures and places the caret in
// them as in any face, unsmoothed, at the strike's own advances.
#pragma once

#include <QString>

#include <array>

namespace bitmapface {

// Where the package installs the face.
inline constexpr const char* kSansSerifFile = "/usr/share/wine/fonts/sserife.fon";

// The family whose faces draw MS Sans Serif's strikes; empty where the font
// file is missing or unreadable (the outline stand-in draws every size then).
// Main thread only, as all here.
QString SansSerifFamily();

// Whether the bitmap face of MS Sans Serif was found and read.
bool SansSerifFound();

// Whether the face has a strike for a character height (pixels).
bool HasStrike(int pixels);

// The family of the strike's regular or bold face, registered with Qt at the
// first call for it; empty where the size has no strike or Qt refused the
// face. Needs the Qt application and the loaded font configuration.
QString Face(int pixels, bool bold);

// The strikes' faces the screens are drawn in: 11 px regular (their
// labels, buttons and boxes) and 16 px bold (the titles of the series).
struct StartFace {
  int pixels;
  bool bold;
};
inline constexpr std::array<StartFace, 2> kStartFaces{{{11, false}, {16, true}}};

// Makes and registers the faces of kStartFaces: on the start's font thread
// (startup::BeginFonts) once the Qt application is made, before Qt's font
// database is first filled, so that it is filled once with them (a face
// registered later empties it, to be filled again at its next use). The main
// thread reads the strikes only after that (startup::AwaitFonts); where the
// start did not run, each face is made at its first use.
void RegisterStartFaces();

}  // namespace bitmapface
