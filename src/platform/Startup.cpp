#include "platform/Startup.h"

#include <QDBusConnection>
#include <QFontDatabase>
#include <QGuiApplication>

#include <cassert>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include <fontconfig/fontconfig.h>

#include "platform/BitmapFace.h"

namespace startup {
namespace {

// Joined at the latest when the process ends.
std::jthread& FontThread() {
  static std::jthread thread;
  return thread;
}
std::jthread& BusThread() {
  static std::jthread thread;
  return thread;
}

// The font thread's steps, told to the main thread and back.
std::mutex stepMutex;
std::condition_variable_any stepDone;
bool qtMade = false;      // the main thread: the Qt application is made
bool fontsReady = false;  // the font thread: the configuration loaded, the strikes registered
// The main thread has waited for them: only from then on are the fonts ready
// for it, so that what it does before (the application's default font) is
// the same in every run, whenever the font thread gets there.
bool awaited = false;

}  // namespace

void BeginFonts() {
  static bool begun = false;
  if (begun) return;
  begun = true;
  FontThread() = std::jthread([](const std::stop_token& stop) {
    // fontconfig's initialisation is thread-safe; Qt then finds it loaded.
    FcInit();
    {
      std::unique_lock lock(stepMutex);
      if (!stepDone.wait(lock, stop, [] { return qtMade; })) return;
    }
    // Qt's font database may be used from any thread once the Qt application
    // is made. The strikes' faces are registered before it is first filled:
    // a face registered later empties it, to be filled again at its next use.
    bitmapface::RegisterStartFaces();
    {
      std::lock_guard lock(stepMutex);
      fontsReady = true;
    }
    stepDone.notify_all();
    // Qt fills its font database once, at the first font looked up: every
    // installed face listed and registered, the largest single step of the
    // start (195 M of its 370 M instructions on the build machine's 2 615
    // faces). Filled here, it is filled while the main thread shows the stage
    // and makes the title screen's widgets; a font looked up meanwhile waits
    // for it inside Qt. The start to the title on screen took 1.02 to 1.07
    // times the one-line-text floor so, against 1.10 to 1.27 with the
    // database filled at the first paint (bench/xbench start, 20 pairs a
    // run, runs of each in turn at load 5 to 15, 2027-01-04).
    QFontDatabase::families();
  });
}

void QtApplicationMade() {
  {
    std::lock_guard lock(stepMutex);
    qtMade = true;
  }
  stepDone.notify_all();
}

void BeginBus() {
  const QString platform = QGuiApplication::platformName();
  const bool overBus = platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
  if (overBus && !BusThread().joinable()) BusThread() = std::jthread([] { QDBusConnection::sessionBus(); });
}

void AwaitFonts() {
  if (awaited || !FontThread().joinable()) return;
  std::unique_lock lock(stepMutex);
  stepDone.wait(lock, [] { return fontsReady; });
  awaited = true;
}

bool FontsReady() { return awaited || !FontThread().joinable(); }

void RequireFonts() {
  assert(FontsReady() && "text measured before startup::AwaitFonts");
  AwaitFonts();
}

void End() {
  // Where the Qt application was never made, the font thread stops waiting
  // for it.
  FontThread().request_stop();
  if (FontThread().joinable()) FontThread().join();
  if (BusThread().joinable()) BusThread().join();
}

}  // namespace startup
