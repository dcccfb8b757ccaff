/// The settings menu: the six behaviour settings, contact entry and version.

import { byId } from "./elements.ts";
import { pageHooks } from "./hooks.ts";
import { configurePopover } from "./popovers.ts";
import { behaviorSettings, changeBehaviorSetting, type BehaviorSettings } from "./settings.ts";

const selects: Array<[string, Exclude<keyof BehaviorSettings, "autoIndent">]> = [
  ["indent-style-select", "indentStyle"],
  ["line-wrap-select", "lineWrap"],
  ["brace-pair-select", "bracePairMode"],
  ["quote-pair-select", "quotePairMode"],
  ["suggest-select", "suggestMode"],
];

/// Sets the menu's controls from the settings in force.
export function fillSettingsMenu(): void {
  byId<HTMLInputElement>("auto-indent-toggle").checked = behaviorSettings.autoIndent;
  for (const [id, field] of selects) byId<HTMLSelectElement>(id).value = behaviorSettings[field];
}

export function bindSettingsMenu(): void {
  configurePopover("settingsMenu", { onOpen: fillSettingsMenu });
  byId<HTMLInputElement>("auto-indent-toggle").addEventListener("change", (event) => {
    changeBehaviorSetting("autoIndent", (event.target as HTMLInputElement).checked);
  });
  for (const [id, field] of selects) {
    const select = byId<HTMLSelectElement>(id);
    select.addEventListener("change", () => {
      changeBehaviorSetting(field, select.value);
      select.value = behaviorSettings[field];
      if (field === "lineWrap") pageHooks.setLineWrap(behaviorSettings.lineWrap);
      if (field === "suggestMode") pageHooks.closeSuggestions();
    });
  }
}
