/// The font list: candidate names, the monospace test and the entries of the
/// family select.

import { defaultFontFamily, fontFamilyValue } from "./settings.ts";

/// Names always offered first, before the installed families.
export const preferredFontNames = [
  "Cascadia Mono",
  "Consolas",
  "Courier New",
  "JetBrains Mono",
  "Fira Code",
  "Source Code Pro",
  "Noto Sans Mono",
  "MS Gothic",
];

/// The family select's entries before the font list is loaded.
export const initialFontEntries: FontEntry[] = [
  { text: "System Mono", value: 'ui-monospace, "Cascadia Mono", Consolas, "Liberation Mono", monospace' },
  { text: "Cascadia Mono", value: '"Cascadia Mono", Consolas, monospace' },
  { text: "Consolas", value: 'Consolas, "Liberation Mono", monospace' },
  { text: "Courier New", value: '"Courier New", monospace' },
  { text: "MS Gothic", value: '"MS Gothic", monospace' },
];

export interface FontEntry {
  text: string;
  value: string;
  disabled?: boolean;
  group?: "separator" | "header" | "note";
}

/// The candidates: the preferred names, then the installed ones; blanks and
/// repeats (ignoring letter case) dropped.
export function fontCandidates(installed: readonly unknown[]): string[] {
  const seen = new Set<string>();
  const names: string[] = [];
  for (const raw of [...preferredFontNames, ...installed]) {
    if (typeof raw !== "string") continue;
    const name = raw.trim();
    const key = name.toLowerCase();
    if (!name || seen.has(key)) continue;
    seen.add(key);
    names.push(name);
  }
  return names;
}

export type WidthMeasure = (font: string, character: string) => number;

const probeCharacters = ["'", "i", "W", "m", "0", "@"];

/// Whether a family list draws the probe characters at one width (within 0.15px).
/// Without a measure (no 2D canvas) the family's name decides.
export function isMonospaceFont(family: string, measure: WidthMeasure | null = canvasMeasure()): boolean {
  if (!measure) return /mono/i.test(family) || family.includes("Consolas");
  const font = `400 32px ${family}`;
  const widths = probeCharacters.map((character) => measure(font, character));
  return Math.max(...widths) - Math.min(...widths) <= 0.15;
}

let context: CanvasRenderingContext2D | null | undefined;

/// Text measurement through one canvas, made on first use.
export function canvasMeasure(): WidthMeasure | null {
  if (context === undefined) {
    context = typeof document !== "undefined" ? document.createElement("canvas").getContext("2d") : null;
  }
  const ctx = context;
  if (!ctx) return null;
  return (font, character) => {
    ctx.font = font;
    return ctx.measureText(character).width;
  };
}

export interface FontGroupTexts {
  header: string;
  note: string;
}

/// The entries of the loaded font list: System Mono, the monospace candidates,
/// then a separator, the proportional group's heading and note and the rest.
export function fontListEntries(
  candidates: readonly string[],
  isMonospace: (family: string) => boolean,
  groupTexts: FontGroupTexts,
  inForce: string,
): FontEntry[] {
  const entries: FontEntry[] = [{ text: "System Mono", value: defaultFontFamily }];
  const proportional: FontEntry[] = [];
  for (const name of candidates) {
    const value = fontFamilyValue(name, inForce);
    (isMonospace(value) ? entries : proportional).push({ text: name, value });
  }
  if (proportional.length > 0) {
    entries.push(
      { text: "━".repeat(20), value: "", disabled: true, group: "separator" },
      { text: groupTexts.header, value: "", disabled: true, group: "header" },
      { text: groupTexts.note, value: "", disabled: true, group: "note" },
      ...proportional,
    );
  }
  return entries;
}
