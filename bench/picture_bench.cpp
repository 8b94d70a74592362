// Picture loading and drawing at the size of the picture box (289 x 313):
// each shipped picture, and every file of the shared corpus of real-world
// metafiles (load, then draw what loads).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>

#include "media/picture/Picture.h"

namespace {

// A file that raises PictureError counts only the time its load took: the fill and the drawing are
// skipped, and the image keeps what the previous file left in it. Other exceptions pass through
// and end the run.
void loadAndDraw(const QString& path, QImage& image) {
  try {
    const auto picture = media::Picture::loadFromFile(path);
    image.fill(Qt::white);
    QPainter painter(&image);
    picture->draw(painter, QRectF(0, 0, image.width(), image.height()));
  } catch (const media::PictureError&) {
  }
}

void BM_ShippedPicture(benchmark::State& state, const char* name) {
  const QString path = QStringLiteral(PICTURE_DATA_DIR "/") + QLatin1String(name);
  // Made once outside the timed loop, so its allocation is not measured.
  QImage image(289, 313, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    loadAndDraw(path, image);
    benchmark::DoNotOptimize(image.constBits());
  }
}

// Files come folder by folder in the order listed here, sorted by name within each, so runs over
// the same corpus work in the same order.
QStringList corpus() {
  QStringList files;
  for (const char* folder : {"emf", "emf-bad", "wmf", "wmf-nonplaceable"}) {
    QDir dir(QStringLiteral(PICTURE_CORPUS_DIR "/") + QLatin1String(folder));
    for (const QString& f : dir.entryList(QDir::Files, QDir::Name))
      if (!f.endsWith(QLatin1String(".md"))) files << dir.filePath(f);
  }
  return files;
}

// The whole corpus once per iteration; the slowest single file is reported
// as a counter.
void BM_Corpus(benchmark::State& state) {
  const QStringList files = corpus();
  QImage image(289, 313, QImage::Format_ARGB32_Premultiplied);
  double slowestMs = 0;
  QString slowest;
  for (auto _ : state) {
    for (const QString& f : files) {
      // The clock covers load, fill and drawing, or just the failed load when a file is rejected.
      const auto t0 = std::chrono::steady_clock::now();
      loadAndDraw(f, image);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      // The maximum runs over all iterations, so one slow pass of a file is enough to set it; it
      // is no average.
      if (ms > slowestMs) slowestMs = ms, slowest = f;
    }
  }
  state.counters["files"] = files.size();
  state.counters["slowest_file_ms"] = slowestMs;
  // dirName() returns the last part of a path, here the file's name without its folder.
  state.SetLabel(QDir(slowest).dirName().toStdString());
}

}  // namespace

BENCHMARK_CAPTURE(BM_ShippedPicture, dancers2_wmf, "dancers2.wmf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShippedPicture, schule_emf, "schule.emf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShippedPicture, flowers_emf, "flowers.emf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShippedPicture, phone_emf, "phone.emf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShippedPicture, man_emf, "man.emf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShippedPicture, cakes_emf, "cakes.emf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShippedPicture, himmelblau_bmp, "himmelblau.bmp")->Unit(benchmark::kMillisecond);
// The count is fixed, so the library does not choose one: each file is timed three times.
BENCHMARK(BM_Corpus)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  // Must precede QGuiApplication, whose constructor picks the platform plugin; a value already set
  // wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
