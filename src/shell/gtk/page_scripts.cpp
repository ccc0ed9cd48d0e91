#include "shell/gtk/page_scripts.h"

#include "json/value.h"
#include "json/writer.h"
#include "shell/bridge_script.h"

namespace tandrel::shell::gtk {

namespace {

// The two worlds share the document, not their objects: texts travel as the details of DOM
// events on it, "<id>\n<text>". A foreign frame cannot dispatch on a document of another
// origin, and a foreign document has no relay.
constexpr std::string_view kRelay = R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var port = handlers && handlers['@HANDLER@'];
  if (!port || window.__TANDREL_RELAY__ || location.origin !== @ORIGIN@) return;
  var post = port.postMessage.bind(port);
  var PAGE = String(location.href);
  var doc = document;

  function hand(type, id, text) {
    doc.dispatchEvent(new CustomEvent(type, { detail: id + '\n' + text }));
  }
  function refuse(id, why) {
    hand('tandrel:reply', id, JSON.stringify({ ok: false, payload: why }));
  }

  doc.addEventListener('tandrel:request', function (e) {
    var d = e.detail;
    if (typeof d !== 'string') return;
    var at = d.indexOf('\n');
    if (at < 0) return;
    var id = d.slice(0, at), call;
    try { call = JSON.parse(d.slice(at + 1)); } catch (_) { call = null; }
    if (!call || typeof call !== 'object' || typeof call.cmd !== 'string') {
      return refuse(id, 'IPC message: not a call');
    }
    var msg = { page: PAGE, cmd: call.cmd };
    if (call.bytes === true) msg.bytes = true;
    else if (call.args !== undefined) msg.args = call.args;
    var sent;
    // Arguments nested deeper than this world can write again: the call still settles.
    try { sent = post(JSON.stringify(msg)); } catch (err) { return refuse(id, String(err)); }
    sent.then(function (reply) {
      hand('tandrel:reply', id, reply);
    }, function (err) {
      refuse(id, String((err && err.message) || err));
    });
  });

  Object.defineProperty(window, '__TANDREL_RELAY__', { value: function (id, text) {
    hand('tandrel:callback', id, text);
  } });
})();
)JS";

// The page world's end of the relay, handed to the shared bridge script as its transport.
constexpr std::string_view kTransport = R"JS(function (deliver) {
  var apply = Reflect.apply, doc = document;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var on = EventTarget.prototype.addEventListener;
  var detail = Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get;
  var indexOf = String.prototype.indexOf, slice = String.prototype.slice;
  var CE = CustomEvent, P = Promise, parse = JSON.parse;
  var pending = Object.create(null);
  var next = 1;

  function split(e) {
    var d = apply(detail, e, []);
    if (typeof d !== 'string') return null;
    var at = apply(indexOf, d, ['\n']);
    return at < 0 ? null : [apply(slice, d, [0, at]), apply(slice, d, [at + 1])];
  }
  apply(on, doc, ['tandrel:reply', function (e) {
    var m = split(e);
    var done = m && pending[m[0]];
    if (!done) return;
    delete pending[m[0]];
    done(m[1]);
  }]);
  apply(on, doc, ['tandrel:callback', function (e) {
    var m = split(e);
    if (m) deliver(+m[0], parse(m[1]));
  }]);
  return function (text) {
    var id = '' + next++;
    return new P(function (resolve) {
      pending[id] = resolve;
      apply(dispatch, doc, [new CE('tandrel:request', { detail: id + '\n' + text })]);
    });
  };
})JS";

void replace(std::string& text, std::string_view marker, std::string_view with) {
    auto at = text.find(marker);
    if (at != std::string::npos) text.replace(at, marker.size(), with);
}

}  // namespace

// WebKit's URL patterns have no port: the scripts check the origin themselves.
std::string local_pattern(const context::Url& ui_source) {
    return ui_source.scheme + "://" + ui_source.host + "/*";
}

std::string relay_script(const context::Url& ui_source) {
    std::string script(kRelay);
    replace(script, "@HANDLER@", kBridgeHandler);
    replace(script, "@ORIGIN@", json::to_string(json::Value(page_origin(ui_source))));
    return script;
}

std::string page_script(const context::Url& ui_source, bool url_opener) {
    return bridge_script(kTransport, url_opener, {page_origin(ui_source)});
}

std::string callback_script(unsigned long long handler, std::string_view payload_json) {
    // The payload travels as a string literal and is parsed in the page's world.
    return "window.__TANDREL_RELAY__&&window.__TANDREL_RELAY__(" + std::to_string(handler) + "," +
           json::to_string(json::Value(std::string(payload_json))) + ");";
}

}  // namespace tandrel::shell::gtk
