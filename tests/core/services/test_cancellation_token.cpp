/*
 * Checks when a cancelled token throws: with true it does so once and then stays quiet until it is
 * reset and cancelled again, with false it does so on every call. Raising does not clear the
 * cancelled state. Tokens resolved from one container are independent.
 */
#include <gtest/gtest.h>

#include "Xqv.Di.h"
#include "Xqv.Services.CancellationToken.h"

TEST(CancellationToken, RaisesOnceOrEveryTimeAndResets) {
  TXqvCancellationToken token;
  EXPECT_NO_THROW(token.RaiseIfCanceled(true));
  token.Cancel();
  // A repeated Cancel must not allow a second throw with true.
  token.Cancel();
  EXPECT_TRUE(token.IsCanceled());
  try {
    token.RaiseIfCanceled(true);
    ADD_FAILURE() << "no cancellation raised";
  } catch (const EOperationCancelled& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Operation canceled"));
    EXPECT_EQ(e.ClassName(), QStringLiteral("EOperationCancelled"));
  }
  EXPECT_NO_THROW(token.RaiseIfCanceled(true));  // clean-up code may test again
  // The throw already spent on true does not silence false.
  EXPECT_THROW(token.RaiseIfCanceled(false), EOperationCancelled);
  EXPECT_THROW(token.RaiseIfCanceled(false), EOperationCancelled);

  token.Reset();
  EXPECT_FALSE(token.IsCanceled());
  EXPECT_NO_THROW(token.RaiseIfCanceled(true));
  token.Cancel();
  EXPECT_THROW(token.RaiseIfCanceled(true), EOperationCancelled);
  EXPECT_EQ(token.ServiceName(), QStringLiteral("Global"));
}

TEST(CancellationToken, EveryResolveIsAnIndependentToken) {
  xqv::di::Container c;
  RegisterServiceCancellationToken(c);
  auto a = c.Resolve<IXqvServiceCancellationToken>();
  auto b = c.Resolve<IXqvServiceCancellationToken>();
  ASSERT_NE(a, b);
  a->Cancel();
  EXPECT_TRUE(a->IsCanceled());
  EXPECT_FALSE(b->IsCanceled());
  EXPECT_NO_THROW(b->RaiseIfCanceled(false));
}
