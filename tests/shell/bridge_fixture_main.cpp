// qinghe-bridge-fixture: the real shell, setup hook and stored page with a
// scripted command handler instead of the command layer, so the window tests
// can see every kind of answer cross the bridge:
//   workspace_info    echoes its argument text as the value
//   case_get          answers the error reply of a missing case
//   case_list         with `filter.rows`, a list of that many case rows of
//                     about 80 bytes each (so 4,000 rows make an answer that
//                     is parked); without a `filter` object, rejects with a
//                     plain text
//   material_preview  answers the managed workspace root
//   task_list         answers "later" after a pause of 20 ms
//   report_get        answers what another thread worked out
//   case_create       answers 1
//   task_create       fails with an exception
//   report_export     a long command: writes `started` into the folder named by
//                     QINGHE_FIXTURE_GATE, waits there until `release` exists,
//                     writes `finished` and answers "exported"
//   anything else     not handled
#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/generated_config.h"
#include "app/setup_hook.h"
#include "shell/shell.h"
#include "util/app_error.h"
#include "util/json_writer.h"

namespace {

using qinghe::Answer;

// Blocks until the test releases it; a test that never does fails on its
// own time limit, and the command then answers after two minutes.
Answer long_command() {
  const char* gate = std::getenv("QINGHE_FIXTURE_GATE");
  if (!gate || !*gate) return {Answer::Kind::Rejected, "QINGHE_FIXTURE_GATE is not set"};
  const std::filesystem::path folder(gate);
  std::ofstream(folder / "started").put('1');
  for (int waited = 0; !std::filesystem::exists(folder / "release") && waited < 12000; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ofstream(folder / "finished").put('1');
  return {Answer::Kind::Value, "\"exported\""};
}

Answer case_rows(std::string_view arguments) {
  const auto payload = nlohmann::json::parse(arguments, nullptr, false);
  const auto filter = payload.is_object() ? payload.find("filter") : payload.end();
  if (!payload.is_object() || filter == payload.end() || !filter->is_object())
    return {Answer::Kind::Rejected, "invalid args `filter` for command `case_list`"};
  const std::int64_t rows = filter->value("rows", std::int64_t{0});
  qinghe::JsonWriter writer;
  writer.begin_array();
  for (std::int64_t row = 0; row < rows; ++row)
    writer.begin_object().field("row", row).field("title", "张三诉李四买卖合同纠纷（第一审）").end_object();
  return {Answer::Kind::Value, writer.end_array().take()};
}

std::optional<Answer> scripted_handler(std::string_view name, std::string_view arguments,
                                       const qinghe::WorkspaceState* state) {
  if (name == "workspace_info") return Answer{Answer::Kind::Value, std::string(arguments)};
  if (name == "case_get")
    return Answer{Answer::Kind::Error, qinghe::error_to_ipc(qinghe::AppError::not_found("案件", "x"))};
  if (name == "case_list") return case_rows(arguments);
  if (name == "material_preview") {
    qinghe::JsonWriter writer;
    writer.begin_object().key("root");
    if (state)
      writer.string(state->root);
    else
      writer.null();
    return Answer{Answer::Kind::Value, writer.end_object().take()};
  }
  if (name == "task_list") {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Answer{Answer::Kind::Value, "\"later\""};
  }
  if (name == "report_get") {
    return std::async(std::launch::async, [] { return Answer{Answer::Kind::Value, "\"from another thread\""}; }).get();
  }
  if (name == "case_create") return Answer{Answer::Kind::Value, "1"};
  if (name == "report_export") return long_command();
  if (name == "task_create") throw std::runtime_error("the scripted command fails");
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  bool automation = false;
  for (int i = 1; i < argc; ++i) automation = automation || std::string_view(argv[i]) == "--automation";
  qinghe::shell::Shell shell;
  shell.with_dialogs().setup(qinghe::setup_hook).command_handler(scripted_handler);
  auto status = shell.run(qinghe::generated_app_config(), {.automation = automation});
  return status ? *status : 1;
}
