// The placement test's own start, ended at its first painted title screen.
// Runs the same steps as the program's main (TApplication makes the Qt
// application itself), with an event filter that ends the process as soon as
// the first paint has been flushed.
#include <QApplication>

#include "FirstPaint.h"
#include "Program.h"
#include "platform/Vcl.h"

int main() {
  TApplication application;
  InitializeApplication();
  FirstPaintExit exitAtFirstPaint;
  QCoreApplication::instance()->installEventFilter(&exitAtFirstPaint);
  CreateForms();
  application.Run();
  return application.ExitCode();
}
