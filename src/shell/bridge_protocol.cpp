#include "shell/bridge_protocol.h"

#include "shell/app_uri.h"
#include "util/json_writer.h"
#include "util/text.h"

namespace qinghe::shell {
namespace {

constexpr std::string_view kScriptStart = R"JS((() => {
  'use strict';
  const token = )JS";

// Every message is an object literal with no prototype that carries the
// token among its own properties: building it runs no page code (no setter
// inherited from Object.prototype, no replaced Object.assign), and what the
// script uses later (postMessage, JSON) is taken before the page's scripts
// run. The page reaches only the frozen `qingheShell` and its frozen functions.
constexpr std::string_view kScriptBody = R"JS(
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.qinghe;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const apply = Reflect.apply;
  const get = fetch;
  const bodyJson = Response.prototype.json;
  const parkedAt = location.origin + '/reply/';
  const stringify = JSON.stringify;
  const freeze = Object.freeze;
  const unreadable = '外壳的答复无法读取';
  const asText = (error) => (error && typeof error.message === 'string' ? error.message : String(error));

  const read = (text) => {
    try { return parse(text); } catch (error) { throw unreadable; }
  };

  const unwrap = (reply) => {
    if (reply !== null && typeof reply === 'object') {
      if (reply.ok === true) return reply.value;
      if ('error' in reply) throw reply.error;
    }
    throw unreadable;
  };

  // A large answer waits in the shell under the id the note names; it is
  // fetched from there once and parsed as its bytes are read.
  const fetchParked = (id) => apply(get, window, [parkedAt + id])
    .then((response) => { if (!response.ok) throw unreadable; return apply(bodyJson, response, []); })
    .then((body) => body, () => { throw unreadable; });

  const send = (message) => track(post(message).then((text) => {
    const reply = read(text);
    if (reply !== null && typeof reply === 'object' && typeof reply.parked === 'string')
      return fetchParked(reply.parked).then(unwrap);
    return unwrap(reply);
  }, (error) => { throw asText(error); }));

  const encode = (value, what) => {
    let text;
    try { text = stringify(value); } catch (error) { throw what + '无法编码：' + asText(error); }
    if (typeof text !== 'string') throw what + '无法编码';
    return text;
  };

  const invoke = (name, args) => {
    try {
      return send({ __proto__: null, kind: 'invoke', name: String(name),
                    args: encode(args === undefined ? {} : args, '命令参数'), token });
    } catch (error) {
      return Promise.reject(typeof error === 'string' ? error : asText(error));
    }
  };

  const open = (options) => {
    try {
      return send({ __proto__: null, kind: 'dialog.open',
                    options: encode(options === undefined || options === null ? {} : options, '对话框参数'), token });
    } catch (error) {
      return Promise.reject(typeof error === 'string' ? error : asText(error));
    }
  };

  Object.defineProperty(window, 'qingheShell', {
    value: freeze({ invoke: freeze(invoke), open: freeze(open) }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
)JS";

// Every call's promise passes through `track`, which hands it on unchanged
// unless the first-paint report needs to count it (below).
constexpr std::string_view kUntracked = R"JS(;
  const track = (answer) => answer;
)JS";

// The first-paint report counts the calls still waiting for their answers: a
// paint that came before them would show the page as it looks before it has
// its data, not as it starts.
constexpr std::string_view kTracked = R"JS(;
  let unanswered = 0;
  const track = (answer) => {
    unanswered += 1;
    const settled = () => { unanswered -= 1; };
    answer.then(settled, settled);
    return answer;
  };
)JS";

// "loaded" at DOMContentLoaded; "paint" once a frame has been painted with no
// call waiting, at the first frame after DOMContentLoaded or at the first
// after the last answer. Both are posted past `track`.
constexpr std::string_view kFirstPaintReport = R"JS(
  document.addEventListener('DOMContentLoaded', () => {
    const report = (kind) => post({ __proto__: null, kind, token }).catch(() => {});
    report('loaded');
    const nextFrame = () => requestAnimationFrame(() => {
      if (unanswered > 0) nextFrame();
      else requestAnimationFrame(() => report('paint'));
    });
    nextFrame();
  }, { once: true });
)JS";

constexpr std::string_view kScriptEnd = "})();\n";

}  // namespace

std::string envelope_for(const Answer& answer) {
  switch (answer.kind) {
    case Answer::Kind::Value: return "{\"ok\":true,\"value\":" + answer.text + "}";
    case Answer::Kind::Error: return "{\"ok\":false,\"error\":" + answer.text + "}";
    case Answer::Kind::Rejected: break;
  }
  return rejection_envelope(answer.text);
}

std::string rejection_envelope(std::string_view text) {
  JsonWriter writer;
  writer.begin_object().field("ok", false).field("error", text).end_object();
  return writer.take();
}

bool is_trusted_request(std::string_view page_uri, std::string_view token, std::string_view expected_token) {
  return !expected_token.empty() && token == expected_token && is_app_uri(page_uri);
}

std::string injected_script(std::string_view token, bool report_first_paint) {
  std::string script(kScriptStart);
  append_json_string(script, token);
  script += report_first_paint ? kTracked : kUntracked;
  script += kScriptBody;
  if (report_first_paint) script += kFirstPaintReport;
  script += kScriptEnd;
  return script;
}

std::string unknown_command_text(std::string_view name) { return format_text("未知命令：{}", {name}); }

std::string unanswered_command_text(std::string_view name) { return format_text("命令没有给出答复：{}", {name}); }

std::string unsupported_request_text(std::string_view kind) { return format_text("不支持的外壳请求：{}", {kind}); }

}  // namespace qinghe::shell
