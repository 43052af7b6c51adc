// Test entry: every test binary gets a Qt application object, so code that
// needs an event loop, a locale or (with XQV_TEST_GUI) fonts and images runs
// as it does in the program.
#include <gtest/gtest.h>

#ifdef XQV_TEST_GUI
#include <QGuiApplication>
#else
#include <QCoreApplication>
#endif
#include <cstdlib>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
#ifdef XQV_TEST_GUI
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
#else
  QCoreApplication app(argc, argv);
#endif
  return RUN_ALL_TESTS();
}
