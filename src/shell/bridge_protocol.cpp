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
// script uses later (postMessage, JSON, fetch, the promise functions) is
// taken before the page's scripts run, so a page that replaces
// Promise.prototype.then does not see the script's own chaining. The page
// reaches only the frozen `qingheShell` and its frozen functions.
//
// Invoke calls settle in the order the page made them: the shell answers
// them in that order, but a large answer is fetched after its note arrives,
// so each call's promise waits for the one made before it to settle. The
// open-file dialog is not a command and stays outside that order: it
// settles when the user closes it, and commands sent meanwhile (a list still
// loading) must not wait for the user.
constexpr std::string_view kScriptBody = R"JS(;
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
  const NativePromise = Promise;
  const then = Promise.prototype.then;
  const rejectWith = Promise.reject;
  const unreadable = '外壳的答复无法读取';
  const asText = (error) => (error && typeof error.message === 'string' ? error.message : String(error));
  const after = (promise, onValue, onError) => apply(then, promise, [onValue, onError]);
  const rejected = (error) => apply(rejectWith, NativePromise, [error]);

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
  const fetchParked = (id) => new NativePromise((resolve, reject) => {
    const fail = () => reject(unreadable);
    after(apply(get, window, [parkedAt + id]), (response) => {
      if (!response.ok) {
        fail();
        return;
      }
      after(apply(bodyJson, response, []), (body) => {
        try { resolve(unwrap(body)); } catch (error) { reject(error); }
      }, fail);
    }, fail);
  });

  const send = (message) => new NativePromise((resolve, reject) => {
    let posted;
    try { posted = post(message); } catch (error) { reject(asText(error)); return; }
    after(posted, (text) => {
      try {
        const reply = read(text);
        if (reply !== null && typeof reply === 'object' && typeof reply.parked === 'string')
          after(fetchParked(reply.parked), resolve, reject);
        else
          resolve(unwrap(reply));
      } catch (error) {
        reject(error);
      }
    }, (error) => reject(asText(error)));
  });

  // Settles `answer`'s outcome only after every earlier invoke call has settled.
  let previousTurn = apply(NativePromise.resolve, NativePromise, [undefined]);
  const inTurn = (answer) => {
    const earlier = previousTurn;
    let endTurn;
    previousTurn = new NativePromise((resolve) => { endTurn = resolve; });
    return new NativePromise((resolve, reject) => {
      after(earlier, () => {
        after(answer, (value) => { resolve(value); endTurn(); }, (error) => { reject(error); endTurn(); });
      });
    });
  };

  const encode = (value, what) => {
    let text;
    try { text = stringify(value); } catch (error) { throw what + '无法编码：' + asText(error); }
    if (typeof text !== 'string') throw what + '无法编码';
    return text;
  };

  const invoke = (name, args) => {
    let answer;
    try {
      answer = send({ __proto__: null, kind: 'invoke', name: String(name),
                      args: encode(args === undefined ? {} : args, '命令参数'), token });
    } catch (error) {
      answer = rejected(typeof error === 'string' ? error : asText(error));
    }
    return track(inTurn(answer));
  };

  const open = (options) => {
    try {
      return send({ __proto__: null, kind: 'dialog.open',
                    options: encode(options === undefined || options === null ? {} : options, '对话框参数'), token });
    } catch (error) {
      return rejected(typeof error === 'string' ? error : asText(error));
    }
  };

  Object.defineProperty(window, 'qingheShell', {
    value: freeze({ invoke: freeze(invoke), open: freeze(open) }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
)JS";

// Every invoke call's promise passes through `track`, which hands it on
// unchanged unless the first-paint report needs to count it (below).
constexpr std::string_view kUntracked = R"JS(
  const track = (answer) => answer;
)JS";

// The first-paint report counts the invoke calls still waiting for their
// answers: a paint that came before them would show the page as it looks
// before it has its data, not as it starts.
constexpr std::string_view kTracked = R"JS(
  let unanswered = 0;
  const track = (answer) => {
    unanswered += 1;
    const settled = () => { unanswered -= 1; };
    after(answer, settled, settled);
    return answer;
  };
)JS";

// "loaded" at DOMContentLoaded; "paint" once a frame has been painted with no
// invoke call waiting: the first frame after DOMContentLoaded, or the first
// after the last answer. Neither message is an invoke call, so neither counts.
constexpr std::string_view kFirstPaintReport = R"JS(
  document.addEventListener('DOMContentLoaded', () => {
    const ignore = () => {};
    const report = (kind) => after(send({ __proto__: null, kind, token }), ignore, ignore);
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
  script += kScriptBody;
  script += report_first_paint ? kTracked : kUntracked;
  if (report_first_paint) script += kFirstPaintReport;
  script += kScriptEnd;
  return script;
}

std::string unknown_command_text(std::string_view name) { return format_text("未知命令：{}", {name}); }

std::string unanswered_command_text(std::string_view name) { return format_text("命令没有给出答复：{}", {name}); }

std::string unsupported_request_text(std::string_view kind) { return format_text("不支持的外壳请求：{}", {kind}); }

}  // namespace qinghe::shell
