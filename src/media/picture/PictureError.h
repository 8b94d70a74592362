// The refusal of a picture file: what kind of failure, which file, and a
// technical detail (the bound or field at fault). The message a user reads is
// worded from these by the caller.
#pragma once

#include <QString>
#include <stdexcept>

namespace media {

class PictureError : public std::runtime_error {
 public:
  enum class Kind {
    CannotOpen,        // missing or unreadable
    NotAFile,          // a pipe, device, folder or socket; detail() says which, in German
    Invalid,           // not a picture of its kind; detail() says why
    UnknownExtension,  // detail() is the extension with its dot, or empty
    NoAnswer,          // not read within media::kReadBound (a share that has gone)
  };
  PictureError(Kind kind, const QString& file, const QString& detail)
      : std::runtime_error((file + QStringLiteral(": ") + detail).toStdString()),
        kind_(kind),
        file_(file),
        detail_(detail) {}
  Kind kind() const { return kind_; }
  const QString& file() const { return file_; }
  const QString& detail() const { return detail_; }

 private:
  Kind kind_;
  QString file_;
  QString detail_;
};

[[noreturn]] inline void throwInvalid(const QString& file, const QString& detail) {
  throw PictureError(PictureError::Kind::Invalid, file, detail);
}

}  // namespace media
