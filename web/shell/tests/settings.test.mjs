import assert from "node:assert/strict";
import { test } from "node:test";
import { loadShell } from "./load.mjs";

const settings = await loadShell("settings.ts");
const { memoryStorage } = await loadShell("storage.ts");

const defaults = { fontScale: 100, lineHeight: 1.65, fontFamily: settings.defaultFontFamily, fontWeight: 400, letterSpacing: 0 };

/// Runs `run` with console.warn captured; returns the warnings.
function captureWarnings(run) {
  const warnings = [];
  const original = console.warn;
  console.warn = (...args) => warnings.push(args.join(" "));
  try {
    run();
  } finally {
    console.warn = original;
  }
  return warnings;
}

test("stored view settings are sanitised, clamped and defaulted", () => {
  const cases = [
    ["absent", null, defaults],
    ["in range", { fontScale: 73, lineHeight: 1.8, fontWeight: 600, letterSpacing: 1.5 }, { ...defaults, fontScale: 73, lineHeight: 1.8, fontWeight: 600, letterSpacing: 1.5 }],
    ["zero takes the default", { fontScale: 0, lineHeight: 0, fontWeight: 0, letterSpacing: 0 }, defaults],
    ["not a number takes the default", { fontScale: "big", lineHeight: null, fontWeight: {}, letterSpacing: "x" }, defaults],
    ["numeric text is converted", { fontScale: "150", letterSpacing: "2.5" }, { ...defaults, fontScale: 150, letterSpacing: 2.5 }],
    ["out of range is clamped", { fontScale: 500, lineHeight: 9, fontWeight: 1000, letterSpacing: 10 }, { ...defaults, fontScale: 200, lineHeight: 2.4, fontWeight: 900, letterSpacing: 4 }],
    ["below range is clamped", { fontScale: 10, lineHeight: 0.5, fontWeight: 50, letterSpacing: -3 }, { ...defaults, fontScale: 50, lineHeight: 1.1, fontWeight: 100, letterSpacing: 0 }],
    ["blank family", { fontFamily: "   " }, defaults],
    ["family gets the fallback", { fontFamily: "Fira Code, monospace" }, { ...defaults, fontFamily: 'Fira Code, "MS Gothic", monospace' }],
    ["not an object", [1, 2], defaults],
  ];
  for (const [name, stored, expected] of cases) {
    const storage = memoryStorage(stored === null ? {} : { "editor.viewSettings": JSON.stringify(stored) });
    assert.deepEqual(settings.loadViewSettings(storage), expected, name);
  }
});

test("stored behaviour settings take only listed values", () => {
  const base = { autoIndent: true, indentStyle: "spaces", lineWrap: "scroll", bracePairMode: "block", quotePairMode: "same-line", suggestMode: "suggest" };
  const cases = [
    ["absent", null, base],
    ["all alternatives", { autoIndent: false, indentStyle: "tabs", lineWrap: "wrap", bracePairMode: "none", quotePairMode: "block", suggestMode: "auto-close-tag" }, { autoIndent: false, indentStyle: "tabs", lineWrap: "wrap", bracePairMode: "none", quotePairMode: "block", suggestMode: "auto-close-tag" }],
    ["autoIndent off only for false", { autoIndent: "false" }, base],
    ["autoIndent 0 keeps it on", { autoIndent: 0 }, base],
    ["unknown wrap mode", { lineWrap: "soft" }, base],
    ["wrong letter case", { indentStyle: "Tabs", suggestMode: "NONE" }, base],
    ["missing fields take defaults", { bracePairMode: "same-line" }, { ...base, bracePairMode: "same-line" }],
  ];
  for (const [name, stored, expected] of cases) {
    const storage = memoryStorage(stored === null ? {} : { "editor.behaviorSettings": JSON.stringify(stored) });
    assert.deepEqual(settings.loadBehaviorSettings(storage), expected, name);
  }
});

test("unreadable settings warn and give the defaults, keeping the stored text", () => {
  const storage = memoryStorage({ "editor.viewSettings": "{not json", "editor.behaviorSettings": "[" });
  let view;
  let behavior;
  const warnings = captureWarnings(() => {
    view = settings.loadViewSettings(storage);
    behavior = settings.loadBehaviorSettings(storage);
  });
  assert.deepEqual(view, defaults);
  assert.equal(behavior.lineWrap, "scroll");
  assert.deepEqual(warnings, ["Failed to load editor view settings.", "Failed to load editor behavior settings."]);
  assert.equal(storage.getItem("editor.viewSettings"), "{not json");
});

test("the toolbar steps round and clamp", () => {
  const cases = [
    [settings.stepFontScale, 200, 1, 200],
    [settings.stepFontScale, 50, -1, 50],
    [settings.stepFontScale, 73, 1, 78],
    [settings.stepLineHeight, 1.65, 1, 1.7],
    [settings.stepLineHeight, 2.4, 1, 2.4],
    [settings.stepLineHeight, 1.1, -1, 1.1],
    [settings.stepLineHeight, 1.333, 1, 1.38],
    [settings.stepLetterSpacing, 0, -1, 0],
    [settings.stepLetterSpacing, 3.9, 1, 4],
    [settings.stepLetterSpacing, 4, 1, 4],
    [settings.stepLetterSpacing, 0.1, 1, 0.2],
  ];
  for (const [step, from, direction, expected] of cases) assert.equal(step(from, direction), expected, `${step.name}(${from}, ${direction})`);
  assert.equal(settings.formatLineHeight(1.7), "1.70");
  assert.equal(settings.formatLetterSpacing(4), "4.0px");
  assert.equal(settings.chosenFontWeight("1200"), 900);
  assert.equal(settings.chosenFontWeight("abc"), 400);
});

test("font family lists fall back to MS Gothic before the generic monospace", () => {
  const cases = [
    ["", settings.defaultFontFamily],
    ['"Fira Code", monospace', '"Fira Code", "MS Gothic", monospace'],
    ["Fira Code,monospace  ", 'Fira Code, "MS Gothic", monospace'],
    ["Fira Code, MONOSPACE", 'Fira Code, "MS Gothic", monospace'],
    ['"Fira Code"', '"Fira Code", "MS Gothic", monospace'],
    ['"MS Gothic", serif', '"MS Gothic", serif'],
  ];
  for (const [input, expected] of cases) assert.equal(settings.normalizeFontFamily(input), expected, input);
});

test("a font name becomes a quoted family list", () => {
  const tail = ', "MS Gothic", ui-monospace, monospace';
  const cases = [
    ["Fira Code", `"Fira Code"${tail}`],
    ["  'Hack'  ", `'Hack'${tail}`],
    ['"Hack"', `"Hack"${tail}`],
    ["Odd\"Name", `"Odd\\"Name"${tail}`],
    ["Back\\slash", `"Back\\\\slash"${tail}`],
    ["A, B", "A, B"],
    ["   ", "in force"],
  ];
  for (const [name, expected] of cases) assert.equal(settings.fontFamilyValue(name, "in force"), expected, name);
});

test("a change is put in force, stored as the five fields in order and announced", () => {
  const storage = memoryStorage();
  const seen = [];
  const stop = settings.onSettingsChange((change) => seen.push(change));
  settings.changeViewSetting("fontScale", 250, storage);
  settings.changeBehaviorSetting("lineWrap", "soft", storage);
  settings.changeBehaviorSetting("indentStyle", "tabs", storage);
  stop();
  assert.equal(settings.viewSettings.fontScale, 200);
  assert.equal(storage.getItem("editor.viewSettings"), JSON.stringify({ fontScale: 200, lineHeight: 1.65, fontFamily: settings.defaultFontFamily, fontWeight: 400, letterSpacing: 0 }));
  assert.equal(JSON.parse(storage.getItem("editor.behaviorSettings")).lineWrap, "scroll");
  assert.equal(settings.indentUnit(), "\t");
  assert.deepEqual(seen, [
    { kind: "view", field: "fontScale" },
    { kind: "behavior", field: "lineWrap" },
    { kind: "behavior", field: "indentStyle" },
  ]);
});
