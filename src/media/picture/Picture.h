// Pictures shown in a picture box: bitmaps (BMP), placeable Windows metafiles
// (WMF) and enhanced metafiles (EMF). A picture is parsed and checked in full
// when it is loaded; drawing only replays what the loader accepted.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSize>
#include <QString>
#include <memory>

#include "media/picture/PictureError.h"

class QPainter;

namespace media {

class Picture {
 public:
  virtual ~Picture();

  // Loads the file named `path` (relative names from the current directory).
  // The format follows the extension, case-insensitively: ".bmp", ".wmf",
  // ".emf". Throws PictureError naming `path`: CannotOpen, Invalid (the file
  // is not a picture of its kind), UnknownExtension.
  static std::shared_ptr<const Picture> loadFromFile(const QString& path);

  // Same as loadFromFile on bytes already in memory; `extension` is "bmp",
  // "wmf" or "emf" (with or without the dot), `nameForMessages` names the
  // source in the errors.
  static std::shared_ptr<const Picture> fromBytes(const QByteArray& bytes, const QString& extension,
                                                  const QString& nameForMessages);

  // Natural size in pixels at 96 dpi.
  virtual QSize size() const = 0;
  virtual bool isVector() const = 0;
  // Records of a metafile that are framed soundly but whose contents are
  // damaged: left out of the drawing, the rest is drawn.
  virtual int skippedRecords() const { return 0; }
  // Draws the whole picture stretched onto `target`; proportions are not kept.
  // Bounded work on any input the loader accepted.
  virtual void draw(QPainter& painter, const QRectF& target) const = 0;
};

}  // namespace media
