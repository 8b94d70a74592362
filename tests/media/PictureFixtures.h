// Small metafiles built in memory for the picture tests, with libuemf's
// record writers.
#pragma once

#include <uemf.h>
#include <uwmf.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <cstring>

#include "media/picture/Picture.h"

namespace picture_test {

// Gives the picture tests their input and output: shipped files read as bytes, EMF files put
// together record by record, and pictures drawn to an image. EmfBuilder starts with a header and
// keeps the records in the order of the calls; finish appends the end record to a copy, so the
// builder itself stays open.
inline QString dataFile(const char* name) { return QStringLiteral(PICTURE_DATA_DIR "/") + QLatin1String(name); }

// A file that cannot be opened gives an empty array, so callers check for that first.
inline QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An EMF on a 100 x 100 pixel reference device at one pixel per millimetre,
// whose frame covers the whole device.
class EmfBuilder {
 public:
  EmfBuilder() {
    // Bounds are inclusive pixels, 0 to 99 for 100 of them; the frame is in hundredths of a
    // millimetre, so 10000 is 100 mm.
    add(U_EMRHEADER_set(rectl_set(point32_set(0, 0), point32_set(99, 99)),
                        rectl_set(point32_set(0, 0), point32_set(10000, 10000)), nullptr, 0, nullptr,
                        sizel_set(100, 100), sizel_set(100, 100), 0));
  }
  // Takes ownership of a record that libuemf allocated and frees it after copying. The length
  // comes from the record's own size field at byte 4, so it must be right.
  EmfBuilder& add(char* record) {
    uint32_t size = 0;
    std::memcpy(&size, record + 4, 4);
    bytes_.append(record, size);
    std::free(record);
    return *this;
  }
  EmfBuilder& raw(const QByteArray& record) {
    bytes_.append(record);
    return *this;
  }
  QByteArray finish() const {
    QByteArray out = bytes_;
    // Five words, 20 bytes; the record size is repeated in the last one, as the format asks.
    const uint32_t eof[5] = {U_EMR_EOF, 20, 0, 16, 20};
    out.append(reinterpret_cast<const char*>(eof), sizeof eof);
    return out;
  }
  // The index is the object's handle: creating the brush only stores it there, and selecting it
  // makes it current for the shapes that follow.
  EmfBuilder& brush(uint32_t index, U_COLORREF colour) {
    add(U_EMRCREATEBRUSHINDIRECT_set(index, logbrush_set(U_BS_SOLID, colour, 0)));
    return add(U_EMRSELECTOBJECT_set(index));
  }
  EmfBuilder& noPen() { return add(U_EMRSELECTOBJECT_set(U_NULL_PEN)); }
  EmfBuilder& rect(int l, int t, int r, int b) {
    return add(U_EMRRECTANGLE_set(rectl_set(point32_set(l, t), point32_set(r, b))));
  }

 private:
  QByteArray bytes_;
};

// A null target means the whole image.
inline QImage render(const media::Picture& picture, QSize size = QSize(100, 100), QRectF target = QRectF()) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  picture.draw(painter, target.isNull() ? QRectF(QPointF(0, 0), QSizeF(size)) : target);
  painter.end();
  return image;
}

}  // namespace picture_test
