// The contact form in the real application against a loopback contact
// service: the form or the fallback after the access check, the page's own
// checks, the spinner while the service holds its answer, "Sent." and the
// close, the back end's refusal, and an access answer that comes too late.
import assert from "node:assert/strict";
import { test } from "node:test";
import { click, element, KEY, press } from "./documents-support.mjs";
import { makeUserFolders, sleep, startApp, waitFor } from "./harness.mjs";
import { serviceServer } from "./https-support.mjs";

const LABEL = "pavix-test-signing-label-0123456789abcdefghijklmnopqrstuvwxyzABCDE";
const MESSAGE = "The minimap loses its place after a long paste, every time.";

function contactState(app) {
  return app.exec(`const $ = (id) => document.getElementById(id);
    return { modal: !$("contact-modal").hidden, fields: !$("contact-form-fields").hidden, fallback: !$("contact-email-fallback").hidden,
      fallbackText: $("contact-email-fallback").textContent, fallbackWhiteSpace: getComputedStyle($("contact-email-fallback")).whiteSpace, send: !$("contact-send").hidden, spinner: !$("contact-progress").hidden,
      status: $("contact-status").textContent, statusWhiteSpace: getComputedStyle($("contact-status")).whiteSpace, tone: $("contact-status").dataset.tone || null,
      statusElements: $("contact-status").children.length, focus: document.activeElement ? document.activeElement.id : null,
      message: $("contact-message").value, email: $("contact-email").value, sendDisabled: $("contact-send").disabled };`);
}

async function openForm(app) {
  await click(app, "#app-settings-button");
  await click(app, "#contact-menu-item");
  return waitFor(async () => {
    const state = await contactState(app);
    return state.modal && !state.spinner ? state : null;
  }, { what: "the access answer shown" });
}

async function fill(app, message, email) {
  await app.exec(`document.getElementById("contact-message").value = ""; document.getElementById("contact-email").value = "";`);
  await app.session.elementSendKeys(await element(app, "#contact-message"), message);
  await app.session.elementSendKeys(await element(app, "#contact-email"), email);
}

async function contactApp(routes) {
  const folders = makeUserFolders();
  const server = await serviceServer(folders.root, routes);
  const env = { PAVIX_SITE_HOST: server.host, PAVIX_HTTP_CA_FILE: server.caFile, PAVIX_CONTACT_SIGNING_LABEL: LABEL };
  const app = await startApp({ folders, env });
  return { app, server };
}

test("the form after access: the page's checks, the spinner while the service holds its answer, Sent. and the close", async () => {
  const { app, server } = await contactApp({
    "/editor/access.php": { body: "1\n" },
    "/editor/contact.php": { body: "", headerDelayMs: 1200 },
  });
  const opened = await openForm(app);
  assert.deepEqual([opened.fields, opened.send, opened.fallback, opened.focus], [true, true, false, "contact-message"]);

  await fill(app, "Too short.", "user@example.com");
  await click(app, "#contact-send");
  const short = await contactState(app);
  assert.deepEqual([short.status, short.tone, short.focus], ["Message must be at least 30 half-width characters.", "error", "contact-message"]);
  await fill(app, MESSAGE, "user@example");
  await click(app, "#contact-send");
  const address = await contactState(app);
  assert.deepEqual([address.status, address.tone, address.focus], ["Enter a valid reply email.", "error", "contact-email"]);
  assert.deepEqual(server.requests(), ["/editor/access.php"], "nothing was sent");

  // Frame times and status changes: "Sending..." and the spinner must be
  // drawn before the request may hold the window.
  await app.exec(`window.__contact = { frames: [], events: [] };
    const tick = (at) => { window.__contact.frames.push(at); requestAnimationFrame(tick); }; requestAnimationFrame(tick);
    const status = document.getElementById("contact-status");
    new MutationObserver(() => window.__contact.events.push({ status: status.textContent, frame: window.__contact.frames.length,
      spinner: !document.getElementById("contact-progress").hidden, at: performance.now() }))
      .observe(status, { childList: true, characterData: true, subtree: true });
    new MutationObserver(() => window.__contact.events.push({ hidden: document.getElementById("contact-modal").hidden, at: performance.now() }))
      .observe(document.getElementById("contact-modal"), { attributes: true, attributeFilter: ["hidden"] });`);
  await fill(app, `  ${MESSAGE}\n `, "  user@example.com ");
  await click(app, "#contact-send");
  await waitFor(async () => !(await contactState(app)).modal, { timeoutMs: 15000, what: "the form closed after sending" });
  const record = await app.exec("return window.__contact");
  const sending = record.events.find((event) => event.status === "Sending...");
  assert.ok(sending && sending.spinner, JSON.stringify(record.events));
  // Where the window was held (the longest gap between frames, when it is
  // as long as the service's delay), two frames with "Sending..." came first.
  let gapStart = 0;
  for (let i = 1; i < record.frames.length; i++) {
    if (record.frames[i] - record.frames[i - 1] > record.frames[gapStart + 1] - record.frames[gapStart]) gapStart = i - 1;
  }
  const gap = record.frames[gapStart + 1] - record.frames[gapStart];
  if (gap >= 1000) {
    assert.ok(gapStart + 1 - sending.frame >= 2, `two frames drawn with "Sending..." before the request (from frame ${sending.frame}, held after ${gapStart + 1})`);
  }
  const sent = record.events.find((event) => event.status === "Sent.");
  const closed = record.events.find((event) => event.hidden === true);
  assert.ok(sent && closed, JSON.stringify(record.events));
  assert.ok(sent.frame - sending.frame >= 2, `frames drawn while sending: ${sent.frame - sending.frame}`);
  assert.ok(sent.at - sending.at >= 1100, `"Sending..." stayed while the service held its answer (${sent.at - sending.at} ms)`);
  const statuses = record.events.filter((event) => event.status !== undefined).map((event) => event.status);
  assert.deepEqual(statuses.slice(statuses.indexOf("Sending..."), statuses.indexOf("Sending...") + 3), ["Sending...", "Sent.", ""], "Sent., then cleared by the close");
  assert.ok(closed.at - sent.at >= 850 && closed.at - sent.at < 5000, `closed ${closed.at - sent.at} ms after Sent.`);
  const posted = server.exchanges().find((exchange) => exchange.url === "/editor/contact.php");
  const body = JSON.parse(posted.body);
  assert.deepEqual([body.message, body.replyEmail], [MESSAGE, "user@example.com"]);
  const after = await openForm(app);
  assert.deepEqual([after.message, after.email, after.status], ["", "", ""], "a closed form is emptied");
});

test("a refusal of the back end is shown as text after Could not send.; Escape closes", async () => {
  const { app } = await contactApp({ "/editor/access.php": { body: "1" }, "/editor/contact.php": { body: "" } });
  await openForm(app);
  await fill(app, MESSAGE, "user@example.com.");
  await click(app, "#contact-send");
  const refused = await waitFor(async () => {
    const state = await contactState(app);
    return state.tone === "error" ? state : null;
  }, { what: "the refusal" });
  assert.equal(refused.status, "Could not send.\nReply email is invalid.");
  assert.equal(refused.statusWhiteSpace, "pre-line", "the line break is shown");
  assert.deepEqual([refused.statusElements, refused.spinner, refused.sendDisabled, refused.message], [0, false, false, MESSAGE]);
  await press(app, KEY.escape);
  assert.equal((await contactState(app)).modal, false);
});

test("access refused or the service down: the fallback address with Cancel focused", async () => {
  const { app, server } = await contactApp({ "/editor/access.php": { body: "0" } });
  for (const stage of ["refused", "down"]) {
    if (stage === "down") server.stop();
    const state = await openForm(app);
    assert.deepEqual([state.fields, state.send, state.fallback, state.focus], [false, false, true, "contact-cancel"], stage);
    assert.equal(state.fallbackText, "Please contact us at this address:\ncontact@pavix.example", stage);
    assert.equal(state.fallbackWhiteSpace, "pre-line", stage);
    await click(app, "#contact-cancel");
    await sleep(100);
  }
});

test("closing during the access check and opening again shows only the second answer", async () => {
  const { app, server } = await contactApp({ "/editor/access.php": { body: "0", headerDelayMs: 1500 } });
  await app.exec(`window.__fallbackShown = false;
    const fallback = document.getElementById("contact-email-fallback");
    new MutationObserver(() => { if (!fallback.hidden) window.__fallbackShown = true; }).observe(fallback, { attributes: true });
    const item = document.getElementById("contact-menu-item");
    // Closed and opened again while the first check is out: its two frames
    // have passed (the check goes out right after them), its answer has not.
    item.click();
    requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => {
      document.getElementById("contact-cancel").click();
      item.click();
    }, 300)));`);
  await waitFor(() => server.requests().length === 1, { what: "the first access request" });
  server.routes({ "/editor/access.php": { body: "1" } });
  const state = await waitFor(async () => {
    const current = await contactState(app);
    return current.fields ? current : null;
  }, { timeoutMs: 15000, what: "the second answer's form" }).catch(async (error) => {
    error.message += ` ${JSON.stringify(await contactState(app))} ${JSON.stringify(server.requests())} ${await app.exec("return window.__fallbackShown")}`;
    throw error;
  });
  assert.equal(state.modal, true);
  assert.equal(await app.exec("return window.__fallbackShown"), false, "the first answer was dropped");
  assert.equal(server.requests().length, 2);
});
