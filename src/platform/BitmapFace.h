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

namespace bitmapface {

// Where the package installs the face.
inline constexpr const char* kSansSerifFile = "/usr/share/wine/fonts/sserife.fon";

// The family whose faces draw MS Sans Serif's strikes, registered with Qt at
// the first call; empty where the font file is missing or unreadable (the
// outline stand-in draws every size then). Needs the Qt application and the
// loaded font configuration; main thread only.
QString SansSerifFamily();

// Whether the bitmap face of MS Sans Serif was found and read (registers it,
// as SansSerifFamily does).
bool SansSerifFound();

// The character heights (pixels) the face has strikes for, once read.
bool HasStrike(int pixels);

}  // namespace bitmapface
