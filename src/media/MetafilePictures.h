// Loaders for the two metafile formats. Each parses and checks every record of
// the file and throws PictureError(Invalid) naming the file and the fault.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "media/Picture.h"

namespace media {

std::shared_ptr<const Picture> loadEmf(const QByteArray& bytes, const QString& name);
std::shared_ptr<const Picture> loadWmf(const QByteArray& bytes, const QString& name);

// "Die Datei <name> ist kein gültiges Bild (<reason>)"
[[noreturn]] void throwInvalid(const QString& name, const QString& reason);

}  // namespace media
