/*
 * Builds the bridge script by pasting the launch secret and, optionally, the link-click handler
 * into fixed JavaScript text. The script returns at once if it already ran or the tandrel message
 * handler is missing. Otherwise it keeps page callbacks in a map by id and sends each invoke as
 * JSON text with the secret. For an ArrayBuffer or typed array, bytes: true is sent in place of
 * args. A reply's ok flag resolves or rejects the promise. window.__TANDREL__ and
 * window.__TANDREL_IPC__ are defined as read-only properties holding frozen objects, the latter
 * letting native code call callbacks by id.
 */
#include "shell/gtk/bridge_script.h"

namespace tandrel::shell::gtk {

namespace {

// Replies arrive as {"ok": bool, "payload": value} in a JSON text; every postMessage promise
// settles once, also when the native side drops a call.
constexpr std::string_view kBridge = R"JS((function () {
  'use strict';
  if (window.__TANDREL_IPC__) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var port = handlers && handlers.tandrel;
  if (!port) return;
  var post = port.postMessage.bind(port);
  var SECRET = '@SECRET@';
  var callbacks = new Map();
  var nextId = 1;

  function transformCallback(fn, once) {
    var id = nextId++;
    callbacks.set(id, function (payload) {
      if (once) callbacks.delete(id);
      if (typeof fn === 'function') fn(payload);
    });
    return id;
  }

  function invoke(cmd, args) {
    var msg = { secret: SECRET, cmd: String(cmd) };
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) msg.bytes = true;
    else msg.args = args === undefined ? {} : args;
    var text;
    try { text = JSON.stringify(msg); } catch (e) { return Promise.reject(String(e)); }
    return post(text).then(function (reply) {
      var r = JSON.parse(reply);
      if (r.ok) return r.payload;
      throw r.payload;
    }, function (e) { throw (e && e.message) ? e.message : String(e); });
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
    // Only the first occurrence is replaced, and a missing marker leaves the text as it was.
    auto at = text.find(marker);
    if (at != std::string::npos) text.replace(at, marker.size(), with);
}

}  // namespace

std::string bridge_script(std::string_view secret, bool url_opener) {
    // A fresh copy for each call, so the constant text is never changed.
    std::string script(kBridge);
    // The secret goes between single quotes as is, so it must hold no quote, backslash or line
    // break.
    replace(script, "@SECRET@", secret);
    // Without the opener the marker is replaced by nothing, so no marker text is left in the
    // script.
    replace(script, "@OPENER@", url_opener ? kOpenerClicks : std::string_view());
    return script;
}

}  // namespace tandrel::shell::gtk
