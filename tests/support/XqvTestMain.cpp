// Test entry: every test binary gets a Qt application object, so code that
// needs an event loop, a locale or (with XQV_TEST_GUI) fonts and images runs
// as it does in the program; XQV_TEST_WIDGETS gives widget tests a
// QApplication.
#include <gtest/gtest.h>

#if defined(XQV_TEST_WIDGETS)
#include <QApplication>
#elif defined(XQV_TEST_GUI)
#include <QGuiApplication>
#else
#include <QCoreApplication>
#endif
#include <cstdlib>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
#if defined(XQV_TEST_GUI) || defined(XQV_TEST_WIDGETS)
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif
#if defined(XQV_TEST_WIDGETS)
  QApplication app(argc, argv);
#elif defined(XQV_TEST_GUI)
  QGuiApplication app(argc, argv);
#else
  QCoreApplication app(argc, argv);
#endif
  return RUN_ALL_TESTS();
}
