/*
 * Turns the server's records into message values and message names into enumeration values. The
 * string literals are the names that appear in messages, so changing one changes what clients
 * receive or must send.
 */
#include "Xqv.Svr.Remoting.Wire.h"

#include "Xqv.SysUtils.h"

TXqvRoValue XqvSvrTocEntryToValue(const SXqvProjectTocEntry& e) {
  TXqvRoValue v = TXqvRoValue::Record(QStringLiteral("SXqvProjectTocEntry"));
  v.AddField(QStringLiteral("Id"), TXqvRoValue::Text(e.Id));
  v.AddField(QStringLiteral("ParentId"), TXqvRoValue::Text(e.ParentId));
  v.AddField(QStringLiteral("Order"), TXqvRoValue::Int32(e.Order));
  v.AddField(QStringLiteral("Kind"), TXqvRoValue::Int32(e.Kind));
  v.AddField(QStringLiteral("Caption"), TXqvRoValue::Text(e.Caption));
  v.AddField(QStringLiteral("Description"), TXqvRoValue::Text(e.Description));
  v.AddField(QStringLiteral("IconIndex"), TXqvRoValue::Int32(e.IconIndex));
  return v;
}

TXqvRoValue XqvSvrTocEntriesToValue(const AXqvProjectTocEntry& aEntries) {
  // The array carries the type name of its items, so an empty list still tells what it would hold.
  TXqvRoValue a = TXqvRoValue::Array(QStringLiteral("SXqvProjectTocEntry"));
  a.Items.reserve(static_cast<size_t>(aEntries.size()));
  for (const auto& e : aEntries) a.Items.push_back(XqvSvrTocEntryToValue(e));
  return a;
}

TXqvRoValue XqvSvrProjectInfosToValue(const AXqvProjectInfo& aInfos) {
  TXqvRoValue a = TXqvRoValue::Array(QStringLiteral("SXqvProjectInfo"));
  for (const auto& i : aInfos) {
    TXqvRoValue v = TXqvRoValue::Record(QStringLiteral("SXqvProjectInfo"));
    v.AddField(QStringLiteral("FileName"), TXqvRoValue::Text(i.FileName));
    // 64 bits, because a project file may be larger than a 32-bit number can tell.
    v.AddField(QStringLiteral("FileSize"), TXqvRoValue::Int64(i.FileSize));
    a.Items.push_back(std::move(v));
  }
  return a;
}

// The match is exact, including case: "topic" gives false. aType is not touched then, so callers
// must test the result before they use it.
bool XqvSvrResourceTypeFromName(const QString& aName, XqvResourceType& aType) {
  if (aName == QLatin1String("LibraryItem")) {
    aType = XqvResourceType::LibraryItem;
    return true;
  }
  if (aName == QLatin1String("Topic")) {
    aType = XqvResourceType::Topic;
    return true;
  }
  return false;
}
