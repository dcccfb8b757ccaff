/// The settings in force: view settings (font and spacing of the editor text)
/// and behaviour settings (indentation, wrapping, pairing, suggestions), read
/// from local storage with sanitising and written only when the user changes them.

import { pageStorage, readItem, writeItem, type KeyValueStorage } from "./storage.ts";

export const defaultFontFamily = 'ui-monospace, "Cascadia Mono", Consolas, "MS Gothic", "Liberation Mono", monospace';

export interface ViewSettings {
  /// Percent, 50..200.
  fontScale: number;
  /// 1.10..2.40.
  lineHeight: number;
  /// A CSS font-family list.
  fontFamily: string;
  /// 100..900.
  fontWeight: number;
  /// Pixels, 0..4.
  letterSpacing: number;
}

export type IndentStyle = "spaces" | "tabs";
export type LineWrapMode = "scroll" | "wrap";
export type PairMode = "same-line" | "block" | "none";
export type SuggestMode = "suggest" | "auto-close-tag" | "none";

export interface BehaviorSettings {
  autoIndent: boolean;
  indentStyle: IndentStyle;
  lineWrap: LineWrapMode;
  bracePairMode: PairMode;
  quotePairMode: PairMode;
  suggestMode: SuggestMode;
}

export const viewSettingsKey = "editor.viewSettings";
export const behaviorSettingsKey = "editor.behaviorSettings";

export const defaultViewSettings: Readonly<ViewSettings> = Object.freeze({
  fontScale: 100,
  lineHeight: 1.65,
  fontFamily: defaultFontFamily,
  fontWeight: 400,
  letterSpacing: 0,
});

export const defaultBehaviorSettings: Readonly<BehaviorSettings> = Object.freeze({
  autoIndent: true,
  indentStyle: "spaces",
  lineWrap: "scroll",
  bracePairMode: "block",
  quotePairMode: "same-line",
  suggestMode: "suggest",
});

/// Ranges of the numeric view settings.
export const viewRanges = {
  fontScale: { min: 50, max: 200 },
  lineHeight: { min: 1.1, max: 2.4 },
  fontWeight: { min: 100, max: 900 },
  letterSpacing: { min: 0, max: 4 },
} as const;

type NumericViewField = keyof typeof viewRanges;

/// The values allowed for each behaviour field; the first is the default.
export const behaviorChoices = {
  indentStyle: ["spaces", "tabs"],
  lineWrap: ["scroll", "wrap"],
  bracePairMode: ["block", "same-line", "none"],
  quotePairMode: ["same-line", "block", "none"],
  suggestMode: ["suggest", "auto-close-tag", "none"],
} as const;

/// The view settings in force (one object for the page's lifetime).
export const viewSettings: ViewSettings = { ...defaultViewSettings };
/// The behaviour settings in force (one object for the page's lifetime).
export const behaviorSettings: BehaviorSettings = { ...defaultBehaviorSettings };

export type SettingsChange =
  | { kind: "view"; field: keyof ViewSettings }
  | { kind: "behavior"; field: keyof BehaviorSettings };

const listeners = new Set<(change: SettingsChange) => void>();

/// Calls the listener after every change of a setting in force; returns the unsubscribe function.
export function onSettingsChange(listener: (change: SettingsChange) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

function notify(change: SettingsChange): void {
  for (const listener of [...listeners]) {
    try {
      listener(change);
    } catch (error) {
      console.error("A settings listener failed.", error);
    }
  }
}

export function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

export function roundTo(value: number, decimals: number): number {
  const factor = 10 ** decimals;
  return Math.round(value * factor) / factor;
}

/// A stored number: zero or not a number takes the default, then clamped to the range.
function storedNumber(value: unknown, field: NumericViewField): number {
  const number = Number(value);
  const usable = Number.isNaN(number) || number === 0 ? defaultViewSettings[field] : number;
  return clamp(usable, viewRanges[field].min, viewRanges[field].max);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/// Sanitises a parsed stored object into complete view settings.
export function sanitizeViewSettings(raw: unknown): ViewSettings {
  const stored = isRecord(raw) ? raw : {};
  const family = stored.fontFamily;
  return {
    fontScale: storedNumber(stored.fontScale, "fontScale"),
    lineHeight: storedNumber(stored.lineHeight, "lineHeight"),
    fontFamily: typeof family === "string" && family.trim() !== "" ? normalizeFontFamily(family) : defaultFontFamily,
    fontWeight: storedNumber(stored.fontWeight, "fontWeight"),
    letterSpacing: storedNumber(stored.letterSpacing, "letterSpacing"),
  };
}

function choice<T extends readonly string[]>(value: unknown, allowed: T): T[number] {
  return (allowed as readonly unknown[]).includes(value) ? (value as T[number]) : allowed[0];
}

/// Sanitises a parsed stored object into complete behaviour settings.
export function sanitizeBehaviorSettings(raw: unknown): BehaviorSettings {
  const stored = isRecord(raw) ? raw : {};
  return {
    autoIndent: stored.autoIndent !== false,
    indentStyle: choice(stored.indentStyle, behaviorChoices.indentStyle),
    lineWrap: choice(stored.lineWrap, behaviorChoices.lineWrap),
    bracePairMode: choice(stored.bracePairMode, behaviorChoices.bracePairMode),
    quotePairMode: choice(stored.quotePairMode, behaviorChoices.quotePairMode),
    suggestMode: choice(stored.suggestMode, behaviorChoices.suggestMode),
  };
}

/// Parses the stored JSON text; absent gives an empty object, unreadable gives the warning.
function parseStored(text: string | null, warning: string): unknown {
  if (text === null) return {};
  try {
    return JSON.parse(text);
  } catch {
    console.warn(warning);
    return {};
  }
}

export function loadViewSettings(storage: KeyValueStorage = pageStorage()): ViewSettings {
  return sanitizeViewSettings(parseStored(readItem(viewSettingsKey, storage), "Failed to load editor view settings."));
}

export function loadBehaviorSettings(storage: KeyValueStorage = pageStorage()): BehaviorSettings {
  return sanitizeBehaviorSettings(parseStored(readItem(behaviorSettingsKey, storage), "Failed to load editor behavior settings."));
}

export function saveViewSettings(storage: KeyValueStorage = pageStorage()): void {
  const { fontScale, lineHeight, fontFamily, fontWeight, letterSpacing } = viewSettings;
  writeItem(viewSettingsKey, JSON.stringify({ fontScale, lineHeight, fontFamily, fontWeight, letterSpacing }), storage);
}

export function saveBehaviorSettings(storage: KeyValueStorage = pageStorage()): void {
  writeItem(behaviorSettingsKey, JSON.stringify(behaviorSettings), storage);
}

/// Puts loaded settings in force without storing them (start-up).
export function setViewSettings(settings: ViewSettings): void {
  Object.assign(viewSettings, settings);
}

export function setBehaviorSettings(settings: BehaviorSettings): void {
  Object.assign(behaviorSettings, settings);
}

/// A user's change of one view setting: sanitised, put in force, stored, announced.
export function changeViewSetting<K extends keyof ViewSettings>(
  field: K,
  value: ViewSettings[K],
  storage: KeyValueStorage = pageStorage(),
): void {
  const next = sanitizeViewSettings({ ...viewSettings, [field]: value });
  viewSettings[field] = next[field];
  saveViewSettings(storage);
  notify({ kind: "view", field });
}

/// A user's change of one behaviour setting, with the same sanitising as loading.
export function changeBehaviorSetting<K extends keyof BehaviorSettings>(
  field: K,
  value: unknown,
  storage: KeyValueStorage = pageStorage(),
): void {
  const next = sanitizeBehaviorSettings({ ...behaviorSettings, [field]: value });
  behaviorSettings[field] = next[field];
  saveBehaviorSettings(storage);
  notify({ kind: "behavior", field });
}

/// The steps of the toolbar's +/- controls.
export function stepFontScale(current: number, direction: 1 | -1): number {
  return clamp(current + 5 * direction, viewRanges.fontScale.min, viewRanges.fontScale.max);
}

export function stepLineHeight(current: number, direction: 1 | -1): number {
  return clamp(roundTo(current + 0.05 * direction, 2), viewRanges.lineHeight.min, viewRanges.lineHeight.max);
}

export function stepLetterSpacing(current: number, direction: 1 | -1): number {
  return clamp(roundTo(current + 0.1 * direction, 1), viewRanges.letterSpacing.min, viewRanges.letterSpacing.max);
}

/// The weight chosen in the select, clamped; a value that is no number keeps the default.
export function chosenFontWeight(value: string): number {
  const number = Number(value);
  return Number.isFinite(number) ? clamp(number, viewRanges.fontWeight.min, viewRanges.fontWeight.max) : defaultViewSettings.fontWeight;
}

/// One indentation step: a tab for "tabs", else four spaces.
export function indentUnit(): string {
  return behaviorSettings.indentStyle === "tabs" ? "\t" : "    ";
}

const gothicTail = ', "MS Gothic", monospace';

/// Makes sure a family list falls back to "MS Gothic" just before the generic monospace.
export function normalizeFontFamily(family: string): string {
  const trimmed = family.trim();
  if (!trimmed) return defaultFontFamily;
  if (trimmed.includes("MS Gothic")) return trimmed;
  if (/monospace/i.test(trimmed)) return trimmed.replace(/,\s*monospace\s*$/i, gothicTail);
  return trimmed + gothicTail;
}

/// The family list used for one font name of the font list.
export function fontFamilyValue(name: string, inForce: string = viewSettings.fontFamily): string {
  const trimmed = name.trim();
  if (!trimmed) return inForce;
  if (trimmed.includes(",")) return trimmed;
  const tail = ', "MS Gothic", ui-monospace, monospace';
  const quoted =
    trimmed.length >= 2 && (trimmed[0] === '"' || trimmed[0] === "'") && trimmed[trimmed.length - 1] === trimmed[0];
  if (quoted) return trimmed + tail;
  return `"${trimmed.replaceAll("\\", "\\\\").replaceAll('"', '\\"')}"` + tail;
}

/// How the labels show the numbers.
export const formatFontScale = (value: number) => `${value}%`;
export const formatLineHeight = (value: number) => value.toFixed(2);
export const formatLetterSpacing = (value: number) => `${value.toFixed(1)}px`;
