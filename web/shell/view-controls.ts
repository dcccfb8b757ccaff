/// The toolbar's view controls: font size, line height, font family, weight and
/// letter spacing, the font list and the proportional-font question.

import { call } from "../host/host.ts";
import { addTextApplier } from "./apply-texts.ts";
import { byId } from "./elements.ts";
import { fontCandidates, fontListEntries, initialFontEntries, isMonospaceFont, type FontEntry } from "./fonts.ts";
import { pageHooks } from "./hooks.ts";
import { configurePopover } from "./popovers.ts";
import {
  changeViewSetting,
  chosenFontWeight,
  formatFontScale,
  formatLetterSpacing,
  formatLineHeight,
  normalizeFontFamily,
  stepFontScale,
  stepLetterSpacing,
  stepLineHeight,
  viewSettings,
  type ViewSettings,
} from "./settings.ts";
import { text } from "./texts.ts";

const root = () => document.documentElement.style;

/// Puts one view setting into its custom property and label.
export function applyViewSetting(field: keyof ViewSettings): void {
  switch (field) {
    case "fontScale":
      root().setProperty("--editor-font-scale", String(viewSettings.fontScale / 100));
      byId("font-scale-label").textContent = formatFontScale(viewSettings.fontScale);
      break;
    case "lineHeight":
      root().setProperty("--editor-line-height", String(viewSettings.lineHeight));
      byId("line-height-label").textContent = formatLineHeight(viewSettings.lineHeight);
      break;
    case "fontFamily":
      root().setProperty("--editor-font-family", viewSettings.fontFamily);
      selectFamilyInForce();
      break;
    case "fontWeight":
      root().setProperty("--editor-font-weight", String(viewSettings.fontWeight));
      byId<HTMLSelectElement>("font-weight-select").value = String(viewSettings.fontWeight);
      break;
    case "letterSpacing":
      root().setProperty("--editor-letter-spacing", formatLetterSpacing(viewSettings.letterSpacing));
      byId("letter-spacing-label").textContent = formatLetterSpacing(viewSettings.letterSpacing);
      break;
  }
}

/// Applies all five, in the start-up order.
export function applyViewSettings(): void {
  for (const field of ["fontScale", "lineHeight", "fontFamily", "fontWeight", "letterSpacing"] as const) applyViewSetting(field);
}

function changeView<K extends keyof ViewSettings>(field: K, value: ViewSettings[K]): void {
  changeViewSetting(field, value);
  applyViewSetting(field);
  pageHooks.scheduleRender(60, true, "metrics-change");
}

function familySelect(): HTMLSelectElement {
  return byId<HTMLSelectElement>("font-family-select");
}

/// Selects the family in force, adding a "Current: " entry when no entry has it.
export function selectFamilyInForce(): void {
  const select = familySelect();
  const inForce = viewSettings.fontFamily;
  let found = [...select.options].find((option) => option.value === inForce && !option.disabled);
  if (!found) {
    found = new Option(`Current: ${inForce}`, inForce);
    select.add(found);
  }
  select.value = inForce;
}

function fillFamilySelect(entries: readonly FontEntry[]): void {
  const select = familySelect();
  select.replaceChildren();
  for (const entry of entries) {
    // Font names come from the system: set as text, never as markup.
    const option = new Option(entry.text, entry.value);
    option.disabled = !!entry.disabled;
    if (entry.group === "header") option.dataset.fontGroupHeader = "non-monospace";
    if (entry.group === "note") option.dataset.fontGroupNote = "non-monospace";
    select.add(option);
  }
}

function currentEntries(): FontEntry[] {
  return [...familySelect().options].map((option) => ({
    text: option.text,
    value: option.value,
    disabled: option.disabled,
    group: option.dataset.fontGroupHeader ? "header" : option.dataset.fontGroupNote ? "note" : undefined,
  }));
}

let fontListLoaded = false;
let fontListLoading: Promise<void> | null = null;

/// Loads the installed families once; a failed load keeps the entries and is tried again next time.
export function loadFontList(): Promise<void> {
  if (fontListLoaded) return Promise.resolve();
  fontListLoading ??= (async () => {
    const kept = currentEntries();
    try {
      const installed = await call<unknown>("installed_font_families");
      const names = fontCandidates(Array.isArray(installed) ? installed : []);
      fillFamilySelect(
        fontListEntries(names, (family) => isMonospaceFont(family), groupTexts(), viewSettings.fontFamily),
      );
      fontListLoaded = true;
    } catch (error) {
      console.warn("Failed to load installed fonts.", error);
      fillFamilySelect(kept);
    } finally {
      fontListLoading = null;
      selectFamilyInForce();
    }
  })();
  return fontListLoading;
}

function groupTexts() {
  return { header: text("settings", "nonMonospaceFonts"), note: text("settings", "nonMonospaceFontGroupNote") };
}

let pendingFamily: string | null = null;

function proportionalModal(): HTMLElement {
  return byId("non-monospace-font-modal");
}

export function isProportionalFontModalOpen(): boolean {
  return !proportionalModal().hidden;
}

/// Drops the pending family and selects the one in force again.
export function cancelProportionalFont(): void {
  pendingFamily = null;
  proportionalModal().hidden = true;
  selectFamilyInForce();
}

function applyPendingFamily(): void {
  const family = pendingFamily;
  pendingFamily = null;
  proportionalModal().hidden = true;
  if (family) changeView("fontFamily", normalizeFontFamily(family));
}

/// A family chosen in the select: monospace families apply at once; others ask first.
export function chooseFontFamily(value: string): void {
  if (!value || value === viewSettings.fontFamily) return;
  if (isMonospaceFont(value)) {
    changeView("fontFamily", normalizeFontFamily(value));
    return;
  }
  pendingFamily = value;
  proportionalModal().hidden = false;
}

export function bindViewControls(): void {
  fillFamilySelect(initialFontEntries);
  const buttons: Array<[string, () => void]> = [
    ["font-decrease", () => changeView("fontScale", stepFontScale(viewSettings.fontScale, -1))],
    ["font-increase", () => changeView("fontScale", stepFontScale(viewSettings.fontScale, 1))],
    ["line-height-decrease", () => changeView("lineHeight", stepLineHeight(viewSettings.lineHeight, -1))],
    ["line-height-increase", () => changeView("lineHeight", stepLineHeight(viewSettings.lineHeight, 1))],
    ["letter-spacing-decrease", () => changeView("letterSpacing", stepLetterSpacing(viewSettings.letterSpacing, -1))],
    ["letter-spacing-increase", () => changeView("letterSpacing", stepLetterSpacing(viewSettings.letterSpacing, 1))],
  ];
  for (const [id, action] of buttons) byId(id).addEventListener("click", action);
  // Clicks inside the two popovers keep them open.
  for (const id of ["line-height-panel", "font-settings-panel"]) {
    byId(id).addEventListener("click", (event) => event.stopPropagation());
  }
  byId<HTMLSelectElement>("font-weight-select").addEventListener("change", (event) =>
    changeView("fontWeight", chosenFontWeight((event.target as HTMLSelectElement).value)),
  );
  const select = familySelect();
  select.addEventListener("change", () => chooseFontFamily(select.value));
  const showInForce = () => {
    selectFamilyInForce();
    requestAnimationFrame(() => select.selectedOptions[0]?.scrollIntoView?.({ block: "nearest" }));
  };
  select.addEventListener("pointerdown", showInForce);
  select.addEventListener("focus", showInForce);
  configurePopover("fontSettings", { onOpen: () => void loadFontList() });
  byId("non-monospace-font-apply").addEventListener("click", applyPendingFamily);
  byId("non-monospace-font-cancel").addEventListener("click", cancelProportionalFont);
  proportionalModal().addEventListener("click", (event) => {
    if (event.target === proportionalModal()) cancelProportionalFont();
  });
  addTextApplier(4, () => {
    for (const option of select.options) {
      if (option.dataset.fontGroupHeader) option.text = text("settings", "nonMonospaceFonts");
      if (option.dataset.fontGroupNote) option.text = text("settings", "nonMonospaceFontGroupNote");
    }
  });
}
