// The program in-process on the real window system (xcb on Xvfb):
//   run_bench click   click to repaint over the series of Form10 (16 questions)
//                     and Form4 (11): from an option label's mouse release to the
//                     next question painted and flushed; median, p99, max.
//   run_bench run     one complete run with every answer right, each screen
//                     drawn between clicks: wall time, CPU time, peak resident
//                     memory (getrusage ru_maxrss).
// Run in the data folder. It starts a private Xvfb of its own unless
// BENCH_DISPLAY names the X display to use.
// Under `valgrind --tool=callgrind --collect-atstart=no`, click counts the
// instructions of each timed click alone (the release to the flushed
// repaint), one dump per click, named by the key's letter.
#include <sys/resource.h>
#include <valgrind/callgrind.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "support/PrivateServers.h"
#include "support/RunDriver.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long MaxRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Counts paint events of one screen's widgets.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(object, event);
  }
};

// Clicks the options of `key` on `form` (the screen on top) and times each
// release until the repaint it caused has been painted and flushed.
void TimeSeries(TForm* form, const std::array<TLabel*, 4>& options, const char* key, std::vector<double>& out) {
  PaintCounter counter;
  QApplication::instance()->installEventFilter(&counter);
  for (const char* k = key; *k; ++k) {
    if (Application->TopForm() != form) break;
    QWidget* w = options[*k == '-' ? 0 : *k - 'a']->Widget();
    const QPoint at = w->rect().center();
    QApplication::processEvents();  // nothing pending before the click
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
    counter.paints = 0;
    QElapsedTimer timer;
    timer.start();
    CALLGRIND_TOGGLE_COLLECT;
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
    // The release's handler posts the repaint; the next pass of the loop
    // paints the changed labels into the back buffer and flushes it to X.
    while (counter.paints == 0 && timer.elapsed() < 1000) QApplication::processEvents();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(k);
    out.push_back(timer.nsecsElapsed() / 1e6);
  }
  QApplication::instance()->removeEventFilter(&counter);
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const std::size_t i =
      std::min(v.size() - 1, static_cast<std::size_t>(std::llround(p * static_cast<double>(v.size() - 1))));
  return v[i];
}

int Click(int rounds) {
  std::vector<double> ms;
  for (int round = 0; round < rounds; ++round) {
    auto app = run::StartApplication();
    QApplication::processEvents();
    Form4->Show();
    TimeSeries(Form4, {Form4->Label3, Form4->Label4, Form4->Label5, Form4->Label6}, run::kForm4Key, ms);
    Form10->Show();
    TimeSeries(Form10, {Form10->Label3, Form10->Label4, Form10->Label5, Form10->Label6}, run::kForm10Key, ms);
    run::StopApplication(app);
  }
  std::printf("click to repaint\t%zu clicks\tmedian %.3f ms\tp99 %.3f ms\tmax %.3f ms\n", ms.size(),
              Percentile(ms, 0.5), Percentile(ms, 0.99), *std::max_element(ms.begin(), ms.end()));
  return 0;
}

int Run() {
  QElapsedTimer wall;
  wall.start();
  const double cpu0 = CpuSeconds();
  const int score = run::OneFullRun(run::Paint::eachClick);
  const double cpu = CpuSeconds() - cpu0;
  std::printf("complete run\tscore %d\twall %.1f ms\tcpu %.1f ms\tpeak rss %ld KiB\n", score, wall.nsecsElapsed() / 1e6,
              cpu * 1000, MaxRssKiB());
  return score == run::kFullScore ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || (std::strcmp(argv[1], "click") != 0 && std::strcmp(argv[1], "run") != 0)) {
    std::fprintf(stderr, "usage: run_bench click [ROUNDS] | run\n");
    return 2;
  }
  std::optional<support::PrivateX> x;
  if (const char* display = std::getenv("BENCH_DISPLAY")) {
    setenv("DISPLAY", display, 1);
  } else {
    x.emplace();
    if (x->Display().empty()) {
      std::fprintf(stderr, "run_bench: Xvfb did not start (scripts/install-deps)\n");
      return 1;
    }
    setenv("DISPLAY", x->Display().c_str(), 1);
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication qapp(argc, argv);
  try {
    if (!std::strcmp(argv[1], "click")) return Click(argc > 2 ? std::atoi(argv[2]) : 5);
    return Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "run_bench: %s\n", e.what());
    return 1;
  }
}
