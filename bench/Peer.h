// The measuring side of a benchmark peer (bench/xbench starts it): once the
// peer is on screen it writes "ready ..." on standard output; each line it
// then reads on standard input is answered with "<painted frames> <CPU ns>",
// the frames it has painted so far and the CPU time of the whole process.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <unistd.h>
#include <cstdio>
#include <ctime>
#include <functional>

namespace bench {

inline long long ProcessCpuNanos() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

class Peer : public QObject {
 public:
  // `frames` is asked at each request.
  explicit Peer(std::function<long long()> frames)
      : frames_(std::move(frames)), notifier_(STDIN_FILENO, QSocketNotifier::Read) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this] { Answer(); });
  }
  void Ready(const QString& info) {
    std::printf("ready %s\n", info.toLatin1().constData());
    std::fflush(stdout);
  }

 private:
  void Answer() {
    char buffer[256];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {  // the harness has gone
      notifier_.setEnabled(false);
      std::_Exit(0);
    }
    std::printf("%lld %lld\n", frames_(), ProcessCpuNanos());
    std::fflush(stdout);
  }
  std::function<long long()> frames_;
  QSocketNotifier notifier_;
};

}  // namespace bench
