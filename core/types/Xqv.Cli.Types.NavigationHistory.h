#pragma once
// Back-and-forward list of the places visited in the topic editor. Callers
// that move through the history set IsNextPushActionFromHistory before
// opening the place, so that the visit does not record itself; navigations
// inside the editor are wrapped in BeginUpdate/EndUpdate.
#include <QString>
#include <QStringList>

class TXqvNavigationHistory {
 public:
  QString Current() const;
  bool CanGoBack() const { return FCurrentIndex > 0; }
  bool CanGoForward() const { return FCurrentIndex >= 0 && FCurrentIndex < FHistory.size() - 1; }
  int Count() const { return int(FHistory.size()); }
  bool IsNextPushActionFromHistory() const { return FIsNextPushActionFromHistory; }
  void SetIsNextPushActionFromHistory(bool aValue) { FIsNextPushActionFromHistory = aValue; }

  void Push(const QString& AUrl);
  // Raise EInvalidOperation at the start or end of the history.
  QString Back();
  QString Forward();
  void Clear();
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
  }

 private:
  int FCurrentIndex = -1;
  QStringList FHistory;
  bool FIsNextPushActionFromHistory = false;
  int FUpdateCount = 0;
};
