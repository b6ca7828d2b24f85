// Cases and parties: the list of all cases with their figures, a search, one
// case detail, and each write followed by the detail it answers.

#include <atomic>
#include <cstdlib>
#include <string>

#include "db/transaction.h"
#include "db/workspace_db.h"
#include "ledger/case_list.h"
#include "ledger/ledger_sql.h"
#include "support/bench_workspace.h"
#include "support/command_pairs.h"
#include "util/ids.h"
#include "util/text.h"
#include "util/time.h"

namespace qinghe::bench {
namespace {

constexpr const char* kCreatedTitle = "基准新建案件";

// What every case command answers with: the case, its parties, its figures.
void read_case_detail(Connection& db, const std::string& case_id) {
  for (const std::string_view sql :
       {std::string_view(kLoadCaseSql), std::string_view(kCasePartiesSql), kCaseFiguresSql})
    read_rows_by_id(db, sql, case_id);
}

// The case ids in turn, each side with its own counter.
const std::string& next_case(std::atomic<std::size_t>& counter, std::size_t stride = 1) {
  const auto& ids = bench_workspace().case_ids;
  return ids[(counter++ * stride) % ids.size()];
}

// Updates rewrite the master data and parties of a few cases only (from the
// fourth on, away from the cases that other benchmarks list), so that the
// searches and reports keep meeting the data as it was generated.
constexpr std::size_t kUpdatedCases = 50;
std::size_t updated_case_index(std::atomic<std::size_t>& counter) {
  const std::size_t count = bench_workspace().case_ids.size();
  return std::min(count - 1, 3 + counter++ % kUpdatedCases);
}

// The generator archives every tenth case (index 9, 19, …): archiving those
// and restoring the others changes no status, only updatedAt.
const std::string& archived_case(std::atomic<std::size_t>& counter) {
  const auto& ids = bench_workspace().case_ids;
  const std::size_t tenths = std::max<std::size_t>(1, ids.size() / 10);
  return ids[std::min(ids.size() - 1, (counter++ % tenths) * 10 + 9)];
}
const std::string& active_case(std::atomic<std::size_t>& counter) {
  const auto& ids = bench_workspace().case_ids;
  return ids[(counter++ * 10) % ids.size()];
}

// The list's statement as the command runs it for `filter`, or its
// reference form, every row read.
void list_raw(Connection& db, const CaseFilter& filter) {
  Statement statement = prepare_or_die(db, list_cases_sql(filter));
  bind_case_list(statement, filter);
  read_all_rows(statement);
}
void list_reference(Connection& db, const CaseFilter& filter) {
  const std::string_view query = trim_view(filter.query);
  Statement statement = prepare_or_die(db, kListCasesSql);
  statement.bind(":include_archived", filter.include_archived ? 1 : 0)
      .bind(":stage", trim_view(filter.stage))
      .bind(":query", query)
      .bind(":like", case_search_pattern(query));
  read_all_rows(statement);
}

// The search for one person's name, which lists a few dozen cases at scale 1.
constexpr std::string_view kOneName = "张伟";

std::string case_input_json(std::string_view title) {
  return format_text(
      R"({"title":"{}","caseNumber":"（2025）京0105民初1号","cause":"买卖合同纠纷","stage":"一审",)"
      R"("representation":"代理原告","clientName":"张三","opponentName":"李四","court":"北京市朝阳区人民法院",)"
      R"("lawyer":"苏言川","amountCents":12345600,"commissionedOn":"2025-03-05","summary":"委托人要求追回货款。"})",
      {title});
}

void bind_case_input(Statement& statement, std::string_view title) {
  statement.bind(2, title)
      .bind(3, "（2025）京0105民初1号")
      .bind(4, "买卖合同纠纷")
      .bind(5, "一审")
      .bind(6, "代理原告")
      .bind(7, "张三")
      .bind(8, "李四")
      .bind(9, "北京市朝阳区人民法院")
      .bind(10, "苏言川")
      .bind(11, std::int64_t{12345600})
      .bind(12, "2025-03-05")
      .bind(13, "委托人要求追回货款。");
}

const bool registered = [] {
  // The whole list and a search of one character (about a tenth of the cases)
  // without their reference form: counting each case's open tasks through
  // the (status, due_at) index, as SQLite plans the reference form in a
  // workspace without statistics, takes minutes for a few thousand cases.
  // The search of one name below shows it in seconds.
  register_command_pair(
      format_text("case_list all {} with figures", {count_text(generated_counts().cases)}),
      [] {
        return CommandCall{"case_list", R"({"filter":{"includeArchived":true}})"};
      },
      [](Connection& db) {
        list_raw(db, {"", "", true});
      });
  register_command_pair(
      format_text("case_list active {} with figures", {count_text(generated_counts().active_cases)}),
      [] {
        return CommandCall{"case_list", R"({"filter":{}})"};
      },
      [](Connection& db) { list_raw(db, {}); });
  register_command_pair(
      "case_list search active",
      [] {
        return CommandCall{"case_list", R"({"filter":{"query":"张"}})"};
      },
      [](Connection& db) {
        list_raw(db, {"张", "", false});
      });
  register_command_pair(
      "case_list search one name",
      [] {
        return CommandCall{"case_list", format_text(R"({"filter":{"query":"{}"}})", {kOneName})};
      },
      [](Connection& db) {
        list_raw(db, {std::string(kOneName), "", false});
      },
      [](Connection& db) {
        list_reference(db, {std::string(kOneName), "", false});
      });

  static std::atomic<std::size_t> get_command{0}, get_raw{0};
  register_command_pair(
      "case_get",
      [] {
        return CommandCall{"case_get", format_text(R"({"caseId":"{}"})", {next_case(get_command, 7)})};
      },
      [](Connection& db) { read_case_detail(db, next_case(get_raw, 7)); });

  register_command_pair(
      "case_create",
      [] {
        return CommandCall{"case_create", R"({"input":)" + case_input_json(kCreatedTitle) + "}"};
      },
      [](Connection& db) {
        const std::string id = new_id();
        const std::string now = now_timestamp();
        {
          Transaction transaction = Transaction::begin(db).value();
          Statement insert = prepare_or_die(db, kInsertCaseSql);
          insert.bind(1, id).bind(14, now);
          bind_case_input(insert, kCreatedTitle);
          run_or_die(insert);
          Statement party = prepare_or_die(db, kInsertCasePartySql);
          party.bind(1, new_id()).bind(2, id).bind(3, "张三").bind(4, "client").bind(5, now);
          run_or_die(party);
          party.bind(1, new_id()).bind(2, id).bind(3, "李四").bind(4, "opponent").bind(5, now);
          run_or_die(party);
          if (!transaction.commit()) std::abort();
        }
        read_case_detail(db, id);
      });

  static std::atomic<std::size_t> update_command{0}, update_raw{0};
  register_command_pair(
      "case_update",
      [] {
        return CommandCall{"case_update", format_text(R"({"caseId":"{}","input":{}})",
                                                      {bench_workspace().case_ids[updated_case_index(update_command)],
                                                       case_input_json("张三诉李四买卖合同纠纷")})};
      },
      [](Connection& db) {
        const std::string& id = bench_workspace().case_ids[updated_case_index(update_raw)];
        read_rows_by_id(db, kLoadCaseSql, id);
        Statement update = prepare_or_die(db, kUpdateCaseSql);
        update.bind(1, id).bind(14, now_timestamp());
        bind_case_input(update, "张三诉李四买卖合同纠纷");
        run_or_die(update);
        read_case_detail(db, id);
      });

  static std::atomic<std::size_t> archive_command{0}, archive_raw{0}, restore_command{0}, restore_raw{0};
  const auto status_raw = [](std::string_view sql, const std::string& id, Connection& db) {
    Statement update = prepare_or_die(db, sql);
    update.bind(1, id).bind(2, now_timestamp());
    run_or_die(update);
    read_case_detail(db, id);
  };
  register_command_pair(
      "case_archive",
      [] {
        return CommandCall{"case_archive", format_text(R"({"caseId":"{}"})", {archived_case(archive_command)})};
      },
      [status_raw](Connection& db) { status_raw(kArchiveCaseSql, archived_case(archive_raw), db); });
  register_command_pair(
      "case_restore",
      [] {
        return CommandCall{"case_restore", format_text(R"({"caseId":"{}"})", {active_case(restore_command)})};
      },
      [status_raw](Connection& db) { status_raw(kRestoreCaseSql, active_case(restore_raw), db); });

  static std::atomic<std::size_t> party_command{0}, party_raw{0};
  const auto party_of = [](std::atomic<std::size_t>& counter) -> std::pair<std::string, std::string> {
    // The generator gives every case three parties, in case order.
    const auto& w = bench_workspace();
    const std::size_t case_index = updated_case_index(counter);
    return {w.party_ids[std::min(w.party_ids.size() - 1, case_index * 3)], w.case_ids[case_index]};
  };
  register_command_pair(
      "party_save update",
      [party_of] {
        const auto [party, case_id] = party_of(party_command);
        return CommandCall{"party_save",
                           format_text(R"({"input":{"id":"{}","caseId":"{}","name":"王芳","role":"contact",)"
                                       R"("phone":"13800138000","organization":"上海远航贸易有限公司","note":""}})",
                                       {party, case_id})};
      },
      [party_of](Connection& db) {
        const auto [party, case_id] = party_of(party_raw);
        read_rows_by_id(db, kLoadCaseSql, case_id);
        Statement update = prepare_or_die(db, kUpdatePartySql);
        update.bind(1, party)
            .bind(2, case_id)
            .bind(3, "王芳")
            .bind(4, "contact")
            .bind(5, "13800138000")
            .bind(6, "上海远航贸易有限公司")
            .bind(7, "")
            .bind(8, now_timestamp());
        run_or_die(update);
        read_rows_by_id(db, kLoadPartySql, party);
      });

  // Each delete removes a party that was inserted for it just before, on
  // both sides through the side connection, so the workspace keeps its parties.
  const auto insert_spare_party = [](const std::string& id) {
    Statement insert = prepare_or_die(side_connection(), kInsertPartySql);
    insert.bind(1, id)
        .bind(2, bench_workspace().case_ids[0])
        .bind(3, "临时")
        .bind(4, "other")
        .bind(5, "")
        .bind(6, "")
        .bind(7, "")
        .bind(8, now_timestamp());
    run_or_die(insert);
  };
  register_command_pair(
      "party_delete",
      [insert_spare_party] {
        const std::string id = new_id();
        insert_spare_party(id);
        return CommandCall{"party_delete", format_text(R"({"partyId":"{}"})", {id})};
      },
      [insert_spare_party](Connection& db) {
        const std::string id = new_id();
        insert_spare_party(id);
        Statement remove = prepare_or_die(db, kDeletePartySql);
        remove.bind(1, id);
        run_or_die(remove);
      });
  return true;
}();

}  // namespace
}  // namespace qinghe::bench
