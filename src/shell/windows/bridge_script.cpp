#include "shell/windows/bridge_script.h"

namespace tandrel::shell::windows {

namespace {

constexpr std::string_view kBridge = R"JS((function () {
  'use strict';
  if (window.__TANDREL_IPC__ || window.top !== window) return;
  if (location.origin !== '@ORIGIN@') return;
  var channel = window.chrome && window.chrome.webview;
  if (!channel) return;
  var SECRET = '@SECRET@';
  var bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  var DOC = Array.prototype.map.call(bytes, function (b) {
    return (b + 256).toString(16).slice(1);
  }).join('');
  var pending = new Map();
  var nextCall = 1;
  var callbacks = new Map();
  var nextId = 1;

  channel.addEventListener('message', function (e) {
    var m = e.data;
    if (!m || typeof m !== 'object') return;
    if (typeof m.callback === 'number') {
      var f = callbacks.get(m.callback);
      if (f) f(m.payload);
      return;
    }
    if (m.doc !== DOC) return;
    var settle = pending.get(m.id);
    if (!settle) return;
    pending.delete(m.id);
    settle(m);
  });

  function transformCallback(fn, once) {
    var id = nextId++;
    callbacks.set(id, function (payload) {
      if (once) callbacks.delete(id);
      if (typeof fn === 'function') fn(payload);
    });
    return id;
  }

  function invoke(cmd, args) {
    var body = { secret: SECRET, cmd: String(cmd) };
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) body.bytes = true;
    else body.args = args === undefined ? {} : args;
    var text;
    try { text = JSON.stringify({ doc: DOC, id: nextCall, body: body }); }
    catch (e) { return Promise.reject(String(e)); }
    var id = nextCall++;
    return new Promise(function (resolve, reject) {
      pending.set(id, function (m) { if (m.ok) resolve(m.payload); else reject(m.payload); });
      try { channel.postMessage(text); }
      catch (e) { pending.delete(id); reject(String(e)); }
    });
  }

  function listen(event, fn) {
    var id = transformCallback(fn, false);
    return invoke('shell:event|listen', { event: event, handler: id }).then(function (eventId) {
      return function () {
        callbacks.delete(id);
        return invoke('shell:event|unlisten', { event: event, eventId: eventId });
      };
    });
  }

  function emit(event, payload) {
    return invoke('shell:event|emit', { event: event, payload: payload });
  }

  Object.defineProperty(window, '__TANDREL_IPC__', { value: Object.freeze({
    callback: function (id, payload) {
      var f = callbacks.get(id);
      if (f) f(payload);
    }
  }) });
  Object.defineProperty(window, '__TANDREL__', { value: Object.freeze({
    invoke: invoke, listen: listen, emit: emit, transformCallback: transformCallback
  }) });
@OPENER@})();
)JS";

// A plain left click on a link opening a new window, or any link clicked with Ctrl or Shift,
// goes to the system's handler instead of navigating this window.
constexpr std::string_view kOpenerClicks = R"JS(
  window.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.altKey || e.metaKey) return;
    var path = e.composedPath ? e.composedPath() : [];
    var a = null;
    for (var i = 0; i < path.length; i++) {
      var n = path[i];
      if (n instanceof HTMLAnchorElement && n.href) { a = n; break; }
    }
    if (!a || !(a.target === '_blank' || e.ctrlKey || e.shiftKey)) return;
    var url;
    try { url = new URL(a.href); } catch (_) { return; }
    if (['http:', 'https:', 'mailto:', 'tel:'].indexOf(url.protocol) < 0) return;
    e.preventDefault();
    invoke('shell:opener|open_url', { url: url.href }).catch(function (err) {
      console.error(err);
    });
  });
)JS";

void replace(std::string& text, std::string_view marker, std::string_view with) {
    auto at = text.find(marker);
    if (at != std::string::npos) text.replace(at, marker.size(), with);
}

}  // namespace

std::string bridge_script(std::string_view secret, std::string_view local_origin, bool url_opener) {
    std::string script(kBridge);
    replace(script, "@ORIGIN@", local_origin);
    replace(script, "@SECRET@", secret);
    replace(script, "@OPENER@", url_opener ? kOpenerClicks : std::string_view());
    return script;
}

}  // namespace tandrel::shell::windows
