// Helpers for the clip tests, the fuzz seeds and the benchmark: a builder of
// small AVI files with any header values (including wrong ones), and a way to
// run ffmpeg and read its raw output.
#pragma once

#include <QRgb>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace avitest {

using Bytes = std::vector<std::uint8_t>;

// Builds small AVI files in memory from a plain description and reads decoded video back from
// ffmpeg. buildAvi writes each chunk with open, which leaves a zero size and returns its position,
// then the payload, then close, which fills the size in; chunks nest, so an inner one must be
// closed before the one around it. Spec values go into the headers without any check, so a spec
// may describe a file that contradicts itself. On the other side, ffmpegRgb24 quotes its paths and
// hands the command to runCapture, which returns the raw pixels.
struct AviSpec {
  std::int32_t width = 8;
  std::int32_t height = 4;  // negative: top-down
  std::uint16_t bitCount = 8;
  std::uint32_t compression = 0;       // BI_RGB
  std::uint32_t fccType = 0x73646976;  // 'vids'
  std::uint32_t rate = 12, scale = 1;
  std::vector<QRgb> palette;                          // written as B,G,R,0 after the header
  std::vector<Bytes> frames;                          // chunk data of '00dc' (empty: zero-size)
  // Several changes for the same N are written in list order. An N that matches no frame index
  // writes nothing.
  std::vector<std::pair<int, Bytes>> paletteChanges;  // '00pc' before frame N
  std::optional<std::uint32_t> totalFrames;           // avih; default frames.size()
  bool audioFirst = false;                            // an 'auds' stream 0 before the video stream
  bool audioOnly = false;                             // no video stream at all
  bool idx1 = true;
  bool absoluteIdx1 = false;
  bool recLists = false;                            // each frame in its own LIST 'rec '
  // Payload bytes to keep, not counting the id and size field. A value above the full length pads
  // with zeros instead of cutting.
  std::optional<std::size_t> strhBytes, strfBytes;  // cut strh/strf short
};

// Shifts put the low byte first whatever the byte order of the host. Bits above the low 16 are
// dropped.
inline void put16(Bytes& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xffff);
  put16(b, v >> 16);
}
// Copies exactly four characters without the terminator, so t must have at least four.
inline void tag(Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }
// Returns the index of the size field; the payload starts four bytes after it. An index stays
// valid when the vector grows, a pointer would not.
inline std::size_t open(Bytes& b, const char* id) {
  tag(b, id);
  put32(b, 0);
  return b.size() - 4;
}
// The size leaves out the id, the size field and the pad byte. For a chunk opened in an empty
// buffer, at is 4; with three payload bytes the buffer holds 11, so the size is 11 - 4 - 4 = 3,
// and a pad byte makes it 12. An enclosing chunk closed later does count that pad.
inline void close(Bytes& b, std::size_t at) {
  const std::uint32_t size = std::uint32_t(b.size() - at - 4);
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(size >> (8 * i));
  if (b.size() & 1) b.push_back(0);
}

inline Bytes buildAvi(const AviSpec& s) {
  Bytes b;
  const std::size_t riff = open(b, "RIFF");
  tag(b, "AVI ");
  const std::size_t hdrl = open(b, "LIST");
  tag(b, "hdrl");
  const std::size_t avih = open(b, "avih");
  // Microseconds per frame: rate 12 and scale 1 give 83333. A zero rate is a spec to be written
  // like others, so it must not reach the division.
  put32(b, s.rate ? std::uint32_t(1000000ull * s.scale / s.rate) : 0);
  put32(b, 0);
  put32(b, 0);
  put32(b, s.idx1 ? 0x10 : 0);
  put32(b, s.totalFrames.value_or(std::uint32_t(s.frames.size())));
  put32(b, 0);
  put32(b, s.audioFirst ? 2 : 1);
  put32(b, 0);
  put32(b, std::uint32_t(s.width));
  // This header takes the height without its sign; the sign that marks top-down rows goes only
  // into strf below.
  put32(b, std::uint32_t(s.height < 0 ? -s.height : s.height));
  for (int i = 0; i < 4; ++i) put32(b, 0);
  close(b, avih);
  auto audio = [&] {
    const std::size_t strl = open(b, "LIST");
    tag(b, "strl");
    const std::size_t strh = open(b, "strh");
    tag(b, "auds");
    put32(b, 0);
    for (int i = 0; i < 12; ++i) put32(b, 0);
    close(b, strh);
    const std::size_t strf = open(b, "strf");
    put16(b, 1);
    put16(b, 1);
    put32(b, 8000);
    put32(b, 8000);
    put16(b, 1);
    put16(b, 8);
    close(b, strf);
    close(b, strl);
  };
  if (s.audioFirst || s.audioOnly) audio();
  if (!s.audioOnly) {
    const std::size_t strl = open(b, "LIST");
    tag(b, "strl");
    const std::size_t strh = open(b, "strh");
    put32(b, s.fccType);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    put32(b, s.scale);
    put32(b, s.rate);
    put32(b, 0);
    put32(b, std::uint32_t(s.frames.size()));
    put32(b, 0);
    put32(b, 0xffffffffu);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    // strh + 4 is the start of the payload, 56 bytes when complete. The cut has to come before
    // close, so that the chunk size agrees with what is left.
    if (s.strhBytes) b.resize(strh + 4 + *s.strhBytes);
    close(b, strh);
    const std::size_t strf = open(b, "strf");
    put32(b, 40);
    put32(b, std::uint32_t(s.width));
    put32(b, std::uint32_t(s.height));
    put16(b, 1);
    put16(b, s.bitCount);
    put32(b, s.compression);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    put32(b, std::uint32_t(s.palette.size()));
    put32(b, 0);
    for (QRgb c : s.palette) {
      b.push_back(std::uint8_t(qBlue(c)));
      b.push_back(std::uint8_t(qGreen(c)));
      b.push_back(std::uint8_t(qRed(c)));
      b.push_back(0);
    }
    // Complete, this is 40 bytes plus 4 per palette entry. Below 40 the cut reaches into the
    // bitmap header itself, above it only the palette suffers.
    if (s.strfBytes) b.resize(strf + 4 + *s.strfBytes);
    close(b, strf);
    close(b, strl);
  }
  close(b, hdrl);
  // The two digits are the stream number, so the video chunks move to 01 when the audio stream
  // takes 00.
  const char* vid = s.audioFirst ? "01dc" : "00dc";
  const char* pc = s.audioFirst ? "01pc" : "00pc";
  const std::size_t movi = open(b, "LIST");
  // Index offsets count from the 'movi' tag, not from the LIST in front of it. Without palette
  // changes or rec lists the first frame is therefore at offset 4.
  const std::size_t moviTag = b.size();
  tag(b, "movi");
  std::vector<std::uint32_t> offsets;
  for (std::size_t i = 0; i < s.frames.size(); ++i) {
    for (const auto& [before, data] : s.paletteChanges) {
      if (before != int(i)) continue;
      const std::size_t c = open(b, pc);
      b.insert(b.end(), data.begin(), data.end());
      close(b, c);
    }
    std::size_t rec = 0;
    if (s.recLists) {
      rec = open(b, "LIST");
      tag(b, "rec ");
    }
    // Taken after the rec list is opened, so that the offset points at the frame chunk and not at
    // the list around it.
    offsets.push_back(std::uint32_t(b.size() - (s.absoluteIdx1 ? 0 : moviTag)));
    const std::size_t c = open(b, vid);
    b.insert(b.end(), s.frames[i].begin(), s.frames[i].end());
    close(b, c);
    if (s.recLists) close(b, rec);
  }
  close(b, movi);
  if (s.idx1) {
    const std::size_t idx = open(b, "idx1");
    // Only frame chunks are indexed, palette changes are not. The first entry alone carries the
    // key frame flag, and the size is the payload without its pad byte.
    for (std::size_t i = 0; i < s.frames.size(); ++i) {
      tag(b, vid);
      put32(b, i == 0 ? 0x10 : 0);
      put32(b, offsets[i]);
      put32(b, std::uint32_t(s.frames[i].size()));
    }
    close(b, idx);
  }
  close(b, riff);
  return b;
}

// Not true greys: red spreads over 0 to 255 while green rises and blue falls by one per entry. For
// n = 3, entry 1 is (127, 1, 254). The max keeps n = 1 from dividing by zero.
inline std::vector<QRgb> greyPalette(int n) {
  std::vector<QRgb> p;
  for (int i = 0; i < n; ++i) p.push_back(qRgb(i * 255 / std::max(1, n - 1), i, 255 - i));
  return p;
}

// ffmpeg on PATH, or empty.
inline std::string findFfmpeg() {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The <= lets an empty entry after a trailing colon be looked at too.
  while (start <= p.size()) {
    const std::size_t end = p.find(':', start);
    const std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty PATH entry means the current directory, as in the shell.
    const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / "ffmpeg";
    std::error_code ec;
    // With the error code, a directory that cannot be read counts as no match instead of throwing.
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

// Inside single quotes the shell leaves everything alone but the quote itself, so each one closes
// the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command and returns its standard output; nullopt if it fails.
inline std::optional<Bytes> runCapture(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  Bytes out;
  std::array<std::uint8_t, 65536> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.insert(out.end(), buf.data(), buf.data() + n);
  // The output is read to its end before this waits for the command. A non-zero status drops what
  // was read, so a caller never takes partial output for a result.
  if (pclose(pipe) != 0) return std::nullopt;
  return out;
}

// The frames of `file` as ffmpeg decodes them, rgb24, concatenated.
inline std::optional<Bytes> ffmpegRgb24(const std::string& ffmpeg, const std::string& file) {
  // -nostdin keeps ffmpeg away from the input of the test run, and the final dash sends the frames
  // to standard output, where runCapture reads them.
  return runCapture(quote(ffmpeg) + " -nostdin -v error -i " + quote(file) + " -f rawvideo -pix_fmt rgb24 -");
}

}  // namespace avitest
