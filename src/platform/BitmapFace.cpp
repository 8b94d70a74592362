#include "platform/BitmapFace.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_WINFONTS_H

namespace bitmapface {
namespace {

// The family the strikes are registered under: a name of its own, so that Qt
// never scales a strike to a size the face has none for (those sizes are
// drawn by the outline stand-in, asked for by its own name).
constexpr const char* kFamily = "MS Sans Serif Bitmap";

// The characters of Windows-1252 in 0x80-0x9F, by byte (0: none).
constexpr std::array<char16_t, 32> kCp1252High{0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                               0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t UnicodeOf(unsigned byte) {
  if (byte >= 0x80 && byte < 0xA0) return kCp1252High[byte - 0x80];
  if (byte < 0x20 || byte == 0x7F) return 0;
  return char16_t(byte);
}

struct Glyph {
  char16_t code;
  int advance;
  int width;
  std::vector<QByteArray> rows;  // the bitmap's rows, most significant bit leftmost
};

struct Strike {
  FT_Long face;  // its index in the file
  int pixels;    // character height: the cell less its internal leading
  int points;
  int ascent;
  int cell;
  std::vector<Glyph> glyphs;            // read with the strike's first face
  std::array<int, 2> registered{0, 0};  // regular, bold: 0 not yet, 1 done, -1 refused
};

// Opens face `index` of the file with its one charmap selected.
FT_Face OpenStrike(FT_Library library, FT_Long index, FT_WinFNT_HeaderRec* header) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, kSansSerifFile, index, &face) != 0) return nullptr;
  if (FT_Get_WinFNT_Header(face, header) == 0 && face->num_charmaps > 0 && face->num_fixed_sizes > 0 &&
      FT_Set_Charmap(face, face->charmaps[0]) == 0 && FT_Select_Size(face, 0) == 0)
    return face;
  FT_Done_Face(face);
  return nullptr;
}

// The file's strikes by their headers, without glyphs; none where the file
// is missing or holds no Windows strike.
std::vector<Strike> ReadStrikes() {
  std::vector<Strike> strikes;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return strikes;
  FT_Long faces = 1;
  for (FT_Long index = 0; index < faces; ++index) {
    FT_WinFNT_HeaderRec header;
    FT_Face face = OpenStrike(library, index, &header);
    if (!face) {
      if (index == 0) break;
      continue;
    }
    faces = face->num_faces;
    strikes.push_back({index,
                       header.pixel_height - header.internal_leading,
                       header.nominal_point_size,
                       header.ascent,
                       header.pixel_height,
                       {}});
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return strikes;
}

// The strike's glyphs, by the Windows-1252 byte its charmap indexes them by.
void ReadGlyphs(Strike& strike) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return;
  FT_WinFNT_HeaderRec header;
  if (FT_Face face = OpenStrike(library, strike.face, &header)) {
    for (unsigned byte = header.first_char; byte <= header.last_char; ++byte) {
      const char16_t code = UnicodeOf(byte);
      const FT_UInt index = code ? FT_Get_Char_Index(face, byte) : 0;
      if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bitmap = slot->bitmap;
      if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || int(bitmap.rows) != strike.cell) continue;
      Glyph glyph{code, int(slot->advance.x >> 6), int(bitmap.width), {}};
      const int bytes = (glyph.width + 7) / 8;
      for (unsigned y = 0; y < bitmap.rows; ++y)
        glyph.rows.emplace_back(reinterpret_cast<const char*>(bitmap.buffer + y * bitmap.pitch), bytes);
      strike.glyphs.push_back(std::move(glyph));
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
}

// The platform's bold of a bitmap glyph: the glyph drawn twice, the second
// time a pixel to the right, and its advance a pixel wider.
Glyph Emboldened(const Glyph& regular) {
  Glyph bold{regular.code, regular.advance + 1, regular.width + 1, {}};
  const int bytes = (bold.width + 7) / 8;
  for (const QByteArray& row : regular.rows) {
    QByteArray out(bytes, '\0');
    unsigned carry = 0;
    for (int i = 0; i < bytes; ++i) {
      const unsigned in = i < row.size() ? static_cast<unsigned char>(row[i]) : 0u;
      out[i] = char(in | (in >> 1) | carry);
      carry = (in & 1u) << 7;
    }
    bold.rows.push_back(out);
  }
  return bold;
}

// Appends text and numbers to a face's text.
class Text {
 public:
  explicit Text(size_t reserve) { out_.reserve(reserve); }
  Text& operator<<(const char* text) {
    out_ += text;
    return *this;
  }
  Text& operator<<(char c) {
    out_ += c;
    return *this;
  }
  Text& operator<<(int n) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out_.append(digits, size_t(end - digits));
    return *this;
  }
  Text& Hex(unsigned n) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n, 16).ptr;
    out_.append(digits, size_t(end - digits));
    return *this;
  }
  Text& Byte(unsigned char b) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += kHex[b >> 4];
    out_ += kHex[b & 15];
    return *this;
  }
  QByteArray Bytes() const { return QByteArray(out_.data(), qsizetype(out_.size())); }

 private:
  std::string out_;
};

// One strike as a BDF face, by Unicode code point, for Qt to draw.
QByteArray Bdf(const Strike& strike, bool bold) {
  const int descent = strike.cell - strike.ascent;
  int maxWidth = 1;
  for (const Glyph& g : strike.glyphs) maxWidth = std::max(maxWidth, g.width + (bold ? 1 : 0));
  Text out(strike.glyphs.size() * size_t(96 + strike.cell * 5) + 1024);
  const char* weight = bold ? "Bold" : "Medium";
  out << "STARTFONT 2.1\nFONT -wine-" << kFamily << '-' << (bold ? "bold" : "medium") << "-r-normal--" << strike.pixels
      << '-' << strike.points * 10 << "-96-96-p-0-iso10646-1\n";
  out << "SIZE " << strike.points << " 96 96\n";
  out << "FONTBOUNDINGBOX " << maxWidth << ' ' << strike.cell << " 0 " << -descent << '\n';
  out << "STARTPROPERTIES 12\nFAMILY_NAME \"" << kFamily << "\"\nWEIGHT_NAME \"" << weight << "\"\n";
  out << "SLANT \"R\"\nSETWIDTH_NAME \"Normal\"\nSPACING \"P\"\n";
  out << "PIXEL_SIZE " << strike.pixels << "\nPOINT_SIZE " << strike.points * 10 << '\n';
  out << "RESOLUTION_X 96\nRESOLUTION_Y 96\n";
  out << "FONT_ASCENT " << strike.ascent << "\nFONT_DESCENT " << descent << '\n';
  out << "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\n";
  out << "CHARS " << int(strike.glyphs.size()) << '\n';
  for (const Glyph& regular : strike.glyphs) {
    const Glyph g = bold ? Emboldened(regular) : regular;
    out << "STARTCHAR u";
    out.Hex(g.code) << "\nENCODING " << int(g.code) << '\n';
    out << "SWIDTH " << g.advance * 72000 / (strike.points * 96) << " 0\nDWIDTH " << g.advance << " 0\n";
    // A glyph of no width is given one blank column: a bitmap has at least one.
    out << "BBX " << std::max(g.width, 1) << ' ' << strike.cell << " 0 " << -descent << "\nBITMAP\n";
    for (const QByteArray& row : g.rows) {
      if (row.isEmpty()) out << "00";
      for (char byte : row) out.Byte(static_cast<unsigned char>(byte));
      out << '\n';
    }
    out << "ENDCHAR\n";
  }
  out << "ENDFONT\n";
  return out.Bytes();
}

// Read at the first question: on the font thread of the start, then on the
// main thread only.
std::vector<Strike>& Strikes() {
  static std::vector<Strike> strikes = ReadStrikes();
  return strikes;
}

}  // namespace

QString SansSerifFamily() { return Strikes().empty() ? QString() : QString::fromLatin1(kFamily); }

bool SansSerifFound() { return !Strikes().empty(); }

bool HasStrike(int pixels) {
  for (const Strike& strike : Strikes())
    if (strike.pixels == pixels) return true;
  return false;
}

// Each face is made and registered when first asked for, those the screens
// draw at start (RegisterStartFaces): the screens use two of the six, and
// each costs about as much as reading a strike.
QString Face(int pixels, bool bold) {
  if (!qGuiApp) return {};
  for (Strike& strike : Strikes()) {
    if (strike.pixels != pixels) continue;
    int& registered = strike.registered[bold ? 1 : 0];
    if (registered == 0) {
      if (strike.glyphs.empty()) ReadGlyphs(strike);
      registered = !strike.glyphs.empty() && QFontDatabase::addApplicationFontFromData(Bdf(strike, bold)) >= 0 ? 1 : -1;
    }
    return registered > 0 ? QString::fromLatin1(kFamily) : QString();
  }
  return {};
}

void RegisterStartFaces() {
  for (const StartFace& face : kStartFaces) Face(face.pixels, face.bold);
}

}  // namespace bitmapface
