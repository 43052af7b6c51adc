/*
 * Builds self-signed identities, loads them into OpenSSL contexts and moves bytes over a
 * non-blocking socket through TLS. A context is made first and shared by the streams built on it;
 * each stream needs Handshake to succeed before PeerFingerprint has a certificate to report.
 * Handshake, ReadAll and WriteAll go through Run, which repeats an OpenSSL call under FLock and
 * polls the socket with the lock released. OpenSSL reaches the socket through TIo, whose Errno and
 * Eof Run turns into the errno value it returns.
 */
#include "Xqv.Ro.Tls.h"

#include <QCryptographicHash>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

// Owns one OpenSSL object and frees it on scope exit, so the throws below leak nothing. Free must
// return void.
template <class T, void (*Free)(T*)>
struct TOwned {
  T* p = nullptr;
  explicit TOwned(T* aP = nullptr) : p(aP) {}
  ~TOwned() {
    if (p) Free(p);
  }
  TOwned(const TOwned&) = delete;
  TOwned& operator=(const TOwned&) = delete;
  // Hands the object to a new owner; the destructor then finds null and frees nothing.
  T* release() { return std::exchange(p, nullptr); }
};
// BIO_free returns an int and so does not fit TOwned's Free parameter.
void FreeBio(BIO* b) { BIO_free(b); }
using TBio = TOwned<BIO, FreeBio>;
using TKey = TOwned<EVP_PKEY, EVP_PKEY_free>;
using TCert = TOwned<X509, X509_free>;
using TBignum = TOwned<BIGNUM, BN_free>;
using TCtx = TOwned<SSL_CTX, SSL_CTX_free>;

// Reports the oldest queued error of this thread and discards the rest, so that they are not
// blamed on a later call.
QString OpenSslError(const char* aWhat) {
  const unsigned long e = ERR_get_error();
  ERR_clear_error();
  if (e == 0) return QString::fromLatin1(aWhat);
  char buf[256];
  ERR_error_string_n(e, buf, sizeof buf);
  return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(aWhat), QString::fromLatin1(buf));
}

QByteArray DerOf(X509* aCert) {
  unsigned char* der = nullptr;
  // Given a null pointer, i2d_X509 allocates the buffer itself, hence the OPENSSL_free after the
  // copy.
  const int n = i2d_X509(aCert, &der);
  if (n <= 0) return {};
  QByteArray r(reinterpret_cast<const char*>(der), n);
  OPENSSL_free(der);
  return r;
}

void CommonSetup(SSL_CTX* aCtx) {
  // Both ends are this program: TLS 1.3 only, no session resumption (every
  // connection makes a full handshake, so nothing is kept between them).
  SSL_CTX_set_min_proto_version(aCtx, TLS1_3_VERSION);
  SSL_CTX_set_session_cache_mode(aCtx, SSL_SESS_CACHE_OFF);
  SSL_CTX_set_options(aCtx, SSL_OP_NO_TICKET | SSL_OP_IGNORE_UNEXPECTED_EOF);
  // Partial writes let SSL_write_ex return after each record, so Transfer can advance and Run can
  // release the lock in between.
  SSL_CTX_set_mode(aCtx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
}

}  // namespace

// The socket under OpenSSL: send never raises SIGPIPE (a peer that went away
// is an error code, not the end of the process), and what the last call met
// is kept for the stream to report.
struct TXqvRoTlsStream::TIo {
  int Fd = -1;
  // Run clears this before each call, whereas Eof stays set once the peer has closed.
  int Errno = 0;
  bool Eof = false;

  static BIO_METHOD* Method() {
    // Made once, on first use, and shared by every stream; it is never freed.
    static BIO_METHOD* m = [] {
      BIO_METHOD* bm = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "xqv-socket");
      BIO_meth_set_write(bm, &Write);
      BIO_meth_set_read(bm, &Read);
      BIO_meth_set_ctrl(bm, &Ctrl);
      BIO_meth_set_create(bm, [](BIO* b) {
        // OpenSSL refuses to read or write through a BIO that is not marked initialised.
        BIO_set_init(b, 1);
        return 1;
      });
      return bm;
    }();
    return m;
  }
  static int Write(BIO* b, const char* p, int n) {
    auto* io = static_cast<TIo*>(BIO_get_data(b));
    BIO_clear_retry_flags(b);
    const ssize_t k = ::send(io->Fd, p, static_cast<size_t>(n), MSG_NOSIGNAL);
    if (k >= 0) return static_cast<int>(k);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      // The retry flag is what makes SSL_get_error answer WANT_WRITE, which sends Run to poll
      // instead of failing.
      BIO_set_retry_write(b);
    } else {
      io->Errno = errno;
    }
    return -1;
  }
  static int Read(BIO* b, char* p, int n) {
    auto* io = static_cast<TIo*>(BIO_get_data(b));
    BIO_clear_retry_flags(b);
    const ssize_t k = ::recv(io->Fd, p, static_cast<size_t>(n), 0);
    if (k > 0) return static_cast<int>(k);
    if (k == 0) {
      io->Eof = true;
      return 0;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      BIO_set_retry_read(b);
    } else {
      io->Errno = errno;
    }
    return -1;
  }
  // Nothing is buffered here, so a flush has always succeeded; answering 0 would stall the
  // handshake, which flushes its messages.
  static long Ctrl(BIO*, int aCmd, long, void*) { return aCmd == BIO_CTRL_FLUSH ? 1 : 0; }
};

TXqvRoTlsIdentity XqvRoMakeSelfSignedIdentity(const QString& aCommonName) {
  TKey key(EVP_EC_gen("P-256"));
  TCert cert(X509_new());
  if (!key.p || !cert.p) throw EXqvRoTlsError(OpenSslError("Cannot make a key"));
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) throw EXqvRoTlsError(OpenSslError("No random numbers"));
  // DER integers are signed: a first byte of 0x9c would read as negative, and becomes 0x1c.
  serial[0] &= 0x7f;  // a positive serial number
  TBignum bn(BN_bin2bn(serial, sizeof serial, nullptr));
  // X.520 limits a common name to 64 characters, and OpenSSL rejects a longer one.
  const QByteArray cn = aCommonName.left(64).toUtf8();
  X509_NAME* name = X509_get_subject_name(cert.p);
  // The chain stops at the first step that fails. Signing comes last because the signature covers
  // everything set before it; issuer and subject are the same name.
  const bool made =
      bn.p && X509_set_version(cert.p, 2) == 1 && BN_to_ASN1_INTEGER(bn.p, X509_get_serialNumber(cert.p)) &&
      X509_gmtime_adj(X509_getm_notBefore(cert.p), -24 * 3600) &&
      // RFC 5280's "no well-defined expiration date".
      ASN1_TIME_set_string(X509_getm_notAfter(cert.p), "99991231235959Z") == 1 &&
      X509_set_pubkey(cert.p, key.p) == 1 &&
      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()),
                                 static_cast<int>(cn.size()), -1, 0) == 1 &&
      X509_set_issuer_name(cert.p, name) == 1 && X509_sign(cert.p, key.p, EVP_sha256()) > 0;
  if (!made) throw EXqvRoTlsError(OpenSslError("Cannot make a certificate"));
  TBio mem(BIO_new(BIO_s_mem()));
  if (!mem.p || PEM_write_bio_PrivateKey(mem.p, key.p, nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
      PEM_write_bio_X509(mem.p, cert.p) != 1)
    throw EXqvRoTlsError(OpenSslError("Cannot write the certificate"));
  char* data = nullptr;
  const long n = BIO_get_mem_data(mem.p, &data);
  TXqvRoTlsIdentity r;
  r.Pem = QByteArray(data, static_cast<qsizetype>(n));
  // data points into the BIO's own memory, not a copy, so this wipes the private key there before
  // the BIO is freed. The result keeps its copy.
  OPENSSL_cleanse(data, static_cast<size_t>(n));
  return r;
}

// A SHA-256 of 32 bytes gives 43 base64 characters without padding, so a fingerprint is 50
// characters long with its prefix.
QString XqvRoCertificateFingerprint(const QByteArray& aDer) {
  return QStringLiteral("SHA256:") +
         QString::fromLatin1(
             QCryptographicHash::hash(aDer, QCryptographicHash::Sha256).toBase64(QByteArray::OmitTrailingEquals));
}

// ---- contexts ----

std::shared_ptr<TXqvRoTlsContext> TXqvRoTlsContext::Server(const TXqvRoTlsIdentity& anIdentity) {
  TCtx ctx(SSL_CTX_new(TLS_server_method()));
  if (!ctx.p) throw EXqvRoTlsError(OpenSslError("Cannot set up TLS"));
  CommonSetup(ctx.p);
  // The key and the certificate are looked for each from the start: they may
  // come in either order.
  TBio keyIn(BIO_new_mem_buf(anIdentity.Pem.constData(), static_cast<int>(anIdentity.Pem.size())));
  TBio certIn(BIO_new_mem_buf(anIdentity.Pem.constData(), static_cast<int>(anIdentity.Pem.size())));
  TKey key(keyIn.p ? PEM_read_bio_PrivateKey(keyIn.p, nullptr, nullptr, nullptr) : nullptr);
  if (!key.p) throw EXqvRoTlsError(OpenSslError("It holds no private key"));
  TCert cert(certIn.p ? PEM_read_bio_X509(certIn.p, nullptr, nullptr, nullptr) : nullptr);
  if (!cert.p) throw EXqvRoTlsError(OpenSslError("It holds no certificate"));
  // The context takes its own references, so key and cert may still free theirs on return.
  if (SSL_CTX_use_certificate(ctx.p, cert.p) != 1 || SSL_CTX_use_PrivateKey(ctx.p, key.p) != 1 ||
      SSL_CTX_check_private_key(ctx.p) != 1)
    throw EXqvRoTlsError(OpenSslError("Its key and its certificate do not belong together"));
  std::shared_ptr<TXqvRoTlsContext> r(new TXqvRoTlsContext(ctx.release(), true));
  r->FFingerprint = XqvRoCertificateFingerprint(DerOf(cert.p));
  return r;
}

std::shared_ptr<TXqvRoTlsContext> TXqvRoTlsContext::Client() {
  TCtx ctx(SSL_CTX_new(TLS_client_method()));
  if (!ctx.p) throw EXqvRoTlsError(OpenSslError("Cannot set up TLS"));
  CommonSetup(ctx.p);
  // The certificate is judged by its pinned fingerprint, not by an authority.
  SSL_CTX_set_verify(ctx.p, SSL_VERIFY_NONE, nullptr);
  return std::shared_ptr<TXqvRoTlsContext>(new TXqvRoTlsContext(ctx.release(), false));
}

TXqvRoTlsContext::~TXqvRoTlsContext() { SSL_CTX_free(FCtx); }

// ---- streams ----

TXqvRoTlsStream::TXqvRoTlsStream(int aFd, std::shared_ptr<TXqvRoTlsContext> aContext)
    : FFd(aFd), FContext(std::move(aContext)), FIo(std::make_unique<TIo>()) {
  ::fcntl(FFd, F_SETFL, ::fcntl(FFd, F_GETFL) | O_NONBLOCK);
  FIo->Fd = FFd;
  FSsl = SSL_new(FContext->Handle());
  BIO* bio = FSsl ? BIO_new(TIo::Method()) : nullptr;
  // The constructor does not throw: without an FSsl, Run answers ECONNABORTED and ErrorText gives
  // the reason.
  if (!bio) {
    FError = OpenSslError("Cannot set up TLS");
    return;
  }
  BIO_set_data(bio, FIo.get());
  // Passing the same BIO for both directions hands over a single reference; SSL_free releases it.
  SSL_set_bio(FSsl, bio, bio);
  if (FContext->IsServer())
    SSL_set_accept_state(FSsl);
  else
    SSL_set_connect_state(FSsl);
}

TXqvRoTlsStream::~TXqvRoTlsStream() {
  // FSsl goes first, while the FIo its BIO points to and the socket still exist. No other thread
  // may be in the stream by now.
  if (FSsl) SSL_free(FSsl);
  ::close(FFd);
}

namespace {
// Waits until the socket is ready for aEvents or the deadline passes.
int WaitFor(int aFd, short aEvents, const TXqvRoTlsStream::TDeadline& aDeadline) {
  // The time left is worked out anew each round, so interrupted polls do not extend the deadline.
  for (;;) {
    int timeout = -1;
    if (aDeadline) {
      // Rounded up: 0.3 ms left polls for 1 ms, where rounding down would give 0 and report a
      // timeout early.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(*aDeadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return ETIMEDOUT;
      timeout = static_cast<int>(std::min<long long>(left, INT_MAX));
    }
    pollfd p{aFd, aEvents, 0};
    const int k = ::poll(&p, 1, timeout);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return errno;
    // A hang-up or socket error also counts as ready; the next OpenSSL call then meets the cause.
    if (k > 0) return 0;
  }
}
}  // namespace

// aCall runs under the lock and returns 1 when it is done, 0 when it made
// progress and must run again, or else the (non-positive) result of the
// OpenSSL call that failed.
template <class F>
int TXqvRoTlsStream::Run(F&& aCall, TDeadline aDeadline) {
  if (!FSsl) return ECONNABORTED;
  for (;;) {
    short wait = 0;
    {
      std::lock_guard<std::mutex> g(FLock);
      // SSL_get_error also looks at this thread's error queue, where a leftover entry would turn a
      // plain retry into a failure.
      ERR_clear_error();
      FIo->Errno = 0;
      const int r = aCall();
      if (r == 1) return 0;
      // Leaves the lock's scope before the next call, giving the other thread a chance to take it.
      if (r == 0) continue;
      // The wait follows what OpenSSL asks for, not the caller's direction: a read may have to
      // wait for POLLOUT and a write for POLLIN.
      switch (SSL_get_error(FSsl, 0)) {
        case SSL_ERROR_WANT_READ: wait = POLLIN; break;
        case SSL_ERROR_WANT_WRITE: wait = POLLOUT; break;
        case SSL_ERROR_ZERO_RETURN: return ECONNRESET;
        case SSL_ERROR_SYSCALL: return FIo->Errno != 0 ? FIo->Errno : ECONNRESET;
        default:
          if (FIo->Eof) return ECONNRESET;
          if (FIo->Errno != 0) return FIo->Errno;
          FError = OpenSslError("TLS failure");
          return ECONNABORTED;
      }
    }
    // Polling under FLock would keep a writer out for as long as the reader waits for data.
    if (const int e = WaitFor(FFd, wait, aDeadline)) return e;
  }
}

int TXqvRoTlsStream::Handshake(TDeadline aDeadline) {
  return Run([this] { return SSL_do_handshake(FSsl) == 1 ? 1 : -1; }, aDeadline);
}

// Moves all aSize bytes with aIo (SSL_read_ex or SSL_write_ex), in as many
// calls as the socket needs.
template <class P, class F>
int TXqvRoTlsStream::Transfer(P aData, size_t aSize, F aIo, TDeadline aDeadline) {
  // The lambda changes aData and aSize by reference, so progress survives each retry. Writing
  // 40000 bytes takes records of 16384, 16384 and 7232 bytes: the first two return 0 to run again,
  // the last returns 1.
  return Run(
      [&] {
        if (aSize == 0) return 1;
        size_t done = 0;
        if (aIo(FSsl, aData, aSize, &done) != 1) return -1;
        aData += done;
        aSize -= done;
        return aSize == 0 ? 1 : 0;
      },
      aDeadline);
}

int TXqvRoTlsStream::ReadAll(char* aData, size_t aSize, TDeadline aDeadline) {
  return Transfer(aData, aSize, &SSL_read_ex, aDeadline);
}

int TXqvRoTlsStream::WriteAll(const char* aData, size_t aSize, TDeadline aDeadline) {
  // Run releases FLock between records, so only this lock keeps two messages from mixing. It is
  // taken before FLock. ReadAll has no counterpart and relies on a single reader.
  std::lock_guard<std::mutex> w(FWriteLock);
  return Transfer(aData, aSize, &SSL_write_ex, aDeadline);
}

// Needs no lock, as it leaves FSsl alone. The descriptor stays open until the destructor, so its
// number cannot be reused while a thread still polls it.
void TXqvRoTlsStream::Shutdown() { ::shutdown(FFd, SHUT_RDWR); }

QString TXqvRoTlsStream::PeerFingerprint() const {
  std::lock_guard<std::mutex> g(FLock);
  // The certificate is borrowed from FSsl without a reference, so it is encoded while the lock is
  // held.
  X509* cert = FSsl ? SSL_get0_peer_certificate(FSsl) : nullptr;
  return cert ? XqvRoCertificateFingerprint(DerOf(cert)) : QString();
}

QString TXqvRoTlsStream::ErrorText() const {
  std::lock_guard<std::mutex> g(FLock);
  return FError;
}
