/// The preview that follows a dragged tab: an element of the page while the
/// pointer is inside the viewport, a small window of its own outside it.
import { call, type PhysicalPosition } from "../host/host.ts";
import { displayName, tabs } from "./documents.ts";
import { isTabDirty, type TabRecord } from "./tab-record.ts";
import { newWindowId, PREVIEW_SIZE, previewLabel, previewPosition, tabPreviewUrl } from "./windows.ts";

// The preview window: the id being created, and its label once it exists.
let pendingId: string | null = null;
let shownLabel: string | null = null;
let offsets = { x: 0, y: 0 };

function pageElement(): HTMLElement | null {
  return document.getElementById("tab-drag-preview");
}

function span(className: string, text: string): HTMLSpanElement {
  const element = document.createElement("span");
  element.className = className;
  element.textContent = text;
  return element;
}

function showPageElement(record: TabRecord, clientX: number, clientY: number): void {
  const element = pageElement();
  if (!element) return;
  if (element.dataset.tabId !== record.id || element.hidden) {
    const dot = span("dirty-dot", "");
    dot.dataset.visible = String(isTabDirty(record));
    element.replaceChildren(dot, span("tab-title", displayName(record)), span("tab-close", "x"));
    element.dataset.tabId = record.id;
  }
  element.dataset.outside = "false";
  element.hidden = false;
  element.style.transform = `translate(${Math.round(clientX - offsets.x)}px, ${Math.round(clientY - offsets.y)}px)`;
}

function hidePageElement(): void {
  const element = pageElement();
  if (!element) return;
  element.hidden = true;
  element.replaceChildren();
  delete element.dataset.tabId;
}

async function moveTabPreviewWindow(label: string): Promise<void> {
  try {
    const cursor = await call<PhysicalPosition>("window|cursor_position");
    if (shownLabel !== label) return;
    const { x, y } = previewPosition(cursor, offsets.x, offsets.y);
    await call("window|set_position", { label, x, y, physical: true });
  } catch (error) {
    console.error("Failed to move native tab preview.", error);
  }
}

function rootProperty(name: string): string {
  return getComputedStyle(document.documentElement).getPropertyValue(name);
}

function showTabPreviewWindow(record: TabRecord): void {
  if (shownLabel !== null) {
    void moveTabPreviewWindow(shownLabel);
    return;
  }
  // Being created: it follows the pointer once it exists.
  if (pendingId !== null) return;
  const id = newWindowId();
  const label = previewLabel(id);
  pendingId = id;
  call("webview|create_webview_window", {
    label,
    url: tabPreviewUrl(displayName(record), isTabDirty(record), rootProperty),
    title: displayName(record),
    ...PREVIEW_SIZE,
    minWidth: PREVIEW_SIZE.width,
    minHeight: PREVIEW_SIZE.height,
    decorations: false,
    transparent: true,
    resizable: false,
    alwaysOnTop: true,
    skipTaskbar: true,
    focus: false,
  }).then(
    () => {
      // The drag ended (or came back inside) while the window was made.
      if (pendingId !== id) {
        call("window|close", { label }).catch((error) => console.error("Failed to close native tab preview.", error));
        return;
      }
      shownLabel = label;
      call("window|set_ignore_cursor_events", { label, ignore: true }).catch(() => {});
      void moveTabPreviewWindow(label);
    },
    (error) => {
      if (pendingId === id) pendingId = null;
      console.error("Failed to create native tab preview.", error);
    },
  );
}

export function closeTabPreviewWindow(): void {
  const label = shownLabel;
  shownLabel = null;
  pendingId = null;
  if (label === null) return;
  call("window|close", { label }).catch((error) => console.error("Failed to close native tab preview.", error));
}

/// Every pointer move of a tab drag that has moved; the offsets are where the tab was pressed.
export function updateDragPreview(id: string, clientX: number, clientY: number, outside: boolean, offsetX: number, offsetY: number): void {
  const record = tabs.find(id);
  if (!record) return;
  offsets = { x: offsetX, y: offsetY };
  if (!outside) {
    closeTabPreviewWindow();
    showPageElement(record, clientX, clientY);
    return;
  }
  hidePageElement();
  showTabPreviewWindow(record);
}

/// The drag ended or was cancelled.
export function hideDragPreview(): void {
  hidePageElement();
  closeTabPreviewWindow();
}
