/// The suggestion popup under the caret: requested after a typed word
/// character or `/`, computed on the next turn of the event loop, driven by
/// its keys (it sees every key first) and accepted as one undo step. Also the
/// closing tag written at once when `/` follows `<` in the auto mode.
import "./suggestions.css";
import { editor } from "../index.ts";
import { addAfterInput, addTakingHandler } from "../hooks.ts";
import type { EditorFeatures } from "../features.ts";
import type { EditorTab } from "../environment.ts";
import { extensionOf } from "../language.ts";
import { rowIndex } from "../rows.ts";
import { keptFor, versionOf } from "../text-version.ts";
import { editorFocused } from "../dom/elements.ts";
import { rowsOf } from "../dom/row-list.ts";
import { pageHooks } from "../../shell/hooks.ts";
import { text as interfaceText } from "../../shell/texts.ts";
import { autoCloseTagEdit, requestsSuggestions, suggestionsAt, type Suggestion } from "./suggest-rules.ts";
import { popupPosition } from "./popup-position.ts";

/// Caret changes this soon after typing or a popup key keep the popup open.
const KEEP_OPEN_MS = 120;

interface Shown {
  items: Suggestion[];
  /// The text (at its version) and caret the items were computed for.
  text: string;
  version: number;
  tabId: string;
  caret: number;
  /// The caret's row and where that row starts, found once from the text's
  /// row split: the popup is placed again on every scroll.
  row: number;
  rowStart: number;
}

class SuggestionPopup {
  private shown: Shown | null = null;
  private index = 0;
  private generation = 0;
  private lastInteraction = 0;

  constructor(private panel: HTMLElement) {}

  private get parts() {
    return editor.parts;
  }

  isOpen(): boolean {
    return this.shown !== null;
  }

  /// Hides the popup, empties it and cancels a pending update.
  close(): void {
    this.generation++;
    this.index = 0;
    if (!this.shown && this.panel.hidden) return;
    this.shown = null;
    this.panel.hidden = true;
    this.panel.replaceChildren();
  }

  /// After an input: a word character or `/` asks for an update on the next turn, anything else closes.
  noteInput(inputType: string, data: string | null): void {
    if (!requestsSuggestions(inputType, data)) {
      this.close();
      return;
    }
    this.lastInteraction = performance.now();
    const generation = ++this.generation;
    setTimeout(() => {
      if (generation === this.generation) this.update();
    }, 0);
  }

  private items(tab: EditorTab): { items: Suggestion[]; caret: number } {
    const parts = this.parts;
    if (parts.features.caretCount() >= 2) return { items: [], caret: -1 };
    const selection = editor.currentSelection();
    if (selection.start !== selection.end) return { items: [], caret: -1 };
    const mode = parts.host.behaviorSettings().suggestMode;
    return { items: suggestionsAt(tab.text, selection.end, extensionOf(tab.path), mode), caret: selection.end };
  }

  /// Computes the items at the caret and shows them, or closes the popup.
  update(): void {
    const parts = this.parts;
    const tab = parts.host.activeTab();
    if (!tab || tab.markdownGuide || !editorFocused(parts.el) || parts.input.composing) {
      this.close();
      return;
    }
    const { items, caret } = this.items(tab);
    if (items.length === 0) {
      this.close();
      return;
    }
    const rows = parts.textArea.windowRows() ?? rowIndex(tab.text, versionOf(tab));
    const row = rows.rowOf(caret);
    this.shown = { items, text: tab.text, version: versionOf(tab), tabId: tab.id, caret, row, rowStart: rows.rowStart(row) };
    this.index = Math.min(this.index, items.length - 1);
    this.render();
    this.panel.hidden = false;
    this.position();
  }

  private render(): void {
    const shown = this.shown!;
    const buttons = shown.items.map((item, index) => {
      const button = document.createElement("button");
      button.type = "button";
      button.tabIndex = -1;
      button.setAttribute("role", "option");
      button.dataset.index = String(index);
      const label = document.createElement("span");
      label.textContent = item.label;
      const kind = document.createElement("small");
      kind.textContent = interfaceText("suggestKinds", item.kind);
      button.append(label, kind);
      return button;
    });
    this.panel.replaceChildren(...buttons);
    this.markActive();
  }

  private markActive(): void {
    for (const button of this.panel.children as HTMLCollectionOf<HTMLElement>) {
      const active = Number(button.dataset.index) === this.index;
      button.dataset.active = String(active);
      button.setAttribute("aria-selected", String(active));
    }
  }

  /// Places the popup under the caret's row.
  position(): void {
    const shown = this.shown;
    if (!shown) return;
    const parts = this.parts;
    const area = parts.el.editor;
    const { caret, row, rowStart: lineStart } = shown;
    const m = parts.metrics.get();
    const box = area.getBoundingClientRect();
    const wrapped = parts.layout.wrapMode() ? characterRect(parts.views.highlight(), row, caret - lineStart) : null;
    const { left, top } = popupPosition({
      view: { width: window.innerWidth, height: window.innerHeight },
      popup: { width: this.panel.offsetWidth, height: this.panel.offsetHeight },
      area: { left: box.left, top: box.top },
      padding: { left: m.paddingLeft, top: m.paddingTop },
      scroll: { left: parts.layout.horizontalScrollLeft(), top: area.scrollTop },
      characterWidth: m.characterWidth,
      lineHeight: m.lineHeight,
      column: caret - lineStart,
      row,
      wrapped,
    });
    this.panel.style.left = `${left}px`;
    this.panel.style.top = `${top}px`;
  }

  /// Whether the items are still those of the active tab's text and caret.
  private current(): boolean {
    const shown = this.shown;
    const tab = this.parts.host.activeTab();
    if (!shown || !tab || tab.id !== shown.tabId || !keptFor(shown, tab.text, versionOf(tab))) return false;
    const selection = editor.currentSelection();
    return selection.start === shown.caret && selection.end === shown.caret;
  }

  /// The popup's keys; true when it took the key.
  keyDown(event: KeyboardEvent): boolean {
    if (!this.shown) return false;
    // A key that comes before the pending update ran sees the items of the text as it is.
    if (!this.current()) this.update();
    const shown = this.shown as Shown | null;
    if (!shown) return false;
    const plain = !event.ctrlKey && !event.metaKey && !event.altKey;
    const count = shown.items.length;
    if (!plain) return false;
    if ((event.key === "ArrowDown" || event.key === "ArrowUp") && !event.shiftKey) this.move(event.key === "ArrowDown" ? 1 : -1);
    else if (event.key === "Enter" && !event.shiftKey) this.accept(this.index);
    else if (isTab(event)) {
      if (count === 1) this.accept(0);
      else this.move(event.shiftKey ? -1 : 1);
    } else if (event.key === "Escape") this.close();
    else return false;
    event.preventDefault();
    return true;
  }

  private move(step: number): void {
    const count = this.shown!.items.length;
    this.index = (this.index + step + count) % count;
    this.markActive();
    (this.panel.children[this.index] as HTMLElement | undefined)?.scrollIntoView({ block: "nearest" });
    this.lastInteraction = performance.now();
  }

  /// Replaces the item's range by its text as one undo step, the caret after it.
  accept(index: number): void {
    const shown = this.shown;
    const fresh = this.current();
    this.close();
    const item = shown?.items[index];
    if (!item || !fresh) return;
    const caret = item.replaceStart + item.insertText.length;
    editor.replaceRange(item.replaceStart, item.replaceEnd, item.insertText, caret, caret);
  }

  /// The caret or the selection may have moved: the popup closes unless typing or its keys came just before.
  caretMaybeMoved(): void {
    if (!this.shown || performance.now() - this.lastInteraction <= KEEP_OPEN_MS) return;
    const tab = this.parts.host.activeTab();
    if (!tab || tab.id !== this.shown.tabId) {
      this.close();
      return;
    }
    const selection = editor.currentSelection();
    if (selection.start !== this.shown.caret || selection.end !== this.shown.caret) this.close();
  }
}

/// Tab, also as some input paths report Shift+Tab (an unidentified key on the Tab key).
function isTab(event: KeyboardEvent): boolean {
  return event.key === "Tab" || (event.key === "Unidentified" && event.code === "Tab");
}

/// The client rectangle's corner under the character before a column of a
/// rendered row (its left edge at column 0), or null when the row is not drawn.
function characterRect(layer: HTMLElement, row: number, column: number): { x: number; bottom: number } | null {
  const element = rowsOf(layer).get(row);
  if (!element) return null;
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  const wanted = Math.max(0, column - 1);
  let passed = 0;
  for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
    const length = node.data.length;
    if (passed + length > wanted) {
      const range = document.createRange();
      range.setStart(node, wanted - passed);
      range.setEnd(node, wanted - passed + 1);
      const rect = range.getClientRects()[0];
      if (!rect) return null;
      return { x: column === 0 ? rect.left : rect.right, bottom: rect.bottom };
    }
    passed += length;
  }
  return null;
}

let popup: SuggestionPopup | null = null;

/// Closes an open suggestion list.
export function closeSuggestions(): void {
  popup?.close();
}

/// The auto mode's closing tag for a typed `/`: true when it was written.
export function completeClosingTag(tab: EditorTab): boolean {
  const parts = editor.parts;
  if (parts.host.behaviorSettings().suggestMode !== "auto-close-tag") return false;
  const selection = editor.currentSelection();
  if (selection.start !== selection.end) return false;
  const edit = autoCloseTagEdit(tab.text, selection.start, extensionOf(tab.path));
  if (!edit) return false;
  closeSuggestions();
  const caret = edit.start + edit.insert.length;
  editor.replaceRange(edit.start, edit.end, edit.insert, caret, caret);
  return true;
}

export function bindSuggestions(features: EditorFeatures): void {
  const panel = document.getElementById("suggest-panel");
  if (!panel) return;
  const shown = new SuggestionPopup(panel);
  popup = shown;
  const parts = editor.parts;
  const surfaces = [parts.el.editor, parts.el.caretLineInput];
  pageHooks.closeSuggestions = () => shown.close();
  addAfterInput(features, (_tab, inputType, data) => shown.noteInput(inputType, data));
  // Added once every feature has bound its own: the last added runs first, so
  // the open popup takes its keys (Tab among them) before any other feature.
  queueMicrotask(() => addTakingHandler(features, "keyDown", (event) => shown.keyDown(event)));
  // A press on an item accepts it and leaves the focus in the editor.
  panel.addEventListener("mousedown", (event) => {
    event.preventDefault();
    const button = (event.target as HTMLElement).closest<HTMLElement>("button[data-index]");
    if (button) shown.accept(Number(button.dataset.index));
  });
  const check = () => shown.caretMaybeMoved();
  document.addEventListener("selectionchange", check);
  for (const surface of surfaces) {
    for (const type of ["keyup", "mouseup", "select"]) surface.addEventListener(type, check);
    surface.addEventListener("pointerdown", () => requestAnimationFrame(check));
    surface.addEventListener("paste", () => shown.close());
    // The focus going to another control closes it; a move between the two surfaces does not.
    surface.addEventListener("focusout", (event) => {
      const next = (event as FocusEvent).relatedTarget as Node | null;
      if (next && !surfaces.includes(next as HTMLTextAreaElement) && !panel.contains(next)) shown.close();
    });
  }
  for (const scroller of [parts.el.editor, parts.el.scrollbar]) scroller.addEventListener("scroll", () => shown.position());
  // Leaving or closing the active tab closes it.
  for (const name of ["leaveTab", "showEmpty", "resetInput"] as const) {
    const original = editor[name] as (...args: unknown[]) => void;
    (editor[name] as (...args: unknown[]) => void) = (...args: unknown[]) => {
      shown.close();
      original(...args);
    };
  }
}
