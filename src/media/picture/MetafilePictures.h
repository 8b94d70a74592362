// Loaders for the two metafile formats. Each frames and checks every record
// of the file and throws PictureError(Invalid) naming the file and the fault.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

#include "media/picture/Picture.h"

namespace media {

std::shared_ptr<const Picture> loadEmf(const QByteArray& bytes, const QString& name);
std::shared_ptr<const Picture> loadWmf(const QByteArray& bytes, const QString& name);

// Where a fault lies, for the refusals: "Datensatz bei Byte 120", or with the
// record's libuemf name "Datensatz EMR_LINETO bei Byte 120".
inline QString recordAt(std::uint64_t offset, const char* libuemfName = nullptr) {
  if (!libuemfName) return QStringLiteral("Datensatz bei Byte %1").arg(offset);
  QString name = QString::fromLatin1(libuemfName);
  if (name.startsWith(QLatin1String("U_"))) name.remove(0, 2);
  return QStringLiteral("Datensatz %1 bei Byte %2").arg(name).arg(offset);
}

}  // namespace media
