/*
 * Gives the benchmark pairs their shared helpers: statement steps and reads that end the run on
 * any SQL failure, a floor that copies row texts into one reply, and the registration of each
 * pair. register_command_pair times a command through handle_command on the run's workspace copy.
 * It then registers the raw SQL side and, when given, the reference side, and each of these opens
 * its own connection every iteration. The side connection is opened once, on first use, and stays
 * open for the whole run.
 */
#include "support/command_pairs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "commands/handle_command.h"
#include "db/workspace_db.h"
#include "support/bench_workspace.h"

namespace qinghe::bench {

Statement prepare_or_die(Connection& db, std::string_view sql) {
  auto statement = db.prepare(sql);
  if (!statement) {
    // The SQL is printed by its length with %.*s, since a string_view need not end in a null.
    std::fprintf(stderr, "bench: %s\n%.*s\n", statement.error().display_text().c_str(), static_cast<int>(sql.size()),
                 sql.data());
    std::abort();
  }
  return std::move(*statement);
}

void read_rows_by_id(Connection& db, std::string_view sql, std::string_view id) {
  Statement statement = prepare_or_die(db, sql);
  statement.bind(1, id);
  read_all_rows(statement);
}

void run_or_die(Statement& statement) {
  if (auto ran = statement.run(); !ran) {
    std::fprintf(stderr, "bench: %s\n", ran.error().display_text().c_str());
    std::abort();
  }
}

Connection& side_connection() {
  // The static lambda runs on the first call only; a failed open aborts without a message.
  static Connection db = [] {
    auto opened = open_workspace_db(bench_workspace().root);
    if (!opened) std::abort();
    return std::move(*opened);
  }();
  return db;
}

bool step_or_die(Statement& statement) {
  auto more = statement.step();
  if (!more) {
    std::fprintf(stderr, "bench: %s\n", more.error().display_text().c_str());
    std::abort();
  }
  return *more;
}

bool read_one_row(Statement& statement) {
  if (!step_or_die(statement)) return false;
  sqlite3_stmt* raw = statement.handle();
  const int columns = sqlite3_column_count(raw);
  for (int column = 0; column < columns; ++column) {
    // Only integer columns are read as integers; reals, blobs and nulls take the text path, and a
    // null becomes an empty copy.
    if (sqlite3_column_type(raw, column) == SQLITE_INTEGER) {
      benchmark::DoNotOptimize(sqlite3_column_int64(raw, column));
    } else {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, column));
      // The length comes after sqlite3_column_text, so it measures the text form, and any embedded
      // nulls are kept.
      std::string copy(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(raw, column)));
      benchmark::DoNotOptimize(copy.data());
    }
  }
  return true;
}

void read_all_rows(Statement& statement) {
  // The body stays empty because read_one_row does the reading; the loop stops at its first false.
  while (read_one_row(statement)) {
  }
}

void ReplyFloor::row(Statement& statement) {
  sqlite3_stmt* raw = statement.handle();
  const int columns = sqlite3_column_count(raw);
  for (int column = 0; column < columns; ++column) {
    if (sqlite3_column_type(raw, column) == SQLITE_INTEGER) {
      integer(sqlite3_column_int64(raw, column));
    } else {
      const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(raw, column));
      text(std::string_view(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(raw, column))));
    }
  }
}

void ReplyFloor::finish() { benchmark::DoNotOptimize(reply_.text().data()); }

void write_all_rows(Statement& statement, ReplyFloor& reply) {
  while (step_or_die(statement)) reply.row(statement);
}

namespace {

void register_sql(const std::string& name, std::function<void(Connection&)> run) {
  benchmark::RegisterBenchmark(name.c_str(), [run](benchmark::State& state) {
    // This runs before the timed loop, so making the copy on first use is never measured.
    const std::string root = bench_workspace().root;
    for (auto _ : state) {
      // Opening and closing a connection falls inside every timed iteration, just as for the
      // command.
      auto db = open_workspace_db(root);
      if (!db) std::abort();
      run(*db);
    }
  })->Unit(benchmark::kMillisecond);
}

}  // namespace

void register_command_pair(const std::string& label, std::function<CommandCall()> make_call,
                           std::function<void(Connection&)> raw, std::function<void(Connection&)> reference) {
  benchmark::RegisterBenchmark(("command/" + label).c_str(), [make_call](benchmark::State& state) {
    const WorkspaceState workspace{bench_workspace().root};
    for (auto _ : state) {
      // make_call is timed too, so setup it does, such as task_confirm's make_candidate, must be
      // repeated inside the raw side.
      const CommandCall call = make_call();
      const std::optional<Answer> answer = handle_command(call.name, call.arguments_json, &workspace);
      if (!answer) std::abort();
      if (answer->kind != Answer::Kind::Value) {
        std::fprintf(stderr, "bench: %s failed: %s\n", call.name.c_str(), answer->text.c_str());
        std::abort();
      }
      benchmark::DoNotOptimize(answer->text.data());
    }
  })->Unit(benchmark::kMillisecond);
  register_sql("sql/" + label, std::move(raw));
  // An empty reference function registers no reference benchmark.
  if (reference) register_sql("reference/" + label, std::move(reference));
}

}  // namespace qinghe::bench
