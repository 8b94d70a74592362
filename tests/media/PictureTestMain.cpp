// Test entry for the picture tests: a GUI application on the offscreen
// platform, so that metafile text can be drawn; nothing of the desktop it
// is started from.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "support/NoDesktop.h"

int main(int argc, char** argv) {
  KeepOffTheDesktop();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
