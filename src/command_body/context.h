#pragma once
// What a command body is given besides its arguments. A body names what it
// needs by the type of its first parameter, and the command table reads the
// same type to decide what the frame prepares: a body that takes a
// WorkspaceContext has no db() to call, so asking for a connection the frame
// does not open cannot compile.
//
// A context only refers to what the frame owns; it lives for one body call.

#include <string>

#include "db/connection.h"

namespace qinghe {

// No workspace and no connection (material_preview).
struct NoContext {};

// The workspace root, without a connection (workspace_open).
class WorkspaceContext {
 public:
  explicit WorkspaceContext(const std::string& root) : root_(root) {}

  const std::string& root() const { return root_; }

 private:
  const std::string& root_;
};

// The workspace root and the command's one connection (every other command).
// The frame closes the connection when the body returns.
class DatabaseContext : public WorkspaceContext {
 public:
  DatabaseContext(const std::string& root, Connection& db) : WorkspaceContext(root), db_(db) {}

  Connection& db() const { return db_; }

 private:
  Connection& db_;
};

}  // namespace qinghe
