// Decode rate of the shipped clips with AviClip.
//   play/<clip>: one frame() per iteration, looping over the clip as an
//                animation box plays it (time per iteration = time per frame).
//   open_and_decode_all/<clip>: fromBytes plus frame() of every frame, per
//                frame (what `ffmpeg -i clip -f null -` does per frame);
//                ns/frame is CPU time.
#include "media/clip/AviClip.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char* const kClips[] = {"baby4.avi", "Rad2.avi",  "zwischen1n6.avi", "babyflug.avi", "fisch.avi",
                              "uhr2.avi",  "Flugb.avi", "neue.avi",        "kugel.avi",    "vogel.avi"};

std::vector<std::uint8_t> load(const std::string& file) {
  std::ifstream in(std::string(AVI_DATA_DIR) + "/" + file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void play(benchmark::State& state, const std::string& file) {
  auto clip = media::AviClip::open(std::string(AVI_DATA_DIR) + "/" + file);
  const int n = clip->frameCount();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(clip->frame(i).constBits());
    i = (i + 1) % n;
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["frames"] = n;
}

// CPU time of this process, so that the figure holds on a loaded machine.
double cpuNanos() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

void openAndDecodeAll(benchmark::State& state, const std::string& file) {
  const std::vector<std::uint8_t> bytes = load(file);
  std::int64_t frames = 0;
  const double start = cpuNanos();
  for (auto _ : state) {
    auto clip = media::AviClip::fromBytes(bytes);
    for (int i = 0; i < clip->frameCount(); ++i) benchmark::DoNotOptimize(clip->frame(i).constBits());
    frames += clip->frameCount();
  }
  const double ns = cpuNanos() - start;
  state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["ns/frame"] = frames ? ns / double(frames) : 0.0;
}

const bool kRegistered = [] {
  for (const char* c : kClips) {
    benchmark::RegisterBenchmark((std::string("play/") + c).c_str(), play, std::string(c));
    benchmark::RegisterBenchmark((std::string("open_and_decode_all/") + c).c_str(), openAndDecodeAll, std::string(c));
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
