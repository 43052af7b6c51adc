#pragma once
// The hint of the item under the mouse in an editing window: a program item
// shows its hint text and description, a picture the hint title and
// description of its library item, and an item that carries an anchor a
// further line naming the anchor. The hint is composed once per item (the
// last item's hint is kept until another item is asked for or Forget).
#include <QString>

class TCustomRVData;
class TCustomRVItemInfo;

class TXqvItemHints {
 public:
  // The hint of item anItemNo of aData into aHintText; a number outside the
  // data leaves aHintText as it is.
  void HintFor(TCustomRVData& aData, int anItemNo, QString& aHintText);
  // The next item is composed again (the window was entered anew).
  void Forget() { FPreviousItem = nullptr; }
  // The hint of one item, composed (no caching).
  static QString Compose(const TCustomRVItemInfo& anItem);

 private:
  const TCustomRVItemInfo* FPreviousItem = nullptr;
  QString FPreviousHint;
};
