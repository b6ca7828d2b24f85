/*
 * Strips the web view's context menu down to its editing actions each time the menu opens.
 * keep_only_editing_menu_items connects on_context_menu to the view's "context-menu" signal. The
 * handler walks the menu from its last item up: it keeps each item whose stock action is listed in
 * kEditingActions, keeps a separator only when a kept action lies just below it, and removes
 * everything else. It then traces the kept names in menu order.
 */
#include "shell/context_menu.h"

#include <algorithm>
#include <string>

#include "shell/test_trace.h"

namespace qinghe::shell {
namespace {

struct EditingAction {
  WebKitContextMenuAction action;
  const char* name;  // for the test build's trace
};

constexpr EditingAction kEditingActions[] = {
    {WEBKIT_CONTEXT_MENU_ACTION_CUT, "cut"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY, "copy"},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE, "paste"},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, "paste-as-plain-text"},
    {WEBKIT_CONTEXT_MENU_ACTION_DELETE, "delete"},
    {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, "select-all"},
};

const EditingAction* editing_action(WebKitContextMenuItem* item) {
  const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
  const auto found = std::ranges::find(kEditingActions, action, &EditingAction::action);
  return found == std::end(kEditingActions) ? nullptr : &*found;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  std::string kept;
  // Removes every item but the editing actions, and the separators that
  // would then stand at either end or next to each other.
  bool last_was_action = false;
  // Walking from the end means a removal never shifts the positions still to visit. For example,
  // [Cut, Sep1, Sep2, Copy] keeps Copy, keeps Sep2 (an action is below it), drops Sep1 and keeps
  // Cut, which gives [Cut, Sep2, Copy].
  for (guint index = webkit_context_menu_get_n_items(menu); index-- > 0;) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, index);
    const bool separator = webkit_context_menu_item_is_separator(item);
    const EditingAction* action = separator ? nullptr : editing_action(item);
    if (action) {
      // Prepending keeps the names in top-to-bottom order even though the loop runs bottom up.
      kept = std::string(action->name) + (kept.empty() ? "" : ",") + kept;
      last_was_action = true;
    } else if (separator && last_was_action) {
      last_was_action = false;
    } else {
      webkit_context_menu_remove(menu, item);
    }
  }
  // The loop keeps a separator that has an action below it, even at the very top, so a leading
  // separator can only be removed here.
  if (webkit_context_menu_get_n_items(menu) > 0) {
    WebKitContextMenuItem* first = webkit_context_menu_first(menu);
    if (webkit_context_menu_item_is_separator(first)) webkit_context_menu_remove(menu, first);
  }
  test_trace("context menu: " + (kept.empty() ? std::string("none") : kept));
  return webkit_context_menu_get_n_items(menu) == 0;  // TRUE: no menu at all
}

}  // namespace

void keep_only_editing_menu_items(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace qinghe::shell
