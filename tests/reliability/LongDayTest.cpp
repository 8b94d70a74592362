// A school day on one PC: many complete runs in one process, each with the
// application built and torn down, as a class after class takes the test.
// Every run scores in full; no memory is left behind by a run, neither
// unreachable (LeakSanitizer) nor still held (resident memory stays flat).
#include <QByteArray>
#include <QFile>

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "reliability/Sanitizers.h"
#include "support/RunDriver.h"

namespace {

// Resident memory of this process in bytes.
long long ResidentBytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return -1;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  if (fields.size() < 2) return -1;
  return fields[1].toLongLong() * sysconf(_SC_PAGESIZE);
}

// Heap memory in use (allocated and not freed) in bytes: unlike resident
// memory it does not move with the allocator's free lists or with what the
// kernel reclaims, so a run that keeps memory shows in it however loaded the
// machine is.
long long HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long long>(info.uordblks) + static_cast<long long>(info.hblkhd);
}

// How many runs: EINSTUFUNG_LONG_DAY_RUNS, else 300 (10 under the sanitizers,
// where a run is many times slower and freed memory is held in quarantine).
int RunCount() {
  if (const char* runs = std::getenv("EINSTUFUNG_LONG_DAY_RUNS")) {
    const int n = std::atoi(runs);
    if (n > 0) return n;
  }
  return EINSTUFUNG_ASAN ? 10 : 300;
}

constexpr double kMiB = 1024.0 * 1024.0;

TEST(LongDay, EveryRunScoresInFullAndResidentMemoryStaysFlat) {
  const int runs = RunCount();
  // Large blocks (clip frames) always come from and go back to the system, so
  // resident memory shows what is held rather than what the allocator keeps
  // in reserve after the first runs.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024);
  // Memory is compared from the run by which the caches of fonts, styles and
  // glyphs have filled, to the last.
  const int settled = runs >= 40 ? 20 : runs / 2;
  std::vector<long long> rss;
  std::vector<long long> heap;
  for (int i = 1; i <= runs; ++i) {
    const int score = run::OneFullRun(run::Paint::eachClick);
    ASSERT_EQ(score, run::kFullScore) << "run " << i;
    rss.push_back(ResidentBytes());
    heap.push_back(HeapInUse());
  }
  const long long atSettled = rss[settled - 1];
  const long long last = rss.back();
  RecordProperty("runs", runs);
  RecordProperty("rss_after_first_kib", static_cast<int>(rss.front() / 1024));
  RecordProperty("rss_after_settled_kib", static_cast<int>(atSettled / 1024));
  RecordProperty("rss_after_last_kib", static_cast<int>(last / 1024));
  std::printf("long day: %d runs, resident after run 1: %.1f MiB, after run %d: %.1f MiB, after run %d: %.1f MiB\n",
              runs, rss.front() / kMiB, settled, atSettled / kMiB, runs, last / kMiB);
  std::printf("long day: heap in use after run %d: %.2f MiB, after run %d: %.2f MiB\n", settled,
              heap[settled - 1] / kMiB, runs, heap.back() / kMiB);
  // Under the sanitizers freed memory is held in quarantine, and few runs
  // show no trend: resident memory is compared only without them, over 40
  // runs or more.
  if (EINSTUFUNG_ASAN || runs < 40) return;
  // Memory a run keeps: a screen's widgets (tens of KiB) a run would add far
  // more than this over 280 runs.
  EXPECT_LT(heap.back() - heap[settled - 1], static_cast<long long>(2 * kMiB))
      << "heap in use grew from " << heap[settled - 1] / kMiB << " MiB after run " << settled << " to "
      << heap.back() / kMiB << " MiB after run " << runs;
  // Resident memory, which also holds the allocator's free lists and Qt's
  // caches, levels off: a screen's worth a run (a form, a clip's frame
  // buffer) would add far more than this over 280 runs.
  EXPECT_LT(last - atSettled, static_cast<long long>(8 * kMiB))
      << "resident memory grew from " << atSettled / kMiB << " MiB after run " << settled << " to " << last / kMiB
      << " MiB after run " << runs;
}

// LeakSanitizer looks for memory that nothing points to any more: after a
// complete run and the application's teardown there must be none (the
// program's process would otherwise lose it on every run of a day).
TEST(LeakCheck, ACompleteRunAndTheTeardownLeaveNothingUnreachable) {
#if EINSTUFUNG_ASAN
  // A first run fills the caches that live as long as the Qt application.
  ASSERT_EQ(run::OneFullRun(run::Paint::eachClick), run::kFullScore);
  ASSERT_EQ(run::OneFullRun(run::Paint::eachClick), run::kFullScore);
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "LeakSanitizer reported leaks; see the report above";
#else
  GTEST_SKIP() << "needs the sanitizer build (LeakSanitizer)";
#endif
}

}  // namespace
