// libFuzzer targets of the picture loaders: any bytes as a picture of the kind
// PICTURE_KIND names ("emf": an enhanced metafile, "wmf": a placeable Windows
// metafile), drawn when the loader accepts them. A GUI application on the
// offscreen platform lets text be drawn too.
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstdlib>

#include "media/picture/Picture.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication* app = new QGuiApplication(*argc, *argv);
  (void)app;
  // Qt and fontconfig build their font caches on first use and keep them;
  // doing that here keeps those lasting allocations out of the leak checks.
  QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  for (const char* family : {"Sans Serif", "Arial", "Times New Roman", "Courier New", "Symbol", "David"}) {
    QFont font{QString::fromLatin1(family)};
    font.setPixelSize(100);
    painter.setFont(font);
    painter.drawText(QPointF(0, 40), QStringLiteral("Aa\u00e4\u05d0"));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    const auto picture = media::Picture::fromBytes(bytes, QStringLiteral(PICTURE_KIND), QStringLiteral("fuzz"));
    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    picture->draw(painter, QRectF(0, 0, 64, 48));
  } catch (const media::PictureError&) {
  }
  return 0;
}
