/// The preview theme's panel, opened by the toolbar's theme button while a
/// preview is shown, and the button's two roles.
import { pageHooks } from "../shell/hooks.ts";
import { closeThemePanel } from "../shell/theme-panel.ts";
import { hideTooltip } from "../shell/tooltips.ts";
import { pageStorage, readItem } from "../shell/storage.ts";
import { text } from "../shell/texts.ts";
import {
  isColourField,
  normalColour,
  NUMBER_BOUNDS,
  parsePreviewTheme,
  stepNumber,
  THEME_SECTIONS,
  themeProperties,
  type NumberField,
  type PreviewTheme,
  type ThemeSection,
} from "./preview-theme.ts";

const STORAGE_KEY = "editor.markdownPreviewTheme";
let theme: PreviewTheme | null = null;
let panel: HTMLDivElement | null = null;
let previewRole = false;

const label = (key: string) => text("previewTheme", key);

function save(record: PreviewTheme): void {
  try {
    pageStorage().setItem(STORAGE_KEY, JSON.stringify(record));
  } catch (error) {
    console.error("Failed to save Markdown preview settings.", error);
  }
}

/// The record, loaded on first use and written back normalised at once.
function current(): PreviewTheme {
  if (!theme) {
    theme = parsePreviewTheme(readItem(STORAGE_KEY));
    save(theme);
  }
  return theme;
}

export function autoExpandOutline(): boolean {
  return current().autoExpandOutline;
}

/// Sets the custom properties on the preview from the record.
export function applyPreviewTheme(): void {
  const section = document.getElementById("markdown-preview");
  if (!section) return;
  for (const [name, value] of themeProperties(current())) section.style.setProperty(name, value);
}

function changed(): void {
  save(current());
  applyPreviewTheme();
}

/// A row of the panel for one field, starting with the field's label.
function fieldRow<K extends "label" | "div">(tag: K, className: string, field: string): [HTMLElementTagNameMap[K], HTMLSpanElement] {
  const row = document.createElement(tag);
  row.className = className;
  row.dataset.mdField = field;
  const name = document.createElement("span");
  name.textContent = label(field);
  return [row, name];
}

function colourRow(section: ThemeSection, field: string): HTMLLabelElement {
  const values = current()[section] as unknown as Record<string, string>;
  const [row, name] = fieldRow("label", "markdown-theme-color-row", field);
  const picker = document.createElement("input");
  picker.type = "color";
  picker.setAttribute("aria-label", `${label(section)} ${label(field)}`);
  const hex = document.createElement("input");
  hex.type = "text";
  hex.maxLength = 7;
  hex.spellcheck = false;
  hex.setAttribute("aria-label", `${label(section)} ${label(field)} HEX`);
  const show = () => {
    picker.value = values[field].toLowerCase();
    hex.value = values[field];
  };
  const take = (value: string) => {
    const colour = normalColour(value);
    if (colour) {
      values[field] = colour;
      changed();
    }
    show();
  };
  picker.addEventListener("input", () => take(picker.value));
  hex.addEventListener("change", () => take(hex.value));
  show();
  row.append(name, picker, hex);
  return row;
}

function numberRow(section: ThemeSection, field: NumberField): HTMLDivElement {
  const values = current()[section] as unknown as Record<string, number>;
  const bounds = NUMBER_BOUNDS[field];
  const [row, name] = fieldRow("div", "markdown-theme-metric-row", field);
  const output = document.createElement("output");
  const button = (sign: string, key: string) => {
    const element = document.createElement("button");
    element.type = "button";
    element.textContent = sign;
    element.setAttribute("aria-label", `${label(section)} ${label(field)} ${label(key)}`);
    return element;
  };
  const down = button("\u2212", "decrease");
  const up = button("+", "increase");
  const show = () => {
    output.textContent = `${values[field]}${bounds.unit}`;
    down.disabled = values[field] <= bounds.min;
    up.disabled = values[field] >= bounds.max;
  };
  for (const [element, direction] of [[down, -1], [up, 1]] as const) {
    element.addEventListener("click", () => {
      values[field] = stepNumber(field, values[field], direction);
      changed();
      show();
    });
  }
  show();
  row.append(name, down, output, up);
  return row;
}

function build(): HTMLDivElement {
  const element = panel ?? document.createElement("div");
  element.id = "markdown-theme-panel";
  element.className = "markdown-theme-panel";
  element.setAttribute("role", "dialog");
  element.setAttribute("aria-labelledby", "markdown-theme-title");
  const header = document.createElement("div");
  header.className = "markdown-theme-header";
  const title = document.createElement("strong");
  title.id = "markdown-theme-title";
  title.textContent = label("title");
  const close = document.createElement("button");
  close.type = "button";
  close.textContent = "\u00d7";
  close.setAttribute("aria-label", label("close"));
  close.addEventListener("click", () => closePreviewThemePanel(true));
  header.append(title, close);
  const parts: HTMLElement[] = [header];
  for (const section of THEME_SECTIONS) {
    const fieldset = document.createElement("fieldset");
    fieldset.dataset.mdSection = section;
    const legend = document.createElement("legend");
    legend.textContent = label(section);
    fieldset.append(legend);
    const fields = Object.keys(current()[section]);
    for (const field of fields) if (isColourField(field)) fieldset.append(colourRow(section, field));
    for (const field of fields) if (!isColourField(field)) fieldset.append(numberRow(section, field as NumberField));
    parts.push(fieldset);
  }
  const check = document.createElement("label");
  check.className = "markdown-theme-checkbox";
  const box = document.createElement("input");
  box.type = "checkbox";
  box.checked = current().autoExpandOutline;
  box.addEventListener("change", () => {
    current().autoExpandOutline = box.checked;
    save(current());
  });
  const checkText = document.createElement("span");
  checkText.textContent = label("autoExpandOutline");
  check.append(box, checkText);
  const note = document.createElement("p");
  note.className = "markdown-theme-note";
  note.textContent = label("saved");
  element.replaceChildren(...parts, check, note);
  return element;
}

function themeButton(): HTMLElement | null {
  return document.getElementById("syntax-theme-button");
}

function isOpen(): boolean {
  return panel !== null && !panel.hidden;
}

export function closePreviewThemePanel(focusButton = false): void {
  if (!isOpen()) return;
  panel!.hidden = true;
  if (focusButton) themeButton()?.focus({ preventScroll: true });
}

function openPanel(): void {
  applyPreviewTheme();
  const element = build();
  if (!panel) {
    panel = element;
    themeButton()?.after(element);
  }
  element.hidden = false;
  requestAnimationFrame(() => {
    if (!isOpen()) return;
    element.style.maxHeight = `${Math.max(80, window.innerHeight - element.getBoundingClientRect().top - 8)}px`;
  });
}

/// Puts the theme button into its preview role, or back into the syntax theme's.
export function setMarkdownThemeButtonRole(shown: boolean): void {
  const button = themeButton();
  if (!button) return;
  if (shown !== previewRole) {
    previewRole = shown;
    closeThemePanel();
    closePreviewThemePanel();
    hideTooltip();
  }
  button.toggleAttribute("data-markdown-preview-theme", shown);
  button.dataset.tooltipKey = shown ? "markdownPreviewTheme" : "syntaxTheme";
  button.setAttribute("aria-label", shown ? label("title") : text("tooltips", "syntaxTheme"));
  if (shown) applyPreviewTheme();
}

export function bindPreviewTheme(): void {
  pageHooks.previewThemePanel = {
    isOpen,
    open: openPanel,
    close: () => closePreviewThemePanel(),
    element: () => panel,
    title: () => label("title"),
  };
  document.addEventListener("pointerdown", (event) => {
    const target = event.target as Node | null;
    if (!isOpen() || !target) return;
    if (panel!.contains(target) || themeButton()?.contains(target)) return;
    closePreviewThemePanel();
  });
  document.addEventListener(
    "keydown",
    (event) => {
      if (event.key !== "Escape" || !isOpen()) return;
      event.preventDefault();
      event.stopPropagation();
      closePreviewThemePanel(true);
    },
    { capture: true },
  );
}

/// Rebuilds an open panel in the interface language.
export function refreshPreviewThemeLabels(): void {
  if (isOpen()) build();
  setMarkdownThemeButtonRole(previewRole);
}

