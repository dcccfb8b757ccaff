// The preview theme's stored record and its steps.
import { test } from "node:test";
import assert from "node:assert/strict";
import { load } from "../editor/testing/load.mjs";

const theme = await load("../preview/preview-theme.ts");

test("a stored record is normalised field by field", () => {
  const defaults = theme.defaultPreviewTheme();
  const rows = [
    [null, defaults],
    ["not json", defaults],
    ["[1,2]", defaults],
    ['{"preview":{"fontSize":100}}', { ...defaults, preview: { ...defaults.preview, fontSize: 48 } }],
    ['{"preview":{"background":"#abcdef","text":"#abc"}}', { ...defaults, preview: { ...defaults.preview, background: "#ABCDEF" } }],
    ['{"autoExpandOutline":false,"code":{"lineHeight":1.234,"comment":"red"},"outline":[],"extra":1}', { ...defaults, autoExpandOutline: false, code: { ...defaults.code, lineHeight: 1.23 } }],
    ['{"autoExpandOutline":"no","outline":{"letterSpacing":-5,"fontSize":"12"}}', { ...defaults, outline: { ...defaults.outline, letterSpacing: -1 } }],
  ];
  for (const [stored, expected] of rows) assert.deepEqual(theme.parsePreviewTheme(stored), expected, String(stored));
  // The keys keep their order, so the stored text is the normalised full record.
  assert.equal(JSON.stringify(theme.parsePreviewTheme('{"outline":{},"preview":{}}')), JSON.stringify(defaults));
});

test("steps add to the value, clamp and round", () => {
  const rows = [
    ["fontSize", 14.4, 1, 15.4],
    ["fontSize", 15.4, 1, 16.4],
    ["fontSize", 48, 1, 48],
    ["letterSpacing", -1, -1, -1],
    ["letterSpacing", 0.2, 1, 0.3],
    ["lineHeight", 2.95, 1, 3],
    ["lineHeight", 3, 1, 3],
    ["lineHeight", 1.65, -1, 1.6],
    ["contentWidth", 760, 1, 800],
  ];
  for (const [field, value, direction, expected] of rows) assert.equal(theme.stepNumber(field, value, direction), expected, `${field} ${value}`);
});

test("the seventeen custom properties", () => {
  const properties = theme.themeProperties(theme.defaultPreviewTheme());
  assert.equal(properties.length, 17);
  assert.deepEqual(properties.slice(0, 6), [
    ["--md-preview-background", "#2E2E2E"],
    ["--md-preview-text", "#E4E2E2"],
    ["--md-preview-font-size", "14.4px"],
    ["--md-preview-letter-spacing", "0px"],
    ["--md-preview-line-height", "1.65"],
    ["--md-preview-content-width", "760px"],
  ]);
  assert.deepEqual(properties.at(-1), ["--md-outline-line-height", "1"]);
});
