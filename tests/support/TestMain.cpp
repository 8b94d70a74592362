// Test entry for the in-process tests: one Qt application on the offscreen
// platform for the whole test binary, with a 1280×1024 display at 96 dpi (the
// default offscreen display is 800×800, too small for the screens' layouts),
// in the data folder, so the screens find their clips and pictures as the
// program does. It asks nothing of the desktop it is started from.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>

#include "support/NoDesktop.h"

int main(int argc, char** argv) {
  KeepOffTheDesktop();
  QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen")
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" EINSTUFUNG_TEST_SUPPORT_DIR "/offscreen-1280x1024.json");
  QApplication app(argc, argv);
  QDir::setCurrent(QStringLiteral(EINSTUFUNG_DATA_DIR));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
