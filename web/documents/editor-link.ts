/// What the documents need of the editor core: loading a record into the
/// editing surface and leaving it, the view of the active record, the one
/// undoable replacement of the whole text, and the loader. The editor core
/// binds its own implementation with `bindDocumentEditor`; until it does, a
/// plain text area stands in, so documents can be opened, edited and saved.
import type { EditorViewState, TabRecord } from "./tab-record.ts";
import { renumber } from "../editor/text-version.ts";

export type ViewSnapshot = EditorViewState;

export interface DocumentEditor {
  /// Loads the record into the editor (text, layers, then selection and scroll).
  enterTab(record: TabRecord): void;
  /// Writes the view into the record and offers its rendering to the caches.
  leaveTab(record: TabRecord): void;
  /// Copies the scroll position and selection into the active record.
  captureView(record: TabRecord): void;
  /// Copies the editor's text and selection into the active record.
  syncFromEditor(record: TabRecord): void;
  /// Whether switching to the record can reuse a kept view at once.
  hasKeptView(record: TabRecord): boolean;
  /// Drops what the editor keeps of closed records (undo history, caches, diagnostics).
  releaseTabs(ids: ReadonlySet<string>, activeReleased: boolean): void;
  /// Replaces the whole text as one undoable edit with the caret at 0.
  replaceText(record: TabRecord, text: string): void;
  /// Replaces start..end of the active record's text as one undoable edit,
  /// with the given selection afterwards.
  replaceRange(record: TabRecord, start: number, end: number, text: string, selectionStart: number, selectionEnd: number): void;
  /// No record is active: the text area is emptied and disabled.
  showEmpty(): void;
  /// Redraws the active record at once (a new extension after Save As).
  renderNow(): void;
  /// The compare view opened or closed (`documentHooks.compareActive` says
  /// which): the minimap is held off while it is open, and on closing comes
  /// back as its setting says, with the editor's layers aligned again.
  comparisonChanged(): void;
  focus(): void;
  showLoader(): void;
  hideLoader(): void;
  viewSnapshot(): ViewSnapshot;
  applyViewSnapshot(record: TabRecord, snapshot: ViewSnapshot): void;
}

function textArea(): HTMLTextAreaElement | null {
  return document.getElementById("editor") as HTMLTextAreaElement | null;
}

function focusTarget(): ViewSnapshot["focusTarget"] {
  const active = document.activeElement;
  if (active && active.id === "input-line-editor") return "input-line";
  if (active && active === textArea()) return "editor";
  return "other";
}

function setLoader(visible: boolean): void {
  const loader = document.getElementById("editor-render-loader");
  if (!loader) return;
  loader.dataset.visible = String(visible);
  loader.setAttribute("aria-hidden", String(!visible));
  // The editor core's style sheet shows the loader by its data attribute; the
  // stand-in may run without that sheet.
  loader.hidden = !visible;
  const area = document.querySelector<HTMLElement>(".editor-area");
  if (area) area.dataset.renderLoading = String(visible);
}

/// The stand-in: the text area itself, with the browser's own undo.
export const plainTextAreaEditor: DocumentEditor = {
  enterTab(record) {
    const area = textArea();
    if (!area) return;
    area.disabled = false;
    area.value = record.text;
    // The view is put in place once the editor is laid out (two frames on).
    const apply = () => {
      if (area.value !== record.text) return;
      area.focus({ preventScroll: true });
      area.setSelectionRange(record.selectionStart, record.selectionEnd);
      area.scrollTop = record.scrollTop;
      area.scrollLeft = record.scrollLeft;
    };
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        apply();
        setLoader(false);
      }),
    );
  },
  leaveTab(record) {
    this.captureView(record);
  },
  captureView(record) {
    const area = textArea();
    if (!area || record.markdownGuide) return;
    record.scrollTop = area.scrollTop;
    record.scrollLeft = area.scrollLeft;
    record.selectionStart = area.selectionStart;
    record.selectionEnd = area.selectionEnd;
  },
  syncFromEditor(record) {
    const area = textArea();
    if (!area) return;
    record.text = area.value;
    renumber(record);
    record.selectionStart = area.selectionStart;
    record.selectionEnd = area.selectionEnd;
  },
  hasKeptView() {
    return true;
  },
  releaseTabs() {},
  replaceText(record, text) {
    const area = textArea();
    if (!area) {
      record.text = text;
      renumber(record);
      return;
    }
    area.focus({ preventScroll: true });
    area.select();
    // insertText keeps the step in the text area's own undo history.
    if (!document.execCommand("insertText", false, text) || area.value !== text) area.value = text;
    area.setSelectionRange(0, 0);
    record.text = area.value;
    renumber(record);
    record.selectionStart = 0;
    record.selectionEnd = 0;
  },
  replaceRange(record, start, end, text, selectionStart, selectionEnd) {
    record.text = record.text.slice(0, start) + text + record.text.slice(end);
    renumber(record);
    const area = textArea();
    if (area) area.value = record.text;
    record.selectionStart = selectionStart;
    record.selectionEnd = selectionEnd;
  },
  showEmpty() {
    const area = textArea();
    if (!area) return;
    area.value = "";
    area.disabled = true;
  },
  renderNow() {},
  comparisonChanged() {},
  focus() {
    textArea()?.focus({ preventScroll: true });
  },
  showLoader() {
    setLoader(true);
  },
  hideLoader() {
    setLoader(false);
  },
  viewSnapshot() {
    const area = textArea();
    const direction = area?.selectionDirection;
    return {
      scrollTop: area?.scrollTop ?? 0,
      scrollLeft: area?.scrollLeft ?? 0,
      selectionStart: area?.selectionStart ?? 0,
      selectionEnd: area?.selectionEnd ?? 0,
      selectionDirection: direction === "forward" || direction === "backward" ? direction : "none",
      focusTarget: focusTarget(),
    };
  },
  applyViewSnapshot(record, snapshot) {
    const area = textArea();
    record.scrollTop = snapshot.scrollTop;
    record.scrollLeft = snapshot.scrollLeft;
    record.selectionStart = snapshot.selectionStart;
    record.selectionEnd = snapshot.selectionEnd;
    if (!area) return;
    area.setSelectionRange(snapshot.selectionStart, snapshot.selectionEnd, snapshot.selectionDirection);
    area.scrollTop = snapshot.scrollTop;
    area.scrollLeft = snapshot.scrollLeft;
    if (snapshot.focusTarget !== "other") area.focus({ preventScroll: true });
  },
};

let bound: DocumentEditor = plainTextAreaEditor;

/// The editor core puts its implementation in place when it loads.
export function bindDocumentEditor(editor: DocumentEditor): void {
  bound = editor;
}

export function documentEditor(): DocumentEditor {
  return bound;
}

/// Whether the stand-in is in use (then the documents follow the text area's input).
export function usingPlainTextArea(): boolean {
  return bound === plainTextAreaEditor;
}
