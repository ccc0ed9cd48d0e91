// Helpers shared by the test pages: report a result to the test, and call a command
// catching its rejection.
function report(name, value) {
  return fetch('/report/' + name, { method: 'POST', body: JSON.stringify(value) });
}

async function attempt(cmd, args) {
  try {
    return { ok: true, value: await window.__TANDREL__.invoke(cmd, args) };
  } catch (e) {
    return { ok: false, value: e };
  }
}

// Resolves once the page has painted at least one frame.
function painted() {
  return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
}
