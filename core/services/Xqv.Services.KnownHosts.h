#pragma once
// The servers met so far and the fingerprints they showed (the SFTP host
// keys of the upload actions, the certificates of network project servers):
// a text file, one line per server, "<server> <fingerprint>" ("<host>:<port>
// SHA256:<base64>"); blank lines and lines starting with "#" are skipped. A
// server is recorded the first time it is met; one that later shows another
// fingerprint is refused until its line is removed.
#include <QString>

enum class TXqvKnownHostCheck {
  khRecorded,     // first contact: recorded now
  khMatched,      // the recorded fingerprint
  khChanged,      // another fingerprint than the recorded one
  khNotRecorded,  // first contact, but the file cannot be written
};

struct TXqvKnownHostResult {
  TXqvKnownHostCheck Check = TXqvKnownHostCheck::khNotRecorded;
  QString Recorded;  // the fingerprint on record (khMatched, khChanged)
};

// Looks aServer up in aFile and records aFingerprint for a server met for
// the first time (the file is written whole, owner-only, its folder made
// when missing).
TXqvKnownHostResult XqvCheckKnownHost(const QString& aFile, const QString& aServer, const QString& aFingerprint);
