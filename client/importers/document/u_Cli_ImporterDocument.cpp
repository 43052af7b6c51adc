/*
 * Reads one document into a hidden editor and turns it into topics of the open project, either as
 * a single topic or cut at its headings. DoImport loads the file, gives outline headings an
 * anchor, then takes the single-topic path or calls DoSplitToTopics. The split path records item
 * ranges in FSections, creates their topics, redirects internal links and copies the ranges out
 * last. Both paths use FAnchorsSubstitutions, filled by the heading pass, to turn a built heading
 * anchor into the one the document already had.
 */
#include "u_Cli_ImporterDocument.h"

#include <QBuffer>
#include <QFileInfo>

#include <algorithm>

#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Topics.h"

namespace {

bool IsHyperlinkItem(const TCustomRVData& aData, int anItemNo, const TRVStyle& aStyle) {
  const TCustomRVItemInfo* item = aData.GetItem(anItemNo);
  return !item->Tag.isEmpty() && item->GetBoolValueEx(TRVItemBoolPropertyEx::rvbpJump, &aStyle);
}

bool IsPictureStyle(int aStyleNo) { return aStyleNo == rvsPicture || aStyleNo == rvsHotPicture; }

// Only controls and blanks: no caption of its own.
bool IsBlankTitle(const QString& aText) {
  for (const QChar c : aText)
    if (c.unicode() > 0x20) return false;
  return true;
}

// A caption is one line of the outline handed to CreateMultipleTopics: tabs
// and line breaks inside it would change the nesting.
QString OneLine(QString aText) {
  for (QChar& c : aText)
    if (c.unicode() < 0x20) c = QLatin1Char(' ');
  return aText;
}

}  // namespace

// ----------------------------------------------------------------- sections

void TXqvImporterDocumentSection::AddAnchor(const QString& aName) {
  // Keeps Anchors sorted and free of duplicates, because GetSectionWithAnchor runs a binary search
  // on it. Adding "b", "a", "b" leaves "a", "b".
  const auto it = std::lower_bound(Anchors.begin(), Anchors.end(), aName);
  if (it != Anchors.end() && *it == aName) return;
  Anchors.insert(it, aName);
}

void TXqvImporterDocumentSections::Insert(int anIndex, std::unique_ptr<TXqvImporterDocumentSection> aSection) {
  FItems.insert(FItems.begin() + std::clamp(anIndex, 0, Count()), std::move(aSection));
}

void TXqvImporterDocumentSections::AddAnchorToSection(const QString& anAnchorName, int aItemNo) {
  if (FItems.empty()) return;
  // Empty sections are passed over because their SelStart can be the first item of the next
  // heading, whose anchor belongs to the next section.
  for (const auto& s : FItems)
    if (!s->Empty && s->SelStart <= aItemNo && aItemNo <= s->SelEnd) {
      s->AddAnchor(anAnchorName);
      return;
    }
  // The comparison is strict for the same reason. With headings at items 3 and 4 and text at 5,
  // the first section is empty with SelStart 4 and the second starts at 5, so item 3 goes to the
  // first and item 4 to the second.
  for (const auto& s : FItems)
    if (s->SelStart > aItemNo) {
      s->AddAnchor(anAnchorName);
      return;
    }
  // A one-item heading that ends the document lands here, since its section's SelStart is the
  // heading item itself.
  FItems.back()->AddAnchor(anAnchorName);
}

TXqvImporterDocumentSection* TXqvImporterDocumentSections::GetSectionWithAnchor(const QString& anAnchorName) const {
  // Exact matches are sought in all sections before letter case is ignored, so "Intro" in a later
  // section wins over "intro" in an earlier one.
  for (const auto& s : FItems)
    if (std::binary_search(s->Anchors.begin(), s->Anchors.end(), anAnchorName)) return s.get();
  for (const auto& s : FItems)
    if (s->Anchors.contains(anAnchorName, Qt::CaseInsensitive)) return s.get();
  return nullptr;
}

// ----------------------------------------------------------------- importer

TXqvImporterDocument::TXqvImporterDocument(const QString& aFileName) : TXqvImporterBase(aFileName) {
  for (int k = 0; k < 9; ++k) SplitLevels.append({20 - k, k + 1});
}

TXqvImporterDocument::~TXqvImporterDocument() = default;

QString TXqvImporterDocument::HeadingAnchorName(const QString& aText) {
  QString name;
  name.reserve(aText.size() + 1);
  name += QLatin1Char('_');
  // "R&D plan" gives "_R&amp;D_plan" and an empty text gives "_". A tab passes unchanged, while
  // the other characters below 0x20 become "?".
  for (const QChar c : aText) {
    const ushort u = c.unicode();
    if (u <= 8 || (u >= 10 && u <= 31) || u == 0xFFFE || u == 0xFFFF) name += QLatin1Char('?');
    else if (c == QLatin1Char('&')) name += QLatin1String("&amp;");
    else if (c == QLatin1Char('>')) name += QLatin1String("&gt;");
    else if (c == QLatin1Char('<')) name += QLatin1String("&lt;");
    else if (c == QLatin1Char('"')) name += QLatin1String("&quot;");
    else if (c == QLatin1Char('\'')) name += QLatin1String("&apos;");
    else if (c == QLatin1Char(' ')) name += QLatin1Char('_');
    else name += c;
  }
  return name;
}

QString TXqvImporterDocument::Substitute(const QString& aName) const {
  const auto it = FAnchorsSubstitutions.constFind(aName.toLower());
  return it == FAnchorsSubstitutions.constEnd() ? aName : it.value();
}

// The index found doubles as the nesting depth. With the default levels, outline level 3 gives 2
// and body text at 0 gives -1; in font-size mode 20 gives 0 and 12 gives 8. If two entries share a
// value, the first wins.
int TXqvImporterDocument::GetSplitLevelIndex(int aValue) const {
  for (int k = 0; k < SplitLevels.size(); ++k) {
    const int v = SplitMode == smFontSize ? SplitLevels[k].FontSize : SplitLevels[k].OutlineLevel;
    if (v == aValue) return k;
  }
  return -1;
}

bool TXqvImporterDocument::DoImport() {
  FAnchorsSubstitutions.clear();
  FSections.Clear();
  if (!QFileInfo(FileName()).isFile()) {
    AddError(XqvTr("Error importing file - Input file doesn't exist"));
    return false;
  }
  if (!XqvTopics || !XqvEditor) return false;
  TXqvImporterTempEditor temp;
  auto* edit = dynamic_cast<TCustomRichViewEdit*>(RVControlOf(temp.Editor()));
  if (!edit) return false;
  // Links to places in the document are read as links to the current topic;
  // the project topic marks them as the document's own below.
  XqvTopics->SetCurrentTopic(XqvTopics->GetProjectTopic());
  // What the reader could not keep as it stood is told to the author (and
  // logged as the editor's set-up does).
  QStringList notes;
  // The earlier handler is copied before it is replaced, so the new one can still call it. The
  // swap has to come before InsertFile, or warnings raised while reading would miss the list.
  const TRVReadWarningEvent logged = edit->OnReadWarning;
  edit->OnReadWarning = [&notes, logged](const QString& aText) {
    if (logged) logged(aText);
    if (!notes.contains(aText)) notes << aText;
  };
  if (!XqvEditor->InsertFile(temp.Editor(), FileName())) {
    // The editor core only logs why; the author learns which file it was.
    AddError(Format(XqvTr("Error importing file - The file can't be read: %s"), {FileName()}));
    return false;
  }
  // Runs before either path: both look up FAnchorsSubstitutions, and the split also files the
  // anchors set here under their sections.
  DoAddAnchorsToHeadings(*edit);
  if (Split) {
    DoSplitToTopics(*edit);
  } else {
    const QString topic = XqvTopics->CreateTopic();
    XqvTopics->MoveTopic(topic, ParentTopic(), xtamAddChild);
    XqvTopics->SetTopicCaption(topic, QFileInfo(FileName()).fileName());
    XqvTopics->SetCurrentTopic(topic);
    DoFixAnchorsToSingleTopic(*edit, topic);
    XqvEditor->SetAsTopicContent(temp.Editor(), topic);
  }
  // Notes do not fail the import. Thirteen distinct ones show as ten lines and "... and 3 more."
  if (!notes.isEmpty()) {
    constexpr int kShown = 10;
    QStringList lines = notes.mid(0, kShown);
    if (notes.size() > kShown) lines << Format(XqvTr("... and %d more."), {int(notes.size()) - kShown});
    AddWarning(Format(XqvTr("The file \"%s\" was imported, but some of its content could not be kept as it "
                            "stood:"),
                      {QFileInfo(FileName()).fileName()}) +
               QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')));
  }
  return true;
}

// Works item by item, so a heading made of three text runs can get three anchors, each named from
// its own run. The paragraph style's outline level decides what is a heading here, whatever
// SplitMode says.
void TXqvImporterDocument::DoAddAnchorsToHeadings(TCustomRichViewEdit& anEditor) {
  anEditor.Format();
  const TRVStyle& style = anEditor.Style();
  anEditor.RVData().IterateForward([&](TCustomRVData& d, int i) {
    const int para = d.GetItemPara(i);
    if (para < 0 || para >= style.ParaStyles.Count() || style.ParaStyles[para].OutlineLevel <= 0) return true;
    const QString name = HeadingAnchorName(d.GetItemStyle(i) >= 0 ? d.GetItemText(i) : QString());
    // An existing checkpoint is kept and the built name becomes an alias for it: if the heading
    // "Setup" holds anchor "s1", a link to "_Setup" later resolves to "s1". When two such headings
    // build the same name, the later one replaces the entry.
    if (const TRVCheckpoint* cp = d.GetItemCheckpoint(i)) FAnchorsSubstitutions.insert(name.toLower(), cp->Name);
    else d.SetCheckpointInfo(i, QString(), name, false);
    return true;
  });
}

void TXqvImporterDocument::DoFixAnchorsToSingleTopic(TCustomRichViewEdit& anEditor, const QString& aTopicId) {
  if (!XqvEditorHelper) return;
  const QString project = XqvTopics->GetProjectTopic();
  anEditor.Format();
  const TRVStyle& style = anEditor.Style();
  anEditor.RVData().IterateBackward([&](TCustomRVData& d, int i) {
    if (!IsHyperlinkItem(d, i, style)) return true;
    TXqvHyperlinkInfo h = XqvEditorHelper->GetHyperlinkInfoFromString(d.GetItemTag(i));
    // Links to other topics keep their target. As the whole document ends up in one topic, a link
    // is redirected here even when it names no anchor.
    if (h.Kind != TXqvHyperlinkKind::xlkTopic || !(h.Param1.isEmpty() || h.Param1 == project)) return true;
    h.Param1 = aTopicId;
    h.Param2 = Substitute(h.Param2);
    d.SetItemTag(i, XqvEditorHelper->SetHyperlinkInfoToString(h));
    return true;
  });
}

// The order is fixed: topics need the sections, links need the topic ids, and content is saved
// last so that it carries the rewritten tags. No step in between may add or remove items, or
// SelStart and SelEnd would point at the wrong ones.
void TXqvImporterDocument::DoSplitToTopics(TCustomRichViewEdit& anEditor) {
  DoBuildSections(anEditor);
  DoCreateSectionTopics(ParentTopic());
  DoFixAnchorsToSections(anEditor);
  DoSetSectionsContent(anEditor);
}

// Walks backwards, with end as the last item not yet claimed by a later heading. Given text at 0,
// heading A at 1, text at 2, heading B at 3 and text at 4, B takes item 4, A takes item 2, and
// item 0 is left for the leading section.
void TXqvImporterDocument::DoBuildSections(TCustomRichViewEdit& anEditor) {
  FSections.Clear();
  TCustomRVData& doc = anEditor.RVData();
  const TRVStyle& style = anEditor.Style();
  const int count = doc.ItemCount();
  if (count == 0) return;
  const auto value = [&](int i) -> int {
    if (SplitMode == smOutlineLevel) {
      const int para = doc.GetItemPara(i);
      return para >= 0 && para < style.ParaStyles.Count() ? style.ParaStyles[para].OutlineLevel : 0;
    }
    // Items without a usable text style of their own, such as pictures and tables, are measured by
    // text style 0.
    int text = doc.GetItemStyle(i);
    if (text < 0 || text >= style.TextStyles.Count()) text = 0;
    return text < style.TextStyles.Count() ? style.TextStyles[text].Size() : 0;
  };
  const auto continuesParagraph = [&](int i) {
    const TCustomRVItemInfo* item = doc.GetItem(i);
    return item->SameAsPrev() || item->BR();
  };
  int end = count - 1;
  int level = -1;
  for (int a = count - 1; a >= 0; --a) {
    const int headingValue = value(a);
    level = GetSplitLevelIndex(headingValue);
    if (level < 0 || continuesParagraph(a)) continue;
    QString caption;
    int i = a;
    bool endsDocument = false;
    // Gathers the title until the paragraph ends or the value changes, leaving i on the first
    // content item. In font-size mode, a 20-point lead with 11-point text after it in the same
    // paragraph gives the lead as title and the rest as content.
    for (;;) {
      if (value(i) != headingValue) break;
      if (!IsPictureStyle(doc.GetItemStyle(i)) && doc.GetItemStyle(i) >= 0) caption += doc.GetItemText(i);
      if (i == count - 1) {
        endsDocument = true;
        break;
      }
      ++i;
      if (!continuesParagraph(i)) break;
    }
    auto section = std::make_unique<TXqvImporterDocumentSection>();
    section->Level = level;
    section->Title = IsBlankTitle(caption) ? QLatin1Char('[') + XqvTr("Empty title").toUpper() + QLatin1Char(']')
                                           : caption;
    section->SelStart = i;
    section->OffsetStart = doc.GetOffsBeforeItem(i);
    if (endsDocument || end < i) {
      // The heading is the last paragraph, or the next heading follows at
      // once: the topic gets no content of its own.
      section->Empty = true;
      section->SelEnd = i;
      section->OffsetEnd = section->OffsetStart;
    } else {
      section->SelEnd = end;
      section->OffsetEnd = doc.GetOffsAfterItem(end);
    }
    FSections.Insert(0, std::move(section));
    end = a - 1;
  }
  // What precedes the first heading, or the whole document if it has none, becomes a section named
  // after the file: "guide.v2.docx" gives "guide.v2". When item 0 matches no split level, Level is
  // -1 and DoCreateSectionTopics treats it as 0.
  if (end >= 0) {
    auto section = std::make_unique<TXqvImporterDocumentSection>();
    section->Level = GetSplitLevelIndex(value(0));
    const QString base = QFileInfo(FileName()).completeBaseName();
    section->Title = IsBlankTitle(base) ? QLatin1Char('[') + XqvTr("Empty title").toUpper() + QLatin1Char(']') : base;
    section->SelStart = 0;
    section->OffsetStart = doc.GetOffsBeforeItem(0);
    section->SelEnd = end;
    section->OffsetEnd = doc.GetOffsAfterItem(end);
    FSections.Insert(0, std::move(section));
  }
}

void TXqvImporterDocument::DoCreateSectionTopics(const QString& aParentTopicId) {
  if (FSections.Count() == 0) return;
  QStringList lines;
  for (int k = 0; k < FSections.Count(); ++k) {
    const TXqvImporterDocumentSection& s = FSections[k];
    lines << QString(std::max(0, s.Level), QLatin1Char('\t')) + OneLine(s.Title);
  }
  QStringList ids;
  XqvTopics->CreateMultipleTopics(lines, aParentTopicId, &ids);
  // Ids are matched to sections by position, so lines must hold exactly one entry for each
  // section. A section left without an id is skipped by the later passes.
  for (int k = 0; k < FSections.Count() && k < ids.size(); ++k) FSections[k].TopicId = ids[k];
}

void TXqvImporterDocument::DoFixAnchorsToSections(TCustomRichViewEdit& anEditor) {
  TCustomRVData& doc = anEditor.RVData();
  // Anchors of the top-level items first, then those in tables, each placed
  // at the top-level item that holds it.
  for (int i = 0; i < doc.ItemCount(); ++i)
    if (const TRVCheckpoint* cp = doc.GetItemCheckpoint(i)) FSections.AddAnchorToSection(cp->Name, i);
  // The outer index i is what gets filed, because sections count top-level items only; j is valid
  // just inside its cell.
  for (int i = 0; i < doc.ItemCount(); ++i) {
    if (doc.GetItemStyle(i) != rvsTable) continue;
    auto* table = static_cast<TRVTableItemInfo*>(doc.GetItem(i));
    for (int r = 0; r < table->RowCount(); ++r)
      for (int c = 0; c < table->ColCount(); ++c)
        if (TRVTableCellData* cell = table->Cell(r, c))
          cell->IterateForward([&](TCustomRVData& d, int j) {
            if (const TRVCheckpoint* cp = d.GetItemCheckpoint(j)) FSections.AddAnchorToSection(cp->Name, i);
            return true;
          });
  }
  if (!XqvEditorHelper) return;
  const QString project = XqvTopics->GetProjectTopic();
  anEditor.Format();
  const TRVStyle& style = anEditor.Style();
  // Starts only after the anchors are filed, since a link may point forward to a later section. A
  // link whose anchor no section holds keeps its tag as it was read.
  doc.IterateForward([&](TCustomRVData& d, int i) {
    if (!IsHyperlinkItem(d, i, style)) return true;
    TXqvHyperlinkInfo h = XqvEditorHelper->GetHyperlinkInfoFromString(d.GetItemTag(i));
    // Only the document's own links (read as links to the project topic):
    // a link to another topic of the project keeps its target.
    if (h.Kind != TXqvHyperlinkKind::xlkTopic || h.Param1.isEmpty() || h.Param2.isEmpty() || h.Param1 != project)
      return true;
    h.Param2 = Substitute(h.Param2);
    const TXqvImporterDocumentSection* s = FSections.GetSectionWithAnchor(h.Param2);
    if (!s || s->TopicId.isEmpty()) return true;
    h.Param1 = s->TopicId;
    d.SetItemTag(i, XqvEditorHelper->SetHyperlinkInfoToString(h));
    return true;
  });
}

void TXqvImporterDocument::DoSetSectionsContent(TCustomRichViewEdit& anEditor) {
  // SelStart and SelEnd count top-level items, so the editor has to leave any table cell before
  // they are used for a selection.
  TRVEditor& editor = anEditor.Editor();
  while (&editor.GetChosenData() != &anEditor.RVData())
    if (!editor.LeaveCell()) break;
  QBuffer stream;
  for (int k = 0; k < FSections.Count(); ++k) {
    const TXqvImporterDocumentSection& s = FSections[k];
    if (s.Empty || s.TopicId.isEmpty()) continue;
    editor.SetSelectionBounds(s.SelStart, s.OffsetStart, s.SelEnd, s.OffsetEnd);
    // QBuffer ignores setData while it is open, so without the close a later section would still
    // see the previous one's data.
    stream.close();
    stream.setData(editor.SaveRVF(true, anEditor.RVFOptions()));
    if (stream.data().isEmpty()) continue;
    stream.open(QIODevice::ReadOnly);
    XqvTopics->SetTopicContent(s.TopicId, &stream);
  }
  editor.Deselect();
}
