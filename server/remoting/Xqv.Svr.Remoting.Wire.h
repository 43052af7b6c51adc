#pragma once
// How the server's records, enumeration and service names appear in
// messages.
#include <QString>

#include "Xqv.Ro.Message.h"
#include "Xqv.Svr.Remoting.Types.h"

inline constexpr const char* kXqvServiceLogin = "Xqv.RO.Service.Login";
inline constexpr const char* kXqvServiceProjects = "Xqv.RO.Service.Projects";
inline constexpr const char* kXqvServiceXqv5 = "Xqv.RO.Service.Xqv5";
inline constexpr const char* kXqvResourceTypeName = "XqvResourceType";

TXqvRoValue XqvSvrTocEntryToValue(const SXqvProjectTocEntry& aEntry);
TXqvRoValue XqvSvrTocEntriesToValue(const AXqvProjectTocEntry& aEntries);
TXqvRoValue XqvSvrProjectInfosToValue(const AXqvProjectInfo& aInfos);

// The resource type named in a message; false for any other name.
bool XqvSvrResourceTypeFromName(const QString& aName, XqvResourceType& aType);
