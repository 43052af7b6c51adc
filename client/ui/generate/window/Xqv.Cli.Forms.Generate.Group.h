#pragma once
// A group of the generate window's build settings: a caption bar (an arrow,
// the caption, room for the group's own buttons at its right) over the
// group's rows. A double click on the caption bar, or a click on the arrow,
// collapses the group to its caption or expands it again.
#include <QFrame>
#include <QString>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

class TXqvSettingsGroup : public QFrame {
 public:
  // aName names the group (its caption bar is aName + "_caption", its rows
  // aName + "_body").
  TXqvSettingsGroup(const QString& aName, const QString& aCaption, QWidget* aParent = nullptr);

  QWidget* CaptionBar() const { return FCaptionBar; }
  QWidget* Body() const { return FBody; }
  // Buttons of the group go here, right of the caption.
  QHBoxLayout* CaptionButtons() const { return FButtons; }
  bool IsExpanded() const { return FExpanded; }
  void SetExpanded(bool isExpanded);

 protected:
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override;

 private:
  QWidget* FCaptionBar = nullptr;
  QToolButton* FArrow = nullptr;
  QLabel* FCaption = nullptr;
  QHBoxLayout* FButtons = nullptr;
  QWidget* FBody = nullptr;
  bool FExpanded = true;
};
