#include "shell/main_window.h"

#include <sys/utsname.h>

#include <cmath>
#include <string>

#include "shell/app_scheme.h"
#include "shell/app_uri.h"
#include "shell/automation.h"
#include "shell/close_confirmation.h"
#include "shell/context_menu.h"
#include "shell/hardware_acceleration.h"
#include "shell/main_thread.h"
#include "shell/stored_files.h"
#include "shell/test_trace.h"
#include "shell/web_process_recovery.h"

namespace qinghe::shell {
namespace {

// The engine's memory-pressure handler measures the web process's own
// memory (its private anonymous pages) every few seconds and, above a share
// of the limit, releases caches and collects the script heap's garbage;
// above a larger share it does so at once. Collected, the page holds about
// 70 MiB of it on 25 cases and 140 MiB on 10,000 (bench/window); between
// collections the answers it parsed pile up as garbage, and under the
// engine's default limit (the machine's memory, at most 3 GiB) several
// hundred MiB piled up before anything was released.
constexpr unsigned kWebProcessMemoryLimitMiB = 500;
constexpr double kReleaseFromShare = 0.4;        // 200 MiB
constexpr double kReleaseAtOnceFromShare = 0.7;  // 350 MiB
constexpr double kMeasureEverySeconds = 5;

// WebKitGTK's default user agent claims a Mac; the page tells platforms
// apart by it, so say what we are.
std::string user_agent(const AppConfig& config) {
  utsname system{};
  const std::string machine = uname(&system) == 0 ? system.machine : "unknown";
  return "Mozilla/5.0 (X11; Linux " + machine + ") AppleWebKit/605.1.15 (KHTML, like Gecko) Qinghe/" +
         std::string(config.version);
}

// The view stays on our origin: navigations elsewhere, in the top frame or
// any subframe, and every new-window request are ignored (and traced, so that
// window tests wait for the refusal itself).
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri && is_app_uri(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        test_trace("navigation refused {}", {uri ? uri : ""});
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      test_trace("new window refused");
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default: return FALSE;  // responses: WebKit's default
  }
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) test_trace_mark("load_committed");
}

void on_view_close(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

// The web context: ephemeral, so the engine writes nothing into the user's
// folders; without the page and resource caches (DOCUMENT_VIEWER), which
// serve a browser going back and forth but only hold memory for one page
// served from the program itself; and with the memory-pressure limits above.
WebKitWebContext* new_web_context() {
  WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(memory, kWebProcessMemoryLimitMiB);
  webkit_memory_pressure_settings_set_conservative_threshold(memory, kReleaseFromShare);
  webkit_memory_pressure_settings_set_strict_threshold(memory, kReleaseAtOnceFromShare);
  webkit_memory_pressure_settings_set_poll_interval(memory, kMeasureEverySeconds);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  auto* context = WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, "memory-pressure-settings", memory, nullptr));
  g_object_unref(data);
  webkit_memory_pressure_settings_free(memory);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

}  // namespace

ShellResult<MainWindow> build_main_window(const WindowSpec& spec, Bridge& bridge, const AppConfig& config,
                                          GtkApplication* application, bool automation) {
  QINGHE_ASSERT_MAIN_THREAD();
  WebKitWebContext* context = new_web_context();
  register_app_scheme(context, stored_front_end_files());
  // Date and time fields read and show 年/月/日 whatever the system's locale;
  // elsewhere "2026-12-01" typed into a date field would be read month first.
  const gchar* languages[] = {"zh-CN", nullptr};
  webkit_web_context_set_preferred_languages(context, languages);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (!bridge.install(content)) {
    g_object_unref(content);
    g_object_unref(context);
    return std::unexpected(ShellError{"无法注册页面与程序之间的通道"});
  }

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_user_agent(settings, user_agent(config).c_str());
  choose_hardware_acceleration(settings);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, "is-controlled-by-automation",
                                            automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  if (test_trace_enabled()) g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  keep_only_editing_menu_items(view);

#if QINGHE_AUTOMATION
  if (automation) enable_automation(context, view, config);
#endif
  g_object_unref(context);  // the view keeps it

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
  gtk_window_set_role(GTK_WINDOW(window), spec.label.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), static_cast<gint>(std::lround(spec.inner_size.width)),
                              static_cast<gint>(std::lround(spec.inner_size.height)));
  GdkGeometry minimum{};
  minimum.min_width = static_cast<gint>(std::lround(spec.minimum_inner_size.width));
  minimum.min_height = static_cast<gint>(std::lround(spec.minimum_inner_size.height));
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &minimum, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(window), spec.resizable);
  if (spec.centred) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  const std::string page = std::string(kAppUriPrefix) + spec.page;
  recover_when_web_process_ends(GTK_WINDOW(window), view, page);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), window);
  confirm_close_with_page(window, view);
  gtk_window_set_application(GTK_WINDOW(window), application);

  bridge.attach(view, GTK_WINDOW(window));
  webkit_web_view_load_uri(view, page.c_str());
  gtk_widget_show_all(window);
  test_trace_mark("window_shown");
  return MainWindow{window, view};
}

}  // namespace qinghe::shell
