// 8-bit text of a metafile, decoded by the character set of the font it is
// drawn in: the Windows code pages for the national sets, the Symbol font's
// own table for its letters and signs, the Wingdings table for its pictures.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace media::metafile {

// The text of `bytes` in a font with LOGFONT charset `charset` and face name
// `face`. ANSI and DEFAULT read as Windows-1252; an unknown set or one the
// platform cannot decode reads as Windows-1252 too.
QString decodeCharset(QByteArrayView bytes, uint8_t charset, const QString& face);

// 16-bit text in a symbol font: writers store its characters at the
// face's private-use codes U+F020..U+F0FF; those of the Symbol and Wingdings
// faces become their Unicode characters, the rest stays.
QString mapSymbolPrivateUse(const QString& text, const QString& face);

// For a font of SYMBOL_CHARSET: the face that has the glyphs of the decoded
// text ("Symbola" for the picture faces), or `face` itself.
QString symbolFace(const QString& face);

}  // namespace media::metafile
