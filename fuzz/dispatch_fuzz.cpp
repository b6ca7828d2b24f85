// Fuzz target for "bytes → parse → dispatch", run by AFL++ in persistent
// mode: the fixture (a seeded workspace on a RAM disk) is made once, the fork
// server starts after it, and each child then runs many inputs, each from the
// same state. An input is a command name, a line feed and the argument text
// (placeholders such as "@case" stand for the seeded records); an input
// without a line feed picks its command by its first byte.
//
// Every handled call must answer exactly once with a well-formed answer, and
// never with an error that only a fault can cause (a database or stored-JSON
// failure, or an exception caught at the boundary).
//
//   qinghe_fuzz_dispatch                under afl-fuzz (elsewhere: one input from stdin)
//   qinghe_fuzz_dispatch FILE…          replays the files in one process, with
//                                       a leak check and a hang guard per file
//   qinghe_fuzz_dispatch --print FILE…  the same, printing each answer
//   qinghe_fuzz_dispatch --vocabulary   the command names and placeholders
//
// The fixture lives in a fresh folder under $QINGHE_FUZZ_DIR (else $TMPDIR).

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "afl_edges.h"
#include "command_seam.h"
#include "fuzz_fixture.h"
#include "sqlite_heap.h"

extern "C" {
// AFL++'s runtime: test cases come through shared memory, not files.
int __afl_sharedmem_fuzzing = 1;
extern unsigned char* __afl_fuzz_ptr;
extern unsigned int* __afl_fuzz_len;
void __afl_manual_init();
int __afl_persistent_loop(unsigned int max_runs);
// LeakSanitizer, when the build has it.
__attribute__((weak)) int __lsan_do_recoverable_leak_check();
}

namespace {

using namespace qinghe;
using namespace qinghe::fuzzing;

// afl-fuzz reads these marks in the binary: start the fork server where the
// program asks (after the fixture is made), and run many inputs per child.
__attribute__((used)) const char kDeferredForkServerMark[] = "##SIG_AFL_DEFER_FORKSRV##";
__attribute__((used)) const char kPersistentMark[] = "##SIG_AFL_PERSISTENT##";

constexpr unsigned kRunsPerChild = 10000;
// A file an input makes may not outgrow this: an endless source (a pseudo file
// reporting a size of 0) ends in a write error instead of filling the RAM disk.
constexpr rlim_t kLargestFile = 32u << 20;
constexpr unsigned kReplaySecondsPerInput = 60;

[[noreturn]] void fault(std::string_view what, std::string_view name, std::string_view detail) {
  std::fprintf(stderr, "fuzz target: %.*s (command %.*s): %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(name.size()), name.data(), static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// An error answer is {"code":…,"message":…}; the codes below never come from
// bad input alone in a single-process workspace.
void check_error(std::string_view name, const std::string& text) {
  const auto error = nlohmann::json::parse(text, nullptr, false);
  if (!error.is_object() || error.size() != 2 || !error.contains("code") || !error.contains("message") ||
      !error["code"].is_string() || !error["message"].is_string())
    fault("malformed error", name, text);
  const auto& code = error["code"].get_ref<const std::string&>();
  const auto& message = error["message"].get_ref<const std::string&>();
  static constexpr std::string_view kCodes[] = {"validation", "not_found", "conflict", "io",
                                                "db",         "json",      "export",   "internal"};
  if (std::find(std::begin(kCodes), std::end(kCodes), code) == std::end(kCodes)) fault("unknown error code", name, text);
  if (code == "db" || code == "json" || (code == "internal" && message.starts_with("内部错误：")))
    fault("error that shows a fault", name, text);
}

void check_result(std::string_view name, const SeamResult& result) {
  if (result.answers.size() != (result.handled ? 1u : 0u))
    fault("wrong number of answers", name, std::to_string(result.answers.size()));
  for (const Answer& answer : result.answers) {
    switch (answer.kind) {
      case Answer::Kind::Value:
        if (!nlohmann::json::accept(answer.text)) fault("reply is not JSON", name, answer.text);
        break;
      case Answer::Kind::Error: check_error(name, answer.text); break;
      case Answer::Kind::Rejected: break;
    }
  }
}

bool print_answers = false;
// Replaying: each reset is proven complete by reading the whole workspace.
bool check_resets = false;

void print_result(std::string_view name, const SeamResult& result) {
  static constexpr const char* kKinds[] = {"value", "error", "rejected"};
  for (const Answer& answer : result.answers)
    std::printf("%.*s → %s %s\n", static_cast<int>(name.size()), name.data(), kKinds[static_cast<int>(answer.kind)],
                answer.text.c_str());
  if (!result.handled) std::printf("%.*s → unhandled\n", static_cast<int>(name.size()), name.data());
}

bool refused(const SeamResult& result) {
  return !result.handled || (!result.answers.empty() && result.answers[0].kind != Answer::Kind::Value);
}

// Each input starts on the seeded workspace and is checked afterwards: the
// sample files (the lawyer's originals) unchanged, and nothing left behind by
// a command that answered with an error. Putting things back and checking
// leave no trace in the coverage: they depend on the input only through what
// it changed, and must not make one input look like two.
void run_input(FuzzFixture& fixture, std::string_view input) {
  static bool first_in_process = true;
  if (first_in_process) {  // a run killed by the hang guard may have left its work behind
    pause_edges(true);
    fixture.reset();
    pause_edges(false);
    first_in_process = false;
  }
  reset_edge_trail();

  std::string_view name;
  std::string_view arguments;
  if (const std::size_t newline = input.find('\n'); newline != std::string_view::npos) {
    name = input.substr(0, newline);
    arguments = input.substr(newline + 1);
  } else {
    const auto names = command_names();
    name = names[input.empty() ? 0 : static_cast<unsigned char>(input[0]) % names.size()];
    arguments = input.empty() ? input : input.substr(1);
  }
  const SeamResult result = run_command(name, fixture.substitute(arguments), fixture.state());
  if (print_answers) print_result(name, result);
  check_result(name, result);

  pause_edges(true);
  if (const auto changed = fixture.restore_originals(); !changed.empty())
    fault("changed a file outside the workspace", name, changed.front());
  if (const auto left = fixture.reset(); refused(result) && !left.empty())
    fault("left a change in the workspace although it answered with a refusal", name, left.front());
  if (check_resets && !fixture.workspace_pristine()) fault("the workspace was not put back", name, "");
  pause_edges(false);
}

std::string fixture_folder() {
  const char* given = std::getenv("QINGHE_FUZZ_DIR");
  if (given == nullptr || *given == '\0') given = std::getenv("TMPDIR");
  std::string folder = std::string(given != nullptr && *given != '\0' ? given : "/tmp") + "/fixture-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) {
    std::perror(folder.c_str());
    std::exit(2);
  }
  return folder;
}

const char* replaying = "";

void replay_hung(int) {
  const char prefix[] = "fuzz target: no answer within the hang guard: ";
  (void)!write(STDERR_FILENO, prefix, sizeof prefix - 1);
  (void)!write(STDERR_FILENO, replaying, std::strlen(replaying));
  (void)!write(STDERR_FILENO, "\n", 1);
  std::abort();
}

int replay(FuzzFixture& fixture, int count, char** files) {
  signal(SIGALRM, replay_hung);
  check_resets = true;
  for (int i = 0; i < count; ++i) {
    std::ifstream in(files[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "fuzz target: cannot read %s\n", files[i]);
      return 2;
    }
    const std::string input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    replaying = files[i];
    alarm(kReplaySecondsPerInput);
    run_input(fixture, input);
    alarm(0);
    if (__lsan_do_recoverable_leak_check != nullptr && __lsan_do_recoverable_leak_check() != 0) {
      std::fprintf(stderr, "fuzz target: memory leaked by %s\n", files[i]);
      return 1;
    }
  }
  return 0;
}

// Answers whether afl-fuzz ran it (else it ran one input from standard input).
bool fuzz(FuzzFixture& fixture) {
  __afl_manual_init();
  bool under_afl = false;
  while (__afl_persistent_loop(kRunsPerChild)) {
    under_afl = __afl_fuzz_ptr != nullptr;
    if (under_afl) {
      run_input(fixture, std::string(reinterpret_cast<const char*>(__afl_fuzz_ptr), *__afl_fuzz_len));
    } else {
      run_input(fixture, std::string{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()});
    }
  }
  return under_afl;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--vocabulary") {
    for (const std::string_view name : command_names()) std::printf("%.*s\n", static_cast<int>(name.size()), name.data());
    for (const std::string_view token : placeholder_tokens())
      std::printf("%.*s\n", static_cast<int>(token.size()), token.data());
    return 0;
  }
  const rlimit largest_file{kLargestFile, kLargestFile};
  setrlimit(RLIMIT_FSIZE, &largest_file);
  signal(SIGXFSZ, SIG_IGN);  // an oversized write fails with EFBIG instead of killing

  if (argc > 1 && std::string_view(argv[1]) == "--print") {
    print_answers = true;
    --argc;
    ++argv;
  }
  if (argc == 1) use_plain_heap_for_sqlite();
  pause_edges(true);
  FuzzFixture fixture(fixture_folder());
  pause_edges(false);
  // Under afl-fuzz every child ends here with the fixture its siblings still need.
  if (argc == 1 && fuzz(fixture)) return 0;
  const int status = argc == 1 ? 0 : replay(fixture, argc - 1, argv + 1);
  std::error_code ignored;
  std::filesystem::remove_all(fixture.base(), ignored);
  return status;
}
