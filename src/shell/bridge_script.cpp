/*
 * Builds the page-side bridge script by copying one JavaScript template and filling in three
 * markers: the allowed origins as a JSON array, the platform's transport function source, and,
 * optionally, the link-click handler. page_origin produces the origin strings that the script
 * compares against location.origin, so the caller should build local_origins with it. The script
 * runs its checks in order: origin, then locking document.domain, then an existing bridge, then
 * the transport. An early return at any of these steps leaves the page with no bridge and no click
 * handler.
 */
#include "shell/bridge_script.h"

#include "json/value.h"
#include "json/writer.h"

namespace tandrel::shell {

namespace {

// Everything the bridge calls later is taken now, so a page that replaces JSON, Promise or
// Function.prototype afterwards changes nothing here.
constexpr std::string_view kBridge = R"JS((function () {
  'use strict';
  if (@ORIGINS@.indexOf(location.origin) < 0) return;
  // A relaxed document.domain would open this document to every document of its host that
  // relaxes its own, whatever its port, and so the bridge to a frame of another origin: the
  // setter stays but does nothing, and cannot be put back.
  var domain = Object.getOwnPropertyDescriptor(Document.prototype, 'domain');
  if (domain && domain.configurable) {
    Object.defineProperty(Document.prototype, 'domain', {
      get: domain.get, set: function (_) {}, enumerable: domain.enumerable, configurable: false
    });
  }
  if (Object.prototype.hasOwnProperty.call(window, '__TANDREL__')) return;
  var apply = Reflect.apply;
  var stringify = JSON.stringify, parse = JSON.parse;
  var P = Promise, then = Promise.prototype.then, reject = Promise.reject.bind(Promise);
  var isView = ArrayBuffer.isView, AB = ArrayBuffer;
  var freeze = Object.freeze, define = Object.defineProperty;
  var callbacks = Object.create(null);
  var nextId = 1;

  function deliver(id, payload) {
    var f = callbacks[id];
    if (f) f(payload);
  }

  var send = (@TRANSPORT@)(deliver);
  if (typeof send !== 'function') return;

  function transformCallback(fn, once) {
    var id = nextId++;
    callbacks[id] = function (payload) {
      if (once) delete callbacks[id];
      if (typeof fn === 'function') fn(payload);
    };
    return id;
  }

  function invoke(cmd, args) {
    var msg = { cmd: String(cmd) };
    if (args instanceof AB || isView(args)) msg.bytes = true;
    else msg.args = args === undefined ? {} : args;
    var text;
    try { text = stringify(msg); } catch (e) { return reject(String(e)); }
    return apply(then, send(text), [function (reply) {
      var r = parse(reply);
      if (r.ok) return r.payload;
      throw r.payload;
    }, function (e) { throw (e && e.message) ? e.message : String(e); }]);
  }

  function listen(event, fn) {
    var id = transformCallback(fn, false);
    return apply(then, invoke('shell:event|listen', { event: event, handler: id }), [function (eventId) {
      return function () {
        delete callbacks[id];
        return invoke('shell:event|unlisten', { event: event, eventId: eventId });
      };
    }]);
  }

  function emit(event, payload) {
    return invoke('shell:event|emit', { event: event, payload: payload });
  }

  define(window, '__TANDREL__', { value: freeze({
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

// Replaces only the first occurrence of marker, and does nothing if it is absent. Each marker
// appears exactly once in kBridge.
void replace(std::string& text, std::string_view marker, std::string_view with) {
    auto at = text.find(marker);
    if (at != std::string::npos) text.replace(at, marker.size(), with);
}

}  // namespace

std::string bridge_script(std::string_view transport, bool url_opener,
                          const std::vector<std::string>& local_origins) {
    json::Array origins;
    for (const auto& o : local_origins)
        origins.emplace_back(o);
    std::string script(kBridge);
    replace(script, "@ORIGINS@", json::to_string(json::Value(std::move(origins))));
    replace(script, "@TRANSPORT@", transport);
    // The opener code is spliced in just before the closing of the function, after __TANDREL__ is
    // defined. It therefore sees the local invoke and is skipped by every early return.
    replace(script, "@OPENER@", url_opener ? kOpenerClicks : std::string_view());
    return script;
}

std::string page_origin(const context::Url& url) {
    std::string origin = url.scheme + "://" + url.host;
    bool own_port =
        (url.scheme == "http" && url.port == 80) || (url.scheme == "https" && url.port == 443);
    if (url.port && !own_port) origin += ":" + std::to_string(*url.port);
    return origin;
}

}  // namespace tandrel::shell
