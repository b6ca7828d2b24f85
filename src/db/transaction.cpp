/*
 * Starts a transaction with BEGIN DEFERRED or BEGIN IMMEDIATE and holds the connection. commit()
 * detaches the connection before COMMIT, so the destructor rolls back only a Transaction that is
 * neither committed nor moved from.
 */
#include "db/transaction.h"

namespace qinghe {

Result<Transaction> Transaction::begin(Connection& connection) {
  TRY(connection.execute("BEGIN DEFERRED"));
  return Transaction(connection);
}

Result<Transaction> Transaction::begin_immediate(Connection& connection) {
  TRY(connection.execute("BEGIN IMMEDIATE"));
  return Transaction(connection);
}

Status Transaction::commit() {
  // Cleared first so that, even when COMMIT fails, the destructor sends no second ROLLBACK.
  Connection* connection = std::exchange(connection_, nullptr);
  if (auto status = connection->execute("COMMIT"); !status) {
    (void)connection->execute("ROLLBACK");  // a failed COMMIT may leave the transaction open
    return status;
  }
  return {};
}

Transaction::~Transaction() {
  if (connection_) (void)connection_->execute("ROLLBACK");
}

}  // namespace qinghe
