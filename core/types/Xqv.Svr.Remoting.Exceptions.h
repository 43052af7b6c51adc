#pragma once
// The exceptions the project server reports to its clients, shared by both
// deliverables: they travel by class name, and the program raises them again
// as the same classes. EXqvProjectIsTooOldException also carries the release
// to use for the conversion.
#include "Xqv.SysUtils.h"

// A failure the server reported. On the program's side, classes it does not
// know arrive as this class, and ServerClassName keeps the server's name.
class EXqvServerException : public Exception {
 public:
  using Exception::Exception;
  EXqvServerException(const QString& aMessage, const QString& aServerClassName)
      : Exception(aMessage), FServerClassName(aServerClassName) {}
  const QString& ServerClassName() const { return FServerClassName; }
  void SetServerClassName(const QString& aName) { FServerClassName = aName; }

 private:
  QString FServerClassName;
};

#define XQV_DECLARE_SERVER_EXCEPTION(NAME)          \
  class NAME : public EXqvServerException {         \
   public:                                          \
    using EXqvServerException::EXqvServerException; \
    NAME();                                         \
  }

// Each default constructor gives the exception's own message.
XQV_DECLARE_SERVER_EXCEPTION(EXqvProjectFileDoesntExistException);
XQV_DECLARE_SERVER_EXCEPTION(EXqvProjectFileIsReadOnlyException);
XQV_DECLARE_SERVER_EXCEPTION(EXqvProjectFormatIsUnknownException);
XQV_DECLARE_SERVER_EXCEPTION(EXqvProjectIsLockedException);
XQV_DECLARE_SERVER_EXCEPTION(EXqvProjectIsTooNewException);
XQV_DECLARE_SERVER_EXCEPTION(EXqvProjectNeedsMigrationException);

class EXqvProjectIsTooOldException : public EXqvServerException {
 public:
  // The message naming aVersionToUseToMigrate as the release to convert with.
  explicit EXqvProjectIsTooOldException(int aVersionToUseToMigrate);
  EXqvProjectIsTooOldException(const QString& aMessage, int aVersionToUseToMigrate);
  int VersionToUseToMigrate() const { return FVersionToUseToMigrate; }
  void SetVersionToUseToMigrate(int aValue) { FVersionToUseToMigrate = aValue; }

 private:
  int FVersionToUseToMigrate = 0;
};

// The message texts (translated).
QString XqvSvrProjectIsTooOldMessage(int aVersionToUseToMigrate);
