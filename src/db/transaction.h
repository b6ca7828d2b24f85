#pragma once
#include "db/connection.h"

namespace qinghe {

// An open transaction; rolls back on destruction unless committed.
class Transaction {
 public:
  // BEGIN DEFERRED: no lock until the first read, the write lock at the first
  // write. REQUIRES: no transaction is open on `connection` (SQLite does not
  // nest them: a second BEGIN fails with Db), and it outlives the Transaction.
  static Result<Transaction> begin(Connection& connection);
  // BEGIN IMMEDIATE: the write lock at once (waiting out the busy timeout), so
  // that what the transaction reads cannot change before it writes. For every
  // read-then-write that another process may run at the same time (a next
  // number, a state checked before rows depend on it). Same REQUIRES as begin().
  static Result<Transaction> begin_immediate(Connection& connection);
  Transaction(Transaction&& other) noexcept : connection_(std::exchange(other.connection_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();
  // A failed COMMIT rolls back. REQUIRES: not called before on this Transaction.
  Status commit();

 private:
  explicit Transaction(Connection& connection) : connection_(&connection) {}
  Connection* connection_;
};

}  // namespace qinghe
