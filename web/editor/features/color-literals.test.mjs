import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../testing/load.mjs";
import { growth } from "./scan-timing.mjs";

const { colorLiterals, colorSwatches, textColorFor, backgroundFrom, DEFAULT_BACKGROUND } = await load("features/color-literals.ts");
const { styleText } = await load("decorations.ts");
const model = await load("features/color-model.ts");

const found = (line) => colorLiterals(line).map((l) => [line.slice(l.start, l.end), l.color]);

test("hex and functional literals give swatches of their colour; near misses give none", () => {
  const cases = [
    ["color: #ff8800;", [["#ff8800", "#FF8800"]]],
    ["#fff and #000", [["#fff", "#FFFFFF"], ["#000", "#000000"]]],
    ["#abc #FFFA #1234 #12345", []],
    ["#1234567", []],
    ["#abcdefg #abcdef_", []],
    ["&#123456; x&#fff", []],
    ["a#123456", [["#123456", "#123456"]]],
    ["rgb(255 0 0)", [["rgb(255 0 0)", "rgb(255, 0, 0)"]]],
    ["rgb(100%, 0%, 0%)", [["rgb(100%, 0%, 0%)", "rgb(255, 0, 0)"]]],
    ["RGBA( 255 , 0 , 0 , 0.5 )", [["RGBA( 255 , 0 , 0 , 0.5 )", "rgba(255, 0, 0, 0.5)"]]],
    ["rgb(10 20 30 / 50%)", [["rgb(10 20 30 / 50%)", "rgba(10, 20, 30, 0.5)"]]],
    ["rgba(1,2,3,1)", [["rgba(1,2,3,1)", "rgb(1, 2, 3)"]]],
    ["rgb(127.6, +0, 50%)", [["rgb(127.6, +0, 50%)", "rgb(128, 0, 128)"]]],
    ["rgb(256, 0, 0) rgb(-1, 0, 0) rgb(0, 0, 101%)", []],
    ["rgba(0, 0, 0, 1.5) rgba(0, 0, 0, 101%)", []],
    ["rgb(0, 0) rgb(0 0 0 0.5) xrgb(0, 0, 0) rgb (0, 0, 0)", []],
    ["rgb(.5, 0, 0)", []],
    ["linear-gradient(#fff, rgb(0,0,0))", [["#fff", "#FFFFFF"], ["rgb(0,0,0)", "rgb(0, 0, 0)"]]],
  ];
  for (const [line, expected] of cases) assert.deepEqual(found(line), expected, line);
});

test("the swatch's text is black or white by luminance, a translucent colour judged on the background", () => {
  const cases = [
    // colour, background, text
    [{ red: 255, green: 255, blue: 255, alpha: 1 }, DEFAULT_BACKGROUND, "#000000"],
    [{ red: 255, green: 255, blue: 255, alpha: 1 }, { red: 255, green: 255, blue: 255, alpha: 1 }, "#000000"],
    [{ red: 255, green: 255, blue: 255, alpha: 0.3 }, DEFAULT_BACKGROUND, "#FFFFFF"],
    [{ red: 255, green: 255, blue: 255, alpha: 0.5 }, DEFAULT_BACKGROUND, "#000000"],
    [{ red: 0, green: 0, blue: 255, alpha: 1 }, DEFAULT_BACKGROUND, "#FFFFFF"],
    [{ red: 255, green: 255, blue: 0, alpha: 1 }, DEFAULT_BACKGROUND, "#000000"],
  ];
  for (const [color, background, text] of cases) assert.equal(textColorFor(color, background), text, JSON.stringify(color));
  assert.deepEqual(backgroundFrom(" #102030 "), { red: 16, green: 32, blue: 48, alpha: 1 });
  for (const theme of ["#fff", "red", "", undefined]) assert.deepEqual(backgroundFrom(theme), DEFAULT_BACKGROUND);
});

test("a swatch's style passes the row builder's style check whole", () => {
  const [hex, functional] = colorSwatches("a: #C4A527; b: rgba(255, 255, 255, 0.3)");
  assert.equal(hex.className, "color-code");
  assert.equal(styleText(hex.style), "background-color: #C4A527; color: #000000");
  assert.equal(styleText(functional.style), "background-color: rgba(255, 255, 255, 0.3); color: #FFFFFF");
});

test("the swatch scan stays linear on long lines of near misses", { timeout: 60_000 }, () => {
  const lines = (size) => ["rgb(" + " ".repeat(size), "rgb(1, ".repeat(size / 7), "#12345".repeat(size / 6), "rgba(0 0 0 / ".repeat(size / 13), "&#".repeat(size / 2)];
  const scan = (all) => all.forEach((line) => colorLiterals(line));
  const { longTime, ratio } = growth(scan, lines(1_000), lines(20_000));
  assert.ok(longTime < 250 && ratio < 120, `${longTime.toFixed(1)} ms, ${ratio.toFixed(0)} times the short lines`);
});

test("the picker starts at #C4A527 and converts between HSV and RGB", () => {
  assert.equal(model.hsvHex(model.INITIAL_HSV), "#C4A527");
  assert.deepEqual(model.hsvToRgb(model.INITIAL_HSV), { red: 196, green: 165, blue: 39 });
  const cases = [
    [{ hue: 0, saturation: 100, value: 100 }, "#FF0000"],
    [{ hue: 120, saturation: 100, value: 100 }, "#00FF00"],
    [{ hue: 240, saturation: 100, value: 50 }, "#000080"],
    [{ hue: 300, saturation: 50, value: 100 }, "#FF80FF"],
    [{ hue: 360, saturation: 100, value: 100 }, "#FF0000"],
    [{ hue: 200, saturation: 0, value: 100 }, "#FFFFFF"],
    [{ hue: 90, saturation: 100, value: 0 }, "#000000"],
  ];
  for (const [hsv, hex] of cases) assert.equal(model.hsvHex(hsv), hex, JSON.stringify(hsv));
  for (const rgb of [{ red: 196, green: 165, blue: 39 }, { red: 12, green: 200, blue: 255 }, { red: 255, green: 0, blue: 128 }, { red: 7, green: 7, blue: 7 }]) {
    assert.deepEqual(model.hsvToRgb(model.rgbToHsv(rgb)), rgb, "round trip of " + JSON.stringify(rgb));
  }
});

test("the picker's fields apply only complete values, clamped", () => {
  const hexCases = [
    ["#c4a52", null],
    ["#c4a527", { red: 196, green: 165, blue: 39, alpha: 1 }],
    ["  #C4A527 ", { red: 196, green: 165, blue: 39, alpha: 1 }],
    ["C4A527", null],
    ["#C4A5270", null],
    ["#GGGGGG", null],
  ];
  for (const [text, expected] of hexCases) assert.deepEqual(model.colorFromHexField(text), expected, text);
  assert.deepEqual(model.colorFromChannelFields("300", "-4", ""), { red: 255, green: 0, blue: 0 });
  assert.deepEqual(model.colorFromChannelFields("12.4", "99", "255"), { red: 12, green: 99, blue: 255 });
  assert.deepEqual(model.fieldPoint(-0.2, 1.5), { saturation: 0, value: 0 });
  assert.deepEqual(model.fieldPoint(0.5, 0.25), { saturation: 50, value: 75 });
  assert.equal(model.stripHue(1.2), 360);
  assert.equal(model.stripHue(0.5), 180);
});

test("a row's swatches come in document offsets, without those the colouring marks as id selectors", async () => {
  const { rowSwatches } = await load("features/color-swatches.ts");
  const plain = (text) => ({ text, tokens: [] });
  const id = (text) => ({ text, tokens: [{ className: "hljs-selector-id" }] });
  const number = (text) => ({ text, tokens: [{ className: "hljs-number" }] });
  const cases = [
    // row, segments, swatched texts
    ["#fff {", [id("#fff"), plain(" {")], []],
    ["a { color: #fff; }", [plain("a { color: "), number("#fff"), plain("; }")], ["#fff"]],
    ["#abcdef, .x { b: #000 }", [id("#abcdef"), plain(", .x { b: "), number("#000"), plain(" }")], ["#000"]],
    ["x rgb(1 2 3)", [], ["rgb(1 2 3)"]],
  ];
  for (const [row, segments, expected] of cases) {
    const decorations = rowSwatches(row, 100, segments, DEFAULT_BACKGROUND);
    assert.deepEqual(decorations.map((d) => row.slice(d.start - 100, d.end - 100)), expected, row);
  }
  const long = "x".repeat(5_000) + " #fff";
  assert.deepEqual(rowSwatches(long, 0, [], DEFAULT_BACKGROUND), []);
});
