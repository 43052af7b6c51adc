#include "Xqv.Services.h"

#include "Xqv.SysUtils.h"

QString XqvServiceNameFromClassName(const QString& aClassName) {
  static const QLatin1String prefixes[] = {QLatin1String("TXqvService"),
                                           QLatin1String("TXqvCliService"),
                                           QLatin1String("TXqvSvrService")};
  QString name;
  for (const QLatin1String& p : prefixes) {
    if (aClassName.startsWith(p, Qt::CaseInsensitive)) {
      name = aClassName.mid(p.size());
      break;
    }
  }
  return name.isEmpty() ? QStringLiteral("Global") : name;
}

QString TXqvService::ClassName() const { return XqvClassNameOf(typeid(*this)); }

QString TXqvService::ServiceName() const { return XqvServiceNameFromClassName(ClassName()); }
