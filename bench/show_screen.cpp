// The real program with all 25 screens created, one of them on show and
// nobody clicking, for bench/xbench: the CPU its clips cost per painted frame
// and the CPU it takes while idle. It starts as the program does and runs
// its own event loop (TApplication::Run: the stage shown and kept
// full-screen, the keyboard held, the curtains, the accessibility observer,
// the other screens' widgets made after the first paint); once the title is
// on show, FormN comes up over it as a hand-over would bring it. Speaks
// bench/Peer.h; "ready" names the boxes on show as WxH@PERIOD_US@FILE.
//   show_screen FormN [--endless]
// --endless opens a clip with a count of rounds again once they are over, so
// that it is measured while it plays (its rounds as the screen plays them),
// not once it has stopped.
// Run in the data folder.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Peer.h"
#include "Program.h"
#include "media/clip/AviClip.h"
#include "platform/Vcl.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: show_screen FormN [--endless]\n");
    return 2;
  }
  const QString name = QString::fromLatin1(argv[1]);
  const bool endless = argc > 2 && !std::strcmp(argv[2], "--endless");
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
  QString boxes;
  std::vector<TAnimate*> shown;
  for (TControl* control : screen->Controls()) {
    auto* box = dynamic_cast<TAnimate*>(control);
    if (!box || !box->Clip()) continue;
    shown.push_back(box);
    boxes += QStringLiteral("%1x%2@%3@%4 ")
                 .arg(box->Width())
                 .arg(box->Height())
                 .arg(box->Clip()->frameDuration().count())
                 .arg(box->FileName());
  }
  // A clip with a count of rounds is opened again once they are over, so
  // that it is measured playing, round after round as the screen plays it.
  std::vector<std::unique_ptr<QTimer>> again;
  for (TAnimate* box : shown) {
    if (!endless || box->Repetitions() <= 0) continue;
    const qint64 rounds = qint64(box->StopFrame() - box->StartFrame() + 1) * box->Repetitions();
    again.push_back(std::make_unique<QTimer>());
    again.back()->setInterval(int(rounds * box->Clip()->frameDuration().count() / 1000));
    QObject::connect(again.back().get(), &QTimer::timeout, [box] {
      box->SetActive(false);
      box->SetActive(true);
    });
  }
  // Frames the screen's boxes have put on screen, through Qt or their own
  // windows.
  bench::Peer peer([&shown] {
    long long painted = 0;
    for (TAnimate* box : shown) painted += box->PaintedFrames();
    return painted;
  });
  // Runs in the program's event loop, once the title is on show.
  QTimer::singleShot(0, [&] {
    if (screen != application.MainForm()) screen->Show();
    for (auto& timer : again) timer->start();
    // Let the start settle before the first measurement.
    QTimer::singleShot(1000, [&] { peer.Ready(boxes.trimmed()); });
  });
  application.Run();
  std::_Exit(0);
}
