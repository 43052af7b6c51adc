#pragma once
// The exceptions the project server reports to its clients. They travel by
// class name; EXqvProjectIsTooOldException also carries the release to use
// for the conversion.
#include "Xqv.SysUtils.h"

XQV_DECLARE_EXCEPTION(EXqvServerException, Exception);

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
