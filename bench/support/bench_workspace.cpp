/*
 * Builds, keeps and copies the generated workspace that the benchmarks read. kept_workspace fills
 * a workspace once from a fixed-seed Generator, with row counts from generated_counts scaled by
 * QINGHE_BENCH_SCALE. It writes an app_meta marker in the same transaction, so a later process
 * finds the marker and only reloads the ids. bench_workspace then gives each process a fresh copy
 * of that database at "<root>.run", made with SQLite's online backup, so benchmarks that write
 * never change the kept one. remove_run_copy deletes that copy, and only if this process made it.
 */
#include "support/bench_workspace.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "app/prepare_workspace.h"
#include "db/db_error.h"
#include "db/transaction.h"
#include "db/workspace_db.h"
#include "util/text.h"
#include "util/time.h"

namespace qinghe::bench {
namespace {

// Name pools for pick; person joins one surname and one given name, giving 16 × 16 combinations.
constexpr const char* kSurnames[] = {"张", "王", "李", "赵", "陈", "刘", "杨", "黄",
                                     "周", "吴", "徐", "孙", "马", "朱", "胡", "郭"};
constexpr const char* kGiven[] = {"伟", "芳", "娜", "敏", "静", "磊", "洋", "艳",
                                  "勇", "军", "杰", "娟", "涛", "明", "超", "秀英"};
constexpr const char* kCompanies[] = {"北京青禾科技有限公司", "上海远航贸易有限公司", "深圳华信建设集团",
                                      "杭州云峰网络有限公司", "广州恒通物流有限公司", "成都蜀锦餐饮管理有限公司"};
constexpr const char* kCauses[] = {"买卖合同纠纷",         "民间借贷纠纷",           "劳动争议",     "房屋租赁合同纠纷",
                                   "建设工程施工合同纠纷", "机动车交通事故责任纠纷", "股权转让纠纷", "离婚纠纷",
                                   "知识产权侵权纠纷"};
constexpr const char* kStages[] = {"咨询", "立案", "一审", "二审", "执行", "再审", "仲裁"};
constexpr const char* kCourts[] = {"北京市朝阳区人民法院", "上海市浦东新区人民法院", "深圳市南山区人民法院",
                                   "杭州市西湖区人民法院"};
constexpr const char* kEventTypes[] = {"phone", "meeting", "wechat", "material", "document", "hearing", "other"};
constexpr const char* kEventTitles[] = {"与委托人电话沟通案件进展",
                                        "与对方律师协商调解方案",
                                        "微信收到委托人补充证据",
                                        "提交证据目录及证据材料",
                                        "起草代理词初稿",
                                        "参加庭前会议",
                                        "整理质证意见"};
constexpr const char* kSummaries[] = {
    "委托人确认了付款时间线，并同意补充银行流水作为证据。\n下一步需要核对合同附件的签字页。",
    "对方表示愿意在本月内支付首期款项，但对违约金比例有异议，约定下周再谈。",
    "法官要求双方在十日内提交书面意见，并提示可能组织二次调解。"};
constexpr const char* kTaskKinds[] = {"todo", "deadline", "hearing", "appointment"};
// "open" appears three times among six entries, so pick gives an open task about half the time.
constexpr const char* kTaskStatuses[] = {"open", "open", "open", "done", "cancelled", "candidate"};
constexpr const char* kMaterialNames[] = {"起诉状.pdf",   "证据清单.docx",  "银行流水.xlsx", "聊天记录截图.png",
                                          "借条照片.jpg", "授权委托书.pdf", "庭审笔录.pdf",  "合同原件扫描件.pdf"};

// The generator's version, kept in app_meta: a kept workspace of another
// version (or none) is generated afresh.
constexpr std::string_view kGeneration = "v2";

// The tables table_counts counts, in the order its result lists them.
constexpr const char* kTables[] = {"cases",        "case_parties",   "case_events", "materials",
                                   "work_records", "task_deadlines", "deliverables"};

// One mt19937 with a fixed seed, so the same sequence of calls always yields the same ids, names
// and times. Every value depends on how many draws came before it, so adding or reordering a draw
// in generate changes all data after it.
class Generator {
 public:
  Generator() : random_(20261216) {}

  // Makes 32 hex digits with a dash before digits 8, 12, 16 and 20 (the 8-4-4-4-12 layout, 36
  // characters). Digit 12 is forced to '4' and digit 16 to one of 8, 9, a, b. Digit 16 uses two
  // draws, the first of them discarded.
  std::string id() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 32; ++i) {
      if (i == 8 || i == 12 || i == 16 || i == 20) out.push_back('-');
      char digit = kHex[random_() % 16];
      if (i == 12) digit = '4';
      if (i == 16) digit = "89ab"[random_() % 4];
      out.push_back(digit);
    }
    return out;
  }

  template <std::size_t N>
  const char* pick(const char* const (&list)[N]) {
    // Index is the draw modulo the array's length, which the template takes from the array type.
    return list[random_() % N];
  }
  std::string person() { return std::string(pick(kSurnames)) + pick(kGiven); }
  // An instant between 2023-01-01 and 2026-12-01.
  Instant instant() {
    // The span is 1,430 days (2023 through November 2026) × 86,400 = 123,552,000 seconds, and the
    // end is exclusive. The second field gets a multiple of 1,000,000 below 1,000,000,000.
    const std::int64_t start = days_from_civil({2023, 1, 1}) * 86400;
    const std::int64_t span = (days_from_civil({2026, 12, 1}) - days_from_civil({2023, 1, 1})) * 86400;
    return {start + static_cast<std::int64_t>(random_() % span),
            static_cast<std::int64_t>(random_() % 1000) * 1'000'000};
  }
  Instant instant_in_2025() {
    const std::int64_t start = days_from_civil({2025, 1, 1}) * 86400;
    // 365 × 86,400 = 31,536,000 seconds from the start of 2025, with the second field left at
    // zero.
    return {start + static_cast<std::int64_t>(random_() % (365 * 86400)), 0};
  }
  // A raw draw for choices that pick cannot express, taken as a remainder: % 3 == 0 is one time in
  // three.
  std::uint32_t next() { return random_(); }

 private:
  std::mt19937 random_;
};

void check(const Status& status) {
  // Throwing here leaves the surrounding transaction uncommitted, so a failed generation never
  // leaves a marker behind.
  if (!status) throw std::runtime_error(status.error().display_text());
}

Statement prepare(Connection& db, std::string_view sql) {
  auto statement = db.prepare(sql);
  if (!statement) throw std::runtime_error(statement.error().display_text());
  return std::move(*statement);
}

void generate(BenchWorkspace& w, Connection& db, Generator& g) {
  auto transaction = Transaction::begin(db);
  if (!transaction) throw std::runtime_error(transaction.error().display_text());

  // All inserts run in one transaction, each statement prepared once and rebound for every row.
  // Cases and parties come first, then events with their materials, records, tasks and
  // deliverables, then the marker, and only then the commit.
  Statement insert_case = prepare(db,
                                  "INSERT INTO cases (id, title, case_number, cause, stage, representation, "
                                  "client_name, opponent_name, court, lawyer,"
                                  " amount_cents, commissioned_on, summary, status, created_at, updated_at)"
                                  " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)");
  Statement insert_party =
      prepare(db,
              "INSERT INTO case_parties (id, case_id, name, role, phone, organization, note, created_at, updated_at)"
              " VALUES (?1, ?2, ?3, ?4, ?5, ?6, '', ?7, ?7)");
  Statement insert_event = prepare(
      db,
      "INSERT INTO case_events (id, case_id, event_type, title, summary, occurred_at, created_at, updated_at,"
      " participants, status, source, backfilled) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?8, ?9, 'manual', ?10)");
  Statement insert_material = prepare(
      db,
      "INSERT INTO materials (id, case_id, event_id, original_name, stored_path, media_type, media_kind, category,"
      " source, size_bytes, sha256, note, status, archived_at, last_checked_at)"
      " VALUES (?1, ?2, ?3, ?4, ?5, 'application/pdf', 'pdf', '证据', 'file', ?6, ?7, '', ?8, ?9, ?9)");
  Statement insert_record =
      prepare(db,
              "INSERT INTO work_records (id, case_id, event_id, title, body, visibility, status, version, created_at,"
              " updated_at, confirmed_at) VALUES (?1, ?2, NULL, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
  Statement insert_task = prepare(
      db,
      "INSERT INTO task_deadlines (id, case_id, kind, title, due_at, reminder_at, assignee, note, basis, status,"
      " source, source_event_id, created_at, updated_at, completed_at)"
      " VALUES (?1, ?2, ?3, ?4, ?5, NULL, ?6, '', ?7, ?8, ?9, NULL, ?10, ?10, NULL)");
  Statement insert_deliverable = prepare(
      db,
      "INSERT INTO deliverables (id, case_id, kind, title, period_start, period_end, body, format, options_json,"
      " source_refs_json, version, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'markdown', ?8, '[]', "
      "?9, ?10, ?10)");

  const GeneratedCounts& counts = generated_counts();
  const int cases = counts.cases;
  for (int i = 0; i < cases; ++i) {
    const std::string id = g.id();
    const std::string client = g.person();
    const std::string opponent = g.next() % 3 == 0 ? std::string(g.pick(kCompanies)) : g.person();
    const std::string cause = g.pick(kCauses);
    const std::string created = format_timestamp(g.instant());
    // The case number's year cycles 2023 to 2026 and its serial is 10000 + i, so every case gets a
    // distinct number.
    insert_case.bind(1, id)
        .bind(2, client + "诉" + opponent + cause)
        .bind(3, format_text("（{}）京0105民初{}号", {decimal_text(2023 + i % 4), decimal_text(10000 + i)}))
        .bind(4, cause)
        .bind(5, g.pick(kStages))
        .bind(6, "代理原告参加诉讼")
        .bind(7, client)
        .bind(8, opponent)
        .bind(9, g.pick(kCourts))
        .bind(10, "苏言川")
        .bind(11, static_cast<std::int64_t>(g.next() % 100'000'000))
        .bind(12, "2024-03-05")
        .bind(13, g.pick(kSummaries))
        .bind(14, i % 10 == 9 ? "archived" : "active")
        .bind(15, created)
        .bind(16, format_timestamp(g.instant()));
    check(insert_case.run());
    w.case_ids.push_back(id);
    // Three parties per case, with roles taken from (p + i) % 5, so each case starts the role
    // cycle one step further along.
    for (int p = 0; p < 3; ++p) {
      const std::string party = g.id();
      static constexpr const char* kRoles[] = {"client", "opponent", "contact", "court", "other"};
      insert_party.bind(1, party)
          .bind(2, id)
          .bind(3, g.person())
          .bind(4, kRoles[(p + i) % 5])
          .bind(5, "13800138000")
          .bind(6, g.pick(kCompanies))
          .bind(7, created);
      check(insert_party.run());
      w.party_ids.push_back(party);
    }
  }
  // The big case is the first case made. The listed case is the second, or the first again when
  // scaling leaves a single case. reload repeats this rule, so both paths agree.
  w.big_case_id = w.case_ids[0];
  w.load_event_case = w.case_ids.size() > 1 ? w.case_ids[1] : w.case_ids[0];

  // Events: the two special cases first, the rest spread over all cases.
  const int events = counts.events;
  const int big_events = counts.big_case_events;
  const int listed_events = counts.listed_events;
  const int materials = counts.materials;
  int materials_made = 0;
  for (int i = 0; i < events; ++i) {
    // Events are assigned by index. At scale 1 (200,000 events), events 0 to 4,999 go to the big
    // case, 5,000 to 6,999 to the listed case, and the rest to random cases.
    const std::string& case_id = i < big_events                   ? w.big_case_id
                                 : i < big_events + listed_events ? w.load_event_case
                                                                  : w.case_ids[g.next() % w.case_ids.size()];
    // Only the big case's events are kept inside 2025.
    const Instant occurred = i < big_events ? g.instant_in_2025() : g.instant();
    const std::string id = g.id();
    insert_event.bind(1, id)
        .bind(2, case_id)
        .bind(3, g.pick(kEventTypes))
        .bind(4, g.pick(kEventTitles))
        .bind(5, g.pick(kSummaries))
        .bind(6, format_timestamp(occurred))
        .bind(7, format_timestamp({occurred.seconds + 600, 0}))
        .bind(8, g.person() + "、" + g.person())
        .bind(9, g.next() % 20 == 0 ? "draft" : "confirmed")
        .bind(10, g.next() % 4 == 0 ? 1 : 0);
    check(insert_event.run());
    w.event_ids.push_back(id);
    // Materials: most events of the listed case carry two, the rest at random.
    const bool listed = i >= big_events && i < big_events + listed_events;
    // Listed events get two materials each, others one with odds 1 in 12. Once counts.materials
    // rows exist, no event gets more. The listed events come right after the big ones in the loop,
    // so they draw theirs before the remaining events.
    const int count = listed ? 2 : (g.next() % 12 == 0 ? 1 : 0);
    for (int m = 0; m < count && materials_made < materials; ++m, ++materials_made) {
      const std::string material = g.id();
      const std::string name = g.pick(kMaterialNames);
      insert_material.bind(1, material)
          .bind(2, case_id)
          .bind(3, id)
          .bind(4, name)
          .bind(5, "attachments/" + case_id + "/" + material + "-" + name)
          .bind(6, static_cast<std::int64_t>(g.next() % 5'000'000))
          .bind(7, std::string(64, "0123456789abcdef"[g.next() % 16]))
          .bind(8, g.next() % 15 == 0 ? "missing" : "archived")
          .bind(9, format_timestamp(g.instant()));
      check(insert_material.run());
      w.material_ids.push_back(material);
    }
  }

  const int records = counts.work_records;
  for (int i = 0; i < records; ++i) {
    // The first big_case_records records go to the big case with 2025 times, and the rest to
    // random cases at any time.
    const bool big = i < counts.big_case_records;
    const std::string id = g.id();
    const std::string at = format_timestamp(big ? g.instant_in_2025() : g.instant());
    // Four records in five are confirmed, and only those get confirmed_at, equal to their creation
    // time; the others get NULL.
    const bool confirmed = g.next() % 5 != 0;
    insert_record.bind(1, id)
        .bind(2, big ? w.big_case_id : w.case_ids[g.next() % w.case_ids.size()])
        .bind(3, g.pick(kEventTitles))
        .bind(4, g.pick(kSummaries))
        .bind(5, g.next() % 2 ? "internal" : "client")
        .bind(6, confirmed ? "confirmed" : "draft")
        .bind(7, static_cast<std::int64_t>(1 + g.next() % 4))
        .bind(8, at)
        .bind(9, at)
        .bind(10, confirmed ? std::optional<std::string>(at) : std::nullopt);
    check(insert_record.run());
    w.work_record_ids.push_back(id);
  }

  // Tasks follow the same rule, with the first big_case_tasks going to the big case and its due
  // times falling in 2025.
  const int tasks = counts.tasks;
  for (int i = 0; i < tasks; ++i) {
    const bool big = i < counts.big_case_tasks;
    const std::string id = g.id();
    const std::string status = g.pick(kTaskStatuses);
    insert_task.bind(1, id)
        .bind(2, big ? w.big_case_id : w.case_ids[g.next() % w.case_ids.size()])
        .bind(3, g.pick(kTaskKinds))
        .bind(4, "提交补充证据材料")
        .bind(5, format_timestamp(big ? g.instant_in_2025() : g.instant()))
        .bind(6, g.person())
        .bind(7, "《民事诉讼法》第六十八条")
        .bind(8, status)
        .bind(9, status == "candidate" ? "ai_candidate" : "manual")
        .bind(10, format_timestamp(g.instant()));
    check(insert_task.run());
    w.task_ids.push_back(id);
  }

  const int deliverables = counts.deliverables;
  static constexpr const char* kKinds[] = {"work_log", "client_report", "review_summary"};
  for (int i = 0; i < deliverables; ++i) {
    const std::string id = g.id();
    insert_deliverable.bind(1, id)
        .bind(2, w.case_ids[i % w.case_ids.size()])
        .bind(3, kKinds[(i / w.case_ids.size()) % 3])
        .bind(4, "办案日志 · 某某借款纠纷（2025-01-01 至 2025-12-31）")
        .bind(5, "2024-12-31T16:00:00.000Z")
        .bind(6, "2025-12-31T15:59:59.999Z")
        .bind(7, std::string(kSummaries[0]) + "\n\n" + kSummaries[1])
        .bind(
            8,
            R"({"eventTypes":[],"includeAttachments":false,"includeContacts":false,"includeInternal":false,"stage":""})")
        .bind(9, static_cast<std::int64_t>(1 + i / (w.case_ids.size() * 3)))
        .bind(10, format_timestamp(g.instant()));
    check(insert_deliverable.run());
    w.deliverable_ids.push_back(id);
  }
  // The marker is written inside the transaction, so a workspace whose generation stopped partway
  // has no marker and is made afresh.
  check(db.execute(format_text("INSERT INTO app_meta (key, value) VALUES ('bench_generated', '{}')", {kGeneration})));
  check(transaction->commit());
  // No ANALYZE: the program never gathers the planner's statistics, so a
  // user's workspace has none, and the plans measured here must be the ones
  // SQLite chooses there.
}

// Reads back the ids of an existing generated workspace.
void reload(BenchWorkspace& w, Connection& db) {
  // Collects column 0 of every row, throwing on a read error.
  const auto ids = [&](std::string_view sql) {
    Statement statement = prepare(db, sql);
    auto rows = collect_rows(statement, [](Statement& row) { return row.text(0); });
    if (!rows) throw std::runtime_error(rows.error().display_text());
    return std::move(*rows);
  };
  // ORDER BY rowid gives back insertion order, so case_ids[0] is the same big case that generate
  // chose.
  w.case_ids = ids("SELECT id FROM cases ORDER BY rowid");
  w.party_ids = ids("SELECT id FROM case_parties ORDER BY rowid");
  w.event_ids = ids("SELECT id FROM case_events ORDER BY rowid");
  w.material_ids = ids("SELECT id FROM materials ORDER BY rowid");
  w.work_record_ids = ids("SELECT id FROM work_records ORDER BY rowid");
  w.task_ids = ids("SELECT id FROM task_deadlines ORDER BY rowid");
  w.deliverable_ids = ids("SELECT id FROM deliverables ORDER BY rowid");
  w.big_case_id = w.case_ids[0];
  w.load_event_case = w.case_ids.size() > 1 ? w.case_ids[1] : w.case_ids[0];
}

Connection open_or_throw(const std::string& root) {
  auto db = open_workspace_db(root);
  if (!db) throw std::runtime_error(db.error().display_text());
  return std::move(*db);
}

// The generator's version recorded in the workspace at `root`, or "" when
// there is none there.
std::string generation_of(const std::string& root) {
  // A folder without a database reports "", which never equals kGeneration and so leads to
  // generation.
  if (!std::filesystem::exists(std::filesystem::path(root) / "workspace.db")) return "";
  Connection db = open_or_throw(root);
  Statement marker = prepare(db, "SELECT value FROM app_meta WHERE key = 'bench_generated'");
  auto generation = first_row(marker, [](Statement& row) { return row.text(0); });
  // Gives "" both when the query fails and when no marker row exists.
  return generation && *generation ? **generation : "";
}

std::string run_copy_root() { return kept_workspace().root + ".run"; }
// Set only after the copy succeeds, so remove_run_copy leaves the folder alone in a process that
// never built it.
bool run_copy_made = false;

// The Db error for the latest failure on `db`, as text.
std::string last_error_text(const Connection& db) {
  // Builds the error from the connection's extended code of its latest failure.
  return db_error(db.handle(), sqlite3_extended_errcode(db.handle())).display_text();
}

// Copies the database at `from` page by page over the one at `to` (SQLite's
// online backup, which also takes what the kept workspace's log still holds).
void copy_database(const std::string& from, const std::string& to) {
  Connection source = open_or_throw(from);
  Connection target = open_or_throw(to);
  sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
  if (backup == nullptr) throw std::runtime_error(last_error_text(target));
  // Step -1 copies every page in one call, and anything but SQLITE_DONE counts as failure. Finish
  // runs even then, so the backup handle is always released before the check.
  const int stepped = sqlite3_backup_step(backup, -1);
  const int finished = sqlite3_backup_finish(backup);
  if (stepped != SQLITE_DONE || finished != SQLITE_OK) throw std::runtime_error(last_error_text(target));
}

}  // namespace

double bench_scale() {
  // An unset variable gives 1.0. Text that atof reads as zero or below, including non-numbers,
  // also gives 1.0, while "0.01" gives 0.01.
  const char* text = std::getenv("QINGHE_BENCH_SCALE");
  const double scale = text ? std::atof(text) : 1.0;
  return scale > 0 ? scale : 1.0;
}

// Truncates and never returns less than 1: 10,000 at 0.01 gives 100, while 20,000 at 0.00001 gives
// 1.
int scaled(int full) { return std::max(1, static_cast<int>(full * bench_scale())); }

const GeneratedCounts& generated_counts() {
  // Computed once per process. The special shares are capped at a third of their totals: at scale
  // 0.01, 2,000 events give 666 big-case and 666 listed events.
  static const GeneratedCounts counts = [] {
    GeneratedCounts c;
    c.cases = scaled(10'000);
    c.active_cases = c.cases - c.cases / 10;
    c.events = scaled(200'000);
    c.big_case_events = std::min(5'000, c.events / 3);
    c.listed_events = std::min(2'000, c.events / 3);
    c.materials = scaled(20'000);
    c.work_records = scaled(30'000);
    c.big_case_records = std::min(1'000, c.work_records / 3);
    c.tasks = scaled(50'000);
    c.big_case_tasks = std::min(500, c.tasks / 3);
    c.deliverables = scaled(2'000);
    return c;
  }();
  return counts;
}

std::string count_text(int count) {
  // 20000 gives "20k", while 1500, 999 and 0 are printed in full.
  return count >= 1000 && count % 1000 == 0 ? decimal_text(count / 1000) + "k" : decimal_text(count);
}

TableCounts table_counts(const std::string& root) {
  Connection db = open_or_throw(root);
  TableCounts counts;
  for (const char* table : kTables) {
    Statement count = prepare(db, format_text("SELECT COUNT(*) FROM {}", {table}));
    auto rows = first_row(count, [](Statement& row) { return row.integer(0); });
    // A missing row or a failed read throws, naming the table.
    if (!rows || !*rows) throw std::runtime_error(format_text("cannot count the rows of {}", {table}));
    counts.emplace_back(table, **rows);
  }
  return counts;
}

const BenchWorkspace& kept_workspace() {
  // Built once per process. Without QINGHE_BENCH_DIR, the folder name carries std::to_string of
  // the scale, so scale 1 uses "qinghe-bench-1.000000" and each scale keeps its own workspace.
  static const BenchWorkspace workspace = [] {
    BenchWorkspace w;
    const char* dir = std::getenv("QINGHE_BENCH_DIR");
    const char* tmp = std::getenv("TMPDIR");
    w.root = dir && *dir
                 ? dir
                 : format_text("{}/qinghe-bench-{}", {tmp && *tmp ? tmp : "/tmp", std::to_string(bench_scale())});
    if (generation_of(w.root) != kGeneration) {
      // Made by another generator (or by none, or half made): made afresh.
      for (const char* file : {"workspace.db", "workspace.db-wal", "workspace.db-shm"})
        std::filesystem::remove(std::filesystem::path(w.root) / file);
      check(prepare_workspace(w.root));
      std::fprintf(stderr, "generating the bench workspace in %s …\n", w.root.c_str());
      Connection db = open_or_throw(w.root);
      Generator g;
      generate(w, db, g);
    } else {
      Connection db = open_or_throw(w.root);
      reload(w, db);
    }
    return w;
  }();
  return workspace;
}

const BenchWorkspace& bench_workspace() {
  // Copies the kept ids, points root at the ".run" folder, wipes that folder and prepares a new
  // workspace there. Its database is then overwritten by the backup. Only the database is copied,
  // not the files under the kept folder.
  static const BenchWorkspace workspace = [] {
    BenchWorkspace w = kept_workspace();
    w.root = run_copy_root();
    std::filesystem::remove_all(w.root);
    check(prepare_workspace(w.root));
    copy_database(kept_workspace().root, w.root);
    run_copy_made = true;
    return w;
  }();
  return workspace;
}

void remove_run_copy() {
  if (!run_copy_made) return;
  // Errors are ignored, so cleanup goes ahead even when the folder is already gone.
  std::error_code ignored;
  std::filesystem::remove_all(run_copy_root(), ignored);
}

}  // namespace qinghe::bench
