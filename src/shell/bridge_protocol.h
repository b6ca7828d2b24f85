#pragma once
// The page ⇄ shell bridge, as text. The injected script posts one object a
// call — {kind, token, …} with every value a string — and the shell answers
// with one JSON envelope text:
//   {"ok":true,"value":V}                      resolves with V
//   {"ok":false,"error":{"code":…,"message":…}} rejects with that object
//   {"ok":false,"error":"text"}                 rejects with the plain text
// Strings both ways: the shell parses with its own JSON reader, and the page
// parses one string instead of receiving a large object value.
//
// Pure functions: any thread.

#include <string>
#include <string_view>

#include "commands/answer.h"

namespace qinghe::shell {

// The name under which the page's script reaches the shell.
inline constexpr std::string_view kBridgeHandlerName = "qinghe";
inline constexpr std::string_view kInvokeKind = "invoke";
inline constexpr std::string_view kOpenDialogKind = "dialog.open";
// Sent only when the test build reports the first paint: "loaded" at
// DOMContentLoaded, "paint" after the page's first paint with its data.
inline constexpr std::string_view kLoadedKind = "loaded";
inline constexpr std::string_view kPaintKind = "paint";

std::string envelope_for(const Answer& answer);
std::string rejection_envelope(std::string_view text);

// Only our own page, holding this run's token, may use the bridge: a frame of
// another origin can see the message handler but never learns the token,
// which lives in the closure of the top frame's injected script.
bool is_trusted_request(std::string_view page_uri, std::string_view token, std::string_view expected_token);

// The script injected at document start into the top frame of our pages. It
// defines the frozen, non-enumerable `window.qingheShell` with
// `invoke(name, args)` and `open(options)`, both returning promises. The
// promises of invoke calls settle in the order the calls were made, parked
// answers included; a dialog's settles whenever the user closes it.
// `report_first_paint` (test builds) adds one "loaded" message at
// DOMContentLoaded and one "paint" message two animation frames later, or,
// when invoke calls are still waiting for their answers then, two frames
// after the frame at which none is left.
std::string injected_script(std::string_view token, bool report_first_paint);

// Plain-text rejections the shell itself gives.
std::string unknown_command_text(std::string_view name);
std::string unanswered_command_text(std::string_view name);
inline constexpr std::string_view kRefusedText = "已拒绝：请求不是来自青禾案簿自己的页面";
inline constexpr std::string_view kMalformedRequestText = "外壳请求的格式不正确";
std::string unsupported_request_text(std::string_view kind);

}  // namespace qinghe::shell
