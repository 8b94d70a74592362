#include "platform/Startup.h"

#include <QDBusConnection>
#include <QGuiApplication>

#include <atomic>
#include <cassert>
#include <thread>

#include <fontconfig/fontconfig.h>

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

}  // namespace

void BeginFonts() {
  static bool begun = false;
  if (begun) return;
  begun = true;
  // fontconfig's initialisation is thread-safe; Qt then finds it loaded.
  FontThread() = std::jthread([] { FcInit(); });
}

void BeginBus() {
  const QString platform = QGuiApplication::platformName();
  const bool overBus = platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
  if (overBus && !BusThread().joinable()) BusThread() = std::jthread([] { QDBusConnection::sessionBus(); });
}

void AwaitFonts() {
  if (FontThread().joinable()) FontThread().join();
}

bool FontsReady() { return !FontThread().joinable(); }

void RequireFonts() {
  assert(FontsReady() && "text measured before startup::AwaitFonts");
  AwaitFonts();
}

void End() {
  AwaitFonts();
  if (BusThread().joinable()) BusThread().join();
}

}  // namespace startup
