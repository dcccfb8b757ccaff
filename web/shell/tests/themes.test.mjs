import assert from "node:assert/strict";
import { test } from "node:test";
import { loadShell } from "./load.mjs";

const colors = await loadShell("colors.ts");
const themes = await loadShell("themes.ts");
const { memoryStorage } = await loadShell("storage.ts");

const midnight = themes.themePresets.midnight;

test("a stored theme is completed, migrated and validated", () => {
  const cases = [
    ["absent", null, { ...midnight }],
    ["only a background", { editorBackground: "#112233" }, { ...midnight, editorBackground: "#112233", minimapBackground: "#112233" }],
    ["row number feeds the minimap text", { rowNumber: "#abcdef" }, { ...midnight, rowNumber: "#ABCDEF", minimapText: "#ABCDEF" }],
    ["earlier default indent", { indent: "#7d8793", indentVertical: "#59636f" }, { ...midnight }],
    ["invalid roles fall back", { keyword: "#abc", tag: "red", string: " #00ff00 ", number: 12 }, { ...midnight, string: "#00FF00" }],
    ["stored minimap wins over the fallback", { editorBackground: "#112233", minimapBackground: "#445566" }, { ...midnight, editorBackground: "#112233", minimapBackground: "#445566" }],
  ];
  for (const [name, stored, expected] of cases) {
    const storage = memoryStorage(stored === null ? {} : { "editor.syntaxTheme": JSON.stringify(stored) });
    assert.deepEqual(themes.loadSyntaxTheme(storage), expected, name);
  }
});

test("an unreadable stored theme warns and gives midnight", () => {
  const warnings = [];
  const original = console.warn;
  console.warn = (message) => warnings.push(message);
  try {
    assert.deepEqual(themes.loadSyntaxTheme(memoryStorage({ "editor.syntaxTheme": "{" })), { ...midnight });
  } finally {
    console.warn = original;
  }
  assert.deepEqual(warnings, ["Failed to load syntax theme."]);
});

test("colour entries: only # and six digits are taken, stored upper-case", () => {
  const storage = memoryStorage();
  themes.applyThemePreset("midnight", storage);
  const cases = [
    ["#abcdef", "#ABCDEF"],
    ["abcdef", "#ABCDEF"],
    ["#abc", "#ABCDEF"],
    ["  #10a0B0 ", "#10A0B0"],
    ["#12345g", "#10A0B0"],
  ];
  for (const [entry, expected] of cases) {
    themes.setThemeColor("keyword", entry, storage);
    assert.equal(themes.syntaxTheme.keyword, expected, entry);
  }
  assert.equal(JSON.parse(storage.getItem("editor.syntaxTheme")).keyword, "#10A0B0");
  assert.deepEqual(Object.keys(JSON.parse(storage.getItem("editor.syntaxTheme"))), [...themes.themeRoles]);
});

test("the preset selector matches a theme equal to a preset", () => {
  const storage = memoryStorage();
  for (const role of themes.themeRoles) themes.setThemeColor(role, themes.themePresets.mocha[role], storage);
  assert.equal(themes.matchingPreset(), "mocha");
  themes.setThemeColor("meta", "#000001", storage);
  assert.equal(themes.matchingPreset(), null);
  themes.applyThemePreset("forest", storage);
  assert.equal(themes.matchingPreset(), "forest");
});

test("relative luminance and contrast follow WCAG 2", () => {
  const white = { r: 255, g: 255, b: 255 };
  const black = { r: 0, g: 0, b: 0 };
  assert.equal(colors.relativeLuminance(white), 1);
  assert.equal(colors.relativeLuminance(black), 0);
  assert.equal(colors.contrastRatio(white, black), 21);
  assert.equal(colors.contrastRatio(black, white), 21);
  assert.ok(Math.abs(colors.contrastRatio(colors.parseHexColor("#777777"), white) - 4.478) < 0.01);
});

test("contrasting surfaces for the multi-selection colour", () => {
  const cases = [
    // Already contrasting enough: the colour itself.
    ["#53A6FF", "#2B3440", { surface: "#53A6FF", text: "#000000", outline: "#53A6FF" }],
    // Equal to the background: mixed towards white (the more contrasting extreme) until 3:1.
    ["#2B3440", "#2B3440", null],
    // Unreadable colour and background stand in as their defaults.
    ["blue", "nope", { surface: "#53A6FF", text: "#000000", outline: "#53A6FF" }],
  ];
  for (const [colour, background, expected] of cases) {
    const result = colors.contrastSurface(colour, background);
    if (expected) {
      assert.deepEqual(result, expected, `${colour} on ${background}`);
      continue;
    }
    assert.equal(result.outline, "#FFFFFF");
    const ratio = colors.contrastRatio(colors.parseHexColor(result.surface), colors.parseHexColor(background));
    assert.ok(ratio >= 2.98 && ratio < 3.2, `ratio ${ratio}`);
  }
  const light = colors.contrastSurface("#D1D1D1", "#D1D1D1");
  assert.equal(light.outline, "#000000");
  assert.equal(light.text, "#FFFFFF");
});

test("tooltip and active-match text colours follow the background's luminance", () => {
  const dark = { bg: "#F4F7FB", text: "#1C2633", border: "#D6DEE8", shadow: "rgba(0, 0, 0, 0.32)" };
  const lightTooltip = { bg: "#1C2633", text: "#FFFFFF", border: "#384657", shadow: "rgba(28, 38, 51, 0.2)" };
  for (const name of themes.themePresetOrder) {
    assert.deepEqual(colors.tooltipColors(themes.themePresets[name].editorBackground), name === "ash" ? lightTooltip : dark, name);
  }
  assert.deepEqual(colors.tooltipColors("#fff"), lightTooltip);
  assert.deepEqual(colors.tooltipColors("#000a"), dark);
  assert.equal(colors.tooltipColors("white"), null);
  assert.equal(colors.activeReplaceTextColor("#BAF812"), "#111111");
  assert.equal(colors.activeReplaceTextColor("#123"), "#FFFFFF");
  assert.equal(colors.activeReplaceTextColor("lime"), "#111111");
});

test("the controls' colour scheme is dark on a dark background", () => {
  for (const name of themes.themePresetOrder) {
    assert.equal(colors.colorSchemeFor(themes.themePresets[name].editorBackground), name === "ash" ? "light" : "dark", name);
  }
  const cases = [
    ["#000000", "dark"],
    ["#FFFFFF", "light"],
    // luminance just below and just above 0.5
    ["#BABABA", "dark"],
    ["#BCBCBC", "light"],
    ["#fff8", "light"],
    ["white", null],
    ["#12345", null],
  ];
  for (const [background, expected] of cases) assert.equal(colors.colorSchemeFor(background), expected, background);
});
