// Opening and reading a data file without waiting on it.
//
// A clip or picture is read whole while the program runs its screens. A
// named pipe in the data folder would keep open() waiting for a writer, a
// device could answer never: such files are refused before anything is read,
// by what they are (OpenRegularFile). A regular file on a network share whose
// server has gone (NFS, SMB, sshfs) waits in the kernel instead, in open() as
// in read(), and no flag of open() changes that: a file is therefore read on
// a thread of its own, and the caller waits for it a bounded time
// (ReadWithinBound).
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

namespace media {

// Opens `path` for reading (close-on-exec). Returns the descriptor of a
// regular file, or -1 with `notAFile` set to the German name of what the
// path is instead ("eine benannte Pipe (FIFO)", "ein Gerät", "ein Ordner",
// "ein Socket") and empty where the file is missing or unreadable (errno
// says which).
int OpenRegularFile(const std::string& path, std::string* notAFile);

// How long opening and reading one data file may take before it is given up
// as not answering. The largest clip (0.5 MB) reads in 1.4 ms cold from the
// local disk (O_DIRECT, no page cache); over a slow but healthy share (a
// school network at 1 Mbit/s) it takes about 4 s. Ten seconds leave room for
// that; a share that has not answered by then has most likely gone.
inline constexpr std::chrono::seconds kReadBound{10};

// The refusal of a file whose read has not ended within kReadBound.
class FileDoesNotAnswer : public std::runtime_error {
 public:
  FileDoesNotAnswer() : std::runtime_error("the file did not answer") {}
};

// How the calling thread waits for a read under way: `readUntil(t)` blocks
// until the read has ended or `t` has come, and says whether it ended. The
// wait given returns once the read has ended or `until` has come. Without
// one (and on any thread but the one that set it), the caller just blocks.
using ReadUntil = std::function<bool(std::chrono::steady_clock::time_point)>;
using ReadWait = void (*)(const ReadUntil& readUntil, std::chrono::steady_clock::time_point until);
// Sets the wait of the calling thread's reads (nullptr: just block).
void SetReadWait(ReadWait wait);
// Waits as set; returns whether the read ended in time.
bool AwaitRead(const ReadUntil& readUntil);

// Runs `read` (opening and reading one file whole) on a thread of its own and
// returns what it returns, or throws what it throws; throws FileDoesNotAnswer
// when it has not ended within kReadBound. A read given up is left to end
// whenever the kernel lets it: nothing waits for it (ending the program
// included), it holds nothing but its own copies and its result, and a later
// read runs on a thread of its own, never behind it.
template <class T>
T ReadWithinBound(std::function<T()> read) {
  std::packaged_task<T()> task(std::move(read));
  std::future<T> result = task.get_future();
  std::thread(std::move(task)).detach();
  const bool ended = AwaitRead(
      [&result](std::chrono::steady_clock::time_point t) { return result.wait_until(t) == std::future_status::ready; });
  if (!ended) throw FileDoesNotAnswer();
  return result.get();
}

}  // namespace media
