/// The syntax theme popover: presets, the colour rows and the reset button.

import { addTextApplier } from "./apply-texts.ts";
import { byId } from "./elements.ts";
import { pageHooks } from "./hooks.ts";
import { closePopover, configurePopover, openPopover, positionPopover } from "./popovers.ts";
import {
  applyThemePreset,
  matchingPreset,
  onThemeChange,
  setThemeColor,
  syntaxTheme,
  themeDividerAfter,
  themePresetOrder,
  themeRoles,
  type ThemePresetName,
  type ThemeRole,
} from "./themes.ts";
import { text } from "./texts.ts";
import { hideTooltip } from "./tooltips.ts";

let built = false;
let changedSinceOpen = false;

function panel(): HTMLElement {
  return byId("syntax-theme-panel");
}

/// Rebuilds the preset select in the current language.
export function buildPresetSelect(): void {
  const select = byId<HTMLSelectElement>("syntax-theme-preset-select");
  select.replaceChildren(new Option(text("themePanel", "custom"), ""));
  for (const name of themePresetOrder) select.add(new Option(text("themePresetNames", name), name));
  refreshPresetSelect();
}

/// Hides "Custom" while the theme matches a preset and selects the match.
export function refreshPresetSelect(): void {
  const select = byId<HTMLSelectElement>("syntax-theme-preset-select");
  const match = matchingPreset();
  const custom = select.options[0];
  if (custom) custom.hidden = match !== null;
  select.value = match ?? "";
}

function rowOf(role: ThemeRole): HTMLElement | null {
  return panel().querySelector<HTMLElement>(`.theme-color-row[data-theme-key="${role}"]`);
}

/// Shows the value in force in a role's swatch and both inputs.
function refreshRow(role: ThemeRole): void {
  const row = rowOf(role);
  if (!row) return;
  const value = syntaxTheme[role];
  (row.querySelector(".theme-color-swatch") as HTMLElement).style.background = value;
  (row.querySelector('input[type="color"]') as HTMLInputElement).value = value.toLowerCase();
  (row.querySelector('input[type="text"]') as HTMLInputElement).value = value;
}

/// Builds the colour rows, one per role, in the current language.
export function buildThemePanel(): void {
  const list = byId("syntax-theme-list");
  list.replaceChildren();
  for (const role of themeRoles) {
    const label = text("themeColorLabels", role);
    const row = document.createElement("label");
    row.className = "theme-color-row";
    row.dataset.themeKey = role;
    const name = document.createElement("span");
    name.className = "theme-color-label";
    name.textContent = label;
    const swatch = document.createElement("span");
    swatch.className = "theme-color-swatch";
    const picker = document.createElement("input");
    picker.type = "color";
    picker.setAttribute("aria-label", `${label} ${text("interface", "color")}`);
    picker.addEventListener("input", () => changeColor(role, picker.value));
    const code = document.createElement("input");
    code.type = "text";
    code.maxLength = 7;
    code.spellcheck = false;
    code.setAttribute("aria-label", `${label} ${text("interface", "colorCode")}`);
    code.addEventListener("change", () => changeColor(role, code.value));
    row.append(name, swatch, picker, code);
    list.appendChild(row);
    if (themeDividerAfter.includes(role)) {
      const divider = document.createElement("div");
      divider.className = "theme-color-divider";
      divider.setAttribute("aria-hidden", "true");
      list.appendChild(divider);
    }
    refreshRow(role);
  }
  built = true;
}

function changeColor(role: ThemeRole, value: string): void {
  setThemeColor(role, value);
}

export function isThemePanelOpen(): boolean {
  return !panel().hidden;
}

/// Closes the preview theme panel and the syntax theme panel; a theme changed
/// while open gets one more theme pass.
export function closeThemePanel(): void {
  pageHooks.previewThemePanel?.close();
  if (!isThemePanelOpen()) return;
  panel().hidden = true;
  byId("syntax-theme-button").setAttribute("aria-expanded", "false");
  if (changedSinceOpen) {
    changedSinceOpen = false;
    pageHooks.scheduleRender(0, true, "theme-change");
  }
}

export function bindThemePanel(): void {
  configurePopover("syntaxTheme", {
    onOpen: () => {
      changedSinceOpen = false;
    },
    close: closeThemePanel,
  });
  // While a markdown preview shows, the same button opens the preview's own panel.
  const button = byId("syntax-theme-button");
  button.addEventListener(
    "click",
    (event) => {
      const preview = pageHooks.previewThemePanel;
      if (!preview || !pageHooks.isMarkdownPreviewShown()) return;
      event.stopImmediatePropagation();
      event.stopPropagation();
      hideTooltip();
      if (preview.isOpen()) {
        closeThemePanel();
      } else {
        closeThemePanel();
        preview.open();
        const element = preview.element();
        if (element) positionPopover(button, element);
      }
    },
    { capture: true },
  );
  byId("syntax-theme-reset").addEventListener("click", () => applyThemePreset("midnight"));
  const select = byId<HTMLSelectElement>("syntax-theme-preset-select");
  select.addEventListener("change", () => {
    if (select.value) applyThemePreset(select.value as ThemePresetName);
  });
  onThemeChange((role) => {
    if (role) refreshRow(role);
    else if (built) buildThemePanel();
    refreshPresetSelect();
    if (isThemePanelOpen()) changedSinceOpen = true;
    pageHooks.scheduleRender(0, true, "theme-change");
  });
  addTextApplier(3, buildPresetSelect);
  addTextApplier(7, () => {
    if (built) buildThemePanel();
  });
}

export { openPopover as openThemePopover, closePopover };
