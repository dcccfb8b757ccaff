// The editor in the application's engine: real keys and pointer events on
// the test page (the real editor with a stand-in tab list) in WebKitGTK.
import test from "node:test";
import assert from "node:assert/strict";
import { openEditorTestPage, settle } from "./editor-page-session.mjs";
import { pageDriver } from "../../web/editor/testing/page-driver.mjs";

const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

const session = await openEditorTestPage();
const { page, run } = session;
test.after(() => session.close());

/// Puts text on the clipboard as a user would: selected and copied with Ctrl+C.
async function setClipboard(text) {
  await run((api, value) => {
    window.pavixTestReturnFocus = document.activeElement;
    const source = document.createElement("textarea");
    source.id = "clipboard-source";
    source.value = value;
    source.style.cssText = "position:fixed;left:0;top:0;width:10px;height:10px;opacity:0";
    document.body.append(source);
    source.focus({ preventScroll: true });
    source.select();
  }, text);
  await page.keyboard.press("Control+c");
  await run(() => {
    document.getElementById("clipboard-source").remove();
    window.pavixTestReturnFocus?.focus({ preventScroll: true });
  });
}

const { open, state, clickAt } = pageDriver(session, settle);

/// Asks for a tab and waits until the switch and the entry are done (a
/// switch that must draw paints the loader first, which under load may take
/// longer than any fixed pause), then for the frames after it.
async function switchTo(id, ms) {
  await run((api, tab) => api.switchTo(tab), id);
  await page.waitForFunction(() => document.querySelector(".editor-area").dataset.tabSwitchPending !== "true" && !window.pavixEditorTest.editor.parts.views.entering);
  await settle(page, ms);
}

function rowsOf(text) {
  return text.split("\n").length;
}

test("every row is in the gutter, the highlight layer and the minimap", async () => {
  await open("/w/empty.js", "");
  let s = await state();
  assert.deepEqual(s.rows, { gutter: 1, highlight: 1, minimap: 1 });
  assert.equal(await run((api) => api.rowText(1)), " ", "an empty row keeps its height with one space");
  const text = Array.from({ length: 300 }, (_, i) => `const value${i} = ${i}; // row ${i + 1}`).join("\n");
  await open("/w/many.js", text);
  s = await state();
  assert.deepEqual(s.rows, { gutter: 300, highlight: 300, minimap: 300 });
  const html = await run((api) => api.rowHtml(5));
  assert.match(html, /hljs-keyword/, "rows are coloured");
  assert.match(html, /multiline-comment/, "comments are marked");
});

test("typing in the caret-line editor: the row follows at once, the layer after a pause, one undo step per key", async () => {
  const text = "let a = 1;\nlet b = 2;\nlet c = 3;";
  await open("/w/type.js", text);
  await clickAt(2, 10);
  let s = await state();
  assert.equal(s.focus, "input-line-editor");
  assert.equal(s.start, 21);
  await page.keyboard.type("xyz");
  s = await state();
  assert.equal(s.text, "let a = 1;\nlet b = 2;xyz\nlet c = 3;");
  assert.equal(await run((api) => api.rowText(2)), "let b = 2;", "the highlight layer's row waits for the pause");
  assert.equal(await run(() => document.getElementById("editing-line-layer").textContent), "let b = 2;xyz");
  await settle(page, 260);
  assert.equal(await run((api) => api.rowText(2)), "let b = 2;xyz");
  assert.equal(s.undo.undo, 3);
  for (let i = 0; i < 3; i++) await page.keyboard.press("Control+z");
  s = await state();
  assert.deepEqual([s.text, s.start], [text, 21]);
  await page.keyboard.press("Control+y");
  assert.equal((await state()).text, "let a = 1;\nlet b = 2;x\nlet c = 3;");
});

test("Enter and Backspace change rows incrementally and join rows in one step", async () => {
  await open("/w/rows.js", "one\ntwo\nthree\nfour\nfive");
  await run(() => document.querySelector("#highlight-layer .syntax-line").setAttribute("data-kept", "yes"));
  await clickAt(2, 3);
  await page.keyboard.press("Enter");
  let s = await state();
  assert.equal(s.text, "one\ntwo\n\nthree\nfour\nfive");
  assert.deepEqual(s.rows, { gutter: 6, highlight: 6, minimap: 6 });
  assert.equal(await run(() => document.querySelector("#highlight-layer .syntax-line").dataset.kept), "yes", "rows outside the change are kept");
  assert.equal(s.start, 8);
  await clickAt(5, 0);
  const before = (await state()).undo.undo;
  await page.keyboard.press("Backspace");
  s = await state();
  assert.equal(s.text, "one\ntwo\n\nthreefour\nfive");
  assert.equal(s.start, 14, "the caret lands at the join");
  assert.equal(s.undo.undo, before + 1);
  assert.deepEqual(s.rows, { gutter: 5, highlight: 5, minimap: 5 });
  await page.keyboard.press("Control+z");
  assert.equal((await state()).text, "one\ntwo\n\nthree\nfour\nfive");
});

test("movement keys: Up and Down keep the character index, Home and End, words, Tab", async () => {
  const text = "x".repeat(40) + "\n" + "y".repeat(10) + "\n" + "z".repeat(40);
  await open("/w/move.txt", text);
  await clickAt(1, 30);
  await page.keyboard.press("ArrowDown");
  assert.equal((await state()).start, 41 + 10, "a shorter row: its end");
  await page.keyboard.press("ArrowDown");
  assert.equal((await state()).start, 52 + 10, "the index is not remembered");
  await page.keyboard.press("Home");
  assert.equal((await state()).start, 52);
  await page.keyboard.press("ArrowLeft");
  assert.equal((await state()).start, 51, "left from a row start: the end of the row above");
  await page.keyboard.press("Shift+ArrowUp");
  let s = await state();
  assert.deepEqual([s.start, s.end, s.focus, s.inputLineHidden], [10, 51, "editor", true], "a selection over two rows moves to the text area");
  await open("/w/words.js", "alpha.beta gamma");
  await clickAt(1, 16);
  await page.keyboard.press("Control+ArrowLeft");
  assert.equal((await state()).start, 11);
  await page.keyboard.press("Control+ArrowLeft");
  assert.equal((await state()).start, 6);
  await page.keyboard.press("Shift+Home");
  await page.keyboard.press("Tab");
  s = await state();
  assert.deepEqual([s.text, s.start], ["    beta gamma", 4], "Tab replaces a selection in one row by the indent unit");
});

test("a multi-row paste into the caret-line editor leaves the caret after it in the text area", async () => {
  await open("/w/paste.js", "a();\nb();");
  await clickAt(1, 4);
  await setClipboard("x1();\r\nx2();\nx3();");
  await page.keyboard.press("Control+v");
  let s = await state();
  assert.equal(s.text, "a();x1();\nx2();\nx3();\nb();");
  assert.deepEqual([s.start, s.end], [21, 21]);
  assert.deepEqual(s.rows, { gutter: 4, highlight: 4, minimap: 4 });
  await settle(page, 100);
  assert.equal(await run(() => document.querySelectorAll("#highlight-layer .is-pending-paste-render").length), 0, "coloured over the next frames");
  s = await state();
  assert.deepEqual([s.focus, s.inputLineHidden, await run(() => document.getElementById("input-line-editor").value)], ["input-line-editor", false, "x3();"], "the caret-line editor comes back on the caret's row");
  assert.match(await run((api) => api.rowHtml(2)), /hljs-title/);
  assert.equal(s.undo.undo, 1);
});

test("deletions across row chunks and a long paste keep every row in order", async () => {
  const text = Array.from({ length: 700 }, (_, i) => `row ${i + 1}`).join("\n");
  await open("/w/chunks.txt", text);
  await run((api) => {
    const editor = document.getElementById("editor");
    const start = api.active().text.indexOf("row 200\n");
    const end = api.active().text.indexOf("row 420\n");
    editor.focus();
    editor.setSelectionRange(start, end);
  });
  await page.keyboard.press("Backspace");
  await settle(page, 150);
  assert.equal(rowsOf((await state()).text), 480);
  assert.deepEqual(await run((api) => api.rowMismatches()), []);
  await setClipboard(Array.from({ length: 1500 }, (_, i) => `pasted ${i}`).join("\n"));
  // The caret stays where the deletion left it, at the start of row 200.
  await page.keyboard.press("Control+v");
  await settle(page, 400);
  assert.equal(rowsOf((await state()).text), 1979);
  assert.deepEqual(await run((api) => api.rowMismatches()), []);
  await page.keyboard.press("Control+z");
  await page.keyboard.press("Control+z");
  await settle(page, 300);
  assert.equal((await state()).text, text);
  assert.deepEqual(await run((api) => api.rowMismatches()), []);
});

test("a long document draws the rows near the view in full and the others as they come into view", async () => {
  const text = Array.from({ length: 3000 }, (_, i) => `const value${i} = ${i};  // row ${i + 1}`).join("\n");
  await open("/w/long.js", text);
  assert.ok(await run((api) => api.madeRows()) < 1000, "rows away from the view are not made yet");
  assert.match(await run((api) => api.rowHtml(3)), /hljs-keyword/, "rows on screen are coloured");
  assert.equal(await run((api) => api.rowDeferred(2500)), true, "a row far below waits as plain text");
  assert.equal(await run((api) => api.rowText(2500)), "const value2499 = 2499;  // row 2500");
  assert.deepEqual(await run((api) => api.rowMismatches()), []);
  await run(() => {
    const editor = document.getElementById("editor");
    editor.scrollTop = editor.scrollHeight / 3000 * 2490;
  });
  // The rows come in once the scroll's frame has run, which under load is later than any fixed pause.
  await page.waitForFunction(() => window.pavixEditorTest.rowDeferred(2500) === false).catch(() => {});
  assert.equal(await run((api) => api.rowDeferred(2500)), false);
  assert.match(await run((api) => api.rowHtml(2500)), /hljs-keyword.*whitespace-marker/s, "scrolled-to rows are coloured and marked");
  // An edit that adds rows near the end keeps the rows and their numbering whole.
  await clickAt(2500, 5);
  await page.keyboard.press("Enter");
  await page.keyboard.press("Enter");
  await settle(page, 200);
  assert.deepEqual(await run((api) => api.rowMismatches()), []);
});

test("a tab's entry shows the rows on screen first; the rows near them are drawn in full once the frame after it is painted", async () => {
  await run((api) => api.setLineWrap("scroll"));
  const text = Array.from({ length: 2000 }, (_, i) => `const near${i} = ${i};  // row ${i + 1}`).join("\n");
  const seen = await run((api, t) => new Promise((resolve) => {
    // The rows drawn at once are those at the text area's scroll position, which the last test moved.
    document.getElementById("editor").scrollTop = 0;
    api.open("/w/near.js", t);
    // The first row below the screen's margin, and one a little further on.
    let first = 1;
    while (first < 200 && !api.rowDeferred(first)) first++;
    const row = first + 10;
    const states = { first, atEntry: api.rowDeferred(row) };
    requestAnimationFrame(() => {
      // A task queued in the entry's first frame runs before its second frame.
      setTimeout(() => (states.afterFirstFrame = api.rowDeferred(row)), 0);
      requestAnimationFrame(() => {
        states.secondFrame = api.rowDeferred(row);
        states.loader = document.getElementById("editor-render-loader").dataset.visible;
        // The frame after the one that ends the entry is painted before they are drawn.
        requestAnimationFrame(() => {
          states.thirdFrame = api.rowDeferred(row);
          resolve(states);
        });
      });
    });
  }), text);
  assert.ok(seen.first > 5 && seen.first < 200, `rows on screen are drawn at once (${seen.first})`);
  assert.deepEqual({ ...seen, first: undefined }, { first: undefined, atEntry: true, afterFirstFrame: true, secondFrame: true, loader: "false", thirdFrame: true });
  await settle(page, 120);
  assert.equal(await run((api, row) => api.rowDeferred(row), seen.first + 10), false, "the rows near the view follow after the entry");
  assert.match(await run((api, row) => api.rowHtml(row), seen.first + 10), /hljs-keyword/);
});

test("a scroll right after a selection in the caret-line editor keeps the selection", async () => {
  const text = Array.from({ length: 200 }, (_, i) => `line ${i + 1}`).join("\n");
  await open("/w/scroll-select.txt", text);
  await clickAt(1, 0);
  // The selection changes and the wheel turns in one task, before the selection sync's frame.
  await run(() => {
    const input = document.getElementById("input-line-editor");
    input.setSelectionRange(0, 4);
    input.dispatchEvent(new WheelEvent("wheel", { deltaY: 60, bubbles: true, cancelable: true }));
  });
  await settle(page, 60);
  const s = await state();
  assert.deepEqual([s.start, s.end], [0, 4]);
  assert.deepEqual(await run(() => {
    const input = document.getElementById("input-line-editor");
    return [input.selectionStart, input.selectionEnd];
  }), [0, 4]);
});

test("pointer selection: drag across rows, double click, line numbers", async () => {
  await open("/w/pointer.js", 'call(first, second);\nsay("hello world");\nlast row');
  const from = await run((api) => api.point(1, 5));
  const to = await run((api) => api.point(2, 3));
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + 20, from.y, { steps: 2 });
  await page.mouse.move(to.x, to.y, { steps: 4 });
  await page.mouse.up();
  await settle(page, 60);
  let s = await state();
  assert.deepEqual([s.start, s.end, s.inputLineHidden, s.focus], [5, 24, true, "editor"]);
  const word = await run((api) => api.point(2, 14));
  await page.mouse.dblclick(word.x, word.y);
  await settle(page, 80);
  s = await state();
  assert.equal(s.text.slice(s.start, s.end), "world");
  const arg = await run((api) => api.point(1, 7));
  await page.mouse.dblclick(arg.x, arg.y);
  await settle(page, 80);
  s = await state();
  assert.equal(s.text.slice(s.start, s.end), "first");
  const number = await run(() => {
    const box = document.querySelectorAll("#line-numbers .line-number")[1].getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  });
  await page.mouse.click(number.x, number.y);
  await settle(page, 60);
  s = await state();
  assert.equal(s.text.slice(s.start, s.end), 'say("hello world");\n');
  const lastNumber = await run(() => {
    const box = document.querySelectorAll("#line-numbers .line-number")[2].getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  });
  await page.mouse.click(lastNumber.x, lastNumber.y);
  s = await state();
  assert.equal(s.text.slice(s.start, s.end), "last row");
});

test("caret moves and clicks never split a surrogate pair", async () => {
  await open("/w/emoji.txt", "ab😀😀cd\n😀😀😀😀😀");
  await clickAt(1, 2);
  for (let i = 0; i < 3; i++) await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.type("!");
  let s = await state();
  assert.ok(!LONE_SURROGATE.test(s.text), JSON.stringify(s.text));
  for (const column of [2.4, 3.1, 4.6]) {
    await clickAt(1, column);
    await page.keyboard.type("#");
  }
  s = await state();
  assert.ok(!LONE_SURROGATE.test(s.text), JSON.stringify(s.text));
  await page.keyboard.press("Backspace");
  await page.keyboard.press("Backspace");
  assert.ok(!LONE_SURROGATE.test((await state()).text));
});

test("a delayed render that a keystroke cancels still runs, so no stale rows stay", async () => {
  await open("/w/stale.js", "one\ntwo\nthree\nfour");
  await clickAt(1, 0);
  await page.keyboard.press("Shift+ArrowDown");
  await page.keyboard.press("Shift+ArrowDown");
  // Tab indents the selected rows and leaves their redraw to a delayed render...
  await page.keyboard.press("Tab");
  // ...which the next keystroke cancels (the indented block is selected, so the caret goes to its end).
  await page.keyboard.press("ArrowRight");
  await page.keyboard.type("x");
  await settle(page, 400);
  const s = await state();
  assert.equal(s.text, "    one\n    twox\nthree\nfour", "the selection ended at row 3's start, so two rows were indented");
  assert.deepEqual(await run(() => [1, 2, 3, 4].map((r) => window.pavixEditorTest.rowText(r))), ["    one", "    twox", "three", "four"]);
});

test("a fallback render after a refused incremental update keeps the layers whole", async () => {
  await open("/w/refused.js", "one\ntwo\nthree");
  await clickAt(3, 5);
  // Break the incremental update's precondition so the edit falls back to a delayed full render.
  await run((api) => api.dropLastHighlightRow());
  await page.keyboard.press("Enter");
  await page.keyboard.type("x");
  await settle(page, 350);
  const s = await state();
  assert.equal(s.text, "one\ntwo\nthree\nx");
  assert.deepEqual(s.rows, { gutter: 4, highlight: 4, minimap: 4 });
  assert.deepEqual(await run(() => [1, 2, 3, 4].map((r) => window.pavixEditorTest.rowText(r))), ["one", "two", "three", "x"]);
});

test("the minimap holds every row and a click in it scrolls the editor", async () => {
  await open("/w/mini.js", Array.from({ length: 2000 }, (_, i) => `call(${i});`).join("\n"));
  const track = await run(() => {
    const box = document.getElementById("minimap-track").getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.bottom - 10, scale: document.getElementById("minimap-track").dataset.contentScale };
  });
  assert.ok(Number(track.scale) < 1, "2,000 rows are shrunk");
  await page.mouse.click(track.x, track.y);
  await settle(page, 100);
  const after = await run(() => ({
    scrollTop: document.getElementById("editor").scrollTop,
    max: document.getElementById("editor").scrollHeight - document.getElementById("editor").clientHeight,
    box: document.getElementById("minimap-viewport").style.transform,
  }));
  assert.ok(after.scrollTop > after.max * 0.3, `scrolled to ${after.scrollTop} of ${after.max}`);
  assert.match(after.box, /translateY\([1-9]/, "the viewport box follows");
});

test("shrunk minimap strips are drawn with more contrast, and a short document gets its colour back", async () => {
  const strip = () =>
    run(() => ({
      colour: getComputedStyle(document.querySelector("#minimap-content .minimap-line")).color,
      multiplier: Number(document.getElementById("minimap-track").dataset.textContrastMultiplier),
    }));
  await open("/w/short.js", "a();\nb();\n");
  const plain = await strip();
  assert.equal(plain.multiplier, 1);
  await open("/w/shrunk.js", Array.from({ length: 3000 }, (_, i) => `value(${i});`).join("\n"));
  const shrunk = await strip();
  assert.ok(shrunk.multiplier > 1, `multiplier ${shrunk.multiplier}`);
  assert.notEqual(shrunk.colour, plain.colour);
  await open("/w/short-again.js", "c();\n");
  assert.deepEqual(await strip(), plain);
});

test("a save's taking of the text and the view leaves the text area to catch up once typing pauses", async () => {
  const text = Array.from({ length: 2000 }, (_, i) => `row(${i});`).join("\n");
  await open("/w/behind.js", text);
  await clickAt(3, 2);
  await page.keyboard.type("ab");
  // What a save does before and after its write: the record from the editor, a snapshot of the view put back.
  const during = await run((api) => {
    const tab = api.active();
    api.editor.syncTabFromEditor(tab);
    api.editor.restoreViewSnapshot(tab, api.editor.captureViewSnapshot());
    return { behind: api.editor.parts.textArea.textAreaPending(), text: tab.text, start: tab.selectionStart, focus: document.activeElement.id };
  });
  const expected = text.replace("row(2);", "roabw(2);");
  const caret = expected.indexOf("roab") + 4;
  assert.deepEqual(during, { behind: true, text: expected, start: caret, focus: "input-line-editor" });
  await settle(page, 1200);
  const after = await run((api) => ({ behind: api.editor.parts.textArea.textAreaPending(), value: document.getElementById("editor").value, start: document.getElementById("editor").selectionStart }));
  assert.deepEqual(after, { behind: false, value: expected, start: caret });
});

test("typing right after a view snapshot is put back stays where it was typed", async () => {
  await open("/w/snapshot.txt", "one ");
  await clickAt(1, 4);
  await run((api) => {
    const snapshot = api.editor.captureViewSnapshot();
    api.editor.restoreViewSnapshot(api.active(), snapshot);
  });
  await page.keyboard.type("two three four", { delay: 15 });
  await settle(page, 300);
  assert.equal((await state()).text, "one two three four");
});

test("light mode: no gutter, colouring or minimap; the text area shows its own text", async () => {
  await open("/w/light.js", "const a = 1;\n// c");
  await open("/w/big.js", "const a = 1;\n// c", { lightweightMode: true });
  const light = await run(() => ({
    mode: document.querySelector(".editor-area").dataset.lightweightMode,
    gutter: document.getElementById("line-numbers").children.length,
    minimap: document.getElementById("minimap-content").children.length,
    spans: document.querySelectorAll("#highlight-layer span").length,
    gutterShown: getComputedStyle(document.getElementById("line-number-stack")).display,
    fill: getComputedStyle(document.getElementById("editor")).webkitTextFillColor,
  }));
  assert.deepEqual([light.mode, light.gutter, light.minimap, light.spans, light.gutterShown], ["true", 0, 0, 0, "none"]);
  assert.notEqual(light.fill, "rgba(0, 0, 0, 0)");
  await page.click("#editor");
  await page.keyboard.press("Control+End");
  await page.keyboard.type("!");
  assert.equal((await state()).text, "const a = 1;\n// c!");
  await switchTo(await run((api) => api.tabs[api.tabs.length - 2].id), 120);
  assert.equal(await run(() => document.querySelector(".editor-area").dataset.lightweightMode), "false");
  assert.ok((await run(() => document.querySelectorAll("#highlight-layer .hljs-keyword").length)) > 0, "colouring comes back");
});

test("switching back to a small tab reuses its kept view; a selection keeps none", async () => {
  const first = await run((api) => api.open("/w/k1.js", "a\nb\nc"));
  const second = await run((api) => api.open("/w/k2.js", "d\ne"));
  await settle(page, 80);
  await switchTo(first, 80);
  let outcome = await run(() => ({ ...document.querySelector(".editor-area").dataset }));
  assert.deepEqual([outcome.persistentView, outcome.tabRenderCache, outcome.renderLoading, outcome.tabSwitchMode], ["hit", "persistent-hit", "false", "persistent"]);
  await page.keyboard.press("Shift+ArrowRight");
  await settle(page, 40);
  const selected = await state();
  assert.deepEqual([selected.start, selected.end], [0, 1], JSON.stringify(selected));
  await switchTo(second, 80);
  await switchTo(first, 80);
  outcome = await run(() => ({ ...document.querySelector(".editor-area").dataset }));
  assert.deepEqual([outcome.persistentView, outcome.tabSwitchMode, outcome.tabSwitchPending], ["miss", "deferred", "false"]);
  assert.deepEqual((await state()).rows, { gutter: 3, highlight: 3, minimap: 3 });
});

test("wrap mode: rows wrap where the text area wraps and the caret-line editor is not used", async () => {
  await open("/w/wrap.txt", "short\n" + "word ".repeat(120) + "\nend");
  await run((api) => api.setLineWrap("wrap"));
  await settle(page, 100);
  await clickAt(1, 2);
  const heights = await run(() => {
    const number = document.querySelectorAll("#line-numbers .line-number")[1].getBoundingClientRect().height;
    const row = document.querySelectorAll("#highlight-layer .syntax-line")[1].getBoundingClientRect().height;
    return { number, row, hidden: document.getElementById("input-line-editor").hidden };
  });
  assert.ok(heights.row > 60, "the long row wraps");
  assert.equal(heights.number, heights.row);
  assert.equal(heights.hidden, true);
  await page.keyboard.type("Z");
  assert.equal((await state()).text.slice(0, 6), "shZort");
  await run((api) => api.setLineWrap("scroll"));
});

test("a tab's minimap strips are made and painted in the frame after the one that hides the loader, from the text then", async () => {
  const text = Array.from({ length: 50 }, (_, i) => `let strip${i} = ${i};`).join("\n");
  // Opens the text and reads the strips on entry and in each of three frames;
  // with `typed`, that text is put at the start in the first frame.
  const enter = (typed) => run((api, t, typed) => new Promise((resolve) => {
    api.open("/w/strips.js", t);
    const content = document.getElementById("minimap-content");
    const state = () => ({
      rows: content.querySelectorAll(".minimap-line").length,
      visibility: getComputedStyle(content).contentVisibility,
      loader: document.getElementById("editor-render-loader").dataset.visible,
    });
    const entered = state();
    const frames = [];
    const next = () => requestAnimationFrame(() => {
      frames.push(state());
      if (typed && frames.length === 1) api.editor.replaceRange(0, 0, typed, typed.length, typed.length);
      if (frames.length < 3) next();
      else resolve({ entered, frames, first: content.querySelector(".minimap-line")?.textContent, last: content.querySelectorAll(".minimap-line")[49]?.textContent });
    });
    next();
  }), text, typed);
  const seen = await enter("");
  assert.deepEqual(seen.entered, { rows: 0, visibility: "visible", loader: "true" });
  assert.deepEqual(seen.frames, [
    { rows: 0, visibility: "visible", loader: "true" },
    { rows: 0, visibility: "visible", loader: "false" },
    { rows: 50, visibility: "visible", loader: "false" },
  ]);
  assert.deepEqual([seen.first, seen.last], ["let strip0 = 0;", "let strip49 = 49;"]);
  const edited = await enter("typed ");
  assert.deepEqual([edited.frames[2].rows, edited.first, edited.last], [50, "typed let strip0 = 0;", "let strip49 = 49;"], "the strips show the text as it is when they are made");
});

test("a tab left before its minimap strips are made has them when it is switched back into", async () => {
  const rows = (name) => Array.from({ length: 30 }, (_, i) => `let ${name}${i} = ${i};`).join("\n");
  const first = await run((api, a, b) => {
    const id = api.open("/w/left-early.js", a);
    api.open("/w/opened-next.js", b);
    return id;
  }, rows("early"), rows("next"));
  await page.waitForFunction(() => !window.pavixEditorTest.editor.parts.views.entering);
  await switchTo(first);
  const strips = await run(() => [...document.querySelectorAll("#minimap-content .minimap-line")].map((strip) => strip.textContent));
  assert.equal(await run(() => document.querySelector(".editor-area").dataset.persistentView), "hit");
  assert.deepEqual([strips.length, strips[0], strips[29]], [30, "let early0 = 0;", "let early29 = 29;"]);
});

test("a tab entered is painted first under the loader; its selection and focus are in place and the loader hidden two frames on", async () => {
  const text = Array.from({ length: 200 }, (_, i) => `let entry${i} = ${i};`).join("\n");
  // The caret-line editor is used in the scroll mode.
  await run((api) => api.setLineWrap("scroll"));
  const seen = await run((api, t) => new Promise((resolve) => {
    api.open("/w/first-frame.js", t);
    const area = document.querySelector(".editor-area");
    const state = () => ({
      loading: area.dataset.renderLoading,
      loader: document.getElementById("editor-render-loader").dataset.visible,
      focus: ["editor", "input-line-editor"].includes(document.activeElement?.id ?? ""),
      caretLine: !document.getElementById("input-line-editor").hidden,
    });
    requestAnimationFrame(() => {
      const first = state();
      requestAnimationFrame(() => resolve({ first: [first.loading, first.loader], second: state() }));
    });
  }), text);
  assert.deepEqual(seen, { first: ["true", "true"], second: { loading: "false", loader: "false", focus: true, caretLine: true } });
});

test("a tab entered after a scrolled one draws in full the rows at its own scroll position, not at the one it replaced", async () => {
  await run((api) => api.setLineWrap("scroll"));
  const rows = (name) => Array.from({ length: 1000 }, (_, i) => `let ${name}${i} = ${i};`).join("\n");
  await open("/w/scrolled.js", rows("scrolled"));
  await run(() => {
    const editor = document.getElementById("editor");
    editor.scrollTop = editor.scrollHeight / 2;
    editor.dispatchEvent(new Event("scroll"));
  });
  await settle(page, 300);
  const seen = await run((api, t) => {
    const oldTop = document.getElementById("editor").scrollTop;
    api.open("/w/entered.js", t);
    // The row the replaced tab's scroll position showed at the top, and the new tab's first row, as drawn at entry.
    const pitch = window.pavixEditorTest.editor.parts.metrics.get().lineHeight;
    const oldRow = Math.floor(oldTop / pitch) + 1;
    return { oldRowBelowView: oldRow > 100, first: api.rowDeferred(1), tenth: api.rowDeferred(10), old: api.rowDeferred(oldRow + 5) };
  }, rows("entered"));
  assert.deepEqual(seen, { oldRowBelowView: true, first: false, tenth: false, old: true });
  await page.waitForFunction(() => !window.pavixEditorTest.editor.parts.views.entering);
  await settle(page, 100);
  assert.equal(await run(() => document.getElementById("editor").scrollTop), 0);
});
