/// Shared behaviour of the shell's floating parts: context menus opened at the
/// pointer and the panels closed when a view takes the whole window.

import { contextMenuClosers } from "./clicks.ts";
import { contextMenuPosition } from "./placement.ts";
import { closePopover, isPopoverOpen, type PopoverName } from "./popovers.ts";
import { hideTooltip } from "./tooltips.ts";

/// Shows a context menu at the pointer, 8px inside every window edge, after
/// the other context menu is closed.
export function openContextMenu(menu: HTMLElement, pointer: { x: number; y: number }): void {
  if (menu.id === "tab-context-menu") contextMenuClosers.folder();
  if (menu.id === "folder-context-menu") contextMenuClosers.tab();
  menu.hidden = false;
  const box = menu.getBoundingClientRect();
  const { left, top } = contextMenuPosition(pointer, box, { width: window.innerWidth, height: window.innerHeight });
  menu.style.left = `${left}px`;
  menu.style.top = `${top}px`;
}

/// Closing of the find panel, filled by the part that owns it.
export const fullViewClosers = {
  findPanel: () => {
    const panel = document.getElementById("replace-panel");
    if (panel) panel.hidden = true;
  },
};

const closedForFullView: PopoverName[] = [
  "lineHeight",
  "fontSettings",
  "color",
  "syntaxTheme",
  "snippets",
  "symbols",
  "indentConvert",
  "shortcuts",
  "formatPanel",
];

/// Closes the pop-ups that a full-window view (the compare view) would cover.
export function closePanelsForFullView(): void {
  for (const name of closedForFullView) if (isPopoverOpen(name)) closePopover(name);
  fullViewClosers.findPanel();
  contextMenuClosers.folder();
  hideTooltip();
}
