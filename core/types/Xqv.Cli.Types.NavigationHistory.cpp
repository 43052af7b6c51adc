/*
 * Keeps visited places in a list with an index to the current one: Push cuts off the forward part
 * and appends, while Back and Forward only move the index.
 */
#include "Xqv.Cli.Types.NavigationHistory.h"

#include "Xqv.SysUtils.h"

QString TXqvNavigationHistory::Current() const {
  return FCurrentIndex >= 0 && FCurrentIndex < FHistory.size() ? FHistory[FCurrentIndex] : QString();
}

void TXqvNavigationHistory::Push(const QString& AUrl) {
  // Tested before the update count, so one Push uses the flag up even between BeginUpdate and
  // EndUpdate.
  if (FIsNextPushActionFromHistory) {
    FIsNextPushActionFromHistory = false;
    return;
  }
  if (FUpdateCount > 0) return;
  // With three entries and index 0, resize(1) drops both forward entries.
  if (FCurrentIndex >= 0 && FCurrentIndex < FHistory.size() - 1) FHistory.resize(FCurrentIndex + 1);
  FHistory.append(AUrl);
  FCurrentIndex = int(FHistory.size()) - 1;
}

QString TXqvNavigationHistory::Back() {
  if (!CanGoBack()) throw EInvalidOperation(QStringLiteral("Cannot go back: Start of history reached."));
  return FHistory[--FCurrentIndex];
}

QString TXqvNavigationHistory::Forward() {
  if (!CanGoForward()) throw EInvalidOperation(QStringLiteral("Cannot go forward: End of history reached."));
  return FHistory[++FCurrentIndex];
}

void TXqvNavigationHistory::Clear() {
  FHistory.clear();
  FCurrentIndex = -1;
}
