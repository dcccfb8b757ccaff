// Colour swatches and the colour picker in the real app: literals drawn in
// their colour with readable text, none on id selectors or near misses; the
// picker's first insert, its fields, its drag areas and one undo step.
import test from "node:test";
import assert from "node:assert/strict";
import { makeUserFolders, waitFor } from "./harness.mjs";
import { click, ctrl, editorReady, element, expectText, openDocuments, openLight, writeFile } from "./documents-support.mjs";

const swatches = (app) =>
  app.exec(`return [...document.querySelectorAll('#highlight-layer .color-code')].map((span) => {
    const inner = span.querySelector('*') ?? span;
    return [span.textContent, span.getAttribute('style'), getComputedStyle(span).backgroundColor, getComputedStyle(inner).color];
  })`);

const pickerShown = (app) => app.exec("return !document.getElementById('color-panel').hidden");

function fields(app) {
  return app.exec(`return ['color-value', 'color-red', 'color-green', 'color-blue'].map((id) => document.getElementById(id).value)`);
}

/// Presses on `css` at a fraction of its box, moves to another (clamped to the
/// window) while the pointer is held, and lets go there.
async function drag(app, css, from, to) {
  const box = await app.exec(`const r = document.querySelector(arguments[0]).getBoundingClientRect(); return { x: r.left, y: r.top, width: r.width, height: r.height }`, css);
  const point = ([across, down]) => ({ x: Math.round(box.x + across * box.width), y: Math.round(box.y + down * box.height) });
  const start = point(from);
  const end = point(to);
  await app.session.performActions([
    {
      type: "pointer",
      id: "mouse",
      parameters: { pointerType: "mouse" },
      actions: [
        { type: "pointerMove", origin: "viewport", x: start.x, y: start.y, duration: 0 },
        { type: "pointerDown", button: 0 },
        { type: "pointerMove", origin: "viewport", x: Math.max(0, end.x), y: Math.max(0, end.y), duration: 50 },
        { type: "pointerUp", button: 0 },
      ],
    },
  ]);
  await app.session.releaseActions();
}

test("colour literals get swatches in their colour; id selectors and near misses get none", async () => {
  const folders = makeUserFolders();
  const css = ["#fff {", "  color: #c4a527;", "  background: rgba(255, 255, 255, 0.3);", "  border-color: #abc #1234567 rgb(256, 0, 0);", "  outline-color: RGB(0 0 255);", "}"].join("\n");
  const app = await openDocuments({ folders, args: [writeFile(folders, "theme.css", css)] });
  await editorReady(app);
  await waitFor(async () => (await swatches(app)).length > 0, { what: "the swatches" });
  assert.deepEqual(await swatches(app), [
    ["#c4a527", "background-color: #C4A527; color: #000000", "rgb(196, 165, 39)", "rgb(0, 0, 0)"],
    ["rgba(255, 255, 255, 0.3)", "background-color: rgba(255, 255, 255, 0.3); color: #FFFFFF", "rgba(255, 255, 255, 0.3)", "rgb(255, 255, 255)"],
    ["RGB(0 0 255)", "background-color: rgb(0, 0, 255); color: #FFFFFF", "rgb(0, 0, 255)", "rgb(255, 255, 255)"],
  ]);
});

test("the picker's first insert writes #C4A527 at the caret as one undo step; its fields and areas set the colour", async () => {
  const folders = makeUserFolders();
  const app = await openDocuments({ folders, args: [writeFile(folders, "page.txt", "a  b")] });
  await editorReady(app);
  await app.exec("const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(2, 2); return true");

  assert.deepEqual(await fields(app), ["#C4A527", "196", "165", "39"], "the start-up draws the picker's colour");
  await click(app, "#color-button");
  await waitFor(() => pickerShown(app), { what: "the picker" });
  assert.deepEqual(await fields(app), ["#C4A527", "196", "165", "39"]);
  assert.equal(await app.exec("return getComputedStyle(document.getElementById('color-preview')).backgroundColor"), "rgb(196, 165, 39)");
  await click(app, "#insert-color");
  await expectText(app, "a #C4A527 b");
  assert.equal(await pickerShown(app), false, "the insert closes the picker");
  assert.deepEqual(await app.exec("const e = document.getElementById('editor'); return [e.selectionStart, e.selectionEnd]"), [9, 9]);
  assert.ok(["editor", "input-line-editor"].includes(await app.exec("return document.activeElement.id")), "the text has the focus back");
  await ctrl(app, "z");
  await expectText(app, "a  b", "the text after one undo");

  await click(app, "#color-button");
  await waitFor(() => pickerShown(app), { what: "the picker again" });
  const hex = await element(app, "#color-value");
  await app.session.elementClear(hex);
  await app.session.elementSendKeys(hex, "#12345");
  assert.deepEqual(await fields(app), ["#12345", "196", "165", "39"], "five digits change nothing");
  await app.session.elementSendKeys(hex, "6");
  assert.deepEqual(await fields(app), ["#123456", "18", "52", "86"]);
  const red = await element(app, "#color-red");
  await app.session.elementClear(red);
  await app.session.elementSendKeys(red, "300");
  assert.deepEqual(await fields(app), ["#FF3456", "255", "52", "86"], "a channel is clamped");

  // Hue from the strip's middle; the field's top right corner, dragged past it, is full saturation and value.
  await drag(app, "#hue-strip", [0.5, 0.5], [0.5, 0.5]);
  await drag(app, "#color-field", [0.5, 0.5], [1.5, -1]);
  assert.deepEqual(await fields(app), ["#00FFFF", "0", "255", "255"]);
  await drag(app, "#color-field", [0.5, 0.5], [-1, 3]);
  assert.equal((await fields(app))[0], "#000000");
  await click(app, "#insert-color");
  await expectText(app, "a #000000 b");
});

test("a file in light mode gets no swatches and no symbols", async () => {
  const folders = makeUserFolders();
  const rows = [];
  for (let i = 0; rows.length * 48 < 3_300_000; i++) rows.push(`.rule-${i} { color: #c4a527; background: #${String(i % 1e6).padStart(6, "0")}; }`);
  const file = writeFile(folders, "large.css", rows.join("\n"));
  const app = await openLight(folders, file);
  // Light mode shows the text area's own text: the rows are drawn there.
  const shown = await app.exec("return Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').get.call(document.getElementById('editor'))");
  assert.ok(shown.includes("#c4a527"), "the rows are drawn");
  assert.equal(await app.exec("return document.querySelectorAll('.color-code').length"), 0);
  await click(app, "#symbols-button");
  await waitFor(() => app.exec("return !document.getElementById('symbols-panel').hidden"), { what: "the symbols panel" });
  assert.deepEqual(await app.exec("return [document.getElementById('symbols-count').textContent, document.querySelector('#symbols-list .symbols-empty')?.textContent]"), [
    "0 symbols",
    "No symbols found in this file.",
  ]);
});
