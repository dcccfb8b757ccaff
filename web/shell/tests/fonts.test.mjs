import assert from "node:assert/strict";
import { test } from "node:test";
import { loadShell } from "./load.mjs";

const fonts = await loadShell("fonts.ts");
const { defaultFontFamily } = await loadShell("settings.ts");

test("candidates: preferred names first, blanks and repeats dropped ignoring case", () => {
  const installed = ["DejaVu Sans Mono", "  ", "consolas", "Noto Sans", 7, "DejaVu Sans Mono ", "Liberation Serif"];
  assert.deepEqual(fonts.fontCandidates(installed), [
    ...fonts.preferredFontNames,
    "DejaVu Sans Mono",
    "Noto Sans",
    "Liberation Serif",
  ]);
});

test("the monospace test compares the probe characters' widths", () => {
  const widths = (table) => (font, character) => table[character] ?? 19.2;
  assert.equal(fonts.isMonospaceFont("X", widths({})), true);
  assert.equal(fonts.isMonospaceFont("X", widths({ W: 19.3 })), true);
  assert.equal(fonts.isMonospaceFont("X", widths({ i: 8, W: 30 })), false);
  assert.equal(fonts.isMonospaceFont('"Fira Mono"', null), true);
  assert.equal(fonts.isMonospaceFont("Consolas, serif", null), true);
  assert.equal(fonts.isMonospaceFont("Georgia", null), false);
});

test("the loaded list groups proportional fonts after a separator, heading and note", () => {
  const isMono = (family) => family.includes("Mono");
  const entries = fonts.fontListEntries(["Fira Mono", "Georgia", "Noto Sans Mono", "Arial"], isMono, { header: "H", note: "N" }, defaultFontFamily);
  assert.deepEqual(
    entries.map((entry) => [entry.text, entry.disabled ?? false]),
    [
      ["System Mono", false],
      ["Fira Mono", false],
      ["Noto Sans Mono", false],
      ["━".repeat(20), true],
      ["H", true],
      ["N", true],
      ["Georgia", false],
      ["Arial", false],
    ],
  );
  assert.equal(entries[0].value, defaultFontFamily);
  assert.equal(entries[1].value, '"Fira Mono", "MS Gothic", ui-monospace, monospace');
  const allMono = fonts.fontListEntries(["Fira Mono"], isMono, { header: "H", note: "N" }, defaultFontFamily);
  assert.equal(allMono.length, 2);
});
