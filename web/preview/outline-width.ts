/// The contents tree's width: one stored number for every tab and window,
/// changed by dragging the resizer or with its keys.
import { readItem, writeItem } from "../shell/storage.ts";

const STORAGE_KEY = "editor.markdownOutlineWidth";
export const OUTLINE_MIN = 140;
export const OUTLINE_MAX = 520;
const DEFAULT_WIDTH = 224;

/// The stored text as a starting width.
export function storedOutlineWidth(stored: string | null): number {
  const value = stored === null ? NaN : Number(stored);
  if (!Number.isFinite(value) || value < OUTLINE_MIN) return DEFAULT_WIDTH;
  return Math.min(OUTLINE_MAX, value);
}

/// The largest width a preview of this width allows.
export function outlineUpperBound(previewWidth: number): number {
  return Math.max(OUTLINE_MIN, Math.min(OUTLINE_MAX, previewWidth - 160));
}

/// A width after a resizing key, or null for keys that do nothing.
export function widthAfterKey(key: string, width: number): number | null {
  if (key === "ArrowLeft") return width - 16;
  if (key === "ArrowRight") return width + 16;
  if (key === "Home") return OUTLINE_MIN;
  if (key === "End") return OUTLINE_MAX;
  return null;
}

let width = DEFAULT_WIDTH;

function store(): void {
  writeItem(STORAGE_KEY, String(width));
}

/// Clamps and applies a width.
export function setMarkdownOutlineWidth(value: number): void {
  const preview = document.getElementById("markdown-preview");
  const resizer = document.getElementById("markdown-outline-resizer");
  const upper = outlineUpperBound(preview?.clientWidth ?? 0);
  width = Math.min(upper, Math.max(OUTLINE_MIN, Math.round(value)));
  preview?.style.setProperty("--markdown-outline-width", `${width}px`);
  resizer?.setAttribute("aria-valuemin", String(OUTLINE_MIN));
  resizer?.setAttribute("aria-valuemax", String(upper));
  resizer?.setAttribute("aria-valuenow", String(width));
}

export function applyOutlineWidth(): void {
  setMarkdownOutlineWidth(width);
}

export function bindOutlineResizer(): void {
  width = storedOutlineWidth(readItem(STORAGE_KEY));
  document.getElementById("markdown-preview")?.style.setProperty("--markdown-outline-width", `${width}px`);
  const resizer = document.getElementById("markdown-outline-resizer");
  const outline = document.getElementById("markdown-outline");
  if (!resizer || !outline) return;
  let drag: { x: number; width: number; pointer: number } | null = null;
  resizer.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    drag = { x: event.clientX, width: outline.getBoundingClientRect().width, pointer: event.pointerId };
    resizer.setPointerCapture(event.pointerId);
    resizer.focus({ preventScroll: true });
  });
  resizer.addEventListener("pointermove", (event) => {
    if (drag && drag.pointer === event.pointerId) setMarkdownOutlineWidth(drag.width + event.clientX - drag.x);
  });
  const end = (event: PointerEvent) => {
    if (!drag || drag.pointer !== event.pointerId) return;
    drag = null;
    if (resizer.hasPointerCapture(event.pointerId)) resizer.releasePointerCapture(event.pointerId);
    store();
  };
  resizer.addEventListener("pointerup", end);
  resizer.addEventListener("pointercancel", end);
  resizer.addEventListener("keydown", (event) => {
    const next = widthAfterKey(event.key, width);
    if (next === null) return;
    event.preventDefault();
    setMarkdownOutlineWidth(next);
    store();
  });
}
