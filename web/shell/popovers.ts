/// Toolbar popovers: opening from their buttons, placement under the button,
/// repositioning, and the toolbar's scroll buttons and wheel scrolling.

import { byId } from "./elements.ts";
import { horizontalWheelDelta, popoverPosition, toolbarScrollState, toolbarScrollStep } from "./placement.ts";

export type PopoverName =
  | "lineHeight"
  | "fontSettings"
  | "color"
  | "syntaxTheme"
  | "lsp"
  | "snippets"
  | "symbols"
  | "indentConvert"
  | "shortcuts"
  | "settingsMenu"
  | "formatPanel";

export interface Popover {
  name: PopoverName;
  buttonId: string;
  panelId: string;
  /// Runs before the panel is shown (fill its controls).
  onOpen?: () => void;
  /// Closes the panel; the default hides it.
  close?: () => void;
  /// Whether toolbar placement applies (the format panel opens upwards by its style).
  placed: boolean;
}

/// The popovers in the order of repositioning and of the page's click handling.
export const popovers: Popover[] = [
  { name: "lineHeight", buttonId: "line-height-button", panelId: "line-height-panel", placed: true },
  { name: "fontSettings", buttonId: "font-settings-button", panelId: "font-settings-panel", placed: true },
  { name: "color", buttonId: "color-button", panelId: "color-panel", placed: true },
  { name: "syntaxTheme", buttonId: "syntax-theme-button", panelId: "syntax-theme-panel", placed: true },
  { name: "lsp", buttonId: "lsp-button", panelId: "lsp-panel", placed: true },
  { name: "snippets", buttonId: "snippets-button", panelId: "snippets-panel", placed: true },
  { name: "symbols", buttonId: "symbols-button", panelId: "symbols-panel", placed: true },
  { name: "indentConvert", buttonId: "indent-convert-button", panelId: "indent-convert-panel", placed: true },
  { name: "shortcuts", buttonId: "shortcuts-button", panelId: "shortcuts-panel", placed: true },
  { name: "settingsMenu", buttonId: "app-settings-button", panelId: "app-settings-menu", placed: true },
  { name: "formatPanel", buttonId: "format-status-button", panelId: "format-panel", placed: false },
];

export function popover(name: PopoverName): Popover {
  return popovers.find((entry) => entry.name === name) as Popover;
}

/// Lets the part that owns a popover add its open and close behaviour.
export function configurePopover(name: PopoverName, options: Pick<Popover, "onOpen" | "close">): void {
  Object.assign(popover(name), options);
}

export function isPopoverOpen(name: PopoverName): boolean {
  const panel = document.getElementById(popover(name).panelId);
  return !!panel && !panel.hidden;
}

function rectOf(element: Element) {
  const rect = element.getBoundingClientRect();
  return { left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom, width: rect.width, height: rect.height };
}

function viewport() {
  return { width: window.innerWidth, height: window.innerHeight };
}

/// Places an open popover under its button.
export function positionPopover(button: HTMLElement, panel: HTMLElement): void {
  const { left, top } = popoverPosition(rectOf(button), panel.getBoundingClientRect().width, viewport());
  panel.style.left = `${left}px`;
  panel.style.top = `${top}px`;
}

/// The preview theme panel that replaces the syntax theme panel while a preview shows.
export const previewPanelPlacement: { panel: () => HTMLElement | null } = { panel: () => null };

/// Places every open popover again (after scrolling, resizing or a bar's size change).
export function repositionOpenPopovers(): void {
  for (const entry of popovers) {
    if (!entry.placed) continue;
    const button = document.getElementById(entry.buttonId);
    if (!button) continue;
    if (entry.name === "syntaxTheme") {
      const preview = previewPanelPlacement.panel();
      if (preview && !preview.hidden) {
        positionPopover(button, preview);
        const top = preview.getBoundingClientRect().top;
        preview.style.maxHeight = `${Math.max(80, window.innerHeight - top - 8)}px`;
        continue;
      }
    }
    const panel = document.getElementById(entry.panelId);
    if (panel && !panel.hidden) positionPopover(button, panel);
  }
}

export function openPopover(name: PopoverName): void {
  const entry = popover(name);
  const panel = byId(entry.panelId);
  const button = byId(entry.buttonId);
  entry.onOpen?.();
  panel.hidden = false;
  button.setAttribute("aria-expanded", "true");
  if (entry.placed) positionPopover(button, panel);
}

export function closePopover(name: PopoverName): void {
  const entry = popover(name);
  if (entry.close) {
    entry.close();
  } else {
    byId(entry.panelId).hidden = true;
  }
  document.getElementById(entry.buttonId)?.setAttribute("aria-expanded", "false");
}

export function togglePopover(name: PopoverName): void {
  if (isPopoverOpen(name)) closePopover(name);
  else openPopover(name);
}

/// Each popover button toggles its popover; its click does not reach the document.
export function bindPopoverButtons(): void {
  for (const entry of popovers) {
    const button = document.getElementById(entry.buttonId);
    button?.addEventListener("click", (event) => {
      event.stopPropagation();
      togglePopover(entry.name);
    });
  }
}

/// Shows or hides the toolbar's scroll buttons and enables them by position.
export function updateToolbarScrollButtons(): void {
  const frame = document.querySelector<HTMLElement>(".toolbar-frame");
  if (!frame) return;
  const left = byId<HTMLButtonElement>("toolbar-scroll-left");
  const right = byId<HTMLButtonElement>("toolbar-scroll-right");
  const state = toolbarScrollState(frame);
  left.hidden = right.hidden = !state.overflowing;
  if (!state.overflowing) {
    frame.scrollLeft = 0;
    return;
  }
  left.disabled = state.leftDisabled;
  right.disabled = state.rightDisabled;
}

/// Wheel scrolling of a horizontal strip (toolbar, tab bar).
export function bindHorizontalWheel(strip: HTMLElement): void {
  strip.addEventListener(
    "wheel",
    (event) => {
      const delta = horizontalWheelDelta(event, strip);
      if (!delta) return;
      const before = strip.scrollLeft;
      strip.scrollLeft += delta;
      if (strip.scrollLeft !== before) event.preventDefault();
    },
    { passive: false },
  );
}

/// The tab bar's overflow state for its style.
export function updateTabBarScrollable(): void {
  const bar = document.querySelector<HTMLElement>(".tabbar");
  const list = document.getElementById("tab-list");
  if (!bar || !list) return;
  bar.dataset.scrollable = String(list.scrollWidth > bar.clientWidth + 1);
}

function refreshBars(): void {
  updateToolbarScrollButtons();
  updateTabBarScrollable();
  repositionOpenPopovers();
}

/// The toolbar's scroll buttons, wheel, scroll listener and the size observer of the bars.
export function bindToolbarScrolling(): void {
  const frame = document.querySelector<HTMLElement>(".toolbar-frame") as HTMLElement;
  for (const [id, direction] of [
    ["toolbar-scroll-left", -1],
    ["toolbar-scroll-right", 1],
  ] as const) {
    byId(id).addEventListener("click", (event) => {
      event.stopPropagation();
      frame.scrollBy({ left: direction * toolbarScrollStep(frame.clientWidth), behavior: "auto" });
      updateToolbarScrollButtons();
      repositionOpenPopovers();
    });
  }
  frame.addEventListener("scroll", () => {
    updateToolbarScrollButtons();
    repositionOpenPopovers();
  });
  bindHorizontalWheel(frame);
  const tabBar = document.querySelector<HTMLElement>(".tabbar");
  if (tabBar) bindHorizontalWheel(tabBar);
  if (typeof ResizeObserver !== "undefined") {
    let pending = false;
    const observer = new ResizeObserver(() => {
      if (pending) return;
      pending = true;
      requestAnimationFrame(() => {
        pending = false;
        refreshBars();
      });
    });
    for (const selector of [".topbar", ".toolbar-frame", ".toolbar", ".tabbar", "#tab-list"]) {
      const element = document.querySelector(selector);
      if (element) observer.observe(element);
    }
  }
  window.addEventListener("resize", refreshBars);
  setTimeout(refreshBars, 0);
}
