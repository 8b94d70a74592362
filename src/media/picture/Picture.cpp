/*
 * Turns the content of a picture file into a shared, read-only Picture, choosing the format by the
 * extension alone. Loading from disk checks the extension first, reads the bytes under a time
 * bound and passes them to the same entry that takes bytes from memory. That entry applies the
 * size limit and hands over to the loader of the format; bitmaps are decoded here, in full, before
 * the picture exists. Refusals leave as PictureError with the name the caller gave.
 */
#include "media/picture/Picture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <unistd.h>

#include "media/ByteView.h"
#include "media/DibHeader.h"
#include "media/RegularFile.h"
#include "media/picture/ColourTable.h"
#include "media/picture/MetafilePictures.h"

namespace media {
namespace {

// Far above any picture drawn for the box; keeps the work of one draw bounded.
constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
// Pixels per side, tested on the header before decoding: a compressed file well within the byte
// limit can still unfold to a huge image.
constexpr int kMaxBitmapSide = 16384;

class BitmapPicture final : public Picture {
 public:
  explicit BitmapPicture(QImage image) : image_(std::move(image)) {}
  QSize size() const override { return image_.size(); }
  bool isVector() const override { return false; }
  void draw(QPainter& painter, const QRectF& target) const override {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, image_);
    painter.restore();
  }

 private:
  QImage image_;
};

// Qt's reader fills in missing rows of a cut-off bitmap; the picture box
// refuses such a file instead, so the pixel data must all be there.
void checkBmpComplete(const QByteArray& bytes, const QString& name) {
  const ByteView file(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
  // 26 bytes are the 14-byte file header and the smallest DIB header of 12, so the fixed reads
  // below stay inside.
  if (file.size() < 26 || file.u8(0) != 'B' || file.u8(1) != 'M')
    throwInvalid(name, QStringLiteral("keine lesbare Bitmap"));
  const uint64_t fileSize = file.u32(2);
  const uint64_t offBits = file.u32(10);
  const auto header = readDibHeader(file.sub(14, file.size() - 14));
  if (!header) throwInvalid(name, QStringLiteral("keine lesbare Bitmap"));
  // Compressed rows have no computable length, so the declared file size has to do. For plain and
  // bit-field pixels it is replaced: data at 54, a stride of 300 and a height of -100 (top row
  // first) need 54 + 300 * 100 = 30054 bytes.
  uint64_t needed = fileSize;
  if (header->compression == 0 || header->compression == 3)
    needed = offBits + header->stride() * uint64_t(std::llabs(header->height));
  if (needed > file.size()) throwInvalid(name, QStringLiteral("die Bitmap ist abgeschnitten"));
}

std::shared_ptr<const Picture> loadBmp(const QByteArray& bytes, const QString& name) {
  checkBmpComplete(bytes, name);
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "BMP");
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > kMaxBitmapSide || size.height() > kMaxBitmapSide)
    throwInvalid(name, QStringLiteral("keine lesbare Bitmap"));
  QImage image;
  if (!reader.read(&image) || image.isNull()) throwInvalid(name, QStringLiteral("keine lesbare Bitmap"));
  CompleteColourTable(image);
  return std::make_shared<BitmapPicture>(std::move(image));
}

}  // namespace

Picture::~Picture() = default;

std::shared_ptr<const Picture> Picture::fromBytes(const QByteArray& bytes, const QString& extension,
                                                  const QString& nameForMessages) {
  QString ext = extension.toLower();
  if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  if (bytes.size() > kMaxFileBytes) throwInvalid(nameForMessages, QStringLiteral("Datei zu groß"));
  if (ext == QLatin1String("bmp")) return loadBmp(bytes, nameForMessages);
  if (ext == QLatin1String("wmf")) return loadWmf(bytes, nameForMessages);
  if (ext == QLatin1String("emf")) return loadEmf(bytes, nameForMessages);
  throw PictureError(PictureError::Kind::UnknownExtension, nameForMessages,
                     ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
}

std::shared_ptr<const Picture> Picture::loadFromFile(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  // Refused before the disk is touched, so a missing file with a foreign extension reports
  // UnknownExtension, not CannotOpen.
  if (ext != QLatin1String("bmp") && ext != QLatin1String("wmf") && ext != QLatin1String("emf"))
    return fromBytes(QByteArray(), ext, path);  // throws UnknownExtension
  // Opened without waiting on it: a pipe or device is refused by what it is;
  // read on a thread of its own, as a file on a share that has gone would
  // keep the caller waiting in the kernel.
  QByteArray bytes;
  try {
    // The path is captured by value, so the reading thread holds no reference to the caller's
    // string.
    bytes = ReadWithinBound<QByteArray>([path] {
      std::string notAFile;
      const int fd = OpenRegularFile(QFile::encodeName(path).toStdString(), &notAFile);
      if (fd < 0 && !notAFile.empty())
        throw PictureError(PictureError::Kind::NotAFile, path, QString::fromUtf8(notAFile.c_str()));
      QFile file;
      // Once open succeeds, QFile closes the descriptor; when it fails, the descriptor is closed
      // here.
      if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0) ::close(fd);
        throw PictureError(PictureError::Kind::CannotOpen, path, QStringLiteral("fehlt oder ist nicht lesbar"));
      }
      // Tested before readAll, so that an oversized file is not first pulled into memory.
      if (file.size() > kMaxFileBytes) throwInvalid(path, QStringLiteral("Datei zu groß"));
      return file.readAll();
    });
  } catch (const FileDoesNotAnswer&) {
    throw PictureError(PictureError::Kind::NoAnswer, path, QStringLiteral("antwortet nicht"));
  }
  return fromBytes(bytes, ext, path);
}

}  // namespace media
