// Opening a data file without waiting on it. A clip or picture is read whole
// while the program runs its screens: a named pipe in the data folder would
// keep open() waiting for a writer, a device could answer never. Such files
// are refused before anything is read, by what they are.
#pragma once

#include <string>

namespace media {

// Opens `path` for reading (close-on-exec). Returns the descriptor of a
// regular file, or -1 with `notAFile` set to the German name of what the
// path is instead ("eine benannte Pipe (FIFO)", "ein Gerät", "ein Ordner",
// "ein Socket") and empty where the file is missing or unreadable (errno
// says which).
int OpenRegularFile(const std::string& path, std::string* notAFile);

}  // namespace media
