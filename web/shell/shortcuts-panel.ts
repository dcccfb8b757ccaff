/// The shortcuts popover: one row per shortcut, rebuilt on every language change.

import { addTextApplier } from "./apply-texts.ts";
import { byId } from "./elements.ts";
import { shortcutRows } from "./shortcuts.ts";
import { primaryKeyName, text } from "./texts.ts";

export function buildShortcutsPanel(): void {
  const list = byId("shortcuts-list");
  list.replaceChildren();
  const primary = primaryKeyName(navigator.platform ?? "", navigator.userAgent ?? "");
  for (const row of shortcutRows) {
    const element = document.createElement("div");
    element.className = "shortcut-row";
    const label = document.createElement("span");
    label.textContent = text("shortcuts", row.label);
    const keys = document.createElement("kbd");
    keys.textContent = row.keys.replace("Primary", primary);
    element.append(label, keys);
    list.appendChild(element);
  }
}

export function bindShortcutsPanel(): void {
  addTextApplier(7, buildShortcutsPanel);
}
