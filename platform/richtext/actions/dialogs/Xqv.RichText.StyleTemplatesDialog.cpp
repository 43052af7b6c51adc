// The style templates dialog: the templates of a style sheet added, deleted,
// renamed, linked to a parent and a next template, their kind and quick
// access set, their text and paragraph properties edited through the font,
// paragraph and border dialogs, and the properties each template sets (its
// valid-property sets) shown and edited. It works on a copy: OK gives the
// copy back, Cancel drops it.
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QSet>

#include "Xqv.RichText.ControlPanel.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.DialogCommands.h"
#include "Xqv.RichText.DialogKit.h"
#include "Xqv.RichText.Edit.h"

namespace {

struct TPropertyGroup {
  const char* Caption;
  TRVPropertySet Set;
};

const TPropertyGroup kTextGroups[] = {
    {"Font name", RVProp(rvfiFontName)},      {"Size", RVProp(rvfiSize)},
    {"Bold", RVProp(rvfiBold)},               {"Italic", RVProp(rvfiItalic)},
    {"Underline", RVProp(rvfiUnderline)},     {"Strikeout", RVProp(rvfiStrikeout)},
    {"Sub- and superscript", RVProp(rvfiSubSuperScriptType)},
    {"Color", RVProp(rvfiColor)},             {"Highlight", RVProp(rvfiBackColor)},
    {"Character spacing", RVProp(rvfiCharSpacing)},
};

const TPropertyGroup kParaGroups[] = {
    {"Alignment", RVProp(rvpiAlignment)},
    {"Left indent", RVProp(rvpiLeftIndent)},
    {"Right indent", RVProp(rvpiRightIndent)},
    {"First line", RVProp(rvpiFirstIndent)},
    {"Space before", RVProp(rvpiSpaceBefore)},
    {"Space after", RVProp(rvpiSpaceAfter)},
    {"Line spacing", RVProp(rvpiLineSpacing) | RVProp(rvpiLineSpacingType)},
    {"Keep lines together", RVProp(rvpiKeepLinesTogether)},
    {"Keep with next", RVProp(rvpiKeepWithNext)},
    {"Border", RVProp(rvpiBorder_Style) | RVProp(rvpiBorder_Color) | RVProp(rvpiBorder_Width) |
                   RVProp(rvpiBorder_Vis_Left) | RVProp(rvpiBorder_Vis_Top) | RVProp(rvpiBorder_Vis_Right) |
                   RVProp(rvpiBorder_Vis_Bottom)},
    {"Border padding", RVProp(rvpiBorder_BO_Left) | RVProp(rvpiBorder_BO_Top) | RVProp(rvpiBorder_BO_Right) |
                           RVProp(rvpiBorder_BO_Bottom)},
    {"Background", RVProp(rvpiBackground_Color)},
};

class TStyleTemplatesDialog : public TRVADialog {
 public:
  TStyleTemplatesDialog(TRVAControlPanel& aPanel, QWidget* aParent, const TRVStyleTemplateCollection& aTemplates)
      : TRVADialog(aPanel, QStringLiteral("RVAStyleTemplatesDialog"), QObject::tr("Styles"), aParent),
        Work(aTemplates) {
    auto* row = new QHBoxLayout;
    Body()->insertLayout(0, row);
    auto* left = new QVBoxLayout;
    row->addLayout(left);
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("lstTemplates"));
    left->addWidget(FList);
    auto* buttons = new QHBoxLayout;
    left->addLayout(buttons);
    auto button = [&](const char* aName, const QString& aText, auto aClick) {
      auto* b = new QPushButton(aText, this);
      b->setObjectName(QString::fromLatin1(aName));
      b->setAutoDefault(false);
      connect(b, &QPushButton::clicked, this, aClick);
      return b;
    };
    buttons->addWidget(button("btnAdd", QObject::tr("&Add"), [this] { AddTemplate(); }));
    FDelete = button("btnDelete", QObject::tr("&Delete"), [this] { DeleteTemplate(); });
    buttons->addWidget(FDelete);

    auto* right = new QVBoxLayout;
    row->addLayout(right);
    auto* form = new QFormLayout;
    right->addLayout(form);
    FName = new QLineEdit(this);
    FName->setObjectName(QStringLiteral("edtName"));
    form->addRow(QObject::tr("&Name:"), FName);
    FParent = new QComboBox(this);
    FParent->setObjectName(QStringLiteral("cmbParent"));
    form->addRow(QObject::tr("&Based on:"), FParent);
    FNext = new QComboBox(this);
    FNext->setObjectName(QStringLiteral("cmbNext"));
    form->addRow(QObject::tr("N&ext style:"), FNext);
    FKind = new QComboBox(this);
    FKind->setObjectName(QStringLiteral("cmbKind"));
    FKind->addItems({QObject::tr("Paragraph and text"), QObject::tr("Paragraph"), QObject::tr("Text")});
    form->addRow(QObject::tr("&Kind:"), FKind);
    FQuick = new QCheckBox(QObject::tr("Show in the &quick list"), this);
    FQuick->setObjectName(QStringLiteral("chkQuickAccess"));
    form->addRow(QString(), FQuick);
    auto* edits = new QHBoxLayout;
    right->addLayout(edits);
    edits->addWidget(button("btnFont", QObject::tr("&Font..."), [this] { EditFont(); }));
    edits->addWidget(button("btnParagraph", QObject::tr("&Paragraph..."), [this] { EditPara(false); }));
    edits->addWidget(button("btnBorders", QObject::tr("Bo&rders..."), [this] { EditPara(true); }));
    auto* sets = new QHBoxLayout;
    right->addLayout(sets);
    FTextProps = PropertyList(QStringLiteral("lstTextProperties"), QObject::tr("Text properties it sets"), sets);
    FParaProps = PropertyList(QStringLiteral("lstParaProperties"), QObject::tr("Paragraph properties it sets"), sets);

    connect(FList, &QListWidget::currentRowChanged, this, [this] { Show(); });
    connect(FName, &QLineEdit::textChanged, this, [this](const QString& s) {
      if (TRVStyleTemplate* t = Current(); t && !FShowing) {
        t->Name = s.trimmed();
        FList->currentItem()->setText(Panel().StyleTemplateDisplayName(t->Name));
      }
    });
    connect(FParent, &QComboBox::currentIndexChanged, this, [this] {
      if (TRVStyleTemplate* t = Current(); t && !FShowing) t->ParentId = FParent->currentData().toInt();
    });
    connect(FNext, &QComboBox::currentIndexChanged, this, [this] {
      if (TRVStyleTemplate* t = Current(); t && !FShowing) t->NextId = FNext->currentData().toInt();
    });
    connect(FKind, &QComboBox::currentIndexChanged, this, [this] {
      if (TRVStyleTemplate* t = Current(); t && !FShowing) t->Kind = TRVStyleTemplateKind(FKind->currentIndex());
    });
    connect(FQuick, &QCheckBox::toggled, this, [this](bool on) {
      if (TRVStyleTemplate* t = Current(); t && !FShowing) t->QuickAccess = on;
    });
    connect(FTextProps, &QListWidget::itemChanged, this, [this] { ReadSets(); });
    connect(FParaProps, &QListWidget::itemChanged, this, [this] { ReadSets(); });
    OnCheck = [this](QString& aReason) { return CheckNames(aReason); };
    FillList(0);
  }

  TRVStyleTemplateCollection Work;

  TRVStyleTemplate* Current() {
    const int i = FList->currentRow();
    return i >= 0 && i < Work.Count() ? &Work[i] : nullptr;
  }
  // Selects the template named aName; false when there is none.
  bool SelectByName(const QString& aName) {
    const int i = Work.FindByName(aName);
    if (i >= 0) FList->setCurrentRow(i);
    return i >= 0;
  }

  void AddTemplate() {
    TRVStyleTemplate t;
    QString name;
    for (int n = 1; name.isEmpty() || Work.FindByName(name) >= 0; ++n) name = QObject::tr("New style %1").arg(n);
    t.Name = name;
    t.Kind = TRVStyleTemplateKind::rvstkParaText;
    if (const TRVStyleTemplate* normal = Work.NormalStyleTemplate()) t.ParentId = normal->Id;
    Work.Add(t);
    FillList(Work.Count() - 1);
    FName->setFocus();
    FName->selectAll();
  }

 private:
  QListWidget* PropertyList(const QString& aName, const QString& aCaption, QHBoxLayout* aRow) {
    auto* box = new QGroupBox(aCaption, this);
    auto* l = new QVBoxLayout(box);
    auto* list = new QListWidget(box);
    list->setObjectName(aName);
    l->addWidget(list);
    aRow->addWidget(box);
    const bool text = aName == QLatin1String("lstTextProperties");
    const auto add = [&](const TPropertyGroup& g) {
      auto* it = new QListWidgetItem(QObject::tr(g.Caption), list);
      it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      it->setData(Qt::UserRole, QVariant::fromValue(qulonglong(g.Set)));
      it->setCheckState(Qt::Unchecked);
    };
    if (text)
      for (const TPropertyGroup& g : kTextGroups) add(g);
    else
      for (const TPropertyGroup& g : kParaGroups) add(g);
    return list;
  }

  void FillList(int aRow) {
    FShowing = true;
    FList->clear();
    for (int i = 0; i < Work.Count(); ++i) FList->addItem(Panel().StyleTemplateDisplayName(Work[i].Name));
    FShowing = false;
    FList->setCurrentRow(qBound(-1, aRow, Work.Count() - 1));
    Show();
  }

  // Ids of aId and every template based on it (they cannot be its parent).
  QSet<int> SelfAndDescendants(int aId) const {
    QSet<int> ids{aId};
    for (bool grew = true; grew;) {
      grew = false;
      for (int i = 0; i < Work.Count(); ++i)
        if (!ids.contains(Work[i].Id) && ids.contains(Work[i].ParentId)) grew = true, ids.insert(Work[i].Id);
    }
    return ids;
  }

  void Show() {
    if (FShowing) return;
    FShowing = true;
    TRVStyleTemplate* t = Current();
    for (QWidget* w : std::initializer_list<QWidget*>{FName, FParent, FNext, FKind, FQuick, FTextProps, FParaProps})
      w->setEnabled(t);
    FDelete->setEnabled(t && t != Work.NormalStyleTemplate());
    FParent->clear();
    FNext->clear();
    if (t) {
      FName->setText(t->Name);
      FParent->addItem(QObject::tr("(none)"), -1);
      FNext->addItem(QObject::tr("(the same style)"), -1);
      const QSet<int> excluded = SelfAndDescendants(t->Id);
      for (int i = 0; i < Work.Count(); ++i) {
        const QString shown = Panel().StyleTemplateDisplayName(Work[i].Name);
        if (!excluded.contains(Work[i].Id)) FParent->addItem(shown, Work[i].Id);
        if (Work[i].Id != t->Id) FNext->addItem(shown, Work[i].Id);
      }
      FParent->setCurrentIndex(qMax(0, FParent->findData(t->ParentId)));
      FNext->setCurrentIndex(qMax(0, FNext->findData(t->NextId)));
      FKind->setCurrentIndex(int(t->Kind));
      FQuick->setChecked(t->QuickAccess);
    } else {
      FName->clear();
    }
    ShowSet(FTextProps, t ? t->ValidTextProperties : 0);
    ShowSet(FParaProps, t ? t->ValidParaProperties : 0);
    FShowing = false;
  }

  static void ShowSet(QListWidget* aList, TRVPropertySet aSet) {
    for (int i = 0; i < aList->count(); ++i) {
      QListWidgetItem* it = aList->item(i);
      const TRVPropertySet g = it->data(Qt::UserRole).toULongLong();
      it->setCheckState((aSet & g) == g ? Qt::Checked : (aSet & g) ? Qt::PartiallyChecked : Qt::Unchecked);
    }
  }

  static TRVPropertySet ReadSet(QListWidget* aList, TRVPropertySet aSet) {
    for (int i = 0; i < aList->count(); ++i) {
      QListWidgetItem* it = aList->item(i);
      const TRVPropertySet g = it->data(Qt::UserRole).toULongLong();
      if (it->checkState() == Qt::Checked) aSet |= g;
      else if (it->checkState() == Qt::Unchecked) aSet &= ~g;
    }
    return aSet;
  }

  void ReadSets() {
    if (FShowing) return;
    if (TRVStyleTemplate* t = Current()) {
      t->ValidTextProperties = ReadSet(FTextProps, t->ValidTextProperties);
      t->ValidParaProperties = ReadSet(FParaProps, t->ValidParaProperties);
    }
  }

  void DeleteTemplate() {
    TRVStyleTemplate* t = Current();
    if (!t || t == Work.NormalStyleTemplate()) return;
    const int id = t->Id, parent = t->ParentId, row = FList->currentRow();
    Work.Delete(row);
    // Templates based on it take its parent; one it led to leads to itself.
    for (int i = 0; i < Work.Count(); ++i) {
      if (Work[i].ParentId == id) Work[i].ParentId = parent;
      if (Work[i].NextId == id) Work[i].NextId = -1;
    }
    FillList(qMin(row, Work.Count() - 1));
  }

  void EditFont() {
    TRVStyleTemplate* t = Current();
    if (!t) return;
    TRVPropertySet changed = 0;
    if (!RVAFontDialog(Panel(), this, t->TextStyle, changed)) return;
    t->ValidTextProperties |= changed;
    Show();
  }

  void EditPara(bool aBorders) {
    TRVStyleTemplate* t = Current();
    if (!t) return;
    TRVPropertySet changed = 0;
    const bool ok = aBorders ? RVABorderDialog(Panel(), this, t->ParaStyle, changed)
                             : RVAParagraphDialog(Panel(), this, t->ParaStyle, changed);
    if (!ok) return;
    t->ValidParaProperties |= changed;
    Show();
  }

  bool CheckNames(QString& aReason) {
    for (int i = 0; i < Work.Count(); ++i) {
      if (Work[i].Name.isEmpty()) {
        FList->setCurrentRow(i);
        aReason = QObject::tr("Every style needs a name.");
        return false;
      }
      const int other = Work.FindByName(Work[i].Name);
      if (other != i) {
        FList->setCurrentRow(i);
        aReason = QObject::tr("Two styles are named \"%1\".").arg(Work[i].Name);
        return false;
      }
    }
    return true;
  }

  QListWidget* FList;
  QPushButton* FDelete;
  QLineEdit* FName;
  QComboBox* FParent;
  QComboBox* FNext;
  QComboBox* FKind;
  QCheckBox* FQuick;
  QListWidget* FTextProps;
  QListWidget* FParaProps;
  bool FShowing = false;
};

}  // namespace

bool RVAStyleTemplatesDialog(TRVAControlPanel& aPanel, QWidget* aParent, TRVStyleTemplateCollection& aTemplates) {
  TStyleTemplatesDialog d(aPanel, aParent, aTemplates);
  d.resize(640, 420);
  if (!d.Run()) return false;
  aTemplates = d.Work;
  return true;
}

bool TRVADialogActions::EditStyleTemplates(TCustomRichViewEdit& anEdit, QWidget* aParent) {
  TRVStyleTemplateCollection templates = anEdit.Style().StyleTemplates;
  if (!RVAStyleTemplatesDialog(FPanel, aParent, templates)) return false;
  anEdit.Editor().ChangeStyleTemplates(templates);
  return true;
}
