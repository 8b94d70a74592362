// Loading pictures by file name: formats by extension, the error kinds and
// their messages, and the refusal of truncated or damaged files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "PictureFixtures.h"
#include "media/picture/Picture.h"

namespace {

using media::Picture;
using media::PictureError;
using picture_test::dataFile;
using picture_test::readFile;

// Checks which files media::Picture accepts and how it refuses the others, by path with
// loadFromFile and from memory with fromBytes. kindOf runs a call and returns the kind of the
// PictureError it throws, with the message if asked; a call that throws none is recorded as a
// failure, and the kind returned then is only a filler. The shipped pictures go through
// parameterised tests, damaged copies through a table, and special cases are built in place.
// Messages are matched by German fragments, so rewording them in the loader means changing these
// tests too.
PictureError::Kind kindOf(const std::function<void()>& f, std::string* message = nullptr) {
  try {
    f();
  } catch (const PictureError& e) {
    if (message) *message = e.what();
    return e.kind();
  }
  ADD_FAILURE() << "no PictureError";
  return PictureError::Kind::CannotOpen;
}

TEST(PictureLoad, MissingFileCannotBeOpenedAndIsNamed) {
  try {
    Picture::loadFromFile(QStringLiteral("gibt-es-nicht/dancers2.wmf"));
    ADD_FAILURE() << "loaded";
  } catch (const PictureError& e) {
    EXPECT_EQ(e.kind(), PictureError::Kind::CannotOpen);
    // The name comes back as it was passed in, not made absolute.
    EXPECT_EQ(e.file(), QStringLiteral("gibt-es-nicht/dancers2.wmf"));
  }
}

// What is not a regular file is refused by what it is, before anything is
// read: a named pipe nobody writes to would otherwise keep the open waiting.
TEST(PictureLoad, WhatIsNotARegularFileIsRefusedAndNamed) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.emf")));
  ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.wmf"))).constData(), 0600), 0);
  // A device that never ends: read whole, it would fill the memory.
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("device.bmp"))));
  // All three names end in a known extension, so the refusal can only come from what the entry is.
  const struct {
    const char* name;
    const char* what;
  } cases[] = {{"folder.emf", "ein Ordner"}, {"pipe.wmf", "eine benannte Pipe (FIFO)"}, {"device.bmp", "ein Gerät"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Picture::loadFromFile(dir.filePath(QString::fromUtf8(c.name)));
      ADD_FAILURE() << "loaded";
    } catch (const PictureError& e) {
      EXPECT_EQ(e.kind(), PictureError::Kind::NotAFile);
      // The expected text has an umlaut, so it must be decoded as UTF-8.
      EXPECT_EQ(e.detail(), QString::fromUtf8(c.what));
    }
  }
}

TEST(PictureLoad, UnknownExtensionsAreNamedInTheMessage) {
  // None of these files is created here, so getting UnknownExtension rather than CannotOpen shows
  // that the extension is judged before the file is opened. In schule.emf.txt only the last suffix
  // counts.
  for (const char* name : {"bild.png", "bild.jpg", "bild", "schule.emf.txt"}) {
    SCOPED_TRACE(name);
    std::string message;
    EXPECT_EQ(kindOf([&] { Picture::loadFromFile(QString::fromLatin1(name)); }, &message),
              PictureError::Kind::UnknownExtension);
    const QString ext = QFileInfo(QString::fromLatin1(name)).suffix();
    EXPECT_NE(message.find(ext.toStdString()), std::string::npos) << message;
  }
}

struct Shipped {
  const char* name;
  bool vector;
};

void PrintTo(const Shipped& c, std::ostream* os) { *os << c.name; }

class ShippedPicture : public ::testing::TestWithParam<Shipped> {};

TEST_P(ShippedPicture, LoadsWithTheBoxSizeAndDrawsAcrossTheBox) {
  const auto picture = Picture::loadFromFile(dataFile(GetParam().name));
  EXPECT_EQ(picture->isVector(), GetParam().vector);
  // All shipped pictures, vector or bitmap, have this one size in common.
  EXPECT_EQ(picture->size(), QSize(289, 313));
  // Drawn into an offset target: ink inside it, nothing outside.
  const QImage image = picture_test::render(*picture, QSize(200, 200), QRectF(50, 40, 100, 120));
  int inside = 0, outside = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // The target as half-open ranges: 50 + 100 = 150 and 40 + 120 = 160 are already outside.
      const bool in = x >= 50 && x < 150 && y >= 40 && y < 160;
      if (image.pixel(x, y) != qRgb(255, 255, 255)) (in ? inside : outside)++;
    }
  // Over half of the 12000 target pixels, that is more than 6000, must differ from white. White
  // paint counts as no ink here.
  EXPECT_GT(inside, 100 * 120 / 2);
  EXPECT_EQ(outside, 0);
}

TEST_P(ShippedPicture, ExtensionIsCaseInsensitive) {
  QTemporaryDir dir;
  // Only the file name is put in upper case; the directory has to stay as it is on a
  // case-sensitive file system.
  const QString upper = dir.filePath(QString::fromLatin1(GetParam().name).toUpper());
  ASSERT_TRUE(QFile::copy(dataFile(GetParam().name), upper));
  EXPECT_EQ(Picture::loadFromFile(upper)->size(), QSize(289, 313));
}

TEST_P(ShippedPicture, EveryTruncationIsRefusedAsInvalid) {
  const QByteArray bytes = readFile(dataFile(GetParam().name));
  ASSERT_FALSE(bytes.isEmpty());
  const QString ext = QFileInfo(QString::fromLatin1(GetParam().name)).suffix();
  // The cuts fall in the headers, in the middle and in the last few bytes. The last one drops a
  // single byte, so a loader that stops once it has enough to draw would fail here.
  for (qsizetype cut : {qsizetype(0), qsizetype(10), qsizetype(30), qsizetype(100), bytes.size() / 2, bytes.size() - 7,
                        bytes.size() - 1}) {
    SCOPED_TRACE(cut);
    std::string message;
    EXPECT_EQ(kindOf([&] { Picture::fromBytes(bytes.left(cut), ext, QStringLiteral("kurz.") + ext); }, &message),
              PictureError::Kind::Invalid);
    // Position 0 means the message begins with the name given to fromBytes. No such file exists;
    // the name only serves the message.
    EXPECT_EQ(message.find("kurz." + ext.toStdString() + ": "), 0u) << "names the file and the fault: " << message;
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ShippedPicture,
                         ::testing::Values(Shipped{"dancers2.wmf", true}, Shipped{"schule.emf", true},
                                           Shipped{"flowers.emf", true}, Shipped{"phone.emf", true},
                                           Shipped{"man.emf", true}, Shipped{"cakes.emf", true},
                                           Shipped{"himmelblau.bmp", false}),
                         [](const auto& info) {
                           // A dot is not allowed in a googletest name, so schule.emf becomes
                           // schule_emf.
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (c == '.') c = '_';
                           return n;
                         });

// Damage to a good file, each to be refused at load.
struct Damage {
  // apply changes the bytes of a good file in place, and reason is a fragment that the message
  // must contain, so a file refused for some other fault does not pass.
  const char* label;
  const char* file;
  std::function<void(QByteArray&)> apply;
  const char* reason;
};

// Copies in the byte order of the host, which has to be little-endian to match the files. The
// bytes from at on must exist; nothing is checked.
void put32(QByteArray& b, qsizetype at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void put16(QByteArray& b, qsizetype at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
uint32_t get32(const QByteArray& b, qsizetype at) {
  uint32_t v;
  std::memcpy(&v, b.constData() + at, 4);
  return v;
}

// A BMP whose colour table has fewer entries than its pixels use: the
// pixels past the table are drawn black.
TEST(PictureLoad, BmpIndexPastItsColourTableIsDrawnBlack) {
  QByteArray bmp;
  // Appends low byte first, and u32 builds on it with the low half first.
  auto u16 = [&](uint16_t v) { bmp.append(char(v & 0xFF)).append(char(v >> 8)); };
  auto u32 = [&](uint32_t v) {
    u16(uint16_t(v & 0xFFFF));
    u16(uint16_t(v >> 16));
  };
  // File header, info header and two colour entries: 62 bytes. The pixel row adds 4, since rows
  // are padded to a multiple of four.
  const uint32_t offBits = 14 + 40 + 2 * 4;
  bmp.append("BM");
  u32(offBits + 4);
  u32(0);
  u32(offBits);
  u32(40);  // BITMAPINFOHEADER: 2 x 1, 8 bits, two colours used
  u32(2);
  u32(1);
  u16(1);
  u16(8);
  u32(0);
  u32(4);
  u32(0);
  u32(0);
  u32(2);
  u32(0);
  // Colours are stored blue, green, red, zero, so this is 00 FF 00 00 in the file.
  u32(0x0000FF00);  // green
  u32(0x00FF0000);  // red
  // Index 1 is the red entry, 250 lies far past the two in the table, and two zero bytes pad the
  // row.
  bmp.append(char(1)).append(char(250)).append(2, '\0');
  const auto picture = Picture::fromBytes(bmp, QStringLiteral("bmp"), QStringLiteral("t.bmp"));
  const QImage image = picture_test::render(*picture, QSize(40, 10));
  // Each of the two pixels is drawn 20 wide. 5 and 35 are well away from the edge at 20, where
  // scaling might blend them.
  EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(35, 5), qRgb(0, 0, 0));
}

TEST(PictureLoad, DamagedFilesAreRefusedWithTheReason) {
  // The placeable header is 22 bytes with its checksum at 20, which covers the box at 10 as well.
  // The 18-byte WMF header follows, so 40 is the size field of the first record, counted in 16-bit
  // words. In the EMF the signature is at 40, and the word at 4 is the header's size, so four
  // bytes past that offset is the size of the second record. The chops of 6 and 20 bytes remove
  // exactly the end record.
  const std::vector<Damage> cases = {
      {"wmf placeable checksum", "dancers2.wmf", [](QByteArray& b) { b[20] = char(b[20] ^ 0x01); }, "Prüfsumme"},
      {"wmf box changed under the checksum", "dancers2.wmf", [](QByteArray& b) { put16(b, 10, 1000); }, "Prüfsumme"},
      {"wmf without placeable header", "dancers2.wmf", [](QByteArray& b) { b.remove(0, 22); }, "platzierbare"},
      {"wmf record past the end", "dancers2.wmf", [](QByteArray& b) { put32(b, 40, 0x00100000); }, "Dateiende"},
      {"wmf record of length zero", "dancers2.wmf", [](QByteArray& b) { put32(b, 40, 0); }, "Länge"},
      {"wmf without end record", "dancers2.wmf", [](QByteArray& b) { b.chop(6); }, "Ende-Datensatz"},
      {"emf wrong signature", "schule.emf", [](QByteArray& b) { b[40] = 'X'; }, "EMF-Kopf"},
      {"emf wrong first record", "schule.emf", [](QByteArray& b) { put32(b, 0, 2); }, "EMF-Kopf"},
      {"emf record past the end", "schule.emf", [](QByteArray& b) { put32(b, get32(b, 4) + 4, 0x7FFFFFF0); },
       "Dateiende"},
      {"emf record size not a multiple of four", "schule.emf", [](QByteArray& b) { put32(b, get32(b, 4) + 4, 13); },
       "Länge"},
      {"emf without end record", "schule.emf", [](QByteArray& b) { b.chop(20); }, "Ende-Datensatz"},
      {"bmp garbage", "himmelblau.bmp", [](QByteArray& b) { b.fill('x', 64); }, "Bitmap"},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.label);
    // Read afresh for each case, so that the damages do not add up.
    QByteArray bytes = readFile(dataFile(d.file));
    ASSERT_FALSE(bytes.isEmpty());
    d.apply(bytes);
    const QString ext = QFileInfo(QString::fromLatin1(d.file)).suffix();
    std::string message;
    EXPECT_EQ(kindOf([&] { Picture::fromBytes(bytes, ext, QString::fromLatin1(d.file)); }, &message),
              PictureError::Kind::Invalid);
    EXPECT_NE(message.find(d.reason), std::string::npos) << message;
    EXPECT_NE(message.find(d.file), std::string::npos) << message;
  }
}

TEST(PictureLoad, EmfWhoseOnlyDrawingFailsTheSafetyCheckIsRefusedNamingTheRecord) {
  // A polygon whose point count runs past its record.
  picture_test::EmfBuilder emf;
  const U_POINT16 pts[3] = {{0, 0}, {50, 0}, {0, 50}};
  char* rec = U_EMRPOLYGON16_set(rectl_set(point32_set(0, 0), point32_set(50, 50)), 3, pts);
  const uint32_t huge = 0x10000000;
  // The point count comes after type, size and the 16 bytes of bounds, at 24. The record size is
  // left correct, so walking the records succeeds and only a check of the count against the record
  // can notice.
  std::memcpy(rec + 24, &huge, 4);
  // The builder frees the record, so rec must not be used after this.
  emf.add(rec);
  std::string message;
  EXPECT_EQ(kindOf([&] { Picture::fromBytes(emf.finish(), QStringLiteral("emf"), QStringLiteral("p.emf")); }, &message),
            PictureError::Kind::Invalid);
  // The message gives the record's name and its byte offset, so that the damage can be found in
  // the file.
  EXPECT_NE(message.find("Datensatz EMR_POLYGON16 bei Byte "), std::string::npos) << message;
  EXPECT_NE(message.find("beschädigt"), std::string::npos) << message;
}

}  // namespace

namespace {

TEST(PictureLoad, MetafilesWithoutAnyDrawingAreRefused) {
  picture_test::EmfBuilder emf;
  // A well-formed record that only changes state and paints nothing.
  emf.add(U_EMRSELECTOBJECT_set(U_BLACK_BRUSH));
  std::string message;
  EXPECT_EQ(
      kindOf([&] { Picture::fromBytes(emf.finish(), QStringLiteral("emf"), QStringLiteral("leer.emf")); }, &message),
      PictureError::Kind::Invalid);
  EXPECT_NE(message.find("keine Zeichnung"), std::string::npos) << message;

  // Only a GDI+ comment, without the EMF drawing that normally comes beside it.
  picture_test::EmfBuilder plus;
  // 12 bytes of type, size and data length, then 16 bytes of data that begin with the EMF+
  // identifier; the rest stays zero.
  QByteArray comment(28, '\0');
  const uint32_t head[5] = {U_EMR_COMMENT, 28, 16, 0x2B464D45, 0};
  std::memcpy(comment.data(), head, sizeof head);
  plus.raw(comment);
  EXPECT_EQ(
      kindOf([&] { Picture::fromBytes(plus.finish(), QStringLiteral("emf"), QStringLiteral("plus.emf")); }, &message),
      PictureError::Kind::Invalid);
  // The file has no drawing either, but the message must name EMF+ as the reason.
  EXPECT_NE(message.find("EMF+"), std::string::npos) << message;
}

}  // namespace
