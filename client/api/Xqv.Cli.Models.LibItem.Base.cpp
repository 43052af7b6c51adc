#include "Xqv.Cli.Models.LibItem.Base.h"

#include <QFile>
#include <QSaveFile>

#include <cmath>
#include <limits>

#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.DataSet.Filter.h"
#include "Xqv.Services.Xml.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Base.h"
#include "u_Cli_Func_LibraryItems.h"

namespace {

const QChar kListDelimiter = QLatin1Char('|');
const QChar kQuote = QLatin1Char('"');

// A clone of a client table (a cursor and filter of its own) with the
// table's typed access; both null when the table offers none.
template <class I>
struct TTypedClone {
  std::unique_ptr<TXqvMemDataTable> Table;
  I* Rows = nullptr;
};
template <class I>
TTypedClone<I> TypedClone(TXqvMemDataTable* aTable) {
  TTypedClone<I> r;
  if (aTable && (r.Rows = XqvAdvanced<I>(*aTable))) r.Table = aTable->Clone();
  return r;
}

class TStringWriter : public pugi::xml_writer {
 public:
  QByteArray Data;
  void write(const void* data, size_t size) override { Data.append(static_cast<const char*>(data), qsizetype(size)); }
};

}  // namespace

// --- Helpers of the XML forms ----------------------------------------------

QString XqvLibItemTrimControl(const QString& aText) {
  qsizetype b = 0, e = aText.size();
  while (b < e && aText[b].unicode() <= 0x20) ++b;
  while (e > b && aText[e - 1].unicode() <= 0x20) --e;
  return aText.mid(b, e - b);
}

bool XqvLibItemTryStrToInt(const QString& aText, int& aValue) {
  QString s = aText.trimmed();
  bool negative = false;
  if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
    negative = s[0] == QLatin1Char('-');
    s.remove(0, 1);
  }
  int base = 10;
  if (s.startsWith(QLatin1Char('$'))) {
    base = 16;
    s.remove(0, 1);
  } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    s.remove(0, 2);
  }
  if (s.isEmpty()) return false;
  for (QChar c : s) {
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const bool hex = (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    if (!digit && !(base == 16 && hex)) return false;
  }
  bool ok = false;
  const qulonglong magnitude = s.toULongLong(&ok, base);
  if (!ok) return false;
  if (base == 16 && !negative && magnitude <= 0xFFFFFFFFull) {
    // A hexadecimal text names the 32 bits ("$FF00000F" is a system colour).
    aValue = int(quint32(magnitude));
    return true;
  }
  const qlonglong limit = negative ? -qlonglong(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
  if (magnitude > qulonglong(limit)) return false;
  aValue = negative ? int(-qlonglong(magnitude)) : int(magnitude);
  return true;
}

bool XqvLibItemAttr(const pugi::xml_node& aNode, const char* aName, QString& aValue) {
  const pugi::xml_attribute a = aNode.attribute(aName);
  if (!a) return false;
  aValue = QString::fromUtf8(a.value());
  return true;
}

void XqvLibItemSetAttr(pugi::xml_node aNode, const char* aName, const QString& aValue) {
  pugi::xml_attribute a = aNode.attribute(aName);
  if (!a) a = aNode.append_attribute(aName);
  a.set_value(XqvXmlCleanText(aValue).toUtf8().constData());
}

QString XqvLibItemElementText(const pugi::xml_node& aNode) {
  QByteArray text;
  for (pugi::xml_node c = aNode.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
      text.append(c.value());
    else if (c.type() == pugi::node_element)
      throw EXqvXmlException(QStringLiteral("The element \"%1\" holds elements where a text is expected")
                                 .arg(QString::fromUtf8(aNode.name())));
  }
  return QString::fromUtf8(text);
}

void XqvLibItemSetElementText(pugi::xml_node aNode, const QString& aText) {
  const QString clean = XqvXmlCleanText(aText);
  if (!clean.isEmpty() && clean.trimmed().isEmpty() && !clean.contains(QLatin1Char('\r'))) {
    // The loader drops text nodes of blanks only; character data it keeps
    // (a text with a CR is kept anyway: the CR is written as a reference).
    aNode.remove_children();
    aNode.append_child(pugi::node_cdata).set_value(clean.toUtf8().constData());
    return;
  }
  XqvXmlSetText(aNode, clean);
}

void XqvLibItemXmlStart(pugi::xml_document& aDocument) {
  aDocument.reset();
  pugi::xml_node decl = aDocument.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
}

QString XqvLibItemXmlText(const pugi::xml_document& aDocument) {
  TStringWriter w;
  aDocument.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  // A reader turns a CR written as it is into a line feed; as a reference it
  // stays. Element texts hold the only raw CRs (never character data, see
  // XqvLibItemSetElementText), names and markup none.
  if (w.Data.contains('\r')) w.Data.replace("\r", "&#13;");
  return QString::fromUtf8(w.Data);
}

// --- TXqvCliModelLibraryItemBase ---------------------------------------------

void TXqvCliModelLibraryItemBase::Inject(xqv::di::Container& aContainer) {
  FSvcEvents = aContainer.TryResolve<IXqvCliServiceEvents>();
  FSvcUtils = aContainer.TryResolve<IXqvCliServiceUtils>();
}

IXqvCliServiceUtils& TXqvCliModelLibraryItemBase::Utils() {
  if (!FSvcUtils) FSvcUtils = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUtils>();
  if (!FSvcUtils) throw EInvalidOperation(QStringLiteral("No utility service"));
  return *FSvcUtils;
}

TXqvLibraryItems& TXqvCliModelLibraryItemBase::LibraryItems() {
  if (!XqvLibraryItems) throw EInvalidOperation(QStringLiteral("No library items"));
  return *XqvLibraryItems;
}

TXqvLibraryItemsMeta& TXqvCliModelLibraryItemBase::LibraryItemsMeta() {
  if (!XqvLibraryItemsMeta) throw EInvalidOperation(QStringLiteral("No library item meta values"));
  return *XqvLibraryItemsMeta;
}

QString TXqvCliModelLibraryItemBase::ColorToXml(TColor aColor) {
  return QLatin1Char('#') + Utils().TColorToHex(aColor);
}

bool TXqvCliModelLibraryItemBase::ColorFromXml(const QString& aText, TColor& aColor) {
  const QString s = XqvLibItemTrimControl(aText);
  if (s.size() != 7 || s[0] != QLatin1Char('#')) return false;
  for (int i = 1; i < 7; ++i)
    if (!s[i].isDigit() && !QStringLiteral("abcdefABCDEF").contains(s[i])) return false;
  aColor = Utils().HexToTColor(s);
  return true;
}

void TXqvCliModelLibraryItemBase::GuardedPayload(const char* anOperation, const std::function<void()>& aWork) const {
  try {
    aWork();
  } catch (...) {
    XqvLogCurrentException(QStringLiteral("%1.%2(NODE)")
                               .arg(XqvClassNameOf(typeid(*this)), QString::fromLatin1(anOperation)));
  }
}

QString TXqvCliModelLibraryItemBase::SourceToText(int aSource) {
  switch (aSource) {
    case xlsFile: return QStringLiteral("file");
    case xlsUrl: return QStringLiteral("url");
    default: return QStringLiteral("content");
  }
}

int TXqvCliModelLibraryItemBase::SourceFromText(const QString& aText) {
  if (XqvSameTextAscii(aText, QStringLiteral("file"))) return xlsFile;
  if (XqvSameTextAscii(aText, QStringLiteral("url"))) return xlsUrl;
  return xlsStored;
}

void TXqvCliModelLibraryItemBase::Reset(bool DataOnly) {
  if (!DataOnly) {
    FBase = TBaseData();
    FMeta.clear();
  }
  DoResetAdditionalPayload();
}

bool TXqvCliModelLibraryItemBase::IsPayloadMetaKey(const QString&) const { return false; }

// --- Meta --------------------------------------------------------------------

QString TXqvCliModelLibraryItemBase::GetMeta(const QString& Key, const QString& Default) const {
  if (Key.isEmpty()) return Default;
  const auto it = FMeta.find(Key);
  return it == FMeta.end() ? Default : it->second;
}

bool TXqvCliModelLibraryItemBase::HasMeta(const QString& Key) const { return FMeta.count(Key) != 0; }

void TXqvCliModelLibraryItemBase::RemoveMeta(const QString& Key) {
  if (!Key.isEmpty()) FMeta.erase(Key);
}

void TXqvCliModelLibraryItemBase::SetMeta(const QString& Key, const QString& Value) {
  if (!Key.isEmpty()) FMeta[Key] = Value;
}

void TXqvCliModelLibraryItemBase::SetMeta(const QString& Key, bool Value) {
  SetMeta(Key, Value ? QStringLiteral("-1") : QStringLiteral("0"));
}

void TXqvCliModelLibraryItemBase::SetMeta(const QString& Key, int Value) { SetMeta(Key, QString::number(Value)); }

void TXqvCliModelLibraryItemBase::SetMeta(const QString& Key, const QStringList& Value) {
  SetMeta(Key, XqvDelimitedTextBuild(Value, kListDelimiter, kQuote, false));
}

bool TXqvCliModelLibraryItemBase::GetMetaAsBool(const QString& Key, bool Default) const {
  const QString s = XqvLibItemTrimControl(GetMeta(Key)).toLower();
  if (s.isEmpty()) return Default;
  int i = 0;
  if (XqvLibItemTryStrToInt(s, i)) return i != 0;
  double d = 0;
  if (XqvTryStrToFloatInvariant(s, d)) return d != 0;
  if (s == QLatin1String("true")) return true;
  if (s == QLatin1String("false")) return false;
  return Default;
}

int TXqvCliModelLibraryItemBase::GetMetaAsInt(const QString& Key, int Default) const {
  int v = 0;
  return XqvLibItemTryStrToInt(GetMeta(Key), v) ? v : Default;
}

QStringList TXqvCliModelLibraryItemBase::GetMetaAsList(const QString& Key, const QStringList& Default) const {
  const QString s = XqvLibItemTrimControl(GetMeta(Key)).toLower();
  if (s.isEmpty()) return Default;
  return XqvDelimitedTextParse(s, kListDelimiter, kQuote, false);
}

// --- XML ---------------------------------------------------------------------

void TXqvCliModelLibraryItemBase::DoLoadItemFieldsFromXml(pugi::xml_node aNode) {
  auto text = [&](const char* aName) { return QString::fromUtf8(aNode.attribute(aName).value()); };
  FBase.Id = text("id");
  FBase.ParentId = text("parent_id");
  FBase.Caption = text("caption");
  FBase.Extension = text("extension");
  FBase.UrlLink = text("urllink");
  FBase.UrlFile = text("urlfile");
  FBase.Source = SourceFromText(text("source"));
  FBase.ProjectId = text("project_id");
}

void TXqvCliModelLibraryItemBase::DoSaveItemFieldsToXml(pugi::xml_node aNode) {
  XqvLibItemSetAttr(aNode, "id", FBase.Id);
  XqvLibItemSetAttr(aNode, "parent_id", FBase.ParentId);
  XqvLibItemSetAttr(aNode, "caption", FBase.Caption);
  XqvLibItemSetAttr(aNode, "extension", FBase.Extension);
  XqvLibItemSetAttr(aNode, "urllink", FBase.UrlLink);
  XqvLibItemSetAttr(aNode, "urlfile", FBase.UrlFile);
  XqvLibItemSetAttr(aNode, "kind", GetKind());
  XqvLibItemSetAttr(aNode, "source", SourceToText(FBase.Source));
  XqvLibItemSetAttr(aNode, "project_id", FBase.ProjectId);
}

void TXqvCliModelLibraryItemBase::DoLoadMetaFromXml(pugi::xml_node aNode) {
  const pugi::xml_node meta = aNode.child("meta");
  if (!meta) return;
  for (pugi::xml_node m = meta.first_child(); m; m = m.next_sibling()) {
    if (!XqvXmlNameIs(m, "m")) continue;
    const QString key = QString::fromUtf8(m.attribute("k").value());
    if (!key.isEmpty()) SetMeta(key, XqvLibItemElementText(m));
  }
}

void TXqvCliModelLibraryItemBase::DoSaveMetaToXml(pugi::xml_node aNode) {
  if (FMeta.empty()) return;
  if (pugi::xml_node old = aNode.child("meta")) aNode.remove_child(old);
  pugi::xml_node meta = aNode.append_child("meta");
  for (const auto& [key, value] : FMeta) {
    if (IsPayloadMetaKey(key)) continue;
    pugi::xml_node m = meta.append_child("m");
    XqvLibItemSetAttr(m, "k", key);
    XqvLibItemSetElementText(m, value);
  }
}

void TXqvCliModelLibraryItemBase::DoLoadAdditionalItemPayloadFromXml(pugi::xml_node) { DoResetAdditionalPayload(); }

void TXqvCliModelLibraryItemBase::DoSaveAdditionalItemPayloadToXml(pugi::xml_node) {}

void TXqvCliModelLibraryItemBase::LoadFromItemXmlNode(pugi::xml_node AItemNode) {
  Reset(false);
  if (!AItemNode) return;
  DoLoadItemFieldsFromXml(AItemNode);
  DoLoadMetaFromXml(AItemNode);
  const QByteArray kind = GetKind().toUtf8();
  if (kind.isEmpty()) return;
  if (const pugi::xml_node payload = AItemNode.child(kind.constData())) DoLoadAdditionalItemPayloadFromXml(payload);
}

void TXqvCliModelLibraryItemBase::SaveToItemXmlNode(pugi::xml_node AItemNode) {
  if (!AItemNode) return;
  DoSaveItemFieldsToXml(AItemNode);
  DoSaveMetaToXml(AItemNode);
  const QByteArray kind = GetKind().toUtf8();
  if (kind.isEmpty()) return;
  pugi::xml_node payload = AItemNode.child(kind.constData());
  if (!payload) payload = AItemNode.append_child(kind.constData());
  DoSaveAdditionalItemPayloadToXml(payload);
}

void TXqvCliModelLibraryItemBase::LoadXmlDocument(const QString& aXmlValue, bool isPayloadOnly) {
  pugi::xml_document doc;
  XqvXmlLoad(doc, aXmlValue);
  const pugi::xml_node root = doc.document_element();
  if (!root) return;
  const QByteArray kind = GetKind().toUtf8();
  if (!isPayloadOnly) {
    if (XqvXmlNameIs(root, "item")) return LoadFromItemXmlNode(root);
    if (const pugi::xml_node item = root.child("item")) return LoadFromItemXmlNode(item);
  }
  if (kind.isEmpty()) return;
  if (XqvXmlNameIs(root, kind.constData())) return DoLoadAdditionalItemPayloadFromXml(root);
  if (const pugi::xml_node payload = root.child(kind.constData())) DoLoadAdditionalItemPayloadFromXml(payload);
}

void TXqvCliModelLibraryItemBase::LoadFromXml(const QString& aXmlValue) {
  Reset(false);
  try {
    LoadXmlDocument(aXmlValue, false);
  } catch (...) {
    Reset(false);
  }
}

void TXqvCliModelLibraryItemBase::LoadPayloadFromXml(const QString& aXmlValue) {
  DoResetAdditionalPayload();
  try {
    LoadXmlDocument(aXmlValue, true);
  } catch (...) {
    // Unreadable settings leave the defaults.
  }
}

void TXqvCliModelLibraryItemBase::LoadFromXmlFile(const QString& aFileName) {
  Reset(false);
  QFile f(aFileName);
  if (!f.open(QIODevice::ReadOnly)) return;
  QByteArray bytes = f.read(kXqvXmlMaxBytes + 4);
  if (f.error() != QFileDevice::NoError) return;
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  LoadFromXml(QString::fromUtf8(bytes));
}

QString TXqvCliModelLibraryItemBase::SaveToXml(TXqvLibItemXmlSaveMode Mode) {
  try {
    const QByteArray kind = GetKind().toUtf8();
    if (kind.isEmpty()) return {};
    pugi::xml_document doc;
    XqvLibItemXmlStart(doc);
    if (Mode == xsmItemWrapper) {
      SaveToItemXmlNode(doc.append_child("item"));
    } else {
      DoSaveAdditionalItemPayloadToXml(doc.append_child(kind.constData()));
    }
    return XqvLibItemXmlText(doc);
  } catch (...) {
    return {};
  }
}

void TXqvCliModelLibraryItemBase::SaveToXmlFile(const QString& aFileName, TXqvLibItemXmlSaveMode Mode) {
  try {
    const QByteArray data = QByteArray("\xEF\xBB\xBF") + SaveToXml(Mode).toUtf8();
    QSaveFile f(aFileName);
    if (f.open(QIODevice::WriteOnly) && f.write(data) == data.size()) f.commit();
  } catch (...) {
    // A file that cannot be written is left as it was.
  }
}

// --- Project tables ----------------------------------------------------------

TXqvMemDataTable* TXqvCliModelLibraryItemBase::DataTable(const QString& aName) {
  if (!FSvcEvents) FSvcEvents = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceEvents>();
  if (!FSvcEvents) return nullptr;
  TXqvMemDataTable* table = nullptr;
  FSvcEvents->OnDataTableNeeded().Invoke(aName, false, table);
  return table && table->Active() ? table : nullptr;
}

bool TXqvCliModelLibraryItemBase::LoadBaseFromDb(const QString& anItemId) {
  if (anItemId.isEmpty()) return false;
  const auto items = TypedClone<IAdvancedLibraryItems>(DataTable(QStringLiteral("libraryitems")));
  if (!items.Rows) return false;
  IAdvancedLibraryItems* row = items.Rows;
  TXqvMemDataTable* c = items.Table.get();
  if (!c->Locate(QStringLiteral("idlibraryitems"), {anItemId})) return false;
  FBase.Id = anItemId;
  FBase.ParentId = row->Get_idparent(*c);
  FBase.Caption = row->Get_caption(*c);
  FBase.Extension = row->Get_extension(*c);
  FBase.UrlLink = row->Get_urllink(*c);
  FBase.UrlFile = row->Get_urlfile(*c);
  FBase.Source = row->Get_source(*c);
  FBase.ProjectId = row->Get_idproject(*c);

  const auto metaRows = TypedClone<IAdvancedLibraryItemsMeta>(DataTable(QStringLiteral("libraryitemsmeta")));
  if (!metaRows.Rows) return true;
  IAdvancedLibraryItemsMeta* meta = metaRows.Rows;
  TXqvMemDataTable* m = metaRows.Table.get();
  m->SetFilter(XqvFilterEquals(QStringLiteral("idlibraryitem"), anItemId));
  m->SetFiltered(true);
  for (m->First(); !m->Eof(); m->Next()) {
    const QString key = meta->Get_key(*m);
    if (!key.isEmpty()) SetMeta(key, meta->Get_value(*m));
  }
  return true;
}

void TXqvCliModelLibraryItemBase::LoadFromDbLibraryItem(const QString& anItemId) {
  Reset(false);
  if (LoadBaseFromDb(anItemId)) DoLoadPayloadFromDb(anItemId);
}

bool TXqvCliModelLibraryItemBase::ApplyBaseToDb(const QString& anItemId, const TXqvCliModelGetParentFunc& GetParentFunc) {
  if (anItemId.isEmpty()) return false;
  const auto items = TypedClone<IAdvancedLibraryItems>(DataTable(QStringLiteral("libraryitems")));
  if (!items.Rows) return false;
  IAdvancedLibraryItems* row = items.Rows;
  TXqvMemDataTable* c = items.Table.get();
  const QString idField = QStringLiteral("idlibraryitems");
  if (!c->Locate(idField, {anItemId})) return false;

  // The new parent must be another item of the library: an unknown id (or
  // the item itself) would take the item out of the tree, so the row then
  // keeps the parent it was created with.
  QString parent = GetParentFunc ? GetParentFunc(FBase.ParentId) : QString();
  if (!parent.isEmpty() && (parent == anItemId || !c->Locate(idField, {parent}))) parent.clear();
  const QString caption = XqvLibraryItemsCache
                              ? XqvLibraryItemsCache->GenerateUniqueCaption(FBase.Caption, {anItemId})
                              : FBase.Caption;
  auto logFailure = [&] {
    XqvLogCurrentException(QStringLiteral("%1.ApplyToDbLibraryItem(\"%2\")").arg(XqvClassNameOf(typeid(*this)), anItemId));
  };
  try {
    if (!c->Locate(idField, {anItemId})) return false;
    c->Edit();
    XqvPostOrCancel(*c, [&] {
      if (!parent.isEmpty()) row->Set_idparent(*c, parent);
      row->Set_caption(*c, caption);
      row->Set_extension(*c, FBase.Extension);
      row->Set_urllink(*c, FBase.UrlLink);
      row->Set_urlfile(*c, FBase.UrlFile);
      row->Set_kind(*c, GetKindDb());
      row->Set_source(*c, FBase.Source);
    });
  } catch (...) {
    // The row keeps what it had; the meta pairs and the payload still go.
    logFailure();
  }

  if (FMeta.empty()) return true;
  const auto metaRows = TypedClone<IAdvancedLibraryItemsMeta>(DataTable(QStringLiteral("libraryitemsmeta")));
  if (!metaRows.Rows) return true;
  IAdvancedLibraryItemsMeta* meta = metaRows.Rows;
  TXqvMemDataTable* m = metaRows.Table.get();
  const QString ownerAndKey = QStringLiteral("idlibraryitem;key");
  for (const auto& pair : FMeta) {
    const QString& key = pair.first;
    const QString& value = pair.second;
    if (IsPayloadMetaKey(key)) continue;
    try {
      // A key the item has already takes the value: a second row of the key
      // would make the project's save fail.
      const bool exists = m->Locate(ownerAndKey, {anItemId, key}, true);
      if (exists)
        m->Edit();
      else
        m->Append();
      XqvPostOrCancel(*m, [&] {
        if (!exists) {
          meta->Set_key(*m, key);
          meta->Set_idlibraryitem(*m, anItemId);
        }
        meta->Set_value(*m, value);
      });
    } catch (...) {
      logFailure();
    }
  }
  return true;
}

void TXqvCliModelLibraryItemBase::ApplyToDbLibraryItem(const QString& anItemId,
                                                       const TXqvCliModelGetParentFunc& GetParentFunc) {
  if (ApplyBaseToDb(anItemId, GetParentFunc)) DoApplyPayloadToDb(anItemId);
}
