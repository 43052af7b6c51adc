#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "Xqv.LazyLibrary.h"

XQV_DECLARE_LAZY_LIBRARY(testm);

namespace {

// Inputs the compiler cannot fold, so that every call goes through a stub.
volatile double v15 = 1.5, v2 = 2.0, v025 = 0.25, v10 = 10.0, v3 = 3.0;
volatile int v4 = 4;

}  // namespace

// The first calls come from several threads at once; each gets its own
// function's right answer, with arguments in integer, floating and pointer
// registers and results in each kind of register.
TEST(LazyLibrary, StubsKeepTheCallIntactFromManyThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 1000; ++i) {
        int quotient = 0, exponent = 0;
        double s = 0, c = 0;
        bool ok = true;
        switch ((t + i) % 5) {
          case 0: ok = std::fma(v15, v2, v025) == 3.25; break;
          case 1: ok = std::ldexp(v3, v4) == 48.0; break;
          case 2: ok = std::remquo(v10, v3, &quotient) == 1.0 && quotient == 3; break;
          case 3: ok = std::frexp(v10, &exponent) == 0.625 && exponent == 4; break;
          case 4:
            ::sincos(v025, &s, &c);
            ok = std::fabs(s - 0.247403959254522929) < 1e-15 && std::fabs(c - 0.968912421710644784) < 1e-15 &&
                 std::lround(v15 * v3) == 5;
            break;
        }
        if (!ok) ++failures[t];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
  char error[64] = "";
  EXPECT_EQ(XqvLazyLibraryLoad(XQV_LAZY_LIBRARY(testm), error, sizeof error), 1);
  EXPECT_EQ(XQV_LAZY_LIBRARY(testm)->State, 1);
  EXPECT_TRUE(XqvLazyLibraryError(XQV_LAZY_LIBRARY(testm), QStringLiteral("maths library")).isEmpty());
}

// A library that is not installed is reported, again on each ask, and never
// half loaded.
TEST(LazyLibrary, AMissingLibraryIsReportedWithTheLoadersReason) {
  void* table[1] = {nullptr};
  TXqvLazyLibrary missing = {"libxqv-no-such-library.so.1", "f\0", table, 1, 0, nullptr};
  char error[256] = "";
  EXPECT_EQ(XqvLazyLibraryLoad(&missing, error, sizeof error), 0);
  EXPECT_NE(std::string(error).find("libxqv-no-such-library.so.1"), std::string::npos) << error;
  EXPECT_EQ(missing.State, -1);
  EXPECT_EQ(table[0], nullptr);
  const QString message = XqvLazyLibraryError(&missing, QStringLiteral("PDF library"));
  EXPECT_TRUE(message.startsWith(QStringLiteral("The PDF library is not available ("))) << qPrintable(message);
  EXPECT_TRUE(message.contains(QStringLiteral("libxqv-no-such-library.so.1"))) << qPrintable(message);
  EXPECT_EQ(XqvLazyLibraryLoad(&missing, nullptr, 0), 0);
}
