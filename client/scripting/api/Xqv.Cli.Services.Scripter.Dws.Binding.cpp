#include "Xqv.Cli.Services.Scripter.Dws.Binding.h"

#include "Xqv.SysUtils.h"

namespace xqv::script {

QStringList LinesOf(const TXqvStringList& aList) {
  QStringList out;
  out.reserve(aList.Count());
  for (int i = 0; i < aList.Count(); ++i) out << aList.Get(i);
  return out;
}

void RaiseEnumRange(const TXqvRttiType& aType, qint64 aValue) {
  throw TXqvScriptError(QStringLiteral("%1 is no value of %2").arg(aValue).arg(aType.Name), QStringLiteral("ERangeError"));
}

void RaiseNoObject(TXqvScriptCallInfo& c) {
  throw TXqvScriptError(QStringLiteral("No %1 object is available to this script").arg(c.SelfClassName()));
}

void TResult<TXqvScriptStringListResult>::Write(TXqvScriptCallInfo& c, const TXqvScriptStringListResult& v) {
  static const QString cls = QStringLiteral("TStringList");
  if (!c.HasClass(cls)) return;
  auto list = std::make_unique<TXqvStringList>();
  for (const QString& line : v.Lines) list->Add(line);
  c.SetResultObject(c.CreateObject(cls, TXqvScriptNativeRef::Owned<TXqvScriptNative>(list.release())));
}

TXqvWholeStream::TXqvWholeStream(const TXqvStream& aStream) : FBuffer(&FBytes) {
  if (auto* m = dynamic_cast<const TXqvMemoryStream*>(&aStream)) FBytes = m->Data();
  FBuffer.open(QIODevice::ReadOnly);
}

void TResult<TXqvScriptUiObjectResult>::Write(TXqvScriptCallInfo& c, const TXqvScriptUiObjectResult& v) {
  static const QString cls = QStringLiteral("TObject");
  if (!v.Object || !c.HasClass(cls)) return;
  c.SetResultObject(c.CreateObject(cls, TXqvScriptNativeRef::Owned<TXqvScriptNative>(new TXqvScriptUiHandle(v.Object))));
}

void TResult<std::unique_ptr<QBuffer>>::Write(TXqvScriptCallInfo& c, const std::unique_ptr<QBuffer>& v) {
  static const QString cls = QStringLiteral("TMemoryStream");
  if (!v || !c.HasClass(cls)) return;
  auto stream = std::make_unique<TXqvMemoryStream>();
  stream->SetData(v->data());
  c.SetResultObject(c.CreateObject(cls, TXqvScriptNativeRef::Owned<TXqvScriptNative>(stream.release())));
}

namespace {
void CheckKind(const QString& anOwner, const TXqvApiMethod& m) {
  if ((m.Kind == TXqvApiMethod::mkFunction) == m.Result.isEmpty())
    throw EInvalidOperation(QStringLiteral("%1.%2: the kind and the result of the declaration disagree").arg(anOwner, m.Name));
}
}  // namespace

void DeclareApiClass(TXqvScriptUnit& aUnit, const TXqvApiClass& aClass) {
  TXqvScriptClassDecl cls = aUnit.AddClass(aClass.Name, aClass.Ancestor);
  if (aClass.OwnCreate) cls.Constructor(QStringLiteral("Create"), {}, &TDwsReg_ObjectExposer::RefuseScriptCreate);
  for (const TXqvApiMethod& m : aClass.Methods) {
    CheckKind(aClass.Name, m);
    cls.Method(m.Name, m.Params, m.Result, m.Call, m.IsPrivate ? TXqvScriptClassDecl::maPrivate : TXqvScriptClassDecl::maNone,
               m.IsOverloaded);
    if (!m.DeprecatedMessage.isEmpty()) cls.Deprecated(m.DeprecatedMessage);
  }
  for (const TXqvApiProperty& p : aClass.Properties) cls.Property(p.Name, p.Type, p.Read, p.Write);
}

void DeclareApiFunctions(TXqvScriptUnit& aUnit, const std::vector<TXqvApiMethod>& aFunctions) {
  for (const TXqvApiMethod& m : aFunctions) {
    CheckKind(aUnit.Name(), m);
    aUnit.AddFunction(m.Name, m.Params, m.Result, m.Call, m.IsOverloaded);
  }
}

void DeclareEnumeration(TXqvScriptUnit& aUnit, const TXqvRttiType& aType) {
  QList<std::pair<QString, qint64>> items;
  for (qsizetype i = 0; i < aType.EnumNames.size(); ++i) items.append({aType.EnumNames[i], qint64(i)});
  aUnit.AddEnumeration(aType.Name, items);
}

}  // namespace xqv::script
