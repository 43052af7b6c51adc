#pragma once
// The save transactions of the project-data service. The program saves in
// several calls: the table changes, then each content. Between BeginSave and
// CommitSave all of a session's writes form one database transaction on its
// project's connection, so a save that is cut off at any moment (the server
// killed, the client gone, a failed step) leaves the file as it was before
// the save or as it is after it, never half of it.
//
// A save ends by CommitSave, by RollbackSave, by the next BeginSave of the
// same session (which rolls the unfinished one back), or when its session or
// client connection ends (rolled back at the next request; after a lost
// connection the save counts as lost for its client, see below). While a
// session's save is open, the writes of other sessions to the same project
// are refused: they would join, and could be rolled back with, a
// transaction that is not theirs. A save whose transaction is gone before it
// is committed (its connection was closed, or the engine rolled it back
// after an error) is lost: its session's writes and its commit are refused
// until the session ends it, so the rest of a save is never stored alone.
#include <QString>
#include <QUuid>

#include <map>
#include <memory>
#include <mutex>

class TXqvSqlConnection;

class TXqvSvrSaveTransactions {
 public:
  // Rolls back the saves of ended owners and marks lost saves; every other
  // operation does this first.
  void Settle();
  // Starts aOwner's save on aConnection. An unfinished save of aOwner is
  // rolled back first; an open save of another owner on the same connection
  // refuses the start.
  void Begin(const QUuid& aOwner, const std::shared_ptr<TXqvSqlConnection>& aConnection);
  // Commits aOwner's save; raises when there is none or it was lost (then
  // nothing of it is stored). A failed commit is rolled back.
  void Commit(const QUuid& aOwner);
  // Rolls aOwner's save back; nothing happens when there is none.
  void Rollback(const QUuid& aOwner);
  // Before aOwner writes through aConnection: refuses while another owner's
  // save is open on it, and while aOwner's own save is lost.
  void CheckWrite(const QUuid& aOwner, const TXqvSqlConnection& aConnection);
  // Refuses while an owner other than aOwner has a save open on aConnection.
  void CheckNoOtherSave(const QUuid& aOwner, const TXqvSqlConnection& aConnection);
  // aOwner lets go of the project its save is in, which stays open for
  // others: the save is rolled back now and counts as lost.
  void Lose(const QUuid& aOwner);
  // aOwner's connection (aSessionEnded false) or session ended. Safe from
  // any thread: the save is only marked here and rolled back by the next
  // Settle. A client whose connection ended may come back with the same
  // session: its save is then lost, not forgotten, so that the rest of it is
  // refused; an ended session's save is forgotten.
  void Abandon(const QUuid& aOwner, bool aSessionEnded);
  bool IsOpen(const QUuid& aOwner) const;

 private:
  struct TSave {
    std::weak_ptr<TXqvSqlConnection> Connection;
    bool Lost = false;
    bool Abandoned = false;
    bool Forget = false;  // abandoned with its session
  };
  static bool Alive(const TSave& aSave);
  static void RollbackQuietly(const TSave& aSave);
  void SettleLocked();
  void CheckLocked(const QUuid& aOwner, const TXqvSqlConnection& aConnection, bool aOwnSave);

  mutable std::mutex FLock;
  std::map<QUuid, TSave> FSaves;
};
