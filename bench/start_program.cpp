// The placement test's own start, ended at its first painted title screen.
#include <QApplication>

#include "FirstPaint.h"
#include "core/Program.h"
#include "platform/Vcl.h"

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  FirstPaintExit exitAtFirstPaint;
  qapp.installEventFilter(&exitAtFirstPaint);
  TApplication application;
  application.Initialize();
  CreateForms();
  application.Run();
  return application.ExitCode();
}
