/// The page-wide click handling that closes menus and popovers.

import { closeLanguageMenu } from "./language-menu.ts";
import { closePopover, isPopoverOpen, popover, type PopoverName } from "./popovers.ts";
import { hideTooltip } from "./tooltips.ts";

/// The popovers a click elsewhere closes, in this order (the colour picker comes last, apart).
const clickOrder: PopoverName[] = [
  "lineHeight",
  "fontSettings",
  "syntaxTheme",
  "lsp",
  "snippets",
  "symbols",
  "indentConvert",
  "shortcuts",
  "settingsMenu",
  "formatPanel",
];

/// Closing of the context menus; their parts may replace it.
export const contextMenuClosers: Record<"folder" | "tab", () => void> = {
  folder: () => hide("folder-context-menu"),
  tab: () => hide("tab-context-menu"),
};

function hide(id: string): void {
  const element = document.getElementById(id);
  if (element) element.hidden = true;
}

function inside(target: Node | null, id: string): boolean {
  const element = document.getElementById(id);
  return !!element && !!target && element.contains(target);
}

export function handlePageClick(event: MouseEvent): void {
  const target = event.target as Node | null;
  hideTooltip();
  if (!inside(target, "language-menu") && !inside(target, "language-button")) closeLanguageMenu();
  if (!inside(target, "folder-context-menu")) contextMenuClosers.folder();
  if (!inside(target, "tab-context-menu")) contextMenuClosers.tab();
  for (const name of clickOrder) {
    if (!isPopoverOpen(name)) continue;
    const entry = popover(name);
    if (inside(target, entry.panelId) || inside(target, entry.buttonId)) return;
    closePopover(name);
  }
  const colour = popover("color");
  if (isPopoverOpen("color") && !inside(target, colour.panelId) && !inside(target, colour.buttonId)) closePopover("color");
}

export function bindPageClicks(): void {
  document.addEventListener("click", handlePageClick);
}
