#include "shell/shell.h"

#include <gtk/gtk.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/application_icon.h"
#include "shell/bridge.h"
#include "shell/command_worker.h"
#include "shell/data_directory.h"
#include "shell/main_thread.h"
#include "shell/main_thread_mailbox.h"
#include "shell/main_window.h"
#include "shell/managed_state.h"
#include "shell/startup_failure.h"
#include "shell/test_trace.h"
#include "util/fs.h"

namespace qinghe::shell {
namespace {

std::optional<std::string> home_from_password_database() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return std::nullopt;
  return std::string(found->pw_dir ? found->pw_dir : "");
}

// The AppHandle the setup hook talks to while the shell is starting, on the
// main thread.
class ShellApp final : public AppHandle {
 public:
  ShellApp(GtkApplication* application, const AppConfig& config, ManagedState& state, BridgeSettings bridge_settings,
           bool automation)
      : application_(application),
        config_(config),
        state_(state),
        bridge_settings_(std::move(bridge_settings)),
        automation_(automation) {}

  ShellResult<std::string> application_data_directory() override {
    auto base = user_data_directory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (!base) {
      const auto home = home_from_password_database();
      base = user_data_directory(nullptr, home ? home->c_str() : nullptr);
    }
    if (!base) return std::unexpected(ShellError{"无法确定用户数据目录：XDG_DATA_HOME 与 HOME 都不可用"});
    return join_path(*base, config_.identifier);
  }

  std::optional<DisplayGeometry> primary_display() override {
    QINGHE_ASSERT_MAIN_THREAD();
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // X11 without a marked primary output, and Wayland, name none: the first
    // monitor is then the one the window opens on.
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return std::nullopt;
    GdkRectangle geometry{};
    gdk_monitor_get_geometry(monitor, &geometry);  // in logical pixels
    const double scale = gdk_monitor_get_scale_factor(monitor);
    return DisplayGeometry{geometry.width * scale, geometry.height * scale, scale};
  }

  void manage(WorkspaceState state) override { state_.manage(std::move(state)); }

  ShellResult<void> build_window(const WindowSpec& spec) override {
    QINGHE_ASSERT_MAIN_THREAD();
    test_trace_mark("window_build_started");
    if (bridge_) return std::unexpected(ShellError{"窗口 " + spec.label + " 已经存在"});
    BridgeSettings settings = bridge_settings_;
    settings.window_label = spec.label;
    bridge_ = std::make_unique<Bridge>(std::move(settings));
    auto window = build_main_window(spec, *bridge_, config_, application_, automation_);
    if (!window) return std::unexpected(window.error());
    return {};
  }

 private:
  GtkApplication* application_;
  const AppConfig& config_;
  ManagedState& state_;
  BridgeSettings bridge_settings_;
  bool automation_;
  std::unique_ptr<Bridge> bridge_;
};

// The application object on the session bus. Registering finds out whether
// another instance owns the identifier; GLib itself carries on as an instance
// of its own when no session bus is reachable, and any other failure to
// register falls back to that too, so the program always starts. Main thread.
GtkApplication* registered_application(const AppConfig& config) {
  const std::string identifier(config.identifier);
  GtkApplication* application = gtk_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  GError* error = nullptr;
  if (g_application_register(G_APPLICATION(application), nullptr, &error)) return application;
  std::fprintf(stderr, "青禾案簿: 无法在会话总线上登记 %s（%s），本次启动不检查是否已在运行\n", identifier.c_str(),
               error->message);
  g_error_free(error);
  g_object_unref(application);
  application = gtk_application_new(identifier.c_str(), G_APPLICATION_NON_UNIQUE);
  g_application_register(G_APPLICATION(application), nullptr, nullptr);
  return application;
}

}  // namespace

struct Shell::Parts {
  enum class Stage { NotStarted, SettingUp, Running, Failed };

  bool dialogs = false;
  SetupHook setup;
  CommandHandler handler;
  ManagedState state;
  Stage stage = Stage::NotStarted;
  const AppConfig* config = nullptr;
  bool automation = false;
  // Before the worker, whose answers it carries, so it outlives it.
  MainThreadMailbox mailbox;
  // After everything its commands use, so it is finished and joined first.
  CommandWorker worker;
  std::unique_ptr<ShellApp> app;

  // The first activation runs the setup hook; a later one (a second start of
  // the program) presents the main window. Main thread, from the event loop.
  void activate(GtkApplication* application) {
    QINGHE_ASSERT_MAIN_THREAD();
    switch (stage) {
      case Stage::NotStarted: break;
      case Stage::Running:
        if (GList* windows = gtk_application_get_windows(application)) gtk_window_present(GTK_WINDOW(windows->data));
        return;
      case Stage::SettingUp:
      case Stage::Failed: return;
    }
    stage = Stage::SettingUp;
    test_trace_mark("setup_started");
    BridgeSettings bridge{.window_label = {},
                          .grant = &config->grant,
                          .handler = &handler,
                          .state = &state,
                          .worker = &worker,
                          .mailbox = &mailbox,
                          .dialogs = dialogs};
    app = std::make_unique<ShellApp>(application, *config, state, std::move(bridge), automation);
    if (setup) {
      if (auto result = setup(*app); !result) {
        stage = Stage::Failed;
        report_startup_failure(result.error().display_text());
        return;
      }
    }
    stage = Stage::Running;
  }
};

Shell::Shell() : parts_(std::make_unique<Parts>()) {}

Shell::~Shell() = default;

Shell& Shell::with_dialogs() {
  parts_->dialogs = true;
  return *this;
}

Shell& Shell::setup(SetupHook hook) {
  parts_->setup = std::move(hook);
  return *this;
}

Shell& Shell::command_handler(CommandHandler handler) {
  parts_->handler = std::move(handler);
  return *this;
}

ShellResult<int> Shell::run(const AppConfig& config, const LaunchOptions& launch) {
  // This thread holds the default main context for the whole run, not only
  // while the event loop runs: an answer that the worker gives after the loop
  // has ended then waits for this thread, where GLib would otherwise run it on
  // the worker at once.
  const MainContextHold main_context;
  if (!main_context.held()) return std::unexpected(ShellError{"GLib 的默认主循环已被另一个线程占用"});
  const std::string identifier(config.identifier);
  g_set_prgname(std::string(config.package.package_name).c_str());
  g_set_application_name(std::string(config.product_name).c_str());
  // No command-line argument reaches GTK: the program reads none.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return std::unexpected(
        ShellError{std::string("无法连接图形显示（DISPLAY=") + (display && *display ? display : "未设置") + "）"});
  }
  test_trace_mark("gtk_init_done");
  // The window's class is the identifier, as the desktop entry's
  // StartupWMClass says, so a desktop ties the window to its entry and icon.
  gdk_set_program_class(identifier.c_str());
  use_application_icon_for_windows();
  test_trace_mark("window_icon_set");

  GtkApplication* application = registered_application(config);
  test_trace_mark("registered");
  if (g_application_get_is_remote(G_APPLICATION(application))) {
    // Another instance runs: it presents its window; this start ends here.
    // For a remote instance the run only sends the activation, then leaves
    // the session bus cleanly before the application object goes.
    g_application_run(G_APPLICATION(application), 0, nullptr);
    g_object_unref(application);
    return 0;
  }

  parts_->config = &config;
  parts_->automation = launch.automation;
  g_signal_connect(application, "activate", G_CALLBACK(+[](GtkApplication* application, gpointer parts) {
                     static_cast<Parts*>(parts)->activate(application);
                   }),
                   parts_.get());
  g_application_run(G_APPLICATION(application), 0, nullptr);
  test_trace("event loop ended");
  // The window is gone; commands the page already sent finish before the
  // process ends (an archive is never cut off halfway). Their answers have no
  // page left to go to: they are dropped here, on this thread. The run has
  // already given the identifier back on the session bus, so a start of the
  // program meanwhile becomes an instance of its own and shows its window
  // rather than handing its activation to this one, whose loop has ended.
  parts_->worker.finish();
  parts_->mailbox.close();
  g_object_unref(application);
  return parts_->stage == Parts::Stage::Failed ? 1 : 0;
}

}  // namespace qinghe::shell
