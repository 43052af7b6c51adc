#pragma once
// A small synchronous HTTP client (build actions, the AI assistant). Each
// resolution gives a new instance, so headers, settings and cookies of one
// user never reach another. Any HTTP status is a normal answer; failures below
// HTTP (bad address, refused connection, time-out, TLS, too many redirects)
// raise ENetHTTPClientException. Only http and https are spoken, also on
// redirects; TLS certificates and host names are always verified.
#include <QByteArray>
#include <QString>

#include "Xqv.Services.h"
#include "Xqv.SysUtils.h"

class QIODevice;

XQV_DECLARE_EXCEPTION(ENetHTTPClientException, Exception);

class IXqvServiceHTTPClient : public virtual IXqvService {
 public:
  virtual QString Get(const QString& aUrl, int& aResponseStatusCode, QString& aResponseStatusText) = 0;
  virtual QString GetAcceptCharSet() const = 0;
  virtual QString GetAcceptEncoding() const = 0;
  virtual QString GetAcceptLanguage() const = 0;
  virtual QString GetContentType() const = 0;
  virtual bool GetHandleRedirects() const = 0;
  virtual QString GetHeaderValue(const QString& aKey) const = 0;
  virtual int GetMaxRedirects() const = 0;
  virtual QString Head(const QString& aUrl, int& aResponseStatusCode, QString& aResponseStatusText) = 0;
  // The text overloads send the UTF-8 bytes of aContent (no byte-order mark);
  // the stream overloads send what the stream holds from its position on.
  virtual QString Patch(const QString& aUrl, const QString& aContent, int& aResponseStatusCode,
                        QString& aResponseStatusText) = 0;
  virtual QString Patch(const QString& aUrl, QIODevice* aContent, int& aResponseStatusCode,
                        QString& aResponseStatusText) = 0;
  virtual QString Post(const QString& aUrl, const QString& aContent, int& aResponseStatusCode,
                       QString& aResponseStatusText) = 0;
  virtual QString Post(const QString& aUrl, QIODevice* aContent, int& aResponseStatusCode,
                       QString& aResponseStatusText) = 0;
  // A POST whose reply comes back as its bytes, undecoded (binary answers
  // such as a timestamp server's DER reply do not survive text decoding);
  // a reply larger than aMaxBytes (announced or received; -1: no bound)
  // ends the transfer with ENetHTTPClientException.
  virtual QByteArray PostBytes(const QString& aUrl, const QByteArray& aContent, int& aResponseStatusCode,
                               QString& aResponseStatusText, qint64 aMaxBytes = -1) = 0;
  // A GET whose reply comes back as its bytes, undecoded, within bounds: a
  // body larger than aMaxBytes (announced or received) ends the transfer
  // with ENetHTTPClientException, and so does a whole transfer lasting
  // longer than aTotalTimeOut milliseconds (0: only the idle time-outs).
  virtual QByteArray GetBytes(const QString& aUrl, qint64 aMaxBytes, int aTotalTimeOut, int& aResponseStatusCode,
                              QString& aResponseStatusText) = 0;
  virtual QString Put(const QString& aUrl, const QString& aContent, int& aResponseStatusCode,
                      QString& aResponseStatusText) = 0;
  virtual QString Put(const QString& aUrl, QIODevice* aContent, int& aResponseStatusCode,
                      QString& aResponseStatusText) = 0;
  virtual void SetAcceptCharSet(const QString& aValue) = 0;
  virtual void SetAcceptEncoding(const QString& aValue) = 0;
  virtual void SetAcceptLanguage(const QString& aValue) = 0;
  virtual void SetContentType(const QString& aValue) = 0;
  virtual void SetHandleRedirects(bool aValue) = 0;
  // Header names are compared without regard to letter case. A name or value
  // holding a line break (or a name holding ":" or blanks) raises
  // EArgumentException: it would smuggle further headers into the request.
  virtual void SetHeaderValue(const QString& aKey, const QString& aValue) = 0;
  virtual void SetMaxRedirects(int aValue) = 0;

  // Time-outs in milliseconds: establishing the connection, sending the
  // request (no progress for that long), waiting for the answer (no data for
  // that long). 60000 each at creation.
  virtual void SetTimeOuts(int aConnectionTimeOut, int aSendTimeOut, int aResponseTimeOut) = 0;
  // A proxy for every later request; an empty host restores the default
  // (the environment's proxy settings).
  virtual void SetProxy(const QString& aHost, int aPort, const QString& aUserName, const QString& aPassword) = 0;
};

// Registers TXqvServiceHTTPClient as the transient implementation.
void RegisterServiceHTTPClient(xqv::di::Container& aContainer);
