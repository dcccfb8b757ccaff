// The renderer's rules and edge cases, rendered to HTML text under node.
import { test } from "node:test";
import assert from "node:assert/strict";
import hljs from "highlight.js/lib/common";
import { load } from "../editor/testing/load.mjs";

const renderer = await load("../markdown/renderer.ts");
const outline = await load("../markdown/outline.ts");
renderer.connectMarkdownPreview({ invoke: async () => null, highlighter: hljs, icon: () => null });
const render = renderer.renderMarkdown;

test("the preview's rendering rules, one row each", () => {
  const rows = [
    { what: "tags are text", source: "<script>alert(1)</script> <b>x</b>", has: ["&lt;script&gt;alert(1)&lt;/script&gt;", "&lt;b&gt;x&lt;/b&gt;"], not: ["<script", "<b>"] },
    { what: "a bare domain links over http", source: "see example.com now", has: ['data-markdown-url="http://example.com/"', 'role="link"', 'tabindex="0"'], not: ["href="] },
    { what: "a web link is normalised", source: "[a](HTTP://EXAMPLE.com:80/x)", has: ['data-markdown-url="http://example.com/x"'], not: ["href="] },
    { what: "a bare e-mail address is no link", source: "write to a@b.com", has: ["a@b.com"], not: ["<a"] },
    { what: "a relative link is inert", source: "[doc](./other.md)", has: ["<a>doc</a>"], not: ["href=", "role="] },
    { what: "a fragment link", source: "[t](#tables)", has: ['data-markdown-fragment="tables"', 'role="link"'], not: ["href="] },
    { what: "javascript links in any case go nowhere", source: "[a](JavaScript:alert(1)) <javascript:alert(1)> [b](jAvAsCrIpT:x)", not: ["href=", "data-markdown-url", "role="] },
    { what: "a relative image is its description", source: "![a cat](./cat.png)", has: ["<p>a cat</p>"], not: ["<img", "data-markdown-image"] },
    { what: "a local file image is its description", source: "![a](file:///etc/passwd)", not: ["<img", "data-markdown-image", "passwd\""] },
    { what: "an image with credentials is its description", source: "![d](https://u:p@example.com/x.png)", has: ["<p>d</p>"], not: ["data-markdown-image"] },
    { what: "a remote image is a placeholder", source: "![d <b>](HTTPS://Example.com/x.png)", has: ['<span data-markdown-image="https://example.com/x.png">d &#60;b&#62;</span>'], not: ["<img"] },
    { what: "an svg data image is not shown", source: "![s](data:image/svg+xml;base64,PHN2Zz48L3N2Zz4=)", not: ["<img", "data-markdown-image"] },
    { what: "a GO fence is highlighted", source: "```GO\nfunc main() {}\n```", has: ['<span class="hljs-keyword">func</span>'] },
    { what: "an unknown fence is escaped", source: "```nosuchlanguage\n<b>x</b>\n```", has: ["&lt;b&gt;x&lt;/b&gt;"], not: ["hljs-"] },
    { what: "dollar math", source: "$x^2$", has: ['class="katex"'] },
    { what: "parenthesis math", source: "\\(x^2\\)", has: ['class="katex"'] },
    { what: "bracket math", source: "\\[x^2\\]", has: ['class="katex-display"'] },
    { what: "double dollar math", source: "$$x^2$$", has: ['class="katex-display"'] },
    { what: "a math fence", source: "```math\nx^2\n```", has: ['class="katex-display"'], not: ["<pre"] },
    { what: "spaced dollars stay text", source: "costs $ x $ each", has: ["costs $ x $ each"], not: ["katex"] },
    { what: "a bad expression is marked", source: "$\\frac{1}{$", has: ["katex-error"] },
    { what: "deep nesting is marked, not thrown", source: "$" + "{".repeat(50000) + "x" + "}".repeat(50000) + "$", has: ["katex-error"] },
    { what: "untrusted commands do not run", source: "$\\href{javascript:alert(1)}{x}$ $\\includegraphics{/etc/passwd}$", not: ["href=", "<img", "javascript:alert(1)\""] },
    { what: "a macro bomb stops", source: "$\\def\\a{\\a\\a}\\a$", has: ["katex-error"] },
    { what: "a hard line break", source: "one  \ntwo\\\nthree\nfour", has: ["one<br>\ntwo<br>\nthree\nfour"] },
    { what: "footnotes, marks, sub and sup", source: "x[^1] ==m== H~2~O 2^10^\n\n[^1]: note", has: ['class="footnote-ref"', "<mark>m</mark>", "<sub>2</sub>", "<sup>10</sup>"] },
    { what: "definition lists", source: "Term\n: definition", has: ["<dl>", "<dt>Term</dt>", "<dd>definition</dd>"] },
  ];
  for (const row of rows) {
    const html = render(row.source);
    for (const part of row.has ?? []) assert.ok(html.includes(part), `${row.what}: ${part} in ${html.slice(0, 400)}`);
    for (const part of row.not ?? []) assert.ok(!html.includes(part), `${row.what}: no ${part} in ${html.slice(0, 400)}`);
  }
});

test("a \\gdef lasts to the end of its render and no longer", () => {
  const first = render("$\\gdef\\answer{42}$ and $\\answer$");
  assert.ok(!first.includes("katex-error"), first);
  assert.ok(first.includes(">42<"), first);
  // An unknown command shows as its name in the error colour.
  const second = render("$\\answer$");
  assert.ok(!second.includes(">42<") && second.includes("\\answer") && second.includes("#cc0000"), second);
});

test("task boxes carry the source offset of the character between their brackets", () => {
  const rows = [
    { source: "- [ ] open", offsets: [3], checked: [false] },
    { source: "- [x] done\n- [X] Done", offsets: [3, 14], checked: [true, true] },
    { source: "- [\u00a0] no-break inside", offsets: [3], checked: [false] },
    { source: "- [ ]\u00a0no-break after", offsets: [3], checked: [false] },
    { source: "> - [ ] quoted", offsets: [5], checked: [false] },
    { source: "- outer\n  - [x] nested", offsets: [13], checked: [true] },
    { source: "1. [ ] numbered", offsets: [4], checked: [false] },
    { source: "- [ ]", offsets: [], checked: [] },
    { source: "- [y] not a task", offsets: [], checked: [] },
  ];
  for (const row of rows) {
    const html = render(row.source);
    const boxes = [...html.matchAll(/<input class="task-list-item-checkbox" type="checkbox"( checked="")? data-markdown-task-offset="(\d+)">/g)];
    assert.deepEqual(boxes.map((box) => Number(box[2])), row.offsets, `${JSON.stringify(row.source)}: ${html}`);
    assert.deepEqual(boxes.map((box) => box[1] !== undefined), row.checked, row.source);
    for (const offset of row.offsets) assert.match(row.source[offset], /[ xX\u00a0]/);
    if (row.offsets.length > 0) {
      assert.ok(html.includes('<label class="task-list-item-label">'), html);
      assert.ok(html.includes('class="task-list-container"'), html);
      assert.ok(!html.includes("disabled"), html);
    }
  }
});

test("heading names for in-document links", () => {
  const rows = [
    [["Getting started (Windows)"], ["getting-started-windows"]],
    [["インストール 手順"], ["インストール-手順"]],
    [["!!!", "???"], ["section", "section-1"]],
    [["Usage", "Usage", "Usage-1"], ["usage", "usage-1", "usage-1-1"]],
    [["  Tabs\tand   spaces "], ["tabs-and-spaces"]],
    [["Ünïcödé_under-score"], ["ünïcödé_under-score"]],
  ];
  for (const [texts, expected] of rows) {
    const taken = new Set();
    assert.deepEqual(texts.map((text) => outline.claimName(taken, text)), expected);
  }
});
