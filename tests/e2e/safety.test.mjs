// The page stays on the app's own origin and only its top frame reaches the host.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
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

test("code in a same-origin frame gets no answer from the command channel", async (t) => {
  const app = await startApp();
  t.after(() => app.stop());
  const planted = (kind) => path.join(app.folders.home, `planted-${kind}.txt`);

  // The frames the page itself may make, all of its origin.
  await app.execAsync(
    `const done = arguments[0];
     const frames = [];
     const add = (set) => {
       const frame = document.createElement("iframe");
       frames.push(new Promise((resolve) => frame.addEventListener("load", resolve, { once: true })));
       set(frame);
       document.body.appendChild(frame);
     };
     add((frame) => (frame.srcdoc = "<p>srcdoc</p>"));
     add((frame) => (frame.src = "about:blank"));
     add((frame) => (frame.src = URL.createObjectURL(new Blob(["<p>blob</p>"], { type: "text/html" }))));
     Promise.all(frames).then(() => done(window.frames.length));`,
  );
  // In each frame: a call sent as the page's bridge sends it, an attempt to
  // hand the relay a channel of the frame's own, and what comes back.
  const kinds = ["srcdoc", "blank", "blob"];
  const seen = {};
  for (const [index, kind] of kinds.entries()) {
    await app.session.switchToFrame(index);
    seen[kind] = await app.execAsync(
      `const [target, done] = arguments;
       const doc = parent.document;
       const seen = [location.href.split(":")[0]];
       const note = (event) => seen.push(String(event.detail || event.type));
       doc.addEventListener("pavix-bridge-reply", note);
       const call = (on) => on.dispatchEvent(new CustomEvent("pavix-bridge-call", { detail: JSON.stringify({
         id: 7, cmd: "fs|write_text_file", args: JSON.stringify({ path: target, contents: "x" }) }) }));
       call(doc);
       const own = document.createElement("span");
       own.addEventListener("pavix-bridge-reply", note);
       own.addEventListener("pavix-bridge-attached", note);
       doc.dispatchEvent(new MouseEvent("pavix-bridge-port", { relatedTarget: own }));
       call(own);
       setTimeout(() => done(seen), 500);`,
      planted(kind),
    );
    await app.session.switchToParentFrame();
  }
  assert.deepEqual(seen, { srcdoc: ["about"], blank: ["about"], blob: ["blob"] });
  for (const kind of kinds) assert.equal(fs.existsSync(planted(kind)), false, kind);
  // The page's own calls still go through.
  assert.deepEqual(await app.invoke("app|name"), { ok: true, value: "Pavix" });
});
