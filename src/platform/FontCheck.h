// The fonts the screens are drawn with, checked at start: a PC whose fonts
// are missing, or whose font configuration finds none, would draw every text
// as empty boxes and print a sheet of boxes. The program says instead, in
// German, which fonts are missing and which package brings them, and ends
// before any screen is on show.
#pragma once

#include <QString>

#include <span>

// One installed face the screens are drawn with: the family as the font
// database names it, the Debian package that installs it, and the
// characters the screens' texts need of it.
struct ScreenFace {
  const char* family;
  const char* package;
  const char* glyphs;  // UTF-8
};

// The faces of the screens (as the families they name are mapped, in
// Classes.cpp). A new face is one more row.
std::span<const ScreenFace> ScreenFaces();

// The German message for the faces of `faces` that are not installed or
// lack a character they need, or an empty text when all are there. Reads the
// font database: only once the font configuration is loaded.
QString MissingFontsMessage(std::span<const ScreenFace> faces);

// Whether the screens' faces are all there; if not, writes the message on
// standard error (the box itself may have no font to be read in), shows it
// (titled `title`) and returns false once it is closed.
bool ScreenFontsPresent(const QString& title);
