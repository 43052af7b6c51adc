#pragma once
// TLS for the TCP channel (OpenSSL, TLS 1.3 only). The server presents a
// certificate of its own, usually self-signed; the client does not judge it
// by a certificate authority but by its fingerprint, which it pins on first
// contact (see TXqvRoTcpChannel::CheckServerCertificate).
//
// A stream is used by two threads at once, one reading and one writing (the
// receiver thread and the callers, or the connection's thread and the event
// senders): its socket is non-blocking, every OpenSSL call runs under the
// stream's lock, and the waits for the socket happen outside it.
#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

struct ssl_st;
struct ssl_ctx_st;

// A private key and its certificate, both PEM, in one text: the form of the
// server's certificate file.
struct TXqvRoTlsIdentity {
  QByteArray Pem;
};

// A new P-256 key with a self-signed certificate for aCommonName that does not
// expire (the client pins it, so no date is ever checked).
TXqvRoTlsIdentity XqvRoMakeSelfSignedIdentity(const QString& aCommonName);
// "SHA256:" and the base64 of the SHA-256 of the certificate's DER form,
// without padding (the form the SFTP host keys are recorded in).
QString XqvRoCertificateFingerprint(const QByteArray& aDer);

// Raised when an identity cannot be read or a TLS context cannot be made.
class EXqvRoTlsError : public std::runtime_error {
 public:
  explicit EXqvRoTlsError(const QString& aMessage) : std::runtime_error(aMessage.toStdString()), Message(aMessage) {}
  QString Message;
};

// The OpenSSL context of one side: a server's with its identity, or a
// client's (which asks for no certificate authority).
class TXqvRoTlsContext {
 public:
  // Raises EXqvRoTlsError when the PEM holds no usable key and certificate or
  // the two do not belong together.
  static std::shared_ptr<TXqvRoTlsContext> Server(const TXqvRoTlsIdentity& anIdentity);
  static std::shared_ptr<TXqvRoTlsContext> Client();
  ~TXqvRoTlsContext();
  TXqvRoTlsContext(const TXqvRoTlsContext&) = delete;
  TXqvRoTlsContext& operator=(const TXqvRoTlsContext&) = delete;
  bool IsServer() const { return FServer; }
  // The fingerprint of the server's own certificate (empty for a client).
  const QString& Fingerprint() const { return FFingerprint; }
  ssl_ctx_st* Handle() const { return FCtx; }

 private:
  TXqvRoTlsContext(ssl_ctx_st* aCtx, bool isServer) : FCtx(aCtx), FServer(isServer) {}
  ssl_ctx_st* FCtx;
  bool FServer;
  QString FFingerprint;
};

class TXqvRoTlsStream {
 public:
  using TDeadline = std::optional<std::chrono::steady_clock::time_point>;

  // Takes the connected socket aFd (closed with the stream) and makes it
  // non-blocking.
  TXqvRoTlsStream(int aFd, std::shared_ptr<TXqvRoTlsContext> aContext);
  ~TXqvRoTlsStream();
  TXqvRoTlsStream(const TXqvRoTlsStream&) = delete;
  TXqvRoTlsStream& operator=(const TXqvRoTlsStream&) = delete;

  // Each returns 0 or an errno value: ECONNRESET when the peer closed the
  // connection, ETIMEDOUT when the deadline passed, ECONNABORTED for a TLS
  // failure (ErrorText says which), or the failing socket call's errno.
  int Handshake(TDeadline aDeadline);
  int ReadAll(char* aData, size_t aSize, TDeadline aDeadline);
  // Whole writes, one at a time.
  int WriteAll(const char* aData, size_t aSize, TDeadline aDeadline);
  // Ends both directions at once; a thread waiting in the stream returns.
  void Shutdown();
  // The fingerprint of the peer's certificate, after the handshake (empty
  // when it sent none).
  QString PeerFingerprint() const;
  QString ErrorText() const;

 private:
  struct TIo;
  template <class F>
  int Run(F&& aCall, TDeadline aDeadline);
  template <class P, class F>
  int Transfer(P aData, size_t aSize, F aIo, TDeadline aDeadline);

  int FFd;
  std::shared_ptr<TXqvRoTlsContext> FContext;
  ssl_st* FSsl = nullptr;
  std::unique_ptr<TIo> FIo;
  mutable std::mutex FLock;  // every OpenSSL call on FSsl
  std::mutex FWriteLock;     // one write at a time
  QString FError;            // under FLock
};
