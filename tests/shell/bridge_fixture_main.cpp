// qinghe-bridge-fixture: the real shell, setup hook and stored page with a
// scripted command handler instead of the command layer, so the window tests
// can see every kind of answer cross the bridge:
//   workspace_info    echoes its argument text as the value
//   case_get          answers the error reply of a missing case
//   case_list         rejects with a plain text
//   material_preview  answers the managed workspace root
//   task_list         answers 50 ms later from the main loop
//   report_get        answers from another thread
//   case_create       answers twice (the first answer counts)
//   task_create       claims the command and never answers
//   report_export     a long command: writes `started` into the folder named by
//                     QINGHE_FIXTURE_GATE, waits there until `release` exists,
//                     writes `finished` and answers "exported"
//   anything else     not handled
#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "app/app_config.h"
#include "app/setup_workspace.h"
#include "shell/shell.h"
#include "util/app_error.h"
#include "util/json_writer.h"

namespace {

using qinghe::Answer;
using qinghe::Responder;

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

bool scripted_handler(std::string_view name, std::string_view arguments, const qinghe::WorkspaceState* state,
                      const Responder& respond) {
  if (name == "workspace_info") {
    respond({Answer::Kind::Value, std::string(arguments)});
  } else if (name == "case_get") {
    respond({Answer::Kind::Error, qinghe::error_to_ipc(qinghe::AppError::not_found("案件", "x"))});
  } else if (name == "case_list") {
    respond({Answer::Kind::Rejected, "invalid args `filter` for command `case_list`"});
  } else if (name == "material_preview") {
    qinghe::JsonWriter writer;
    writer.begin_object().key("root");
    if (state) writer.string(state->root);
    else writer.null();
    respond({Answer::Kind::Value, writer.end_object().take()});
  } else if (name == "task_list") {
    auto* later = new Responder(respond);
    g_timeout_add_full(G_PRIORITY_DEFAULT, 50,
                       [](gpointer data) {
                         (*static_cast<Responder*>(data))({Answer::Kind::Value, "\"later\""});
                         return G_SOURCE_REMOVE;
                       },
                       later, [](gpointer data) { delete static_cast<Responder*>(data); });
  } else if (name == "report_get") {
    std::thread([respond] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      respond({Answer::Kind::Value, "\"from another thread\""});
    }).detach();
  } else if (name == "case_create") {
    respond({Answer::Kind::Value, "1"});
    respond({Answer::Kind::Value, "2"});
  } else if (name == "report_export") {
    respond(long_command());
  } else if (name == "task_create") {
    // Claimed, never answered: the shell must still settle the page's promise.
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool automation = false;
  for (int i = 1; i < argc; ++i) automation = automation || std::string_view(argv[i]) == "--automation";
  qinghe::shell::Shell shell;
  shell.with_dialogs().setup(qinghe::setup_workspace).command_handler(scripted_handler);
  auto status = shell.run(qinghe::generated_app_config(), {.automation = automation});
  return status ? *status : 1;
}
