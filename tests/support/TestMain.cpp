// Test entry for the in-process tests: one Qt application on the offscreen
// platform for the whole test binary, in the data folder, so the screens find
// their clips and pictures as the program does.
#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QDir::setCurrent(QStringLiteral(EINSTUFUNG_DATA_DIR));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
