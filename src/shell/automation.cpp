/*
 * Lets an automation session drive a view that already exists. enable_automation allows automation
 * on the context and connects a handler that names the application for each session that starts,
 * using the package name and version, and answers the session's create-web-view request with the
 * given view. One heap AutomationTarget holds that data and is deleted by the connection's destroy
 * notifier.
 */
#include "shell/automation.h"

#if QINGHE_AUTOMATION

#include <cstdio>
#include <string>

namespace qinghe::shell {
namespace {

struct AutomationTarget {
  WebKitWebView* view;
  std::string name;
  int version[3];
};

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<AutomationTarget*>(data)->view;  // transfer none
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* target = static_cast<AutomationTarget*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, target->name.c_str());
  webkit_application_info_set_version(info, target->version[0], target->version[1], target->version[2]);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), target);
}

}  // namespace

void enable_automation(WebKitWebContext* context, WebKitWebView* view, const AppConfig& config) {
  auto* target = new AutomationTarget{view, std::string(config.package.package_name), {0, 0, 0}};
  // Parts that sscanf cannot read keep their 0: "1.4" gives 1.4.0, and a version not starting with
  // a number gives 0.0.0.
  std::sscanf(std::string(config.version).c_str(), "%d.%d.%d", &target->version[0], &target->version[1],
              &target->version[2]);
  webkit_web_context_set_automation_allowed(context, TRUE);
  // The target lives as long as this connection; GObject runs the lambda when the handler is
  // disconnected or the context is finalized.
  g_signal_connect_data(
      context, "automation-started", G_CALLBACK(on_automation_started), target,
      [](gpointer data, GClosure*) { delete static_cast<AutomationTarget*>(data); }, GConnectFlags{});
}

}  // namespace qinghe::shell

#endif
