/*
 * Builds the fuzz fixture once: a folder of sample files beside a workspace, seeded records
 * reached through placeholder tokens, and snapshots of both trees. The constructor makes the
 * samples, prepares the workspace, and runs each seed command through the same seam the target
 * uses. Only then does it take the snapshots, so every restore returns to the seeded state. seed
 * records each produced id under its token. substitute replaces tokens in any later text,
 * including later seeds' arguments.
 */
#include "fuzz_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/workspace_setup.h"
#include "command_seam.h"

namespace qinghe::fuzzing {
namespace {

constexpr std::string_view kFilesToken = "@files";

// One seeding step: a command whose answer's "id" (or its first element's)
// becomes the value of `token`; no token for a step that only changes state.
struct Seed {
  std::string_view token;
  std::string_view command;
  std::string_view arguments;
};

// Order matters: a step may only use tokens defined by earlier steps, and @closed is archived
// right after it is created.
constexpr Seed kSeeds[] = {
    {"@case", "case_create",
     R"({"input":{"title":"甲公司诉乙公司买卖合同纠纷","caseNumber":"（2024）京0105民初1号","cause":"买卖合同纠纷",)"
     R"("stage":"一审","representation":"原告","clientName":"甲公司","opponentName":"乙公司",)"
     R"("court":"北京市朝阳区人民法院","lawyer":"王律师","amountCents":1234500,"commissionedOn":"2024-03-05",)"
     R"("summary":"追讨货款"}})"},
    {"@closed", "case_create", R"({"input":{"title":"已归档的咨询"}})"},
    {"", "case_archive", R"({"caseId":"@closed"})"},
    {"@party", "party_save",
     R"({"input":{"caseId":"@case","name":"丙","role":"contact","phone":"13800000000","organization":"丙公司","note":"证人"}})"},
    {"@event", "event_create",
     R"({"input":{"caseId":"@case","eventType":"meeting","title":"会见委托人","summary":"核对合同",)"
     R"("occurredAt":"2024-03-05T09:30:00+08:00","participants":"甲公司、王律师"}})"},
    {"@record", "work_record_save",
     R"({"input":{"caseId":"@case","eventId":"@event","title":"会见记录","body":"委托人确认交货时间",)"
     R"("visibility":"client","status":"confirmed"}})"},
    {"@task", "task_create",
     R"({"input":{"caseId":"@case","kind":"deadline","title":"举证期限","dueAt":"2024-05-01T09:00:00+08:00",)"
     R"("reminderAt":"2024-04-28T09:00:00+08:00","basis":"举证通知书","sourceEventId":"@event"}})"},
    {"@candidate", "task_create",
     R"({"input":{"caseId":"@case","kind":"hearing","title":"开庭","dueAt":"2024-06-01T09:00:00+08:00","source":"ai_candidate"}})"},
    {"@material", "material_archive",
     R"({"input":{"caseId":"@case","eventId":"@event","category":"证据","source":"file","note":"原件",)"
     R"("paths":["@files/合同.txt"]}})"},
    {"@report", "report_save",
     R"({"input":{"caseId":"@case","kind":"work_log","title":"工作日志","periodStart":"2024-01-01T00:00:00Z",)"
     R"("periodEnd":"2024-12-31T23:59:59Z","body":"# 工作日志\n- **会见**：核对合同","format":"docx",)"
     R"("options":{"includeInternal":true},"sourceRefs":[{"kind":"event","id":"@event"}]}})"},
    {"", "report_export", R"({"deliverableId":"@report","format":"markdown"})"},
};

// Sample files to archive, relocate and preview: kinds by extension, an empty
// file, a name with spaces, a link, a FIFO and a folder that looks like a file.
struct SampleFile {
  std::string_view name;
  std::string_view bytes;
};
// Names are relative to the files folder; the one under notes needs that folder to exist first.
constexpr SampleFile kSampleFiles[] = {
    {"合同.txt", "买卖合同\n甲方：甲公司\n乙方：乙公司\n"},
    {"扫描件.pdf", "%PDF-1.4\n1 0 obj<<>>endobj\n%%EOF\n"},
    {"photo.JPG", std::string_view("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11)},
    {"empty.txt", ""},
    {"来往 邮件.eml", "From: a@example.com\r\nSubject: =?UTF-8?B?5ZCI5ZCM?=\r\n\r\nbody\r\n"},
    {"notes/会议纪要.md", "# 纪要\n"},
};

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz fixture: %s\n", what.c_str());
  std::abort();
}

void write_sample(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) fail("cannot write " + path);
}

// Takes the id from the reply object, or from its first element when the reply is a non-empty
// array; any other shape aborts the seeding.
std::string id_in(const std::string& reply) {
  const auto value = nlohmann::json::parse(reply, nullptr, false);
  const auto& record = value.is_array() && !value.empty() ? value.front() : value;
  if (!record.is_object() || !record.contains("id") || !record["id"].is_string()) fail("no id in " + reply);
  return record["id"].get<std::string>();
}

}  // namespace

// @files comes first, then the seed tokens in seed order; steps without a token add none.
std::vector<std::string_view> placeholder_tokens() {
  std::vector<std::string_view> tokens{kFilesToken};
  for (const Seed& seed : kSeeds)
    if (!seed.token.empty()) tokens.push_back(seed.token);
  return tokens;
}

FuzzFixture::FuzzFixture(std::string base) : base_(std::move(base)), state_{base_ + "/workspace"} {
  const std::string files = base_ + "/files";
  const std::string no_programs = base_ + "/no-programs";
  // folder.pdf is a folder despite its extension, and no-programs is left empty.
  for (const std::string& folder : {files, files + "/notes", files + "/folder.pdf", no_programs})
    if (auto made = create_folder_all(folder); !made) fail(made.error().display_text());
  for (const SampleFile& sample : kSampleFiles) write_sample(files + "/" + std::string(sample.name), sample.bytes);
  if (symlink("合同.txt", (files + "/link.txt").c_str()) != 0) fail("cannot make the link");
  if (mkfifo((files + "/fifo").c_str(), 0600) != 0) fail("cannot make the FIFO");
  // PATH names only the empty folder, so any lookup of an external program through PATH finds
  // nothing.
  setenv("PATH", no_programs.c_str(), 1);

  // Registered before seeding so the material seed can name a sample file through @files.
  placeholders_.emplace_back(kFilesToken, files);
  if (auto prepared = prepare_workspace(state_.root); !prepared) fail(prepared.error().display_text());
  seed();
  // Taking each snapshot also rewrites and stamps its tree, which later restores depend on.
  workspace_ = FolderSnapshot::take(state_.root);
  originals_ = FolderSnapshot::take(files);
}

void FuzzFixture::seed() {
  for (const Seed& seed : kSeeds) {
    // Each seed's arguments are substituted with the tokens gathered so far.
    const SeamResult result = run_command(seed.command, substitute(seed.arguments), state_);
    // A seed must give exactly one value answer, otherwise later steps would lack its token, so
    // anything else aborts.
    if (!result.handled || result.answers.size() != 1 || result.answers[0].kind != Answer::Kind::Value)
      fail(std::string(seed.command) + " did not succeed: " +
           (result.answers.empty() ? std::string("no answer") : result.answers[0].text));
    if (!seed.token.empty()) placeholders_.emplace_back(seed.token, id_in(result.answers[0].text));
  }
}

// Copies text up to each '@', then tries the tokens in registration order. The first token that
// starts there is replaced by its value; otherwise the '@' is copied and scanning resumes after
// it. For example, "@casex" becomes the case id followed by "x", while "a@b" stays as it is.
std::string FuzzFixture::substitute(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t mark = text.find('@', at);
    // Once no '@' remains, the rest is appended after the loop.
    if (mark == std::string_view::npos) break;
    out.append(text.substr(at, mark - at));
    at = mark;
    bool replaced = false;
    for (const auto& [token, value] : placeholders_) {
      if (text.substr(at).starts_with(token)) {
        out.append(value);
        at += token.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(text[at++]);
  }
  // Appends the tail after the last replacement, or the whole text when it held no '@'.
  out.append(text.substr(at));
  return out;
}

}  // namespace qinghe::fuzzing
