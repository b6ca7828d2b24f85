#pragma once
// The web view's own context menu offers browser actions (Back, Forward,
// Reload — a reload drops everything not saved), which have no place in the
// program. Only the editing actions stay: cut, copy, paste and select all in
// text fields, copy on selected text; where none applies no menu shows.

#include <webkit2/webkit2.h>

namespace qinghe::shell {

// Main thread, as is every menu the view then opens.
void keep_only_editing_menu_items(WebKitWebView* view);

}  // namespace qinghe::shell
