/*
 * Turns each script message into a Request of optional strings, wraps its WebKit reply in a shared
 * PendingReply, and routes it by kind: invoke to the command worker, dialog.open to the native
 * open dialog, and the test-only loaded and paint marks answered at once. PendingReply lets at
 * most one answer through and posts it as a Delivery letter to the main-thread mailbox. The letter
 * parks a large envelope before returning it to the page. When the last reference to an unanswered
 * PendingReply drops, its destructor rejects the call.
 */
#include "shell/bridge.h"

#include <optional>

#include "shell/app_uri.h"
#include "shell/bridge_protocol.h"
#include "shell/dialog_options.h"
#include "shell/main_thread.h"
#include "shell/mutex.h"
#include "shell/open_dialog.h"
#include "shell/parked_replies.h"
#include "shell/test_hold.h"
#include "shell/test_trace.h"
#include "util/ids.h"
#include "util/text.h"

namespace qinghe::shell {

// A field is empty when the message is not an object, lacks the property, or holds a non-string
// value there.
struct Bridge::Request {
  std::optional<std::string> kind;
  std::optional<std::string> token;
  std::optional<std::string> name;
  std::optional<std::string> args;
  std::optional<std::string> options;
};

namespace {

// One reference each to the reply and the script context it answers into.
struct ReplyChannel {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

// One answer on its way to the page. WebKit may be touched only on the main
// thread, so the answer is delivered there, and the references are dropped
// there too.
class Delivery final : public MainThreadMailbox::Letter {
 public:
  // Owns the two references in `channel`; the destructor drops them, so the letter must be
  // destroyed on the main thread.
  Delivery(ReplyChannel channel, std::string envelope, std::string what)
      : channel_(channel), envelope_(std::move(envelope)), what_(std::move(what)) {}

  ~Delivery() override {
    QINGHE_ASSERT_MAIN_THREAD();
    webkit_script_message_reply_unref(channel_.reply);
    g_object_unref(channel_.context);
  }

  void open() override {
    QINGHE_ASSERT_MAIN_THREAD();
    // An envelope of kParkFromBytes or more is stored by park_reply and replaced by a short note
    // naming its id; the injected script sees the `parked` string and fetches the body.
    if (envelope_.size() >= kParkFromBytes) envelope_ = parked_note(park_reply(std::move(envelope_)));
    JSCValue* value = jsc_value_new_string(channel_.context, envelope_.c_str());
    webkit_script_message_reply_return_value(channel_.reply, value);
    g_object_unref(value);
  }

  // The window, and the page with it, is gone.
  void discard() override { test_trace("answer to {} dropped on the main thread after the event loop", {what_}); }

 private:
  ReplyChannel channel_;
  std::string envelope_;
  std::string what_;
};

// Absent and non-string properties both give nullopt: {"args": 5} leaves args empty, and the
// handlers treat that as malformed.
std::optional<std::string> string_property(JSCValue* object, const char* name) {
  if (!jsc_value_object_has_property(object, name)) return std::nullopt;
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::optional<std::string> text;
  if (jsc_value_is_string(value)) {
    gchar* chars = jsc_value_to_string(value);
    text = chars;
    g_free(chars);
  }
  g_object_unref(value);
  return text;
}

}  // namespace

// The one-shot answer of one message: the first answer wins, later ones are
// ignored, and a message dropped without an answer is rejected with a plain
// text, so no promise in the page is left pending. Made on the main thread;
// answered, and dropped, on the main thread or the command worker.
class Bridge::PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, std::string what, MainThreadMailbox& mailbox)
      : mailbox_(mailbox),
        channel_(ReplyChannel{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context))}),
        what_(std::move(what)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  // Runs on whichever thread drops the last shared_ptr. It copies what_ under the lock, then
  // rejects after releasing it, because answer takes mutex_ itself.
  ~PendingReply() {
    std::string what;
    {
      MutexLock lock(mutex_);
      if (!channel_) return;
      what = what_;
    }
    reject(unanswered_command_text(what));
  }

  // Replaces the kind with the command or dialog name once known, so an unanswered or dropped call
  // is named by what it asked for.
  void set_what(std::string what) {
    MutexLock lock(mutex_);
    what_ = std::move(what);
  }

  void answer(std::string envelope) {
    ReplyChannel channel{};
    std::string what;
    {
      MutexLock lock(mutex_);
      // A second answer finds channel_ empty and returns; clearing it under the lock makes the
      // first caller the only one that posts.
      if (!channel_) return;
      channel = *channel_;
      channel_.reset();
      what = what_;
    }
    // Posted outside the lock; from here the Delivery owns the references, and channel_ no longer
    // holds them.
    mailbox_.post(std::make_unique<Delivery>(channel, std::move(envelope), std::move(what)));
  }

  void reject(std::string_view text) { answer(rejection_envelope(text)); }

 private:
  MainThreadMailbox& mailbox_;
  Mutex mutex_;
  std::optional<ReplyChannel> channel_ QINGHE_GUARDED_BY(mutex_);
  std::string what_ QINGHE_GUARDED_BY(mutex_);
};

// One token per Bridge: it is written into the injected script and compared on every message.
Bridge::Bridge(BridgeSettings settings) : settings_(std::move(settings)), token_(new_id()) {}

bool Bridge::install(WebKitUserContentManager* manager) {
  QINGHE_ASSERT_MAIN_THREAD();
  const std::string name(kBridgeHandlerName);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(manager, name.c_str(), nullptr))
    return false;
  const std::string signal = "script-message-with-reply-received::" + name;
  // `this` is passed raw, so the bridge must stay alive while the manager can emit this signal.
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), this);

  const std::string source = injected_script(token_, test_trace_enabled());
  // The script goes only into top frames whose URI starts with the app prefix, so a page or frame
  // of another origin never receives the token.
  const std::string allowed = std::string(kAppUriPrefix) + "*";
  const gchar* allow_list[] = {allowed.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  return true;
}

void Bridge::attach(WebKitWebView* view, GtkWindow* window) {
  QINGHE_ASSERT_MAIN_THREAD();
  view_ = view;
  window_ = window;
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                            gpointer self) {
  QINGHE_ASSERT_MAIN_THREAD();
  auto* bridge = static_cast<Bridge*>(self);
  Request request;
  if (jsc_value_is_object(message)) {
    request.kind = string_property(message, "kind");
    request.token = string_property(message, "token");
    request.name = string_property(message, "name");
    request.args = string_property(message, "args");
    request.options = string_property(message, "options");
  }
  // The kind, or "?" without one, names the call until a handler sets a better name. The reply is
  // shared because worker jobs and dialog callbacks keep it after this returns.
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message), request.kind.value_or("?"),
                                                *bridge->settings_.mailbox);
  bridge->handle(request, pending);
  // TRUE keeps the reply open for the answer given later.
  return TRUE;
}

void Bridge::handle(const Request& request, const std::shared_ptr<PendingReply>& reply) {
  // Before attach, view_ is null and the trust check sees an empty URI.
  const char* page_uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  if (!is_trusted_request(page_uri ? page_uri : "", request.token.value_or(""), token_)) {
    test_trace("refused");
    reply->reject(kRefusedText);
    return;
  }
  if (!request.kind) {
    reply->reject(kMalformedRequestText);
  } else if (*request.kind == kInvokeKind) {
    handle_invoke(request, reply);
  } else if (*request.kind == kOpenDialogKind) {
    handle_open_dialog(request, reply);
  } else if (*request.kind == kLoadedKind && test_trace_enabled()) {
    test_trace_mark("dom_content_loaded");
    reply->answer(envelope_for(Answer{Answer::Kind::Value, "null"}));
  } else if (*request.kind == kPaintKind && test_trace_enabled()) {
    test_trace_now("paint");
    reply->answer(envelope_for(Answer{Answer::Kind::Value, "null"}));
  } else {
    reply->reject(unsupported_request_text(*request.kind));
  }
}

// The rejection runs as a worker job, so the page gets it after the answers of invoke calls
// already queued, in the order the calls were made.
void Bridge::reject_in_turn(const std::shared_ptr<PendingReply>& reply, std::string text) {
  settings_.worker->post([reply, text = std::move(text)] { reply->reject(text); });
}

void Bridge::handle_invoke(const Request& request, const std::shared_ptr<PendingReply>& reply) {
  if (!request.name || !request.args) {
    reject_in_turn(reply, std::string(kMalformedRequestText));
    return;
  }
  const std::string& name = *request.name;
  test_trace_mark("command_received");
  reply->set_what(name);
  // Both the grant and the handler pointers are dereferenced, so they must be set. An empty
  // std::function counts as an unknown command.
  if (!settings_.grant->allows_command(settings_.window_label, name) || !*settings_.handler) {
    test_trace("invoke {} unknown", {name});
    reject_in_turn(reply, unknown_command_text(name));
    return;
  }
  // The job captures copies of the name and the arguments, because the Request is gone by the time
  // the worker runs it.
  settings_.worker->post(
      [reply, name, arguments = *request.args, handler = settings_.handler, state = settings_.state] {
        try {
          test_hold(name);
          const std::optional<Answer> answer = (*handler)(name, arguments, state->workspace());
          // nullopt means the handler does not know a name the grant allows; the page gets the
          // same unknown-command text.
          if (!answer) {
            test_trace("invoke {} unknown", {name});
            reply->reject(unknown_command_text(name));
            return;
          }
          // Indexed by the integer value of Answer::Kind, so this list must follow that enum's
          // order.
          static constexpr std::string_view kKinds[] = {"value", "error", "rejected"};
          test_trace("invoke {} {}", {name, kKinds[static_cast<int>(answer->kind)]});
          test_trace_mark("command_answered");
          reply->answer(envelope_for(*answer));
        } catch (...) {
          // A failing command must not end the worker; the page gets a plain text.
          reply->reject(format_text("命令执行失败：{}", {name}));
        }
      });
}

void Bridge::handle_open_dialog(const Request& request, const std::shared_ptr<PendingReply>& reply) {
  reply->set_what(std::string(kOpenDialogKind));
  // Dialog requests are answered here, not through the worker, because a dialog stays outside the
  // order of invoke calls.
  if (!settings_.dialogs || !settings_.grant->allows_facility(settings_.window_label, kOpenDialogFacility)) {
    reply->reject(unsupported_request_text(kOpenDialogKind));
    return;
  }
  if (!request.options) {
    reply->reject(kMalformedRequestText);
    return;
  }
  auto options = parse_dialog_options(*request.options);
  if (!options) {
    // The parser's error text goes to the page as the plain-text rejection.
    reply->reject(options.error());
    return;
  }
  test_trace("dialog.open {}", {*request.options});
  // Each callback holds the shared reply. The first one to answer wins, and if both are dropped
  // unused, the destructor rejects the promise.
  show_open_dialog(
      window_, *options,
      [reply](std::string answer_json) {
        // answer_json is placed unescaped as the envelope's value, so it must already be JSON
        // text.
        reply->answer(envelope_for(Answer{Answer::Kind::Value, answer_json}));
      },
      [reply](std::string error_text) { reply->reject(error_text); });
}

}  // namespace qinghe::shell
