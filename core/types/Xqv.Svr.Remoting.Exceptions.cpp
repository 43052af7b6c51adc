/*
 * Gives each project exception its own translated text, so a throw site needs no message. The
 * texts are looked up when the exception is constructed. For a project that is too old, text and
 * release number are kept side by side, and a handler can read the number without parsing the
 * message.
 */
#include "Xqv.Svr.Remoting.Exceptions.h"

EXqvProjectFileDoesntExistException::EXqvProjectFileDoesntExistException()
    : EXqvServerException(XqvTr("The specified file doesn't exist")) {}
EXqvProjectFileIsReadOnlyException::EXqvProjectFileIsReadOnlyException()
    : EXqvServerException(XqvTr("This XQV project file is marked as read-only. Make sure that this file is "
                                "writable before opening it.")) {}
EXqvProjectFormatIsUnknownException::EXqvProjectFormatIsUnknownException()
    : EXqvServerException(XqvTr("This project is not a valid Scrivane project. Please make sure you choose a "
                                "valid Scrivane project.")) {}
EXqvProjectIsLockedException::EXqvProjectIsLockedException()
    : EXqvServerException(XqvTr("This project is already opened by another software or instance of Scrivane. "
                                "Please close the project first.")) {}
EXqvProjectIsTooNewException::EXqvProjectIsTooNewException()
    : EXqvServerException(XqvTr("This project can't be opened as it has been edited with a newer version of "
                                "Scrivane. Please use a newer version of Scrivane to open this project.")) {}
EXqvProjectNeedsMigrationException::EXqvProjectNeedsMigrationException()
    : EXqvServerException(XqvTr("This project can't be opened because it needs a migration first.")) {}

// The argument is a major number only, and the format adds the fixed minor part: 5 yields "5.9" in
// the message.
QString XqvSvrProjectIsTooOldMessage(int aVersionToUseToMigrate) {
  return Format(XqvTr("This project is too old to be opened with this version of Scrivane. Please open it and "
                      "save it using Scrivane version %d.9 to convert it first."),
                {aVersionToUseToMigrate});
}

// One argument feeds both the message and the stored number, so the two agree.
EXqvProjectIsTooOldException::EXqvProjectIsTooOldException(int aVersionToUseToMigrate)
    : EXqvServerException(XqvSvrProjectIsTooOldMessage(aVersionToUseToMigrate)),
      FVersionToUseToMigrate(aVersionToUseToMigrate) {}
// Takes a finished message, for instance one received from elsewhere, and stores it unchanged. The
// number is not compared with the text, so the caller must pass a matching pair.
EXqvProjectIsTooOldException::EXqvProjectIsTooOldException(const QString& aMessage, int aVersionToUseToMigrate)
    : EXqvServerException(aMessage), FVersionToUseToMigrate(aVersionToUseToMigrate) {}
