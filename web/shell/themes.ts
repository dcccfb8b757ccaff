/// The syntax theme in force: twenty colour roles, five presets, loading with
/// migration and fallbacks, and applying the colours as custom properties.

import { activeReplaceTextColor, colorSchemeFor, contrastSurface, normalizeThemeColor, tooltipColors } from "./colors.ts";
import { pageStorage, readItem, writeItem, type KeyValueStorage } from "./storage.ts";

/// The roles in panel, storage and preset order.
export const themeRoles = [
  "editorBackground",
  "rowNumber",
  "editorText",
  "indent",
  "indentVertical",
  "folderTreeText",
  "minimapBackground",
  "minimapText",
  "keyword",
  "tag",
  "attribute",
  "string",
  "number",
  "comment",
  "function",
  "meta",
  "matchHighlight",
  "multiSelectionHighlight",
  "replaceHighlight",
  "activeReplaceHighlight",
] as const;

export type ThemeRole = (typeof themeRoles)[number];
export type SyntaxTheme = Record<ThemeRole, string>;

/// The custom property that each role sets on the root element.
export const themeProperties: Record<ThemeRole, string> = {
  editorBackground: "--editor-bg-color",
  rowNumber: "--row-number-color",
  editorText: "--editor-text-color",
  indent: "--syntax-indent",
  indentVertical: "--syntax-indent-vertical",
  folderTreeText: "--folder-tree-text-color",
  minimapBackground: "--minimap-bg-color",
  minimapText: "--minimap-text-color",
  keyword: "--syntax-keyword",
  tag: "--syntax-tag",
  attribute: "--syntax-attribute",
  string: "--syntax-string",
  number: "--syntax-number",
  comment: "--syntax-comment",
  function: "--syntax-function",
  meta: "--syntax-meta",
  matchHighlight: "--highlight-match",
  multiSelectionHighlight: "--highlight-multi-selection",
  replaceHighlight: "--highlight-replace",
  activeReplaceHighlight: "--highlight-active-replace",
};

/// Rows after which the panel draws a divider.
export const themeDividerAfter: readonly ThemeRole[] = ["rowNumber", "minimapText", "meta"];

const presetColumns: Record<ThemeRole, [string, string, string, string, string]> = {
  editorBackground: ["#2B3440", "#161104", "#050C15", "#D1D1D1", "#063D41"],
  rowNumber: ["#7D7D7D", "#7D7D7D", "#7D7D7D", "#7D7D7D", "#7D7D7D"],
  editorText: ["#E4E2E2", "#A48356", "#A6A6A6", "#231F1F", "#E2DADA"],
  indent: ["#4F4F4F", "#75674D", "#59636F", "#858585", "#4F4F4F"],
  indentVertical: ["#454545", "#5E513C", "#3F4A56", "#A5A5A5", "#454545"],
  folderTreeText: ["#C9C5C5", "#C9C5C5", "#9C9191", "#4F4545", "#F7F7F7"],
  minimapBackground: ["#2B3440", "#161104", "#050C15", "#D1D1D1", "#0E4253"],
  minimapText: ["#7D7D7D", "#7D7D7D", "#7D7D7D", "#7D7D7D", "#A6A68C"],
  keyword: ["#B37B8F", "#BB53D0", "#CC386C", "#96737F", "#E36893"],
  tag: ["#B13E3E", "#A41E1E", "#A24E4E", "#C81414", "#339489"],
  attribute: ["#A9CAD6", "#388AA8", "#077CA6", "#036B91", "#B8BB90"],
  string: ["#119C42", "#268748", "#007045", "#0F8F6F", "#C071D0"],
  number: ["#F500B4", "#BB9325", "#C15CA6", "#E70DBF", "#29A3A1"],
  comment: ["#7A7A7A", "#7F7039", "#7A7A7A", "#9C8F77", "#7A7A7A"],
  function: ["#13AA98", "#A5D204", "#838020", "#838020", "#13AA98"],
  meta: ["#7A7A7A", "#877373", "#7A7A7A", "#6B6B6B", "#E16B6B"],
  matchHighlight: ["#1AE3EA", "#EA1AE3", "#1AE3EA", "#1AE3EA", "#1AE3EA"],
  multiSelectionHighlight: ["#53A6FF", "#FFFFFF", "#9FB62B", "#9FB62B", "#53A6FF"],
  replaceHighlight: ["#F500B4", "#F500B4", "#F500B4", "#F500B4", "#F500B4"],
  activeReplaceHighlight: ["#BAF812", "#BAF812", "#BAF812", "#BAF812", "#BAF812"],
};

export const themePresetOrder = ["midnight", "mocha", "dark", "ash", "forest"] as const;
export type ThemePresetName = (typeof themePresetOrder)[number];

export const themePresets: Record<ThemePresetName, Readonly<SyntaxTheme>> = Object.fromEntries(
  themePresetOrder.map((name, column) => [
    name,
    Object.freeze(Object.fromEntries(themeRoles.map((role) => [role, presetColumns[role][column]])) as SyntaxTheme),
  ]),
) as Record<ThemePresetName, Readonly<SyntaxTheme>>;

export const defaultTheme = themePresets.midnight;
export const syntaxThemeKey = "editor.syntaxTheme";

/// The theme in force (one object for the page's lifetime).
export const syntaxTheme: SyntaxTheme = { ...defaultTheme };

const listeners = new Set<(role: ThemeRole | null) => void>();

/// Called after the theme in force changed: with the role, or null for a whole new theme.
export function onThemeChange(listener: (role: ThemeRole | null) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

function notify(role: ThemeRole | null): void {
  for (const listener of [...listeners]) {
    try {
      listener(role);
    } catch (error) {
      console.error("A theme listener failed.", error);
    }
  }
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/// A complete theme from a parsed stored object: earlier default indent colours
/// migrated, the minimap falling back to the stored editor colours, invalid roles
/// replaced by their fallbacks.
export function sanitizeSyntaxTheme(raw: unknown): SyntaxTheme {
  const stored: Record<string, unknown> = isRecord(raw) ? { ...raw } : {};
  if (typeof stored.indent === "string" && stored.indent.trim().toUpperCase() === "#7D8793") stored.indent = defaultTheme.indent;
  if (typeof stored.indentVertical === "string" && stored.indentVertical.trim().toUpperCase() === "#59636F") {
    stored.indentVertical = defaultTheme.indentVertical;
  }
  const fallback: SyntaxTheme = { ...defaultTheme };
  fallback.minimapBackground = normalizeThemeColor(stored.editorBackground) ?? defaultTheme.minimapBackground;
  fallback.minimapText = normalizeThemeColor(stored.rowNumber) ?? defaultTheme.minimapText;
  const theme = {} as SyntaxTheme;
  for (const role of themeRoles) theme[role] = normalizeThemeColor(stored[role]) ?? fallback[role];
  return theme;
}

export function loadSyntaxTheme(storage: KeyValueStorage = pageStorage()): SyntaxTheme {
  const text = readItem(syntaxThemeKey, storage);
  if (text === null) return sanitizeSyntaxTheme({});
  try {
    return sanitizeSyntaxTheme(JSON.parse(text));
  } catch {
    console.warn("Failed to load syntax theme.");
    return { ...defaultTheme };
  }
}

export function saveSyntaxTheme(storage: KeyValueStorage = pageStorage()): void {
  const ordered = Object.fromEntries(themeRoles.map((role) => [role, syntaxTheme[role]]));
  writeItem(syntaxThemeKey, JSON.stringify(ordered), storage);
}

/// The first preset whose twenty colours equal the theme's, or null.
export function matchingPreset(theme: SyntaxTheme = syntaxTheme): ThemePresetName | null {
  return themePresetOrder.find((name) => themeRoles.every((role) => themePresets[name][role] === theme[role])) ?? null;
}

/// The minimap's rendered text colour; the minimap replaces this with its own computation.
export const themeHooks = {
  minimapRenderedTextColor: (theme: SyntaxTheme): string => theme.minimapText,
};

const editorRoles: readonly ThemeRole[] = themeRoles.slice(0, 8);
const syntaxRoles: readonly ThemeRole[] = themeRoles.slice(8);

/// Writes the role properties and the derived ones onto the root element, and the
/// colour scheme that matches the background.
export function applySyntaxTheme(root: HTMLElement = document.documentElement): void {
  const style = root.style;
  for (const role of editorRoles) style.setProperty(themeProperties[role], syntaxTheme[role]);
  style.setProperty("--minimap-rendered-text-color", themeHooks.minimapRenderedTextColor(syntaxTheme));
  for (const role of syntaxRoles) style.setProperty(themeProperties[role], syntaxTheme[role]);
  const multi = contrastSurface(syntaxTheme.multiSelectionHighlight, syntaxTheme.editorBackground);
  style.setProperty("--highlight-multi-selection-surface", multi.surface);
  style.setProperty("--highlight-multi-selection-text", multi.text);
  style.setProperty("--highlight-multi-selection-outline", multi.outline);
  style.setProperty("--highlight-active-replace-text", activeReplaceTextColor(syntaxTheme.activeReplaceHighlight));
  const tooltip = tooltipColors(syntaxTheme.editorBackground);
  if (tooltip) {
    style.setProperty("--tooltip-bg", tooltip.bg);
    style.setProperty("--tooltip-text", tooltip.text);
    style.setProperty("--tooltip-border", tooltip.border);
    style.setProperty("--tooltip-shadow", tooltip.shadow);
  }
  const scheme = colorSchemeFor(syntaxTheme.editorBackground);
  if (scheme) style.setProperty("color-scheme", scheme);
}

/// Puts a loaded theme in force without storing it (start-up).
export function setSyntaxTheme(theme: SyntaxTheme): void {
  Object.assign(syntaxTheme, theme);
}

/// The user's change of one role: taken only when it is a valid colour. Returns
/// whether the role changed its value.
export function setThemeColor(role: ThemeRole, value: string, storage: KeyValueStorage = pageStorage()): boolean {
  const colour = normalizeThemeColor(value);
  const changed = colour !== null && colour !== syntaxTheme[role];
  if (colour) syntaxTheme[role] = colour;
  if (typeof document !== "undefined") applySyntaxTheme();
  saveSyntaxTheme(storage);
  notify(role);
  return changed;
}

/// The theme becomes a copy of the preset.
export function applyThemePreset(name: ThemePresetName, storage: KeyValueStorage = pageStorage()): void {
  Object.assign(syntaxTheme, themePresets[name]);
  if (typeof document !== "undefined") applySyntaxTheme();
  saveSyntaxTheme(storage);
  notify(null);
}
