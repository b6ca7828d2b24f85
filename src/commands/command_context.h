#pragma once
// What a command body receives from the frame: the workspace state, its
// decoded arguments in command-table order, and the one connection.

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "commands/records.h"
#include "commands/workspace_state.h"
#include "db/connection.h"

namespace qinghe {

using ArgumentValue =
    std::variant<std::string, std::vector<std::string>, CaseFilter, CaseInput, PartyInput, EventFilter, EventInput,
                 WorkRecordInput, TaskFilter, TaskInput, MaterialArchiveInput, MaterialFilter, ReportPreviewInput,
                 ReportSaveInput>;

class CommandContext {
 public:
  CommandContext(const WorkspaceState* state, std::vector<ArgumentValue> arguments, Connection* connection)
      : state_(state), arguments_(std::move(arguments)), connection_(connection) {}

  const std::string& root() const { return state_->root; }
  Connection& db() const { return *connection_; }

  // The argument at `index`, of the kind the command table declares for it.
  const std::string& text(std::size_t index) const { return std::get<std::string>(arguments_[index]); }
  const std::vector<std::string>& texts(std::size_t index) const {
    return std::get<std::vector<std::string>>(arguments_[index]);
  }
  template <class Record>
  const Record& record(std::size_t index) const {
    return std::get<Record>(arguments_[index]);
  }

 private:
  const WorkspaceState* state_;
  std::vector<ArgumentValue> arguments_;
  Connection* connection_;
};

}  // namespace qinghe
