#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "context/url.h"

namespace tandrel::shell {

// The page's side of the bridge, the same on every platform. Injected at document start into
// local top documents, before any page script runs; a document whose origin is none of
// `local_origins` (see page_origin) gets nothing, so an injection rule wider than one
// origin cannot hand the bridge to a foreign document. It offers the page
// window.__TANDREL__: invoke(cmd, args), listen(event, fn) (resolving to an unlisten
// function), emit(event, payload) and transformCallback(fn, once); with the URL opener it
// also sends qualifying link clicks to the opener. The document's domain cannot be relaxed.
//
// `transport` is the platform's way to the native side: the source of a JavaScript function
// expression `function (deliver) { ...; return send; }`, called once while the script runs.
//   send(text)  posts one call, {"cmd": text, "args": object} or {"cmd": text, "bytes": true},
//               and returns a promise of the reply text {"ok": bool, "payload": value};
//   deliver(id, payload)  is for the transport to call when the native side hands the page
//               callback `id` a payload (event deliveries, hot-key presses).
// A transport that finds no way to the native side returns null and the page gets no bridge.
// Built-ins the transport needs must be taken while it runs; page scripts come later.
std::string bridge_script(std::string_view transport, bool url_opener,
                          const std::vector<std::string>& local_origins);

// The origin of url as the page's location.origin spells it: scheme://host, then :port
// unless it is the scheme's own.
std::string page_origin(const context::Url& url);

}  // namespace tandrel::shell
