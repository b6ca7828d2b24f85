#pragma once
#include "db/connection.h"

namespace qinghe {

// BEGIN DEFERRED on construction; rolls back on destruction unless committed.
class Transaction {
 public:
  // REQUIRES: no transaction is open on `connection` (SQLite does not nest
  // them: a second BEGIN fails with Db), and it outlives the Transaction.
  static Result<Transaction> begin(Connection& connection);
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
