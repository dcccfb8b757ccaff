// Brackets and quotes typed in the real application pair, step over and
// take the block form by the behaviour settings, in the caret-line editor
// and in the text area; the line numbers of the pair nearest the caret are
// tinted; the suggestion popup offers keywords, words and closing tags and
// is driven by its keys, and the auto mode writes closing tags at once.
import test from "node:test";
import assert from "node:assert/strict";
import { makeUserFolders, sleep, waitFor } from "./harness.mjs";
import { clickPoint, clickRowColumn, ctrl, editorReady, KEY, openDocuments, press, writeFile } from "./documents-support.mjs";

const KEYS = { ...KEY, left: "\uE012", up: "\uE013", down: "\uE015", tab: "\uE004" };

async function openFile(name, text) {
  const folders = makeUserFolders();
  const app = await openDocuments({ folders, args: [writeFile(folders, name, text)] });
  await editorReady(app);
  return app;
}

/// A click at a 1-based row and a column, and a moment for the caret-line editor to follow.
async function clickAt(app, row, column) {
  await clickRowColumn(app, row, column);
  await sleep(150);
}

/// Types characters one key at a time where the focus is.
async function keys(app, text) {
  const actions = [];
  for (const value of text) actions.push({ type: "keyDown", value }, { type: "keyUp", value });
  await app.session.performActions([{ type: "key", id: "keyboard", actions }]);
  await app.session.releaseActions();
}

async function setSetting(app, id, value) {
  await app.exec(
    `const select = document.getElementById(arguments[0]); select.value = arguments[1]; select.dispatchEvent(new Event('change', { bubbles: true }));`,
    id,
    value,
  );
}

/// The document with "|" at the caret (or "[" and "]" around the selection),
/// read from the surface that has the focus, and the tinted rows.
function caretView(app) {
  return app.exec(`
    const input = document.getElementById('input-line-editor');
    const area = document.getElementById('editor');
    const numbers = [...document.querySelectorAll('#line-numbers .line-number')];
    const matched = numbers.flatMap((n, i) => (n.classList.contains('is-bracket-match') ? [i + 1] : []));
    const text = area.value;
    let start = area.selectionStart;
    let end = area.selectionEnd;
    let surface = document.activeElement === area ? 'text-area' : 'other';
    if (document.activeElement === input) {
      surface = 'caret-line';
      const row = numbers.findIndex((n) => n.classList.contains('is-active'));
      const rowStart = text.split('\\n').slice(0, row).reduce((sum, line) => sum + line.length + 1, 0);
      start = rowStart + input.selectionStart;
      end = rowStart + input.selectionEnd;
      if (text.slice(rowStart).split('\\n')[0] !== input.value) return { surface, marked: 'the text area lags', matched };
    }
    const marked = start === end ? text.slice(0, start) + '|' + text.slice(start) : text.slice(0, start) + '[' + text.slice(start, end) + ']' + text.slice(end);
    return { surface, marked, matched };`);
}

/// Waits until the focused surface shows `marked`; fails with what it shows.
async function expectCaret(app, marked, what, surface) {
  let seen = null;
  try {
    await waitFor(
      async () => {
        seen = await caretView(app);
        return seen.marked === marked && (!surface || seen.surface === surface);
      },
      { timeoutMs: 5000, what },
    );
  } catch (error) {
    throw new Error(`${what}: wanted ${JSON.stringify(marked)} in ${surface ?? "either surface"}, saw ${JSON.stringify(seen)}`);
  }
  return seen;
}

async function expectMatched(app, rows, what) {
  let seen = null;
  try {
    await waitFor(async () => JSON.stringify((seen = (await caretView(app)).matched)) === JSON.stringify(rows), { timeoutMs: 3000, what });
  } catch {
    throw new Error(`${what}: wanted rows ${JSON.stringify(rows)} tinted, saw ${JSON.stringify(seen)}`);
  }
}

function popup(app) {
  return app.exec(`
    const panel = document.getElementById('suggest-panel');
    return {
      shown: !panel.hidden,
      items: [...panel.querySelectorAll('button')].map((b) => b.querySelector('span').textContent + ':' + b.querySelector('small').textContent),
      active: [...panel.querySelectorAll('button')].findIndex((b) => b.dataset.active === 'true' && b.getAttribute('aria-selected') === 'true'),
      kindCase: panel.querySelector('small') ? getComputedStyle(panel.querySelector('small')).textTransform : '',
    };`);
}

/// The popup's top-left corner against the bottom of a row and the left of a column of the text.
function popupPlace(app, row, column) {
  return app.exec(
    `const panel = document.getElementById('suggest-panel').getBoundingClientRect();
     const editor = document.getElementById('editor');
     const box = editor.getBoundingClientRect();
     const style = getComputedStyle(editor);
     const canvas = document.createElement('canvas').getContext('2d');
     canvas.font = style.fontWeight + ' ' + style.fontSize + ' ' + style.fontFamily;
     return { top: panel.top, left: panel.left,
              rowBottom: box.top + parseFloat(style.paddingTop) + arguments[0] * parseFloat(style.lineHeight) - editor.scrollTop,
              columnLeft: box.left + parseFloat(style.paddingLeft) + arguments[1] * canvas.measureText('0').width };`,
    row,
    column,
  );
}

async function expectPopup(app, items, active, what) {
  let seen = null;
  try {
    await waitFor(
      async () => {
        seen = await popup(app);
        return items === null ? !seen.shown : seen.shown && JSON.stringify(seen.items) === JSON.stringify(items) && seen.active === active;
      },
      { timeoutMs: 3000, what },
    );
  } catch {
    throw new Error(`${what}: wanted ${items === null ? "no popup" : JSON.stringify(items) + " at " + active}, saw ${JSON.stringify(seen)}`);
  }
}

const SOURCE = 'function f() {\n  call\n}\nconst s = "x";\n';

test("brackets and quotes pair, step over once and take the block form in the caret-line editor and in the text area", async () => {
  const app = await openFile("pair.js", SOURCE);
  await clickAt(app, 2, 6);
  await expectCaret(app, 'function f() {\n  call|\n}\nconst s = "x";\n', "the caret after call", "caret-line");
  await expectMatched(app, [], "a line without brackets tints nothing");

  await keys(app, "(");
  await expectCaret(app, 'function f() {\n  call(|)\n}\nconst s = "x";\n', "the pair with the caret inside", "caret-line");
  await expectMatched(app, [2], "the pair on the caret's row");
  await keys(app, ")");
  await expectCaret(app, 'function f() {\n  call()|\n}\nconst s = "x";\n', "the closer stepped over, nothing inserted", "caret-line");
  await keys(app, "{");
  const block = 'function f() {\n  call(){\n      |\n  }\n}\nconst s = "x";\n';
  await expectCaret(app, block, "the block form at the line's indentation plus the indent unit", "caret-line");
  await ctrl(app, "z");
  await expectCaret(app, 'function f() {\n  call()|\n}\nconst s = "x";\n', "the block form undone in one step");
  await keys(app, "'a'");
  await expectCaret(app, "function f() {\n  call()'a'|\n}\nconst s = \"x\";\n", "the quote paired and stepped over");
  await press(app, [KEYS.shift], KEYS.left, KEYS.left, KEYS.left);
  await keys(app, "[");
  await expectCaret(app, 'function f() {\n  call()[|]\n}\nconst s = "x";\n', "the selection replaced by the pair, not wrapped");

  await clickAt(app, 1, 14);
  await expectMatched(app, [1, 3], "the brace's rows from its line");

  await setSetting(app, "brace-pair-select", "none");
  await setSetting(app, "quote-pair-select", "none");
  await clickAt(app, 3, 0);
  await keys(app, "{}");
  await expectCaret(app, 'function f() {\n  call()[]\n{}|\nconst s = "x";\n', "with no brace pairing only { is typed, and } still steps over");
  await clickAt(app, 4, 11);
  await keys(app, '"');
  await expectCaret(app, 'function f() {\n  call()[]\n{}\nconst s = ""|x";\n', "with no quote pairing a quote before a quote is typed");

  await setSetting(app, "brace-pair-select", "same-line");
  await setSetting(app, "line-wrap-select", "wrap");
  await clickAt(app, 2, 11);
  await expectCaret(app, 'function f() {\n  call()[]|\n{}\nconst s = ""x";\n', "the caret in the text area", "text-area");
  await keys(app, "{x}");
  await expectCaret(app, 'function f() {\n  call()[]{x}|\n{}\nconst s = ""x";\n', "same-line pairing and step over in the text area", "text-area");
  await keys(app, "(");
  await expectCaret(app, 'function f() {\n  call()[]{x}(|)\n{}\nconst s = ""x";\n', "the pair in the text area", "text-area");
  await keys(app, ")");
  await expectCaret(app, 'function f() {\n  call()[]{x}()|\n{}\nconst s = ""x";\n', "the step over acts once in the text area", "text-area");
  await setSetting(app, "brace-pair-select", "block");
  await keys(app, "{");
  await expectCaret(app, 'function f() {\n  call()[]{x}(){\n      |\n  }\n{}\nconst s = ""x";\n', "the block form in the text area", "text-area");
});

const MARKUP = [
  "<body>",
  '  <div class="box">',
  ...Array.from({ length: 9 }, (_, i) => `    <p>item ${i}</p>`),
  "  </div>",
  "  <br>",
  "  <section>",
  "    <b>bold</b>",
  "",
  "</body>",
  "",
].join("\n");

test("tag pairs tint their rows, and closing tags are offered after </ or written at once in the auto mode", async () => {
  const app = await openFile("page.html", MARKUP);
  await clickAt(app, 2, 4);
  await expectMatched(app, [2, 12], "the div's opening and closing rows");
  await press(app, KEYS.down);
  await expectMatched(app, [3], "a paragraph on one row");
  await clickAt(app, 13, 4);
  await expectMatched(app, [], "a br has no partner");
  await clickAt(app, 12, 5);
  await expectMatched(app, [2, 12], "from the closing tag");

  await clickAt(app, 16, 0);
  await keys(app, "  </");
  await expectPopup(app, ["</section>:tag"], 0, "the closing tag of the open section");
  assert.equal((await popup(app)).kindCase, "uppercase");
  await press(app, KEYS.enter);
  await expectPopup(app, null, 0, "the popup closed by accepting");
  const accepted = MARKUP.replace("\n\n</body>", "\n  </section>|\n</body>");
  await expectCaret(app, accepted, "the closing tag at the opener's indentation");
  await ctrl(app, "z");
  await expectCaret(app, MARKUP.replace("\n\n</body>", "\n  </|\n</body>"), "the accepted item undone in one step");

  await setSetting(app, "suggest-select", "auto-close-tag");
  await press(app, KEY.backspace);
  await keys(app, "/");
  await expectCaret(app, accepted, "the auto mode writes the closing tag when / follows <");
  await ctrl(app, "z");
  await expectCaret(app, MARKUP.replace("\n\n</body>", "\n  <|\n</body>"), "the auto-closed tag undone in one step");
  await setSetting(app, "suggest-select", "none");
  await keys(app, "/");
  await sleep(200);
  await expectPopup(app, null, 0, "no popup when suggestions are off");
  await expectCaret(app, MARKUP.replace("\n\n</body>", "\n  </|\n</body>"), "the slash typed as usual when suggestions are off");
});

test("the suggestion popup offers keywords and words, moves with its keys, accepts with Enter, Tab or a click, and closes on caret moves after 120 ms", async () => {
  const app = await openFile("words.js", "const fullName = 1;\nlet funnel = fullName;\n\n");
  await clickAt(app, 3, 0);
  await keys(app, "f");
  await sleep(200);
  await expectPopup(app, null, 0, "one letter shows nothing");
  await keys(app, "u");
  await expectPopup(app, ["function:keyword", "fullName:word", "funnel:word"], 0, "keywords first, then words");
  const place = await popupPlace(app, 3, 2);
  assert.ok(Math.abs(place.top - place.rowBottom) < 2 && Math.abs(place.left - place.columnLeft) < 3, `the popup under the caret: ${JSON.stringify(place)}`);
  await press(app, KEYS.down, KEYS.down);
  await expectPopup(app, ["function:keyword", "fullName:word", "funnel:word"], 2, "Down moves the highlight");
  await press(app, KEYS.down);
  await expectPopup(app, ["function:keyword", "fullName:word", "funnel:word"], 0, "Down wraps around");
  await press(app, [KEYS.shift], KEYS.tab);
  await expectPopup(app, ["function:keyword", "fullName:word", "funnel:word"], 2, "Shift+Tab moves back");
  await keys(app, "l");
  await expectPopup(app, ["fullName:word"], 0, "a third letter narrows the list, the highlight kept inside it");
  await press(app, KEYS.tab);
  await expectPopup(app, null, 0, "Tab accepts the one item");
  await expectCaret(app, "const fullName = 1;\nlet funnel = fullName;\nfullName|\n", "the word written over the prefix");

  await keys(app, " fu");
  await expectPopup(app, ["function:keyword", "fullName:word", "funnel:word"], 0, "the popup again");
  await press(app, KEY.escape);
  await expectPopup(app, null, 0, "Escape closes it");
  await keys(app, "n");
  await expectPopup(app, ["function:keyword", "funnel:word"], 0, "typing asks again");
  await sleep(300);
  await press(app, KEYS.left);
  await expectPopup(app, null, 0, "a caret move long after typing closes it");
  await press(app, KEY.end);
  await keys(app, "c");
  await expectPopup(app, ["function:keyword"], 0, "the keyword left for func");
  const box = await app.exec("const b = document.querySelector('#suggest-panel button').getBoundingClientRect(); return { x: b.left + 10, y: b.top + b.height / 2 };");
  await clickPoint(app, box);
  await expectPopup(app, null, 0, "a click accepts");
  await expectCaret(app, "const fullName = 1;\nlet funnel = fullName;\nfullName function|\n", "the clicked keyword written, the focus kept", "caret-line");
  await keys(app, " x");
  await expectCaret(app, "const fullName = 1;\nlet funnel = fullName;\nfullName function x|\n", "typing goes on in the editor");
  await keys(app, "(");
  await expectCaret(app, "const fullName = 1;\nlet funnel = fullName;\nfullName function x(|)\n", "pairing still on");

  await setSetting(app, "line-wrap-select", "wrap");
  await clickAt(app, 1, 19);
  await keys(app, " fu");
  await expectPopup(app, ["function:keyword", "fullName:word", "funnel:word"], 0, "the popup over the text area");
  const wrapped = await popupPlace(app, 1, 22);
  // Under the character's own box, which ends a little above the row's line box.
  assert.ok(wrapped.top <= wrapped.rowBottom && wrapped.top > wrapped.rowBottom - 8 && Math.abs(wrapped.left - wrapped.columnLeft) < 3, `the popup under the wrapped row's caret: ${JSON.stringify(wrapped)}`);
  await press(app, KEYS.down, KEY.enter);
  await expectCaret(app, "const fullName = 1; fullName|\nlet funnel = fullName;\nfullName function x()\n", "Enter accepts in the text area", "text-area");
});
