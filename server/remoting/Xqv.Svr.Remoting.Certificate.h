#pragma once
// The network server's own key and certificate: one PEM file,
// "ServerCertificate.pem" beside the settings file unless the server is
// given another path, readable by its owner only. The server makes it (a
// self-signed certificate) the first time it starts; clients pin its
// fingerprint, so it is never replaced by the server itself.
#include <QString>

#include "Xqv.Ro.Tls.h"

// "ServerCertificate.pem" in the folder of the settings file.
QString XqvSvrDefaultCertificatePath();

struct TXqvSvrCertificate {
  TXqvRoTlsIdentity Identity;
  bool Created = false;  // made and written just now
};

// The identity in aPath, or a new one written there (mode 0600, its folder
// made when missing) when no file of that name exists. Raises EXqvRoTlsError
// naming the file when it exists but cannot be used (a link, no regular
// file, readable by group or others, no key and certificate in it), or when
// a new one cannot be written: an existing file is never replaced.
TXqvSvrCertificate XqvSvrLoadOrCreateCertificate(const QString& aPath);
