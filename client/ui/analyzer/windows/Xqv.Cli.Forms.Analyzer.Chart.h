#pragma once
// The project analyzer's chart of the table of contents: one 100 x 50
// rectangle per topic below the project's root, coloured by its level
// (a light or a dark palette), with the topic icon of its state; a node can
// be selected, "*" expands the selected node and everything below it, "/"
// collapses them, and a click on a node's expand mark toggles it.
#include <QColor>
#include <QGraphicsView>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

#include "Xqv.Cli.Types.h"

class TXqvImageList;

class TXqvAnalyzerTopicChart : public QGraphicsView {
 public:
  explicit TXqvAnalyzerTopicChart(QWidget* aParent = nullptr);
  ~TXqvAnalyzerTopicChart() override;

  // Shows aTopics (every topic but the project topic) below a root node of
  // aRootCaption; every node starts expanded. anIconOf answers a topic's own
  // icon (-1 for none).
  void Bind(const QString& aRootId, const QString& aRootCaption, const TXqvTopicsInfoArray& aTopics, bool isDark,
            const std::function<int(const QString&)>& anIconOf = {});
  void Unbind();
  bool IsBound() const { return FBound; }

  // The colour of a node at aLevel (0 the root).
  static QColor LevelColor(int aLevel, bool isDark);
  // The topic icon: 42 the root, else the topic's own icon, else 8 without
  // children, 1 expanded, 0 collapsed.
  int NodeImage(const QString& anId) const;
  // The ids of the nodes shown, in layout order.
  QStringList ShownNodes() const;
  void SetSelected(const QString& anId);
  QString Selected() const { return FSelected; }
  void ExpandAll(const QString& anId, bool anExpand);
  // The chart as shown, for printing: at most 4,000 pixels a side (a large
  // table of contents is drawn smaller); a null image while unbound.
  QImage Picture() const;

 protected:
  void keyPressEvent(QKeyEvent* anEvent) override;
  void mousePressEvent(QMouseEvent* anEvent) override;

 private:
  struct TNode {
    QString Id, Caption, Parent;
    int Order = 0;
    std::vector<QString> Children;
    int Icon = -1;  // the topic's own
  };
  void Layout();
  double Place(const QString& anId, int aLevel, double& aNextX);

  QHash<QString, TNode> FNodes;
  QString FRootId, FSelected;
  QSet<QString> FCollapsed;
  QStringList FShown;
  bool FBound = false;
  bool FDark = false;
  std::unique_ptr<TXqvImageList> FIcons;
};
