#pragma once
// The command bridge of the main window: receives the injected script's
// messages, refuses any that do not come from our own page with this run's
// token, checks the window's grant, and hands commands to the command
// handler and dialog requests to the native dialog. Every message gets
// exactly one answer.
//
// The checks run on the main thread as each message arrives; the command
// itself, and the answer of every invoke message (a refusal too), go through
// the command worker in arrival order, so the page sees its calls answered in
// the order it made them while the window stays responsive. Answers are
// delivered on the main loop; a large one is parked for the page to fetch
// (see parked_replies.h), and the injected script holds back the answers to
// later calls until it has fetched it, so the order holds for those too.

#include <webkit2/webkit2.h>

#include <string>

#include "shell/app_config.h"
#include "shell/command_handler.h"
#include "shell/command_worker.h"
#include "shell/main_thread_mailbox.h"
#include "shell/managed_state.h"

namespace qinghe::shell {

struct BridgeSettings {
  std::string window_label;
  const AccessGrant* grant = nullptr;
  const CommandHandler* handler = nullptr;
  const ManagedState* state = nullptr;
  CommandWorker* worker = nullptr;
  // Where the answers go to reach the page on the main thread.
  MainThreadMailbox* mailbox = nullptr;
  bool dialogs = false;
};

// Made, installed and attached on the main thread, where WebKit also hands
// over every message; only the command, and the answer it gives, run on the
// command worker.
class Bridge {
 public:
  explicit Bridge(BridgeSettings settings);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Registers the message handler and the injected script on `manager`.
  // False when WebKit refuses the handler.
  bool install(WebKitUserContentManager* manager);
  // The view whose page may call; its URI is checked on every message.
  void attach(WebKitWebView* view, GtkWindow* window);

 private:
  // Main thread, all of them.
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);
  struct Request;
  class PendingReply;
  void handle(const Request& request, const std::shared_ptr<PendingReply>& reply);
  void handle_invoke(const Request& request, const std::shared_ptr<PendingReply>& reply);
  // Answers an invoke message with a plain text, in its turn after the calls before it.
  void reject_in_turn(const std::shared_ptr<PendingReply>& reply, std::string text);
  void handle_open_dialog(const Request& request, const std::shared_ptr<PendingReply>& reply);

  BridgeSettings settings_;
  std::string token_;
  WebKitWebView* view_ = nullptr;
  GtkWindow* window_ = nullptr;
};

}  // namespace qinghe::shell
