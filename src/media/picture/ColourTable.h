// The colour table of an indexed bitmap as read from a file.
#pragma once

#include <QImage>

namespace media {

// Gives an indexed image (1, 4 or 8 bits a pixel) an entry for every index
// its pixels can hold. A BMP's table may have fewer entries than its pixels
// use (the file says how many it has), and Qt's painter looks every pixel's
// index up in the table unchecked: an index past its end read memory beyond
// the table. Such pixels are drawn black.
inline void CompleteColourTable(QImage& image) {
  if (image.format() != QImage::Format_Indexed8 && image.format() != QImage::Format_Mono &&
      image.format() != QImage::Format_MonoLSB)
    return;
  const int entries = image.format() == QImage::Format_Indexed8 ? 256 : 2;
  const int had = image.colorCount();
  if (had >= entries) return;
  QList<QRgb> table = image.colorTable();
  table.resize(entries, qRgb(0, 0, 0));
  image.setColorTable(table);
}

}  // namespace media
