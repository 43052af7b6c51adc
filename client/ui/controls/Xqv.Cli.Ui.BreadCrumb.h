#pragma once
// A breadcrumb bound to a table that holds a tree (each row a key, a name,
// the parent's key and an image index): it shows the path from the level
// below the root value down to the table's current row, one flat button per
// level with its image, after two history buttons. A button's click hands
// its key to OnPartClick. The path follows every change of the table's rows
// and is read again by Refresh (the table's cursor moves without telling
// its listeners).
#include <QFrame>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QHBoxLayout;
class QToolButton;
class TXqvImageList;
class TXqvMemDataTable;
class TXqvMemTableStore;

struct TXqvBreadCrumbFields {
  QString KeyField;
  QString NameField;
  QString ParentField;
  QString ImageField;  // empty: no images
  QString RootValue;   // the key above the top level
};

class TXqvDBBreadCrumb : public QFrame {
 public:
  explicit TXqvDBBreadCrumb(QWidget* aParent = nullptr);
  ~TXqvDBBreadCrumb() override;

  // Follows aTable (the images from aImages, which outlives the control, or
  // none). A field the table does not have raises EXqvDataSetError and
  // leaves the control unbound.
  void Bind(TXqvMemDataTable* aTable, const TXqvBreadCrumbFields& aFields, const TXqvImageList* aImages);
  void Unbind();
  bool IsBound() const { return FTable != nullptr; }
  // The history buttons run these actions (a button without one does
  // nothing).
  void BindActions(QAction* aPrevious, QAction* aNext);
  // Reads the path of the table's current row again.
  void Refresh();

  std::function<void(const QString& aKey)> OnPartClick;
  // A click on the part of aKey: OnPartClick, then the path is read again.
  void ActivatePart(const QString& aKey);

  // The keys and names shown, from the top level down.
  QStringList PathKeys() const { return FKeys; }
  QString PathText() const;
  QToolButton* btnPrevious() const { return FPrevious; }
  QToolButton* btnNext() const { return FNext; }

 private:
  void Rebuild(const QStringList& aKeys, const QStringList& aNames, const QList<int>& anImages);

  TXqvMemDataTable* FTable = nullptr;
  std::shared_ptr<TXqvMemTableStore> FStore;
  int FListener = 0;
  TXqvBreadCrumbFields FFields;
  const TXqvImageList* FImages = nullptr;
  QToolButton* FPrevious = nullptr;
  QToolButton* FNext = nullptr;
  QHBoxLayout* FParts = nullptr;
  QStringList FKeys, FNames;
};
