/// The page's one tooltip: shown for elements carrying `data-tooltip-key`.

import { byId } from "./elements.ts";
import { pageHooks } from "./hooks.ts";
import { tooltipPosition } from "./placement.ts";
import { text } from "./texts.ts";

let shownFor: HTMLElement | null = null;

/// The tooltip text of a key in the current language.
export function tooltipText(key: string): string {
  if (key === "markdownPreviewTheme" && pageHooks.previewThemePanel) return pageHooks.previewThemePanel.title();
  return text("tooltips", key);
}

export function showTooltip(element: HTMLElement): void {
  const key = element.dataset.tooltipKey;
  if (!key) return;
  const tooltip = byId("app-tooltip");
  tooltip.textContent = tooltipText(key);
  tooltip.hidden = false;
  shownFor = element;
  const rect = element.getBoundingClientRect();
  const { left, top } = tooltipPosition(rect, tooltip.getBoundingClientRect().width, {
    width: window.innerWidth,
    height: window.innerHeight,
  });
  tooltip.style.left = `${left}px`;
  tooltip.style.top = `${top}px`;
}

export function hideTooltip(): void {
  const tooltip = document.getElementById("app-tooltip");
  if (tooltip) tooltip.hidden = true;
  shownFor = null;
}

/// Shows the tooltip again for the same element (after a language change).
export function refreshTooltip(): void {
  if (shownFor) showTooltip(shownFor);
}

/// Every element with a tooltip key shows it on hover and focus, and hides it on leave, blur and click.
export function bindTooltips(root: ParentNode = document): void {
  for (const element of root.querySelectorAll<HTMLElement>("[data-tooltip-key]")) {
    if (element.dataset.tooltipBound === "true") continue;
    element.dataset.tooltipBound = "true";
    element.addEventListener("pointerenter", () => showTooltip(element));
    element.addEventListener("focus", () => showTooltip(element));
    element.addEventListener("pointerleave", hideTooltip);
    element.addEventListener("blur", hideTooltip);
    element.addEventListener("click", hideTooltip);
  }
}
