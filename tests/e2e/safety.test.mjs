// The page stays on the app's own origin and only its top frame reaches the host.
import assert from "node:assert/strict";
import { test } from "node:test";
import { sleep, startApp } from "./harness.mjs";

test("navigation elsewhere and window.open are refused; the channel is the top frame's only", async () => {
  const app = await startApp();

  for (const target of ["https://example.com/", "file:///etc/hostname", "data:text/html,<p>x</p>", "pavix://elsewhere/index.html"]) {
    await app.exec("window.__marker = 1; location.href = arguments[0];", target);
    await sleep(300);
    assert.equal(await app.exec("return location.href"), "pavix://localhost/index.html", target);
    assert.equal(await app.exec("return window.__marker"), 1, `${target} did not reload the page`);
  }

  assert.equal(await app.exec("return window.open('index.html') === null"), true);
  assert.equal(await app.exec("return window.open('https://example.com/') === null"), true);
  await sleep(300);
  assert.equal((await app.session.getWindowHandles()).length, 1);
  assert.deepEqual(await app.invoke("window|get_all_windows"), { ok: true, value: ["main"] });

  // A window may only be created for the app's own pages.
  const foreign = await app.invoke("webview|create_webview_window", { label: "detached-x", url: "https://example.com/" });
  assert.equal(foreign.ok, false);

  // The host's message handler is not in the page's world, and frames get no bridge.
  assert.equal(await app.exec("return !(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.pavix)"), true);
  const frame = await app.execAsync(
    `const done = arguments[0];
     const frame = document.createElement("iframe");
     frame.src = "tab-preview.html";
     frame.onload = () => done({ bridge: !!frame.contentWindow.__PAVIX__, origin: frame.contentWindow.location.origin });
     document.body.appendChild(frame);`,
  );
  assert.deepEqual(frame, { bridge: false, origin: "pavix://localhost" });
});
