// CPU taken while one screen is on show and nobody clicks: the real program's
// screens in a real window, measured with getrusage over a fixed time.
//   idle_cpu FormN SECONDS    (FormN: Form1 .. Form25)
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>

#include "Program.h"
#include "platform/Vcl.h"

namespace {
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: idle_cpu FormN SECONDS\n");
    return 2;
  }
  const QString name = QString::fromLatin1(argv[1]);
  const int seconds = std::atoi(argv[2]);
  QApplication qapp(argc, argv);
  TApplication application;
  InitializeApplication();
  CreateForms();
  if (application.ExitCode() != 0) return 1;
  TForm* screen = nullptr;
  for (TForm* form : application.Forms())
    if (form->Caption() == name) screen = form;
  if (!screen) {
    std::fprintf(stderr, "no screen %s\n", argv[1]);
    return 2;
  }
  application.Stage()->showFullScreen();
  application.MainForm()->Show();
  if (screen != application.MainForm()) screen->Show();
  // Let the start settle, then measure.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  double cpuBefore = CpuSeconds();
  QElapsedTimer wall;
  wall.start();
  QTimer::singleShot(seconds * 1000, [] { QCoreApplication::exit(0); });
  QApplication::exec();
  double cpu = CpuSeconds() - cpuBefore;
  double elapsed = wall.elapsed() / 1000.0;
  std::printf("%s\t%.1f s\tcpu %.3f s\t%.2f %% of one core\n", argv[1], elapsed, cpu, 100.0 * cpu / elapsed);
  std::fflush(stdout);
  std::_Exit(0);
}
