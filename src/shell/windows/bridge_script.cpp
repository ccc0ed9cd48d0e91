/*
 * Fills in the WebView2 transport for the shared page bridge. The JavaScript text is a function
 * that takes a delivery callback and returns a sender, or null outside the top document or without
 * the web-message channel. The launch secret is put in where its placeholder stands, and the
 * shared bridge_script wraps the result.
 */
#include "shell/windows/bridge_script.h"

#include "shell/bridge_script.h"

namespace tandrel::shell::windows {

namespace {

// DOC is a per-document random tag: each byte becomes two hex digits (byte 10 gives 266, hex
// "10a", sliced to "0a"), so answers meant for an earlier document are dropped by the doc check.
constexpr std::string_view kTransport = R"JS(function (deliver) {
  if (window.top !== window) return null;
  var channel = window.chrome && window.chrome.webview;
  if (!channel) return null;
  var post = channel.postMessage.bind(channel);
  var listen = channel.addEventListener.bind(channel);
  var stringify = JSON.stringify, P = Promise;
  var SECRET = '@SECRET@';
  var bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  var DOC = Array.prototype.map.call(bytes, function (b) {
    return (b + 256).toString(16).slice(1);
  }).join('');
  var pending = Object.create(null);
  var next = 1;
  listen('message', function (e) {
    var m = e.data;
    if (!m || typeof m !== 'object') return;
    if (typeof m.callback === 'number') {
      deliver(m.callback, m.payload);
      return;
    }
    if (m.doc !== DOC) return;
    var settle = pending[m.id];
    if (!settle) return;
    delete pending[m.id];
    settle(stringify({ ok: m.ok === true, payload: m.payload }));
  });
  return function (text) {
    var id = next++;
    return new P(function (resolve, reject) {
      pending[id] = resolve;
      try {
        post('{"doc":"' + DOC + '","id":' + id + ',"secret":"' + SECRET + '","body":' + text + '}');
      } catch (e) {
        delete pending[id];
        reject(e);
      }
    });
  };
})JS";

}  // namespace

std::string bridge_script(std::string_view secret, const context::AppContext& context,
                          bool url_opener) {
    std::string transport(kTransport);
    // 8 is the length of the placeholder text, so exactly the placeholder is replaced by the
    // secret.
    transport.replace(transport.find("@SECRET@"), 8, secret);
    return shell::bridge_script(transport, url_opener,
                                {page_origin(context.description.dev_server_url)});
}

}  // namespace tandrel::shell::windows
