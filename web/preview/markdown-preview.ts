/// The markdown preview in the page: when it covers the editor, rendering the
/// active tab through the markdown bundle, the tab's preview button, task
/// boxes written back as edits, and the question before remote images load.
import hljs from "highlight.js/lib/common";
import { call } from "../host/host.ts";
import { createIcon } from "../shell/icons.ts";
import { pageHooks } from "../shell/hooks.ts";
import type { MarkdownModule } from "../shell/markdown-module.ts";
import { text } from "../shell/texts.ts";
import { activateTab, cancelPendingSwitch, displayName, documentHooks, isMarkdownRecord, pendingSwitchId, tabs } from "../documents/index.ts";
import { documentEditor } from "../documents/editor-link.ts";
import { ensureMarkdownView, type TabRecord } from "../documents/tab-record.ts";
import { askImageConsent, dropImageQuestion } from "./image-consent.ts";
import { applyOutlineWidth } from "./outline-width.ts";
import { autoExpandOutline, setMarkdownThemeButtonRole } from "./theme-panel.ts";

interface OutlineState {
  collapsed: Set<string>;
  scrollTop: number;
}

// What was rendered last: a refresh with the same tab and text does nothing.
let lastRecord: TabRecord | null = null;
let lastSource: string | null = null;
let imageLoads: AbortController | null = null;
let connected = false;
const outlineStates = new WeakMap<TabRecord, OutlineState>();
const consents = new WeakMap<TabRecord, { urls: string; approved: boolean }>();

/// The text the guide tab shows; set by the guide's part.
export const guideSource = { text: (): string => "" };

const byId = (id: string) => document.getElementById(id);

function previewedRecord(): TabRecord | null {
  const record = tabs.active();
  if (!record || documentHooks.compareActive()) return null;
  return previewShowing(record) ? record : null;
}

/// Whether the record is shown as its preview when active.
export function previewShowing(record: TabRecord): boolean {
  if (record.markdownGuide) return true;
  return isMarkdownRecord(record) && record.markdownView?.preview === true;
}

function outlineState(record: TabRecord): OutlineState {
  let state = outlineStates.get(record);
  if (!state) {
    state = { collapsed: new Set(), scrollTop: 0 };
    outlineStates.set(record, state);
  }
  return state;
}

function storeScroll(record: TabRecord, documentElement: HTMLElement, outline: HTMLElement): void {
  if (record.markdownView) record.markdownView.scrollTop = documentElement.scrollTop;
  else if (record.markdownGuide) record.markdownGuide.scrollTop = documentElement.scrollTop;
  outlineState(record).scrollTop = outline.scrollTop;
}

function connect(module: MarkdownModule): void {
  if (connected) return;
  connected = true;
  module.connectMarkdownPreview({
    invoke: (command, args) => call(command, args),
    highlighter: hljs,
    icon: (name) => createIcon(name),
  });
}

/// Brings the preview in line with the active tab.
export function refreshMarkdownPreview(): void {
  const record = previewedRecord();
  const source = record ? (record.markdownGuide ? guideSource.text() : record.text) : null;
  setMarkdownThemeButtonRole(record !== null);
  if (record === lastRecord && source === lastSource) return;
  const documentElement = byId("markdown-document");
  const section = byId("markdown-preview");
  const outline = byId("markdown-outline");
  const resizer = byId("markdown-outline-resizer");
  const items = byId("markdown-outline-items");
  if (!documentElement || !section || !outline || !resizer || !items) return;
  const opening = record !== lastRecord;
  const focused = document.activeElement;
  const focusInside = focused instanceof HTMLElement && section.contains(focused);
  const focusedOffset = focusInside ? focused.dataset.markdownTaskOffset : undefined;

  dropImageQuestion();
  imageLoads?.abort();
  imageLoads = null;
  if (lastRecord) storeScroll(lastRecord, documentElement, outline);

  lastRecord = record;
  lastSource = source;
  const workspace = document.querySelector<HTMLElement>(".editor-workspace");
  if (record) workspace?.setAttribute("data-markdown-preview", "");
  else workspace?.removeAttribute("data-markdown-preview");
  const area = document.querySelector<HTMLElement>(".editor-area");
  if (area) area.inert = record !== null;
  section.hidden = record === null;
  outline.hidden = true;
  resizer.hidden = true;
  documentElement.replaceChildren();
  items.replaceChildren();
  if (!record || source === null) return;
  if (focusInside) documentElement.focus({ preventScroll: true });
  pageHooks.closeSuggestions();

  const current = () => lastRecord === record && lastSource === source;
  pageHooks
    .loadMarkdownModule()
    .then((module) => {
      if (!current()) return;
      connect(module);
      const state = outlineState(record);
      const toggle = record.markdownGuide ? undefined : (offset: number, checked: boolean) => toggleTask(record, source, offset, checked);
      const result = module.renderMarkdownPreview(
        source,
        documentElement,
        items,
        state.collapsed,
        displayName(record),
        toggle,
        opening ? autoExpandOutline() : undefined,
      );
      outline.hidden = !result.hasOutline;
      resizer.hidden = !result.hasOutline;
      outline.scrollTop = state.scrollTop;
      applyOutlineWidth();
      documentElement.scrollTop = record.markdownView?.scrollTop ?? record.markdownGuide?.scrollTop ?? 0;
      if (focusedOffset !== undefined) {
        for (const box of documentElement.querySelectorAll<HTMLElement>("input[data-markdown-task-offset]"))
          if (box.dataset.markdownTaskOffset === focusedOffset) box.focus({ preventScroll: true });
      }
      showImages(module, record, result.images);
    })
    .catch((error) => {
      if (!current()) return;
      console.error("Failed to render Markdown preview.", error);
      const pre = document.createElement("pre");
      pre.textContent = source;
      documentElement.replaceChildren(pre);
      outline.hidden = true;
      resizer.hidden = true;
    });
}

function showImages(module: MarkdownModule, record: TabRecord, images: Map<string, HTMLElement[]>): void {
  if (images.size === 0) {
    consents.delete(record);
    return;
  }
  const urls = JSON.stringify([record.path, [...images.keys()].sort()]);
  const load = () => {
    imageLoads = new AbortController();
    void module.loadMarkdownRemoteImages(images, imageLoads.signal);
  };
  const consent = consents.get(record);
  if (consent?.urls === urls) {
    if (consent.approved) load();
    return;
  }
  askImageConsent((approved) => {
    consents.set(record, { urls, approved });
    if (approved) load();
  });
}

/// Rewrites the one character between a task marker's brackets, as one
/// undoable edit; a toggle for a text that has changed since is dropped.
function toggleTask(record: TabRecord, source: string, offset: number, checked: boolean): void {
  const view = record.markdownView;
  if (tabs.active() !== record || record.text !== source || !view?.preview) return;
  const current = source[offset];
  if (source[offset - 1] !== "[" || source[offset + 1] !== "]" || !/^[ xX\u00a0]$/.test(current ?? "")) return;
  const next = checked ? "x" : " ";
  if (current === next) return;
  const selection = view.editorView ?? { selectionStart: record.selectionStart, selectionEnd: record.selectionEnd };
  documentEditor().replaceRange(record, offset, offset + 1, next, selection.selectionStart, selection.selectionEnd);
}

function setButtonState(button: HTMLButtonElement, preview: boolean): void {
  const label = text("markdownPreview", preview ? "edit" : "preview");
  button.title = label;
  button.setAttribute("aria-label", label);
  button.setAttribute("aria-pressed", String(preview));
  const icon = createIcon(preview ? "pencil" : "book-open");
  button.replaceChildren(...(icon ? [icon] : []));
}

/// The preview button placed beside a markdown tab.
export function markdownTabToggle(record: TabRecord): HTMLElement {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "markdown-preview-button";
  button.setAttribute("aria-controls", "markdown-preview");
  setButtonState(button, record.markdownView?.preview !== false);
  button.addEventListener("pointerdown", (event) => {
    if (event.button === 0) event.preventDefault();
  });
  button.addEventListener("mousedown", (event) => {
    if (event.button === 0) event.preventDefault();
  });
  button.addEventListener("click", (event) => {
    event.stopPropagation();
    toggleMarkdownPreview(record, button);
  });
  return button;
}

function showTab(record: TabRecord): void {
  if (tabs.activeTabId === record.id) refreshMarkdownPreview();
  else activateTab(record.id);
}

/// Switches a markdown tab between its preview and its source.
export function toggleMarkdownPreview(record: TabRecord, button: HTMLButtonElement): void {
  const active = tabs.activeTabId === record.id;
  if (active && pendingSwitchId() !== null) cancelPendingSwitch(false);
  ensureMarkdownView(record);
  const view = record.markdownView!;
  if (view.preview) {
    view.preview = false;
    showTab(record);
    setButtonState(button, false);
    const editorView = view.editorView;
    if (editorView) {
      record.selectionStart = editorView.selectionStart;
      record.selectionEnd = editorView.selectionEnd;
      documentEditor().focus();
      documentEditor().applyViewSnapshot(record, editorView);
    }
    return;
  }
  let editorView;
  if (active) {
    documentEditor().syncFromEditor(record);
    editorView = documentEditor().viewSnapshot();
  } else {
    editorView = { scrollTop: record.scrollTop, scrollLeft: record.scrollLeft, selectionStart: record.selectionStart, selectionEnd: record.selectionEnd, selectionDirection: "none" as const, focusTarget: "editor" as const };
  }
  record.markdownView = { preview: true, scrollTop: view.scrollTop, editorView };
  showTab(record);
  setButtonState(button, true);
  button.focus({ preventScroll: true });
}

/// Whether focus is inside the preview of the active markdown tab.
export function isPreviewFocused(): boolean {
  const section = byId("markdown-preview");
  const record = previewedRecord();
  return !!record && !record.markdownGuide && !!section && section.contains(document.activeElement);
}

export function isMarkdownPreviewShown(): boolean {
  return previewedRecord() !== null;
}
