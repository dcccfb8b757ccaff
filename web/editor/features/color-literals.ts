/// Colour literals written in a line of text (`#RRGGBB`, `#fff`, `#000`,
/// `rgb(...)`, `rgba(...)`) and the swatch drawn over each: the colour as
/// background and black or white text, whichever reads better on it. One
/// forward pass over the line; nothing is read twice.
import { isDigit, isWordChar, skipSpaces } from "./line-cursor.ts";

export interface Rgba {
  red: number;
  green: number;
  blue: number;
  alpha: number;
}

export interface ColorLiteral {
  start: number;
  end: number;
  /// The colour as a style value: `#RRGGBB`, `rgb(r, g, b)` or `rgba(r, g, b, a)`.
  color: string;
  rgba: Rgba;
}

export interface Swatch {
  start: number;
  end: number;
  className: "color-code";
  style: { "background-color": string; color: string };
}

/// The editor background a translucent colour is judged against when the theme gives none.
export const DEFAULT_BACKGROUND: Rgba = { red: 43, green: 52, blue: 64, alpha: 1 };

function hexValue(c: number): number {
  if (isDigit(c)) return c - 48;
  if (c >= 65 && c <= 70) return c - 55;
  if (c >= 97 && c <= 102) return c - 87;
  return -1;
}

/// `#RRGGBB` upper-cased, from a six-digit hex text (a leading `#` or not); null otherwise.
export function parseHexColor(text: string): Rgba | null {
  const digits = text.startsWith("#") ? text.slice(1) : text;
  if (digits.length !== 6) return null;
  const values: number[] = [];
  for (let i = 0; i < 6; i++) {
    const v = hexValue(digits.charCodeAt(i));
    if (v < 0) return null;
    values.push(v);
  }
  return { red: values[0] * 16 + values[1], green: values[2] * 16 + values[3], blue: values[4] * 16 + values[5], alpha: 1 };
}

export function hexText(color: Pick<Rgba, "red" | "green" | "blue">): string {
  const pair = (v: number) => Math.max(0, Math.min(255, Math.round(v))).toString(16).toUpperCase().padStart(2, "0");
  return "#" + pair(color.red) + pair(color.green) + pair(color.blue);
}

/// A hex literal at `i` (the `#`): six digits, or `fff` / `000`, with no word character after.
function hexLiteral(line: string, i: number): ColorLiteral | null {
  if (i > 0 && line.charCodeAt(i - 1) === 38) return null;
  let digits = 0;
  while (digits < 7 && hexValue(line.charCodeAt(i + 1 + digits)) >= 0) digits++;
  const end = i + 1 + digits;
  if (end < line.length && isWordChar(line.charCodeAt(end))) return null;
  let six: string;
  if (digits === 6) six = line.slice(i + 1, end).toUpperCase();
  else if (digits === 3) {
    const three = line.slice(i + 1, end).toLowerCase();
    if (three !== "fff" && three !== "000") return null;
    six = three === "fff" ? "FFFFFF" : "000000";
  } else return null;
  return { start: i, end, color: "#" + six, rgba: parseHexColor(six) as Rgba };
}

/// A number at `i` (optionally signed, with an optional decimal part) with an
/// optional `%`: its value, whether it is a percentage, and the index after it.
function component(line: string, i: number): { value: number; percent: boolean; end: number } | null {
  let at = i;
  if (line[at] === "+" || line[at] === "-") at++;
  const digitsStart = at;
  while (isDigit(line.charCodeAt(at))) at++;
  if (at === digitsStart) return null;
  if (line[at] === "." && isDigit(line.charCodeAt(at + 1))) {
    at++;
    while (isDigit(line.charCodeAt(at))) at++;
  }
  const value = Number(line.slice(i, at));
  if (line[at] === "%") return { value, percent: true, end: at + 1 };
  return { value, percent: false, end: at };
}

/// A separator between colour components: a comma with optional white space
/// around it, or white space alone. The index after it, or -1.
function separator(line: string, i: number, allowed: string): number {
  const at = skipSpaces(line, i);
  if (allowed.includes(line[at] ?? "\u0000") && at < line.length) return skipSpaces(line, at + 1);
  return at > i && allowed === "," ? at : -1;
}

function channel(part: { value: number; percent: boolean }): number | null {
  if (part.percent) return part.value >= 0 && part.value <= 100 ? Math.round((part.value / 100) * 255) : null;
  return part.value >= 0 && part.value <= 255 ? Math.round(part.value) : null;
}

function alphaOf(part: { value: number; percent: boolean }): number | null {
  if (part.percent) return part.value >= 0 && part.value <= 100 ? part.value / 100 : null;
  return part.value >= 0 && part.value <= 1 ? part.value : null;
}

/// `rgb(` or `rgba(` at `i` (at a word start), three components, an optional alpha, `)`.
function functionalLiteral(line: string, i: number): ColorLiteral | null {
  if (i > 0 && isWordChar(line.charCodeAt(i - 1))) return null;
  const word = line.slice(i, i + 5).toLowerCase();
  const open = word.startsWith("rgba(") ? i + 5 : word.startsWith("rgb(") ? i + 4 : -1;
  if (open < 0) return null;
  let at = skipSpaces(line, open);
  const channels: number[] = [];
  for (let k = 0; k < 3; k++) {
    if (k > 0) {
      at = separator(line, at, ",");
      if (at < 0) return null;
    }
    const part = component(line, at);
    if (!part) return null;
    const value = channel(part);
    if (value === null) return null;
    channels.push(value);
    at = part.end;
  }
  let alpha = 1;
  const alphaAt = separator(line, at, ",/");
  if (alphaAt >= 0) {
    const part = component(line, alphaAt);
    if (!part) return null;
    const value = alphaOf(part);
    if (value === null) return null;
    alpha = value;
    at = part.end;
  }
  at = skipSpaces(line, at);
  if (line[at] !== ")") return null;
  const [red, green, blue] = channels;
  const color = alpha < 1 ? `rgba(${red}, ${green}, ${blue}, ${alpha})` : `rgb(${red}, ${green}, ${blue})`;
  return { start: i, end: at + 1, color, rgba: { red, green, blue, alpha } };
}

/// Every colour literal of a line, in order.
export function colorLiterals(line: string): ColorLiteral[] {
  const found: ColorLiteral[] = [];
  for (let i = 0; i < line.length; i++) {
    const c = line.charCodeAt(i);
    let literal: ColorLiteral | null = null;
    if (c === 35) literal = hexLiteral(line, i);
    else if (c === 114 || c === 82) literal = functionalLiteral(line, i);
    if (literal) {
      found.push(literal);
      i = literal.end - 1;
    }
  }
  return found;
}

function linear(channelValue: number): number {
  const c = channelValue / 255;
  return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

/// Black or white text for a colour, judged on the background for a translucent one.
export function textColorFor(color: Rgba, background: Rgba = DEFAULT_BACKGROUND): "#000000" | "#FFFFFF" {
  const mix = (value: number, under: number) => (color.alpha < 1 ? value * color.alpha + under * (1 - color.alpha) : value);
  const luminance = 0.2126 * linear(mix(color.red, background.red)) + 0.7152 * linear(mix(color.green, background.green)) + 0.0722 * linear(mix(color.blue, background.blue));
  return (luminance + 0.05) / 0.05 >= 1.05 / (luminance + 0.05) ? "#000000" : "#FFFFFF";
}

/// The editor background from the theme's value: a six-digit hex colour, else the default.
export function backgroundFrom(value: string | undefined): Rgba {
  return (value && parseHexColor(value.trim())) || DEFAULT_BACKGROUND;
}

/// The swatches of a line, sorted by start, in the line's own offsets.
export function colorSwatches(line: string, background: Rgba = DEFAULT_BACKGROUND): Swatch[] {
  return colorLiterals(line).map((literal) => ({
    start: literal.start,
    end: literal.end,
    className: "color-code",
    style: { "background-color": literal.color, color: textColorFor(literal.rgba, background) },
  }));
}
