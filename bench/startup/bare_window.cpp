// qinghe-bench-bare-window [PAGE.html]: the start-up benchmark's baselines. A
// bare WebKitGTK window with WebKit's defaults and the same inner size as
// ours, showing PAGE.html from disk (the benchmark passes our own
// ui/index.html, so both windows paint the same page: what our shell costs)
// or, without an argument, a small built-in static page (the floor: what a
// window costs before any page of ours); it reports the page's first paint
// the same way the test build of qinghe does (a "paint <CLOCK_MONOTONIC ns>"
// line appended to the file named by QINGHE_TEST_TRACE, after the second
// animation frame following DOMContentLoaded), and marks the steps it shares
// with ours as "mark STEP <ns>" lines (main, gtk_init_done, window_shown,
// load_committed, dom_content_loaded) for the benchmark's --steps table.
//
// The baseline does the page's own work and none of ours. WebKit's defaults
// refuse ES modules loaded by a file: page (its origin is opaque), so the page
// would paint only its static loading text and run none of its modules: this
// window lets file: pages read file: URLs. And a script object stands in for
// our shell, answering the page's two start-up commands at once with what an
// empty workspace at $QINGHE_WORKSPACE answers, so both windows paint the same
// content (and, the answers being in before the first frame, the page's first
// paint here is its first paint with its data, as ours reports it).
#include <gtk/gtk.h>
#include <time.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "db/schema.h"

namespace {

constexpr const char* kPage = R"HTML(<!doctype html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>青禾案簿</title>
<style>body { margin: 0; font-family: "Noto Sans CJK SC", sans-serif; background: #f4f6f2; }
main { max-width: 42rem; margin: 6rem auto; padding: 2rem; background: #fff; border-radius: 12px; }</style>
</head><body><main><h1>青禾案簿 · 本地案卷</h1><p>律师个人本地案卷工作台。</p>
<button type="button">读取工作区信息</button><output></output></main></body></html>)HTML";

// The page's start-up commands, answered in the page itself: no native
// round trip, no database. Anything else is refused as our shell refuses an
// unknown command. Called with the workspace root, this build's schema
// version and its program version.
constexpr const char* kShellStandIn = R"JS(
((root, schemaVersion, appVersion) => {
  const answers = {
    workspace_info: { rootPath: root, dbPath: root + '/workspace.db', attachmentsPath: root + '/attachments',
                      exportsPath: root + '/exports', schemaVersion, caseCount: 0, eventCount: 0,
                      materialCount: 0, openTaskCount: 0, appVersion, offline: true },
    case_list: [],
  };
  const invoke = (name) => (Object.hasOwn(answers, name) ? Promise.resolve(structuredClone(answers[name]))
                                                          : Promise.reject('未知命令：' + name));
  Object.defineProperty(window, 'qingheShell', { value: Object.freeze({ invoke, open: () => Promise.resolve(null) }) });
}))JS";

constexpr const char* kPaintScript = R"JS(
document.addEventListener('DOMContentLoaded', () => {
  const bench = window.webkit.messageHandlers.bench;
  bench.postMessage('dom_content_loaded');
  requestAnimationFrame(() => requestAnimationFrame(() => bench.postMessage('paint')));
}, { once: true });)JS";

// Appends "WHAT <CLOCK_MONOTONIC ns>" to the trace.
void trace_line(const std::string& what) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const char* path = std::getenv("QINGHE_TEST_TRACE");
  if (std::FILE* trace = path ? std::fopen(path, "ae") : nullptr) {
    std::fprintf(trace, "%s %lld\n", what.c_str(), static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fclose(trace);
  }
}

void mark(const char* step) { trace_line(std::string("mark ") + step); }

std::string json_string(const char* text) {
  std::string out = "\"";
  for (const char* c = text; *c; ++c) {
    if (*c == '"' || *c == '\\') {
      out += '\\';
      out += *c;
    } else if (static_cast<unsigned char>(*c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(*c));
      out += escaped;
    } else {
      out += *c;
    }
  }
  return out + "\"";
}

void add_script(WebKitUserContentManager* content, const std::string& source) {
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

void on_page_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  const std::string what = text ? text : "";
  g_free(text);
  if (what == "paint")
    trace_line("paint");
  else if (what == "dom_content_loaded")
    mark("dom_content_loaded");
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) mark("load_committed");
}

}  // namespace

int main(int argc, char** argv) {
  mark("main");
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  mark("gtk_init_done");
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_page_message), nullptr);
  const char* root = std::getenv("QINGHE_WORKSPACE");
  add_script(content, std::string(kShellStandIn) + "(" + json_string(root ? root : "") + ", " +
                          std::to_string(qinghe::kSchemaVersion) + ", " + json_string(QINGHE_VERSION) + ");");
  add_script(content, kPaintScript);

  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  webkit_settings_set_allow_file_access_from_file_urls(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), TRUE);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  if (argc > 1) {
    gchar* uri = g_filename_to_uri(argv[1], nullptr, nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
    g_free(uri);
  } else {
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
  }
  gtk_widget_show_all(window);
  mark("window_shown");
  gtk_main();
  return 0;
}
