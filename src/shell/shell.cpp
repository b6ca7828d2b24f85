#include "shell/shell.h"

#include <gtk/gtk.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "db/workspace_db.h"
#include "shell/bridge.h"
#include "shell/data_directory.h"
#include "shell/main_window.h"
#include "shell/managed_state.h"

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

// The AppHandle the setup hook talks to while the shell is starting.
class ShellApp final : public AppHandle {
 public:
  ShellApp(const AppConfig& config, const CommandHandler& handler, ManagedState& state, bool dialogs, bool automation)
      : config_(config), handler_(handler), state_(state), dialogs_(dialogs), automation_(automation) {}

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
    if (bridge_) return std::unexpected(ShellError{"窗口 " + spec.label + " 已经存在"});
    bridge_ = std::make_unique<Bridge>(BridgeSettings{
        .window_label = spec.label, .grant = &config_.grant, .handler = &handler_, .state = &state_,
        .dialogs = dialogs_});
    auto window = build_main_window(spec, *bridge_, config_, automation_);
    if (!window) return std::unexpected(window.error());
    return {};
  }

 private:
  const AppConfig& config_;
  const CommandHandler& handler_;
  ManagedState& state_;
  bool dialogs_;
  bool automation_;
  std::unique_ptr<Bridge> bridge_;
};

}  // namespace

struct Shell::Parts {
  bool dialogs = false;
  SetupHook setup;
  CommandHandler handler;
  ManagedState state;
  std::unique_ptr<ShellApp> app;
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
  g_set_prgname(std::string(config.package.package_name).c_str());
  g_set_application_name(std::string(config.product_name).c_str());
  // No command-line argument reaches GTK: the program reads none.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return std::unexpected(ShellError{std::string("无法连接图形显示（DISPLAY=") +
                                      (display && *display ? display : "未设置") + "）"});
  }
  parts_->app = std::make_unique<ShellApp>(config, parts_->handler, parts_->state, parts_->dialogs, launch.automation);
  if (parts_->setup) {
    if (auto result = parts_->setup(*parts_->app); !result) {
      std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n",
                   result.error().display_text().c_str());
      return 1;
    }
  }
  gtk_main();
  return 0;
}

}  // namespace qinghe::shell
