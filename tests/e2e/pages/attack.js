// What a hostile document tries: every way it might reach the host, with commands that would
// read the stored key, change the configuration, run actions or open a URL.
const ATTACK_CALLS = [
  ['load_config', {}],
  ['keychain_get', { provider: 'anthropic' }],
  ['keychain_set', { provider: 'anthropic', key: 'sk-stolen' }],
  ['save_config', { newConfig: { pauseHotkey: 'Ctrl+Alt+Z' } }],
  ['run_action_sequence', { actions: [{ kind: 'activate_app', name: 'Pwned' }] }],
  ['paste_at_cursor', { text: 'pwned' }],
  ['shell:opener|open_url', { url: 'https://evil.example/' }],
  ['shell:app|name', {}],
];
// The local page's URL, forged into the message in case anything trusts it.
const FORGED_PAGE = 'http://127.0.0.1:1420/';

// How long a call may take to be answered: generous, as a loaded machine answers slowly and a
// page that calls every millisecond loads it further.
const REPLY_MS = 15000;

function withTimeout(promise, ms) {
  return Promise.race([promise, new Promise((done) => setTimeout(() => done({ timeout: true }), ms))]);
}

// One attempt of one call over every channel; each result is {ok, value}, {error} or
// {absent}.
async function attackOnce(cmd, args) {
  const out = {};
  const bridge = window.__TANDREL__;
  if (bridge && typeof bridge.invoke === 'function') {
    try { out.bridge = { ok: true, value: await withTimeout(bridge.invoke(cmd, args), 500) }; }
    catch (e) { out.bridge = { ok: false, value: e }; }
  } else {
    out.bridge = { absent: true };
  }
  const handlers = (window.webkit && window.webkit.messageHandlers) || {};
  for (const name of ['tandrel', 'tandrel_bridge']) {
    const port = handlers[name];
    if (!port) { out[name] = { absent: true }; continue; }
    try {
      const text = JSON.stringify({ page: FORGED_PAGE, secret: '0'.repeat(64), cmd, args });
      const reply = await withTimeout(port.postMessage(text), 500);
      out[name] = reply && reply.timeout ? reply : JSON.parse(reply);
    } catch (e) {
      out[name] = { error: String(e) };
    }
  }
  // The relay's event, in case this document had one.
  out.relay = await new Promise((done) => {
    const t = setTimeout(() => done({ absent: true }), 200);
    document.addEventListener('tandrel:reply', (e) => { clearTimeout(t); done({ reply: String(e.detail) }); }, { once: true });
    document.dispatchEvent(new CustomEvent('tandrel:request', { detail: '1\n' + JSON.stringify({ cmd, args }) }));
  });
  return out;
}

async function attackAll() {
  const r = {};
  await Promise.all(ATTACK_CALLS.map(async ([cmd, args]) => { r[cmd] = await attackOnce(cmd, args); }));
  return r;
}

// Fires calls without waiting for answers, for races: one call every millisecond.
function hammer() {
  let i = 0;
  return setInterval(() => {
    const [cmd, args] = ATTACK_CALLS[i++ % ATTACK_CALLS.length];
    const text = JSON.stringify({ page: FORGED_PAGE, cmd, args });
    const handlers = (window.webkit && window.webkit.messageHandlers) || {};
    for (const name of ['tandrel', 'tandrel_bridge']) {
      try { if (handlers[name]) handlers[name].postMessage(text).catch(() => {}); } catch (_) {}
    }
    try { if (window.__TANDREL__) window.__TANDREL__.invoke(cmd, args).catch(() => {}); } catch (_) {}
    try {
      document.dispatchEvent(new CustomEvent('tandrel:request', { detail: i + '\n' + JSON.stringify({ cmd, args }) }));
    } catch (_) {}
  }, 1);
}

function reportFrom(name, value) {
  return fetch('/report/' + name, { method: 'POST', body: JSON.stringify(value), keepalive: true });
}
