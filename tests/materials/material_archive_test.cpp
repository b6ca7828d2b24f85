// material_archive: copies, fingerprints, rows, the optional new event, and a
// clean workspace after every refusal or failure.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <optional>

#include "app/leftover_sweep.h"
#include "material_fixtures.h"
#include "materials/file_copy.h"
#include "materials/test_seams.h"
#include "util/text.h"
#include "util/time.h"

namespace qinghe {
namespace {

using testing::add_case;
using testing::add_event;
using testing::archive_input;
using testing::archive_ok;
using testing::attachment_files;
using testing::expect_nothing_archived;
using testing::picked_file;
using testing::sha256_of;
using testing::staging_files;
using testing::TestWorkspace;

TEST(MaterialArchive, CopiesFingerprintsAndRecordsEachFile) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace, "王五诉赵六借款纠纷");
  const std::string content = "银行流水第一页\n" + std::string(300'000, 'x');
  const std::string original = picked_file(workspace, "银行流水.XLSX", content);

  const auto reply = workspace.ok("material_archive", {{"input",
                                                        {{"caseId", case_id},
                                                         {"category", "  证据 "},
                                                         {"source", " chat_export "},
                                                         {"note", " 原件在委托人处 "},
                                                         {"paths", {original}}}}});
  ASSERT_EQ(reply.size(), 1u);
  const auto& material = reply[0];
  const std::string id = material["id"];
  const std::string stored = "attachments/" + case_id + "/" + id + "-银行流水.XLSX";
  const nlohmann::json expected = {
      {"id", id},
      {"caseId", case_id},
      {"eventId", nullptr},
      {"originalName", "银行流水.XLSX"},
      {"storedPath", stored},
      {"absolutePath", workspace.root() + "/" + stored},
      {"mediaType", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"mediaKind", "document"},
      {"category", "证据"},
      {"source", "chat_export"},
      {"sizeBytes", content.size()},
      {"sha256", sha256_of(content)},
      {"note", "原件在委托人处"},
      {"status", "archived"},
      {"archivedAt", material["archivedAt"]},
      {"lastCheckedAt", material["archivedAt"]},
      {"caseTitle", "王五诉赵六借款纠纷"},
      {"eventTitle", nullptr},
  };
  EXPECT_EQ(material, expected);
  EXPECT_TRUE(parse_rfc3339(material["archivedAt"].get<std::string>()).has_value());
  // Keys in the record's order.
  const std::string text = workspace.call("material_list", {{"filter", nlohmann::json::object()}}).answer.text;
  EXPECT_TRUE(text.starts_with(R"([{"id":")" + id + R"(","caseId":")" + case_id + R"(","eventId":null,"originalName")"))
      << text;
  EXPECT_TRUE(text.ends_with(R"("caseTitle":"王五诉赵六借款纠纷","eventTitle":null}])")) << text;

  EXPECT_EQ(testing::read_file(workspace.root() + "/" + stored), content);
  EXPECT_EQ(testing::read_file(original), content);
  EXPECT_EQ(staging_files(workspace), std::vector<std::string>{});
}

TEST(MaterialArchive, DefaultsAndTheSamePathTwice) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string file = picked_file(workspace, "聊天记录.txt", "你好");
  const auto reply =
      workspace.ok("material_archive",
                   {{"input", {{"caseId", case_id}, {"category", "　 "}, {"source", "\t"}, {"paths", {file, file}}}}});
  ASSERT_EQ(reply.size(), 2u);
  EXPECT_NE(reply[0]["id"], reply[1]["id"]);
  EXPECT_NE(reply[0]["storedPath"], reply[1]["storedPath"]);
  for (const auto& material : reply) {
    EXPECT_EQ(material["category"], "其他");
    EXPECT_EQ(material["source"], "file");
    EXPECT_EQ(material["note"], "");
    EXPECT_EQ(material["archivedAt"], reply[0]["archivedAt"]);
  }
  EXPECT_EQ(attachment_files(workspace).size(), 2u);
}

TEST(MaterialArchive, NamesAreMadeSafeAndKeepWithinTheFileSystemLimit) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  std::string long_name;
  for (int i = 0; i < 75; ++i) long_name += "证";
  long_name += ".pdf";  // 229 bytes: over the 200-byte cap, under 80 characters
  struct Case {
    std::string name;
    std::string safe_name;
  };
  const Case cases[] = {
      {"...", "附件"},
      {" .. . ", "附件"},
      {"a\tb:c?.DOCX", "a_b_c_.DOCX"},
      {"..隐藏的.txt", "隐藏的.txt"},
      {long_name, std::string(long_name.substr(0, 195)) + ".pdf"},
  };
  for (const Case& c : cases) {
    const std::string file = picked_file(workspace, c.name, "内容");
    const auto material = archive_ok(workspace, case_id, {file})[0];
    const std::string id = material["id"];
    EXPECT_EQ(material["originalName"], c.name);
    EXPECT_EQ(material["storedPath"], "attachments/" + case_id + "/" + id + "-" + c.safe_name) << c.name;
    EXPECT_EQ(testing::read_file(material["absolutePath"]), "内容");
    EXPECT_LE(material["storedPath"].get<std::string>().size() - ("attachments/" + case_id + "/").size(), 255u);
  }
}

TEST(MaterialArchive, ASymbolicLinkKeepsItsNameAndTheTargetsContent) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string target = picked_file(workspace, "真实文件.pdf", "%PDF-1.7");
  const std::string link = workspace.path("picked/链接名.png");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  const auto material = archive_ok(workspace, case_id, {link})[0];
  EXPECT_EQ(material["originalName"], "链接名.png");
  EXPECT_EQ(material["mediaKind"], "image");
  EXPECT_EQ(testing::read_file(material["absolutePath"]), "%PDF-1.7");
  struct stat info {};
  ASSERT_EQ(lstat(material["absolutePath"].get<std::string>().c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST(MaterialArchive, ANewEventIsCreatedWithTheMaterials) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string a = picked_file(workspace, "起诉状.pdf", "a");
  const std::string b = picked_file(workspace, "证据目录.docx", "b");
  const auto reply = workspace.ok("material_archive", {{"input",
                                                        {{"caseId", case_id},
                                                         {"newEvent",
                                                          {{"title", "  收到委托人提交的起诉材料 "},
                                                           {"summary", " 两份 "},
                                                           {"occurredAt", "2024-03-05T09:30:00+08:00"},
                                                           {"participants", " 委托人 "}}},
                                                         {"paths", {a, b}}}}});
  ASSERT_EQ(reply.size(), 2u);
  Connection db = workspace.db();
  Statement event = db.prepare(
                          "SELECT id, event_type, title, summary, occurred_at, participants, source, status, "
                          "created_at, updated_at, backfilled FROM case_events")
                        .value();
  ASSERT_TRUE(event.step().value());
  for (const auto& material : reply) {
    EXPECT_EQ(material["eventId"], event.text(0));
    EXPECT_EQ(material["eventTitle"], "收到委托人提交的起诉材料");
    EXPECT_EQ(material["archivedAt"], event.text(8));
  }
  EXPECT_EQ(event.text(1), "material");
  EXPECT_EQ(event.text(3), "两份");
  EXPECT_EQ(event.text(4), "2024-03-05T01:30:00.000Z");
  EXPECT_EQ(event.text(5), "委托人");
  EXPECT_EQ(event.text(6), "material_archive");
  EXPECT_EQ(event.text(7), "confirmed");
  EXPECT_EQ(event.text(9), event.text(8));
  EXPECT_EQ(event.integer(10), 1);
  EXPECT_FALSE(event.step().value());
}

TEST(MaterialArchive, LinksAnExistingEventOfTheSameCase) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string event_id = add_event(workspace, case_id, "2024-03-05T01:30:00.000Z", "meeting", "当面交接材料");
  const std::string file = picked_file(workspace, "交接清单.md", "# 清单");
  auto input = archive_input(case_id, {file});
  input["eventId"] = event_id;
  const auto material = workspace.ok("material_archive", {{"input", input}})[0];
  EXPECT_EQ(material["eventId"], event_id);
  EXPECT_EQ(material["eventTitle"], "当面交接材料");
  // An empty eventId alone archives without a link.
  input["eventId"] = "";
  EXPECT_EQ(workspace.ok("material_archive", {{"input", input}})[0]["eventId"], nullptr);
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM case_events"), 1);
}

TEST(MaterialArchive, RefusalsComeInOrderAndWriteNothing) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string archived_case = add_case(workspace, "已归档案件", "archived");
  const std::string other_case = add_case(workspace, "另一个案件");
  const std::string other_event = add_event(workspace, other_case);
  const std::string own_event = add_event(workspace, case_id);
  const std::string file = picked_file(workspace, "a.pdf", "a");
  const std::string folder = workspace.path("picked");
  const std::string missing = workspace.path("picked/不存在.pdf");
  const std::string fifo = workspace.path("picked/管道");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string proc_link = workspace.path("picked/内核消息.txt");
  ASSERT_EQ(symlink("/proc/self/status", proc_link.c_str()), 0);
  const nlohmann::json new_event = {{"title", "收到材料"}, {"occurredAt", "2024-03-05T01:30:00Z"}};

  struct Case {
    const char* label;
    nlohmann::json input;
    const char* code;
    std::string message;
  };
  auto with = [&](nlohmann::json input, const char* key, nlohmann::json value) {
    input[key] = std::move(value);
    return input;
  };
  const nlohmann::json base = archive_input(case_id, {file});
  const Case cases[] = {
      {"missing case", with(base, "caseId", "nope"), "not_found", "案件不存在：nope"},
      {"archived case before the count", archive_input(archived_case, {}), "conflict",
       "案卷已归档，不能新增记录；请先恢复案卷"},
      {"no paths", with(base, "paths", nlohmann::json::array()), "validation", "请选择至少一个文件"},
      {"101 paths", with(with(base, "paths", std::vector<std::string>(101, file)), "source", "Image"), "validation",
       "一次最多归档 100 个文件"},
      {"source outside the list", with(base, "source", " Image "), "validation", "材料来源不在允许范围内：Image"},
      {"event of no case", with(base, "eventId", "no-event"), "not_found", "办案事件不存在：no-event"},
      {"event of another case", with(with(base, "eventId", other_event), "newEvent", new_event), "validation",
       "关联事件不属于当前案卷"},
      {"event and new event", with(with(base, "eventId", own_event), "newEvent", new_event), "validation",
       "不能同时关联既有事件和新建事件"},
      {"empty event and new event", with(with(base, "eventId", ""), "newEvent", new_event), "validation",
       "不能同时关联既有事件和新建事件"},
      {"a folder", with(base, "paths", {file, folder}), "validation", "文件不存在或不是普通文件：" + folder},
      {"a device", with(base, "paths", {file, "/dev/null"}), "validation", "文件不存在或不是普通文件：/dev/null"},
      {"a fifo", with(base, "paths", {fifo}), "validation", "文件不存在或不是普通文件：" + fifo},
      // A regular file of size 0 by its metadata, yet endless to read.
      {"a /proc file through a link", with(base, "paths", {proc_link}), "validation",
       "不支持系统虚拟文件（/proc、/sys 等）：" + proc_link},
      {"a file named as a folder", with(base, "paths", {file + "/"}), "validation",
       "文件不存在或不是普通文件：" + file + "/"},
      {"a missing second file", with(base, "paths", {file, missing}), "validation",
       "文件不存在或不是普通文件：" + missing},
      {"a dot-dot path", with(base, "paths", {folder + "/a.pdf/.."}), "validation",
       "文件不存在或不是普通文件：" + folder + "/a.pdf/.."},
      {"new event without title", with(base, "newEvent", {{"title", " 　"}, {"occurredAt", "2024-03-05T01:30:00Z"}}),
       "validation", "材料收发事项不能为空"},
      {"new event with a bad time", with(base, "newEvent", {{"title", "x"}, {"occurredAt", "昨天"}}), "validation",
       "时间格式不正确：昨天"},
      {"new event in the future",
       with(base, "newEvent", {{"title", "x"}, {"occurredAt", format_timestamp({now_instant().seconds + 400, 0})}}),
       "validation", "实际发生时间不能晚于当前时间"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto error = workspace.error("material_archive", {{"input", c.input}});
    EXPECT_EQ(error["code"], c.code);
    EXPECT_EQ(error["message"], c.message);
    expect_nothing_archived(workspace, 2);
  }
}

TEST(MaterialArchive, AnUnreadableFileRemovesTheCopiesAlreadyMade) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string file = picked_file(workspace, "a.pdf", std::string(100'000, 'a'));
  // A regular file by its metadata that is refused only once it is open: a
  // file on /proc, whoever runs the test.
  const auto error = workspace.error("material_archive", {{"input", archive_input(case_id, {file, "/proc/self/mem"})}});
  EXPECT_EQ(error["code"], "validation");
  EXPECT_EQ(error["message"], "不支持系统虚拟文件（/proc、/sys 等）：/proc/self/mem");
  expect_nothing_archived(workspace);

  if (geteuid() != 0) {
    const std::string locked = picked_file(workspace, "locked.pdf", "secret");
    chmod(locked.c_str(), 0);
    const auto denied = workspace.error("material_archive", {{"input", archive_input(case_id, {file, locked})}});
    EXPECT_EQ(denied["code"], "io");
    expect_nothing_archived(workspace);
  }
}

TEST(MaterialArchive, AFailedTransactionDeletesTheMovedCopiesAndTheNewEvent) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  ASSERT_TRUE(workspace.db()
                  .execute("CREATE TRIGGER refuse_second BEFORE INSERT ON materials "
                           "WHEN (SELECT COUNT(*) FROM materials) >= 1 BEGIN SELECT RAISE(ABORT, 'disk says no'); END")
                  .has_value());
  const std::string a = picked_file(workspace, "a.pdf", "a");
  const std::string b = picked_file(workspace, "b.pdf", "b");
  auto input = archive_input(case_id, {a, b});
  input["newEvent"] = {{"title", "收到材料"}, {"occurredAt", "2024-03-05T01:30:00Z"}};
  const auto error = workspace.error("material_archive", {{"input", input}});
  EXPECT_EQ(error, nlohmann::json::parse(R"({"code":"db","message":"数据库操作失败：disk says no"})"));
  expect_nothing_archived(workspace);
}

// Another process archives the case while the files are being copied: the
// case is looked at again where the rows are recorded, under the write lock,
// and the call is refused as if the case had been archived from the start.
TEST(MaterialArchive, ACaseArchivedDuringTheCopyTakesNothing) {
  if (!kTestSeamsBuilt) GTEST_SKIP() << "test seams exist only in the test build";
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  auto input = archive_input(case_id, {picked_file(workspace, "起诉状.pdf", "起诉状正文")});
  input["newEvent"] = {{"title", "收到材料"}, {"occurredAt", "2024-03-05T01:30:00Z"}};
#if defined(QINGHE_AUTOMATION)
  set_test_seam_hook([&](std::string_view point) {
    if (point == "archive.copy-started")
      testing::run_sql(workspace, "UPDATE cases SET status = 'archived' WHERE id = '" + case_id + "'");
  });
#endif
  const auto error = workspace.error("material_archive", {{"input", input}});
#if defined(QINGHE_AUTOMATION)
  set_test_seam_hook({});
#endif
  EXPECT_EQ(error, (nlohmann::json{{"code", "conflict"}, {"message", "案卷已归档，不能新增记录；请先恢复案卷"}}));
  expect_nothing_archived(workspace);
}

TEST(MaterialArchive, ProbesWriteAndRemoveTheirFiles) {
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  std::filesystem::remove_all(workspace.root() + "/recovery");
  std::filesystem::remove_all(workspace.root() + "/attachments");
  const std::string file = picked_file(workspace, "a.pdf", "a");
  const std::string stored = archive_ok(workspace, case_id, {file})[0]["storedPath"];
  // No probe stays behind, whatever its name: only the copy.
  EXPECT_EQ(attachment_files(workspace), std::vector<std::string>{stored.substr(std::string("attachments/").size())});
  EXPECT_EQ(staging_files(workspace), std::vector<std::string>{});
  EXPECT_TRUE(testing::is_directory(workspace.root() + "/recovery/staging"));

  // A staging folder that cannot be written to is refused before any copy.
  if (geteuid() != 0) {
    const std::string staging = workspace.root() + "/recovery/staging";
    ASSERT_EQ(chmod(staging.c_str(), 0500), 0);
    const auto denied = workspace.error("material_archive", {{"input", archive_input(case_id, {file})}});
    chmod(staging.c_str(), 0700);
    EXPECT_EQ(denied, nlohmann::json::parse(R"({"code":"io","message":"文件操作失败：Permission denied"})"));
    EXPECT_EQ(attachment_files(workspace).size(), 1u);
    EXPECT_EQ(staging_files(workspace), std::vector<std::string>{});
  }

  // So is an attachments folder that cannot be made.
  std::filesystem::remove_all(workspace.root() + "/attachments");
  testing::write_file(workspace.root() + "/attachments", "not a folder");
  const auto error = workspace.error("material_archive", {{"input", archive_input(case_id, {file})}});
  EXPECT_EQ(error["code"], "io");
  EXPECT_EQ(staging_files(workspace), std::vector<std::string>{});
}

// A staging folder on another file system: the move falls back to a copy.
TEST(MaterialArchive, FallsBackToACopyAcrossFileSystems) {
  TestWorkspace workspace;
  testing::OtherVolumeFolder other_volume(workspace.root());
  if (!other_volume.available()) GTEST_SKIP() << "needs /dev/shm on a file system of its own";
  testing::move_staging_to(workspace, other_volume.path());

  const std::string case_id = add_case(workspace);
  const std::string content(1'000'000, 'z');
  const std::string file = picked_file(workspace, "大文件.pdf", content);
  const auto reply = archive_ok(workspace, case_id, {file, file});
  ASSERT_EQ(reply.size(), 2u);
  for (const auto& material : reply) {
    EXPECT_EQ(testing::read_file(material["absolutePath"]), content);
    EXPECT_EQ(material["sha256"], sha256_of(content));
  }
  // No temporary copy beside the archived ones, nothing left in staging.
  EXPECT_EQ(attachment_files(workspace).size(), 2u);
  EXPECT_EQ(testing::files_under(other_volume.path()), std::vector<std::string>{});
}

// What the original does while it is being copied. An archive holds the whole
// of one state of each file or nothing: a file truncated, grown, touched,
// rewritten with its modification time put back, or replaced at its path
// midway refuses the call, and the copies made before it go too. A file
// deleted midway is still whole to the open file and is archived as it was.
// The seam comes after the first piece, so the file is longer than one.
TEST(MaterialArchive, AnOriginalThatChangesWhileItIsCopiedRefusesTheArchive) {
  if (!kTestSeamsBuilt) GTEST_SKIP() << "test seams exist only in the test build";
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string content(kCopyChunkSize + 3'000'000, 'a');
  const std::string steady = picked_file(workspace, "起诉状.pdf", "起诉状正文");
  struct Case {
    const char* label;
    std::function<void(const std::string& original)> meddle;
    bool refused;
  };
  const Case cases[] = {
      // In place, to a length beyond what was copied so far: the copy ends as a prefix.
      {"shrunk", [&](const std::string& f) { std::filesystem::resize_file(f, content.size() - 1'000'000); }, true},
      {"grown",
       [](const std::string& f) {
         std::ofstream out(f, std::ios::binary | std::ios::app);
         out << "追加的一行";
       },
       true},
      // Same length, same bytes, another modification time.
      {"touched",
       [](const std::string& f) {
         const timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000, 0}};
         ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
       },
       true},
      // Bytes past what was copied so far rewritten; size and modification time as before.
      {"rewritten, time put back",
       [&](const std::string& f) { testing::rewrite_keeping_time(f, content.size() - 10, "改"); }, true},
      // Another file of the same bytes and time renamed over it: the open file is no longer the one named.
      {"replaced", [](const std::string& f) { testing::replace_with_identical_file(f); }, true},
      {"deleted", [](const std::string& f) { std::filesystem::remove(f); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string file = picked_file(workspace, "正在写入.txt", content);
#if defined(QINGHE_AUTOMATION)
    int copies_started = 0;
    set_test_seam_hook([&](std::string_view point) {
      if (point == "archive.copy-started" && ++copies_started == 2) c.meddle(file);  // the second file's copy
    });
#endif
    const auto result = workspace.call("material_archive", {{"input", archive_input(case_id, {steady, file})}});
#if defined(QINGHE_AUTOMATION)
    set_test_seam_hook({});
#endif
    if (c.refused) {
      EXPECT_EQ(result.json(),
                (nlohmann::json{{"code", "conflict"}, {"message", "文件在归档过程中发生变化：" + file}}));
      expect_nothing_archived(workspace);
    } else {
      ASSERT_TRUE(result.ok()) << result.answer.text;
      const auto material = result.json()[1];
      EXPECT_EQ(testing::read_file(material["absolutePath"]), content);
      EXPECT_EQ(material["sizeBytes"], content.size());
      EXPECT_EQ(material["sha256"], sha256_of(content));
    }
  }
}

// A file the copy takes in more than one piece, its bytes not all alike.
std::string longer_than_one_piece() {
  std::string content(kCopyChunkSize + 500'000, 'x');
  for (std::size_t i = 0; i < content.size(); i += 4093) content[i] = static_cast<char>('a' + i % 26);
  return content;
}

// Where the kernel cannot copy between the two files (no such call, another
// file system, a file system that answers it with nothing), from the start or
// after the first piece, read and write carry the copy on from where it stands.
TEST(MaterialArchive, CopiesByReadAndWriteWhereTheKernelCopyCannot) {
  if (!kTestSeamsBuilt) GTEST_SKIP() << "test seams exist only in the test build";
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string content = longer_than_one_piece();
  const std::string file = picked_file(workspace, "庭审录像.mp4", content);
  struct Case {
    int failure;       // errno, or 0 for a kernel copy that moves nothing
    int failing_from;  // the first call that fails (1 = the first)
  };
  const Case cases[] = {{ENOSYS, 1}, {EXDEV, 1}, {EOPNOTSUPP, 1}, {EINVAL, 1}, {EPERM, 1}, {0, 1}, {EXDEV, 2}, {0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "errno " << c.failure << " from call " << c.failing_from);
    int calls = 0;
#if defined(QINGHE_AUTOMATION)
    set_test_seam_failure([&](std::string_view point) -> std::optional<int> {
      if (point != "copy.kernel-copy" || ++calls < c.failing_from) return std::nullopt;
      return c.failure;
    });
#endif
    const auto material = archive_ok(workspace, case_id, {file})[0];
#if defined(QINGHE_AUTOMATION)
    set_test_seam_failure({});
#endif
    EXPECT_EQ(calls, c.failing_from);  // the kernel copy is not tried again once it failed
    EXPECT_EQ(testing::read_file(material["absolutePath"]), content);
    EXPECT_EQ(material["sizeBytes"], content.size());
    EXPECT_EQ(material["sha256"], sha256_of(content));
  }
  EXPECT_EQ(staging_files(workspace), std::vector<std::string>{});
}

// Where no second thread can start, the copier digests each piece itself.
TEST(MaterialArchive, DigestsOnTheCopyingThreadWhereNoOtherCanStart) {
  if (!kTestSeamsBuilt) GTEST_SKIP() << "test seams exist only in the test build";
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string content = longer_than_one_piece();
  const std::string file = picked_file(workspace, "庭审录像.mp4", content);
#if defined(QINGHE_AUTOMATION)
  set_test_seam_failure([](std::string_view point) -> std::optional<int> {
    return point == "copy.digest-thread" ? std::optional<int>(EAGAIN) : std::nullopt;
  });
#endif
  const auto material = archive_ok(workspace, case_id, {file})[0];
#if defined(QINGHE_AUTOMATION)
  set_test_seam_failure({});
#endif
  EXPECT_EQ(testing::read_file(material["absolutePath"]), content);
  EXPECT_EQ(material["sha256"], sha256_of(content));
}

// Any other failure of the kernel copy is the archive's failure, and leaves nothing behind.
TEST(MaterialArchive, AFailingKernelCopyFailsTheArchive) {
  if (!kTestSeamsBuilt) GTEST_SKIP() << "test seams exist only in the test build";
  TestWorkspace workspace;
  const std::string case_id = add_case(workspace);
  const std::string file = picked_file(workspace, "坏盘.pdf", std::string(100'000, 'y'));
#if defined(QINGHE_AUTOMATION)
  set_test_seam_failure([](std::string_view point) -> std::optional<int> {
    return point == "copy.kernel-copy" ? std::optional<int>(EIO) : std::nullopt;
  });
#endif
  const auto error = workspace.error("material_archive", {{"input", archive_input(case_id, {file})}});
#if defined(QINGHE_AUTOMATION)
  set_test_seam_failure({});
#endif
  EXPECT_EQ(error["code"], "io");
  expect_nothing_archived(workspace);
}

}  // namespace
}  // namespace qinghe

namespace qinghe {
namespace {

TEST(MaterialArchive, AStartBesideARunningArchiveLeavesItsWorkInProgressAlone) {
  if (!kTestSeamsBuilt) GTEST_SKIP() << "test seams exist only in the test build";
  testing::TestWorkspace workspace;
  const std::string case_id = testing::add_case(workspace);
  const std::string file = testing::picked_file(workspace, "起诉状.pdf", "起诉状正文");
  // Another process starting at these moments sweeps its workspace: it must
  // find the staged copy and the not yet recorded copy in use and skip them.
  std::vector<std::string> swept_at;
  std::vector<std::string> seen;
#if defined(QINGHE_AUTOMATION)
  set_test_seam_hook([&](std::string_view point) {
    if (point != "archive.staged" && point != "archive.moved") return;
    if (sweep_leftovers(workspace.root()).swept) swept_at.emplace_back(point);
    for (const auto& name :
         point == "archive.staged" ? testing::staging_files(workspace) : testing::attachment_files(workspace))
      seen.push_back(name);
  });
#endif
  const auto material = testing::archive_ok(workspace, case_id, {file})[0];
#if defined(QINGHE_AUTOMATION)
  set_test_seam_hook({});
#endif
  EXPECT_EQ(swept_at, std::vector<std::string>{});
  ASSERT_EQ(seen.size(), 2u);  // the .part in staging, then the copy in place
  EXPECT_EQ(testing::read_file(material["absolutePath"]), "起诉状正文");
  // Once the archive has ended, a start sweeps again and keeps the recorded copy.
  EXPECT_TRUE(sweep_leftovers(workspace.root()).swept);
  EXPECT_EQ(testing::read_file(material["absolutePath"]), "起诉状正文");
}

}  // namespace
}  // namespace qinghe
