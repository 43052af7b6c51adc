#pragma once
// The developer trace channel of both deliverables. Silent unless the
// configuration file of the deliverable ("ConfigClient.sic" or
// "ConfigServer.sic" in Documents/Scrivane/Log/) enables the sink.
//
// Failure traces follow one convention, built by each caller: the qualified
// method name, then the arguments in parentheses, string arguments as "%s" in
// double quotes, numbers as %d, objects as bare upper-case words (OBJECT,
// STREAM, LIST, ...), secrets as PASSWORD or VALUE, never their text.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <exception>
#include <memory>
#include <typeinfo>

#include "Xqv.Services.h"

enum TSiLevel { lvDebug = 0, lvVerbose, lvMessage, lvWarning, lvError, lvFatal, lvControl };

// Something whose rows can be written to the log (data-set cursors).
class IXqvLogRows {
 public:
  virtual ~IXqvLogRows() = default;
  virtual QStringList LogColumns() const = 0;
  virtual QList<QStringList> LogRows(bool aRestoreRecordPosition) const = 0;
};

// Logs leaving its method when released.
class ISiMethodTracker {
 public:
  virtual ~ISiMethodTracker() = default;
};

class IXqvServiceDebugLogging : public virtual IXqvService {
 public:
  virtual void EnterThread(const QString& AThreadName) = 0;
  virtual void EnterThread(TSiLevel ALevel, const QString& AThreadName) = 0;
  virtual void EnterThread(const QString& AThreadNameFmt, const QVariantList& AArgs) = 0;
  virtual void EnterThread(TSiLevel ALevel, const QString& AThreadNameFmt, const QVariantList& AArgs) = 0;
  virtual void LeaveThread(const QString& AThreadName) = 0;
  virtual void LeaveThread(TSiLevel ALevel, const QString& AThreadName) = 0;
  virtual void LeaveThread(const QString& AThreadNameFmt, const QVariantList& AArgs) = 0;
  virtual void LeaveThread(TSiLevel ALevel, const QString& AThreadNameFmt, const QVariantList& AArgs) = 0;
  virtual void LogBoolean(const QString& AName, bool AValue) = 0;
  virtual void LogBoolean(TSiLevel ALevel, const QString& AName, bool AValue) = 0;
  virtual void LogDataSet(const QString& ATitle, const IXqvLogRows* ADataSet, bool ARestoreRecordPosition) = 0;
  virtual void LogDataSet(TSiLevel ALevel, const QString& ATitle, const IXqvLogRows* ADataSet,
                          bool ARestoreRecordPosition) = 0;
  virtual void LogDebug(const QString& ATitle) = 0;
  virtual void LogDebug(const QString& ATitleFmt, const QVariantList& AArgs) = 0;
  virtual void LogError(const QString& ATitle) = 0;
  virtual void LogError(const QString& ATitleFmt, const QVariantList& AArgs) = 0;
  // The exception being handled (call from inside a catch block).
  virtual void LogException(const QString& ATitle) = 0;
  virtual void LogException(const QString& ATitleFmt, const QVariantList& AArgs) = 0;
  virtual void LogException(const std::exception& AException, const QString& ATitle) = 0;
  virtual void LogException(const std::exception& AException, const QString& ATitleFmt,
                            const QVariantList& AArgs) = 0;
  // A picture, as encoded image bytes.
  virtual void LogGraphic(const QString& ATitle, const QByteArray& AGraphic) = 0;
  virtual void LogGraphic(TSiLevel ALevel, const QString& ATitle, const QByteArray& AGraphic) = 0;
  virtual void LogInteger(const QString& AName, qint64 AValue) = 0;
  virtual void LogInteger(TSiLevel ALevel, const QString& AName, qint64 AValue) = 0;
  virtual void LogInteger(const QString& AName, qint64 AValue, bool AIncludeHex) = 0;
  virtual void LogInteger(TSiLevel ALevel, const QString& AName, qint64 AValue, bool AIncludeHex) = 0;
  virtual void LogMetaFile(const QString& ATitle, const QByteArray& AMetafile) = 0;
  virtual void LogMetafile(TSiLevel ALevel, const QString& ATitle, const QByteArray& AMetafile) = 0;
  virtual void LogSql(const QString& ATitle, const QString& ASource) = 0;
  virtual void LogSql(TSiLevel ALevel, const QString& ATitle, const QString& ASource) = 0;
  virtual void LogStringList(const QString& ATitle, const QStringList& AStrings) = 0;
  virtual void LogStringList(TSiLevel ALevel, const QString& ATitle, const QStringList& AStrings) = 0;
  virtual void LogText(const QString& ATitle, const QString& aText) = 0;
  virtual void LogText(TSiLevel ALevel, const QString& ATitle, const QString& aText) = 0;
  virtual void LogWarning(const QString& ATitle) = 0;
  virtual void LogWarning(const QString& ATitleFmt, const QVariantList& AArgs) = 0;
  virtual std::shared_ptr<ISiMethodTracker> TrackMethod(const QString& AMethodName) = 0;
  virtual std::shared_ptr<ISiMethodTracker> TrackMethod(TSiLevel ALevel, const QString& AMethodName) = 0;
  virtual std::shared_ptr<ISiMethodTracker> TrackMethod(const QString& AMethodNameFmt,
                                                        const QVariantList& AArgs) = 0;
  virtual std::shared_ptr<ISiMethodTracker> TrackMethod(TSiLevel ALevel, const QString& AMethodNameFmt,
                                                        const QVariantList& AArgs) = 0;
  // The method name qualified by the class of the instance (typeid(*this)).
  virtual std::shared_ptr<ISiMethodTracker> TrackMethod(const std::type_info& AInstance,
                                                        const QString& AMethodName) = 0;
  virtual std::shared_ptr<ISiMethodTracker> TrackMethod(TSiLevel ALevel, const std::type_info& AInstance,
                                                        const QString& AMethodName) = 0;
  virtual std::shared_ptr<ISiMethodTracker> TrackMethod(const std::type_info& AInstance,
                                                        const QString& AMethodNameFmt,
                                                        const QVariantList& AArgs) = 0;
  virtual std::shared_ptr<ISiMethodTracker> TrackMethod(TSiLevel ALevel, const std::type_info& AInstance,
                                                        const QString& AMethodNameFmt,
                                                        const QVariantList& AArgs) = 0;
};

// Which deliverable the process-wide logging identity belongs to.
enum class TXqvLogIdentity { Client, Server };

// Registers TXqvServiceDebugLogging as the singleton for IXqvServiceDebugLogging
// with the identity of the deliverable ("SiClient"/"ConfigClient.sic" or
// "SiServer"/"ConfigServer.sic").
void RegisterServiceDebugLogging(xqv::di::Container& aContainer,
                                 TXqvLogIdentity aIdentity = TXqvLogIdentity::Client);

// The configuration file a deliverable reads.
QString XqvDebugLogConfigPath(TXqvLogIdentity aIdentity);
