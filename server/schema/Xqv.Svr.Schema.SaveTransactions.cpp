/*
 * Keeps one record a session for the save it has begun and ties it to the transaction on its
 * project's connection. The public methods take the mutex, which is not recursive, so the Locked
 * helpers expect it to be held already. Ended clients and sessions only set marks; the rollback
 * follows when a later request settles the records, before it looks at its own. A lost save keeps
 * its record, so the session's later writes and its commit are refused until that record is
 * removed.
 */
#include "Xqv.Svr.Schema.SaveTransactions.h"

#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.SysUtils.h"

namespace {
[[noreturn]] void RaiseLost() {
  throw Exception(XqvTr("The save was interrupted before it ended; nothing of it was stored. Please save again."));
}
[[noreturn]] void RaiseBusy() {
  throw Exception(XqvTr("The project is being saved by another session. Please try again when that save has ended."));
}
}  // namespace

// The weak pointer does not keep a connection open, so a closed project shows here as a dead save.
bool TXqvSvrSaveTransactions::Alive(const TSave& aSave) {
  const std::shared_ptr<TXqvSqlConnection> c = aSave.Connection.lock();
  return c && c->Connected() && c->InTransaction();
}

void TXqvSvrSaveTransactions::RollbackQuietly(const TSave& aSave) {
  if (!Alive(aSave)) return;
  try {
    aSave.Connection.lock()->Rollback();
  } catch (...) {
    // A rollback that fails leaves the transaction to the connection's close.
  }
}

void TXqvSvrSaveTransactions::SettleLocked() {
  for (auto it = FSaves.begin(); it != FSaves.end();) {
    TSave& s = it->second;
    if (s.Abandoned) {
      // A save already lost is not rolled back: a transaction now running on its connection may
      // belong to another session.
      if (!s.Lost) RollbackQuietly(s);
      if (s.Forget) {
        it = FSaves.erase(it);
        continue;
      }
      // A client that dropped may return, so its record stays as lost and its next write or commit
      // raises. Clearing the mark keeps this from being repeated.
      s.Lost = true;
      s.Abandoned = false;
    }
    // Checked at every request, before the connection can start another
    // transaction that would look like this one.
    if (!s.Lost && !Alive(s)) s.Lost = true;
    ++it;
  }
}

void TXqvSvrSaveTransactions::Settle() {
  std::lock_guard<std::mutex> g(FLock);
  SettleLocked();
}

void TXqvSvrSaveTransactions::Begin(const QUuid& aOwner, const std::shared_ptr<TXqvSqlConnection>& aConnection) {
  std::lock_guard<std::mutex> g(FLock);
  SettleLocked();
  auto own = FSaves.find(aOwner);
  if (own != FSaves.end()) {
    // The session's previous save never ended: it goes, unstored.
    if (!own->second.Lost) RollbackQuietly(own->second);
    FSaves.erase(own);
  }
  // The session's own record is gone by now, so a match is another owner's. Lost saves do not
  // block the connection.
  for (const auto& [owner, save] : FSaves)
    if (!save.Lost && save.Connection.lock() == aConnection) RaiseBusy();
  // Catches a transaction that no record accounts for; joining it would mix its changes with the
  // save.
  if (aConnection->InTransaction()) RaiseBusy();
  aConnection->StartTransaction();
  FSaves[aOwner] = TSave{aConnection, false, false, false};
}

void TXqvSvrSaveTransactions::Commit(const QUuid& aOwner) {
  std::lock_guard<std::mutex> g(FLock);
  SettleLocked();
  auto own = FSaves.find(aOwner);
  if (own == FSaves.end()) throw Exception(XqvTr("There is no save to end."));
  const TSave save = own->second;
  // The record goes before the outcome is known: a lost save or failed commit ends here too, and
  // the session can begin anew.
  FSaves.erase(own);
  if (save.Lost) RaiseLost();
  // Not null: SettleLocked has just marked saves with a dead connection as lost, and those were
  // refused above.
  const std::shared_ptr<TXqvSqlConnection> c = save.Connection.lock();
  try {
    c->Commit();
  } catch (...) {
    RollbackQuietly(save);
    throw;
  }
}

void TXqvSvrSaveTransactions::Rollback(const QUuid& aOwner) {
  std::lock_guard<std::mutex> g(FLock);
  SettleLocked();
  auto own = FSaves.find(aOwner);
  if (own == FSaves.end()) return;
  const TSave save = own->second;
  FSaves.erase(own);
  if (!save.Lost) RollbackQuietly(save);
}

void TXqvSvrSaveTransactions::CheckLocked(const QUuid& aOwner, const TXqvSqlConnection& aConnection, bool aOwnSave) {
  SettleLocked();
  for (auto& [owner, save] : FSaves) {
    const bool here = save.Connection.lock().get() == &aConnection;
    if (owner == aOwner) {
      // CheckNoOtherSave passes false, so the caller's own save, lost or open, does not stop it.
      if (!aOwnSave) continue;
      // The session's own save must still be the transaction it writes into.
      if (!save.Lost && !here) save.Lost = true;
      if (save.Lost) RaiseLost();
    } else if (here && !save.Lost) {
      RaiseBusy();
    }
  }
}

void TXqvSvrSaveTransactions::CheckWrite(const QUuid& aOwner, const TXqvSqlConnection& aConnection) {
  std::lock_guard<std::mutex> g(FLock);
  CheckLocked(aOwner, aConnection, true);
}

void TXqvSvrSaveTransactions::CheckNoOtherSave(const QUuid& aOwner, const TXqvSqlConnection& aConnection) {
  std::lock_guard<std::mutex> g(FLock);
  CheckLocked(aOwner, aConnection, false);
}

void TXqvSvrSaveTransactions::Lose(const QUuid& aOwner) {
  std::lock_guard<std::mutex> g(FLock);
  auto own = FSaves.find(aOwner);
  // An abandoned save is left to the next Settle.
  if (own == FSaves.end() || own->second.Lost || own->second.Abandoned) return;
  // Rolled back at once, because the connection stays in use by others and the open transaction
  // would block them.
  RollbackQuietly(own->second);
  own->second.Lost = true;
}

void TXqvSvrSaveTransactions::Abandon(const QUuid& aOwner, bool aSessionEnded) {
  std::lock_guard<std::mutex> g(FLock);
  auto own = FSaves.find(aOwner);
  if (own == FSaves.end()) return;
  own->second.Abandoned = true;
  // Set but not cleared here, so a lost connection reported after the session's end does not bring
  // the record back.
  if (aSessionEnded) own->second.Forget = true;
}

bool TXqvSvrSaveTransactions::IsOpen(const QUuid& aOwner) const {
  std::lock_guard<std::mutex> g(FLock);
  auto own = FSaves.find(aOwner);
  return own != FSaves.end() && !own->second.Lost && !own->second.Abandoned && Alive(own->second);
}
