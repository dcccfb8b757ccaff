/// Keyboard, input-method and clipboard input of the two editing surfaces:
/// every change is written back into the whole text at once, recorded as one
/// undo step and redrawn as little as possible.
import type { EditorParts, InputState, InputSnapshot } from "./parts.ts";
import type { EditSurface } from "../features.ts";
import { tabExtension } from "../document-language.ts";
import { editorFocused } from "./elements.ts";
import { changeFromSelection, changeBetween, noteTypedPieces, shiftChange, type TextChange } from "../text-change.ts";
import { applyChangeSpec, transactionBetween } from "../transaction.ts";
import { countLineBreaks, rowCount, rowEndOffset, rowIndex, rowOfOffset, rowStartOffset, seedRowIndex, type RowIndex } from "../rows.ts";
import { cleanupApplies, stripBlankNeighbourRows, stripBlankRowsAfterChange } from "../blank-rows.ts";
import { indentSelectedLines } from "../features/indentation.ts";
import {
  extendOrCollapse, nextCharacter, offsetRowsAway, pageRows, previousCharacter, selectionAnchor, selectionHead,
  snapToCharacter, wordBoundaryLeft, wordBoundaryRight,
} from "../caret-moves.ts";

const MOVEMENT_KEYS = new Set(["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Home", "End", "PageUp", "PageDown"]);

function primary(event: KeyboardEvent): boolean {
  return event.ctrlKey || event.metaKey;
}

export class InputHandlers implements InputState {
  private snapshot: InputSnapshot | null = null;
  private compositionSnapshot: InputSnapshot | null = null;
  private compositionBase: { lineStart: number; row: number; before: string; after: string } | null = null;
  private composingNow = false;
  /// A composition at two or more carets, which the carets feature handles.
  private multiCaretComposing = false;

  constructor(private parts: Pick<EditorParts, "caretLine" | "dispatcher" | "edits" | "el" | "features" | "host" | "layout" | "metrics" | "painter" | "textArea" | "viewRestore">) {}

  attach(): void {
    const { editor, caretLineInput } = this.parts.el;
    caretLineInput.addEventListener("beforeinput", (e) => this.lineBeforeInput(e as InputEvent));
    caretLineInput.addEventListener("input", (e) => this.lineInput(e as InputEvent));
    caretLineInput.addEventListener("keydown", (e) => this.lineKeyDown(e));
    caretLineInput.addEventListener("keyup", (e) => this.movementKeyUp(e));
    caretLineInput.addEventListener("paste", (e) => this.linePaste(e));
    caretLineInput.addEventListener("compositionstart", () => this.compositionStart(false));
    caretLineInput.addEventListener("compositionend", () => this.lineCompositionEnd());
    for (const type of ["select", "click", "focus"]) caretLineInput.addEventListener(type, () => this.parts.caretLine.drawSelectionSurface());
    caretLineInput.addEventListener("select", () => requestAnimationFrame(() => this.parts.caretLine.drawSelectionSurface()));
    caretLineInput.addEventListener("blur", () => (this.parts.el.selectionSurface.hidden = true));

    editor.addEventListener("beforeinput", (e) => this.editorBeforeInput(e as InputEvent));
    editor.addEventListener("input", (e) => this.editorInput(e as InputEvent));
    editor.addEventListener("keydown", (e) => this.editorKeyDown(e));
    editor.addEventListener("keyup", (e) => this.movementKeyUp(e));
    editor.addEventListener("compositionstart", () => this.compositionStart(true));
    editor.addEventListener("compositionupdate", (e) => this.editorCompositionUpdate(e));
    editor.addEventListener("compositionend", (e) => this.editorCompositionEnd(e));
    editor.addEventListener("focus", () => this.parts.textArea.flushTextArea());
    for (const type of ["click", "mouseup", "pointerup", "focus", "select"]) editor.addEventListener(type, () => this.parts.edits.scheduleSelectionSync());
    document.addEventListener("selectionchange", () => {
      if (editorFocused(this.parts.el)) this.parts.edits.scheduleSelectionSync();
    });
    for (const surface of [editor, caretLineInput]) {
      for (const type of ["keydown", "beforeinput", "mousedown"]) surface.addEventListener(type, () => this.parts.viewRestore.stopSnapshotRestore(), true);
    }
    document.addEventListener("focusin", (e) => {
      this.parts.viewRestore.noteFocus(e.target === editor || e.target === caretLineInput);
    });
  }

  /// The text one indent step inserts, by the settings in force.
  private indentUnit(): string {
    return this.parts.host.behaviorSettings().indentStyle === "tabs" ? "\t" : "    ";
  }

  private tab() {
    return this.parts.host.activeTab();
  }

  // --- Shared steps ---------------------------------------------------------------------

  private historyInput(event: InputEvent): boolean {
    if (event.inputType === "historyUndo" || event.inputType === "historyRedo") {
      event.preventDefault();
      if (event.inputType === "historyUndo") this.parts.edits.undo();
      else this.parts.edits.redo();
      return true;
    }
    return false;
  }

  /// Primary + Z / Y / Shift+Z on a surface: the page's own history replaces the engine's.
  private historyKey(event: KeyboardEvent): boolean {
    if (event.defaultPrevented || !primary(event) || event.altKey) return false;
    const key = event.key.toLowerCase();
    if (key === "z" && !event.shiftKey) {
      event.preventDefault();
      this.parts.edits.undo();
      return true;
    }
    if (key === "y" || (key === "z" && event.shiftKey)) {
      event.preventDefault();
      this.parts.edits.redo();
      return true;
    }
    return false;
  }

  private setComposing(value: boolean): void {
    const { editor, caretLineInput, pane } = this.parts.el;
    const flag = value ? "true" : "false";
    editor.dataset.composing = flag;
    caretLineInput.dataset.composing = flag;
    pane.dataset.composing = flag;
    this.composingNow = value;
  }

  /// `rows`: the text's row split, when the caller holds it.
  private cleanup(text: string, start: number, end: number, inputType: string, rows?: RowIndex): { text: string; selectionStart: number; selectionEnd: number; rows: number[]; change?: TextChange } | null {
    const extension = tabExtension(this.parts.host.activeTab());
    if (!cleanupApplies(inputType, extension, this.composing)) return null;
    const result = stripBlankNeighbourRows(text, start, end, rows);
    return result.changed ? result : null;
  }

  /// The clean-up after a change the engine made in light mode's window
  /// (`before` with `change` applied is `text`, the text area's document),
  /// found by reading the rows near it through slices: the cleaned change
  /// from `before`, and the same range as a change of `text`, which the
  /// dispatch writes into the window. Comparing the whole texts would join them.
  private cleanupInWindow(before: string, text: string, change: TextChange, start: number, end: number, inputType: string) {
    if (!cleanupApplies(inputType, tabExtension(this.parts.host.activeTab()), this.composing)) return null;
    const cleaned = stripBlankRowsAfterChange(before, change, start, end);
    if (!cleaned) return null;
    // The cleaned change's range in the text the engine left: its end lies past the engine's change.
    const shift = change.nextEnd - change.beforeEnd;
    const window = applyChangeSpec(text, { from: cleaned.change.beforeStart, to: cleaned.change.beforeEnd + shift, insert: cleaned.change.insertedText });
    // Light mode draws no rows: no row is redrawn for the emptied ones.
    return { text: window.after, selectionStart: cleaned.selectionStart, selectionEnd: cleaned.selectionEnd, rows: [], change: cleaned.change, windowFrom: { text, change: window.change! } };
  }

  /// After an input is handled: renders it cancelled are armed again.
  private settle(): void {
    this.parts.painter.rearmSuspendedRenders();
  }

  // --- Caret-line editor ------------------------------------------------------------------

  /// What both surfaces do before the engine changes them: renders wait, the
  /// engine's own history is replaced, and the text and selection are kept.
  private beforeInput(event: InputEvent, surface: EditSurface): void {
    const parts = this.parts;
    parts.painter.suspendPendingRenders();
    if (this.historyInput(event)) return;
    if (this.composing || event.isComposing) {
      this.snapshot = null;
      return;
    }
    this.snapshot = null;
    if (this.featureInput(event, surface)) return;
    this.snapshot = parts.edits.snapshotSelection();
  }

  /// The features' turn before the engine inserts: a typed character (pairing,
  /// tag completion) or a line break with its indentation. True when handled.
  private featureInput(event: InputEvent, surface: EditSurface): boolean {
    const parts = this.parts;
    const tab = this.tab();
    if (!tab || tab.markdownGuide || parts.features.caretCount() >= 2) return false;
    const data = event.data ?? "";
    if (event.inputType === "insertText" && data.length > 0 && [...data].length === 1) {
      if (!parts.features.typing(tab, data, surface)) return false;
      event.preventDefault();
      return true;
    }
    if (event.inputType === "insertLineBreak" || event.inputType === "insertParagraph") {
      const selection = parts.caretLine.currentSelection();
      const a = Math.min(selection.start, selection.end);
      const b = Math.max(selection.start, selection.end);
      const inserted = parts.features.lineBreakText(tab, a, b);
      if (inserted === null) return false;
      event.preventDefault();
      parts.features.clearSearchMarks();
      // The break, its indentation and the emptying of the white-space row it leaves are one step.
      let transaction = applyChangeSpec(tab.text, { from: a, to: b, insert: inserted });
      const caret = a + inserted.length;
      if (parts.textArea.windowRows()) {
        // Light mode: the clean-up reads the rows near the break, never the whole text.
        const cleaned = cleanupApplies(event.inputType, tabExtension(tab), this.composing) ? stripBlankRowsAfterChange(tab.text, transaction.change!, caret, caret) : null;
        if (cleaned) transaction = applyChangeSpec(tab.text, { from: cleaned.change.beforeStart, to: cleaned.change.beforeEnd, insert: cleaned.change.insertedText, selection: { start: cleaned.selectionStart, end: cleaned.selectionEnd } });
      } else {
        const cleaned = this.cleanup(transaction.after, caret, caret, event.inputType);
        if (cleaned) transaction = transactionBetween(tab.text, cleaned.text, { start: cleaned.selectionStart, end: cleaned.selectionEnd });
      }
      parts.edits.applyEdit(transaction, { beforeStart: selection.start, beforeEnd: selection.end }, false);
      parts.features.afterInput(tab, event.inputType, "\n");
      return true;
    }
    return false;
  }

  private lineBeforeInput(event: InputEvent): void {
    this.parts.caretLine.commitSelection();
    this.beforeInput(event, "caret-line");
  }

  private lineInput(event: InputEvent): void {
    const parts = this.parts;
    const tab = this.tab();
    const line = parts.caretLine;
    if (!tab || line.start === null) return;
    const input = parts.el.caretLineInput;
    const old = tab.text;
    // The editor holds its row, or a slice of a very long row: rowStart..oldRowEnd.
    const rowStart = line.start;
    const oldRowEnd = line.end ?? rowEndOffset(old, rowOfOffset(old, rowStart));
    let text = old.slice(0, rowStart) + input.value + old.slice(oldRowEnd);
    // Read through slices within these pieces, the new document is not copied whole in the key's frame.
    noteTypedPieces(text.length, [rowStart, rowStart + input.value.length]);
    let start = rowStart + input.selectionStart;
    let end = rowStart + input.selectionEnd;
    const inputType = event.inputType || "insertText";
    const composing = this.composing || event.isComposing;
    let snapshot = this.snapshot;
    this.snapshot = null;
    if (!snapshot && !composing && text !== old) {
      // No snapshot was taken: make one up so the step is still recorded.
      const gained = text.length - old.length;
      const known = line.selection;
      snapshot = known
        ? { beforeText: old, beforeStart: known.start, beforeEnd: known.end }
        : inputType === "deleteContentBackward"
          ? { beforeText: old, beforeStart: end - gained, beforeEnd: end - gained }
          : { beforeText: old, beforeStart: Math.max(rowStart, end - Math.max(0, gained)), beforeEnd: Math.max(rowStart, end - Math.max(0, gained)) };
    }
    // The text outside the row is the old text by construction, so the change
    // is worked out on the row alone: comparing whole texts costs the
    // document's length on every key.
    const oldRow = old.slice(rowStart, oldRowEnd);
    let change: TextChange | null =
      snapshot && snapshot.beforeText === old && Math.min(snapshot.beforeStart, snapshot.beforeEnd) >= rowStart && Math.max(snapshot.beforeStart, snapshot.beforeEnd) <= oldRowEnd
        ? shiftChange(changeFromSelection(oldRow, input.value, snapshot.beforeStart - rowStart, snapshot.beforeEnd - rowStart, inputType), rowStart)
        : null;
    if (!change) change = shiftChange(changeBetween(oldRow, input.value), rowStart);
    if (change) seedRowIndex(old, text, change);
    let cleanedRows: number[] = [];
    const cleaned = composing ? null : this.cleanup(text, start, end, inputType);
    if (cleaned) {
      text = cleaned.text;
      start = cleaned.selectionStart;
      end = cleaned.selectionEnd;
      cleanedRows = cleaned.rows;
      change = changeBetween(old, text);
    }
    const structural = countLineBreaks(change?.insertedText ?? "") !== countLineBreaks(change?.removedText ?? "") || parts.painter.renderedRowCount !== rowCount(text);
    if (structural) line.commitRow(old);
    // While composing, the composition's end records the step and redraws.
    const versions = parts.dispatcher.dispatch(tab, transactionBetween(old, text, { start, end }, change), {
      textArea: structural ? "follow" : "defer",
      undoFrom: composing ? null : snapshot,
    });
    line.noteEdit();
    if (composing) return;
    parts.features.clearSearchMarks();
    parts.features.clearExtraCarets();
    if (structural) {
      const applied = parts.edits.redrawForEdit(old, text, change, cleanedRows, versions);
      parts.layout.revealCaret(text, end);
      if (!applied) {
        if (inputType === "insertFromPaste") parts.painter.renderDocumentNow();
        else parts.painter.scheduleRender(40);
      }
    } else {
      const rows = parts.edits.scanRowsForEdit(old, text, change, versions);
      const caretRow = rowOfOffset(text, end);
      parts.painter.renderRows(text, [...rows, ...cleanedRows].filter((r) => r !== caretRow));
      parts.layout.revealCaret(text, end, caretRow);
      parts.painter.scheduleCaretRowRender(160);
    }
    line.show(text, start, end);
    this.settle();
    parts.features.afterInput(tab, inputType, event.data);
  }

  private linePaste(event: ClipboardEvent): void {
    const parts = this.parts;
    const tab = this.tab();
    const line = parts.caretLine;
    if (!tab || line.start === null || this.parts.features.caretCount() >= 2) return;
    const raw = event.clipboardData?.getData("text/plain") ?? "";
    const pasted = raw.replace(/\r\n?/g, "\n");
    if (!pasted) return;
    event.preventDefault();
    const before = tab.text;
    const selection = line.commitSelection();
    const a = snapToCharacter(before, Math.min(selection.start, selection.end));
    const b = snapToCharacter(before, Math.max(selection.start, selection.end), true);
    parts.painter.suspendPendingRenders();
    parts.painter.cancelPasteRender();
    line.commitRow(before);
    parts.features.clearSearchMarks();
    parts.features.clearExtraCarets();
    const transaction = applyChangeSpec(before, { from: a, to: b, insert: pasted });
    const { after, change } = transaction;
    const caret = transaction.selection.end;
    const versions = parts.dispatcher.dispatch(tab, transaction, { textArea: "now", undoFrom: { beforeStart: selection.start, beforeEnd: selection.end } });
    const commentRows = parts.edits.scanRowsForEdit(before, after, change, versions);
    if (!parts.painter.renderPasteDeferred(before, after, commentRows)) parts.painter.renderDocumentNow();
    parts.layout.revealCaret(after, caret);
    line.hide();
    parts.el.editor.focus({ preventScroll: true });
    this.settle();
  }

  private lineKeyDown(event: KeyboardEvent): void {
    const parts = this.parts;
    if (this.composing || event.isComposing || event.defaultPrevented) return;
    if (parts.features.keyDown(event, "caret-line")) return;
    if (this.historyKey(event)) return;
    const tab = this.tab();
    const line = parts.caretLine;
    if (!tab || line.start === null) return;
    const input = parts.el.caretLineInput;
    const text = tab.text;
    const noModifier = !event.ctrlKey && !event.metaKey && !event.altKey;
    const selection = line.currentSelection();
    const empty = selection.start === selection.end;
    const rowStart = line.rowStart ?? line.start;
    const rowEnd = rowEndOffset(text, rowOfOffset(text, rowStart));
    // The edges of the text the editor holds, inside a very long row.
    const heldStart = line.start;
    const heldEnd = line.end ?? rowEnd;
    const key = event.key;
    if (primary(event) && !event.altKey && key.toLowerCase() === "a") {
      event.preventDefault();
      parts.edits.selectAll();
      return;
    }
    if (key === "Tab") {
      event.preventDefault();
      document.execCommand("insertText", false, this.indentUnit());
      return;
    }
    if (key === "Backspace" && noModifier && empty && selection.start === rowStart && rowStart > 0) {
      event.preventDefault();
      parts.edits.replaceRange(rowStart - 1, rowStart, "", rowStart - 1, rowStart - 1);
      return;
    }
    if (key === "Delete" && noModifier && empty && selection.end === rowEnd && rowEnd < text.length) {
      event.preventDefault();
      parts.edits.replaceRange(rowEnd, rowEnd + 1, "", rowEnd, rowEnd);
      return;
    }
    if (key === "Backspace" && noModifier && empty && selection.start === heldStart && heldStart > rowStart) {
      event.preventDefault();
      const before = previousCharacter(text, heldStart);
      parts.edits.replaceRange(before, heldStart, "", before, before);
      return;
    }
    if (key === "Delete" && noModifier && empty && selection.end === heldEnd && heldEnd < rowEnd) {
      event.preventDefault();
      parts.edits.replaceRange(heldEnd, nextCharacter(text, heldEnd), "", heldEnd, heldEnd);
      return;
    }
    const head = selectionHead(selection.start, selection.end, selection.direction);
    let target: number | null = null;
    if ((key === "ArrowUp" || key === "ArrowDown") && !event.altKey) target = offsetRowsAway(text, head, key === "ArrowUp" ? -1 : 1);
    else if (key === "PageUp" || key === "PageDown") {
      const rows = pageRows(parts.el.editor.clientHeight, parts.metrics.get().lineHeight);
      target = offsetRowsAway(text, head, key === "PageUp" ? -rows : rows);
    } else if (primary(event) && !event.altKey && (key === "ArrowLeft" || key === "ArrowRight")) {
      target = key === "ArrowLeft" ? wordBoundaryLeft(text, head) : wordBoundaryRight(text, head);
    } else if (primary(event) && (key === "Home" || key === "End")) target = key === "Home" ? 0 : text.length;
    else if (noModifier && key === "ArrowLeft" && empty && selection.start === rowStart && rowStart > 0) target = rowStart - 1;
    else if (noModifier && key === "ArrowRight" && empty && selection.end === rowEnd && rowEnd < text.length) target = rowEnd + 1;
    else if (noModifier && key === "ArrowLeft" && event.shiftKey && head === rowStart && rowStart > 0) target = rowStart - 1;
    else if (noModifier && key === "ArrowRight" && event.shiftKey && head === rowEnd && rowEnd < text.length) target = rowEnd + 1;
    else if (noModifier && (key === "Home" || key === "End")) target = key === "Home" ? rowStart : rowEnd;
    else if (noModifier && key === "ArrowLeft" && (empty || event.shiftKey) && head === heldStart && heldStart > rowStart) target = previousCharacter(text, heldStart);
    else if (noModifier && key === "ArrowRight" && (empty || event.shiftKey) && head === heldEnd && heldEnd < rowEnd) target = nextCharacter(text, heldEnd);
    // Within the row the engine moves the caret by whole user-perceived
    // characters (a letter with its accents, an emoji with its modifiers).
    if (target === null) return;
    event.preventDefault();
    this.moveSelection(selectionAnchor(selection.start, selection.end, selection.direction), target, event.shiftKey);
    this.movedByKey = key;
  }

  /// The key whose press the editor moved the caret for itself (the view
  /// already follows it), until that key is released.
  private movedByKey: string | null = null;

  /// Moves the caret (or extends the selection) to a target offset.
  moveSelection(anchor: number, target: number, extend: boolean): void {
    const parts = this.parts;
    const tab = this.tab();
    if (!tab) return;
    const text = tab.text;
    const clamped = snapToCharacter(text, target);
    const moved = extendOrCollapse(anchor, clamped, extend);
    const editor = parts.el.editor;
    parts.textArea.flushTextArea();
    editor.setSelectionRange(moved.start, moved.end, moved.direction);
    parts.dispatcher.select(tab, moved.start, moved.end);
    parts.layout.revealCaret(text, clamped);
    if (rowOfOffset(text, moved.start) !== rowOfOffset(text, moved.end)) {
      editor.focus({ preventScroll: true });
      parts.caretLine.hide();
    } else {
      parts.caretLine.show(text, moved.start, moved.end);
      if (!parts.el.caretLineInput.hidden && parts.caretLine.start !== null) {
        parts.el.caretLineInput.setSelectionRange(moved.start - parts.caretLine.start, moved.end - parts.caretLine.start, moved.direction);
        parts.caretLine.drawSelectionSurface();
      }
    }
    parts.layout.refreshActiveRowMarks(text);
    parts.host.saveSession();
  }

  private movementKeyUp(event: KeyboardEvent): void {
    const moved = this.movedByKey === event.key;
    this.movedByKey = null;
    if (moved) {
      // The press put the caret in view and the layers in place: revealing
      // it again would only make the engine lay out the page once more.
      this.parts.edits.scheduleSelectionSync();
      return;
    }
    if (MOVEMENT_KEYS.has(event.key) || (primary(event) && event.key.toLowerCase() === "a")) {
      const tab = this.tab();
      if (tab) this.parts.layout.revealCaret(tab.text, this.parts.caretLine.currentSelection().end);
      this.parts.layout.syncLayers();
      this.parts.edits.scheduleSelectionSync();
    }
  }

  private lineCompositionEnd(): void {
    const parts = this.parts;
    const tab = this.tab();
    this.setComposing(false);
    queueMicrotask(() => parts.viewRestore.resumeViewRestore());
    const snapshot = this.compositionSnapshot;
    this.compositionSnapshot = null;
    if (!tab) return;
    const text = tab.text;
    const selection = parts.caretLine.currentSelection();
    if (snapshot && snapshot.beforeText !== text) {
      let change = changeFromSelection(snapshot.beforeText, text, snapshot.beforeStart, snapshot.beforeEnd, "insertCompositionText");
      if (!change) change = changeBetween(snapshot.beforeText, text);
      const rows = parts.edits.scanRowsForEdit(snapshot.beforeText, text, change);
      // The composition's steps were announced as they came: only its undo step is left.
      parts.dispatcher.dispatch(tab, transactionBetween(snapshot.beforeText, text, selection, change), { textArea: "none", undoFrom: snapshot, announce: false });
      if (rowCount(snapshot.beforeText) !== rowCount(text) || parts.painter.renderedRowCount !== rowCount(text)) {
        if (!parts.painter.applyStructuralUpdate(snapshot.beforeText, text, rows)) parts.painter.scheduleRender(40);
      } else parts.painter.renderRows(text, rows);
    }
    parts.caretLine.show(text, selection.start, selection.end);
    parts.caretLine.renderCaretRow(text);
    this.settle();
  }

  // --- Composition --------------------------------------------------------------------------

  private compositionStart(inTextArea: boolean): void {
    const parts = this.parts;
    if (inTextArea) parts.textArea.flushTextArea();
    const tab = this.tab();
    this.setComposing(true);
    if (inTextArea && parts.features.caretCount() >= 2 && parts.features.multiCaretComposition("start", "")) {
      this.multiCaretComposing = true;
      return;
    }
    parts.painter.suspendPendingRenders();
    this.compositionSnapshot = parts.edits.snapshotSelection();
    if (!tab || !inTextArea) return;
    const { beforeText, beforeStart, beforeEnd } = this.compositionSnapshot;
    const a = Math.min(beforeStart, beforeEnd);
    const b = Math.max(beforeStart, beforeEnd);
    const row = rowOfOffset(beforeText, b);
    const lineStart = rowStartOffset(beforeText, row);
    this.compositionBase = {
      lineStart,
      row,
      before: beforeText.slice(lineStart, Math.max(lineStart, a)),
      after: beforeText.slice(b, rowEndOffset(beforeText, row)),
    };
    if (parts.layout.wrapMode()) parts.caretLine.hide();
    else parts.caretLine.showPreview(this.compositionBase.before + this.compositionBase.after, lineStart, row);
  }

  private editorCompositionUpdate(event: CompositionEvent): void {
    const parts = this.parts;
    if (this.multiCaretComposing) {
      parts.features.multiCaretComposition("update", event.data ?? "");
      return;
    }
    const base = this.compositionBase;
    if (!base || parts.layout.wrapMode()) return;
    parts.caretLine.showPreview(base.before + (event.data ?? "") + base.after, base.lineStart, base.row);
  }

  private editorCompositionEnd(event: CompositionEvent): void {
    const parts = this.parts;
    const tab = this.tab();
    this.setComposing(false);
    queueMicrotask(() => parts.viewRestore.resumeViewRestore());
    if (this.multiCaretComposing) {
      this.multiCaretComposing = false;
      this.compositionSnapshot = null;
      parts.features.multiCaretComposition("end", event.data ?? "");
      return;
    }
    const snapshot = this.compositionSnapshot;
    this.compositionSnapshot = null;
    this.compositionBase = null;
    if (!tab) return;
    const before = snapshot?.beforeText ?? tab.text;
    const text = parts.el.editor.value;
    const start = parts.el.editor.selectionStart;
    const end = parts.el.editor.selectionEnd;
    if (before !== text) {
      let change = snapshot ? changeFromSelection(before, text, snapshot.beforeStart, snapshot.beforeEnd, "insertCompositionText") : null;
      if (!change) change = changeBetween(before, text);
      const versions = parts.dispatcher.dispatch(tab, transactionBetween(before, text, { start, end }, change), { textArea: "none", undoFrom: snapshot });
      if (!parts.edits.redrawForEdit(before, text, change, [], versions)) parts.painter.scheduleRender(80);
    } else parts.dispatcher.dispatch(tab, transactionBetween(before, text, { start, end }, null), { textArea: "none", announce: false });
    parts.caretLine.show(text, start, end);
    parts.caretLine.renderCaretRow(text);
    parts.host.refreshStatus();
    this.settle();
  }

  // --- The text area ---------------------------------------------------------------------------

  private editorBeforeInput(event: InputEvent): void {
    const parts = this.parts;
    parts.textArea.flushTextArea();
    // At two or more carets every edit is made at each of them.
    if (!this.composing && !event.isComposing && parts.features.caretCount() >= 2 && parts.features.multiCaretInput(event)) {
      this.snapshot = null;
      return;
    }
    this.beforeInput(event, "text-area");
  }

  private editorInput(event: InputEvent): void {
    const parts = this.parts;
    const tab = this.tab();
    if (!tab) return;
    const editor = parts.el.editor;
    const inputType = event.inputType || "insertText";
    if (this.composing || event.isComposing) {
      parts.dispatcher.select(tab, editor.selectionStart, editor.selectionEnd);
      this.snapshot = null;
      if (parts.layout.wrapMode()) this.drawComposedRows(editor.value);
      return;
    }
    parts.features.clearSearchMarks();
    parts.features.clearExtraCarets();
    const old = tab.text;
    parts.caretLine.commitRow(old);
    let text = editor.value;
    let start = editor.selectionStart;
    let end = editor.selectionEnd;
    const snapshot = this.snapshot;
    this.snapshot = null;
    const windowChange = parts.textArea.windowChange(old, text);
    // In light mode the window made the change and carried the document's
    // rows across it; nothing here reads the document then but through them
    // and slices of the window (see TextWindow).
    let windowRows = windowChange !== undefined ? parts.textArea.windowRows() : null;
    let change: TextChange | null =
      windowChange !== undefined ? windowChange : snapshot && snapshot.beforeText === old ? changeFromSelection(old, text, snapshot.beforeStart, snapshot.beforeEnd, inputType) : null;
    if (!change) change = changeBetween(old, text);
    // The row split of the new text, from the old one and the change: the clean-up and the rest read it.
    if (change && !windowRows) seedRowIndex(old, text, change);
    let cleanedRows: number[] = [];
    // In light mode the clean-up is a change of the window, which the dispatch writes there.
    const inWindow = windowRows !== null && change !== null;
    const cleanedInWindow = inWindow ? this.cleanupInWindow(old, text, change!, start, end, inputType) : null;
    const cleaned = inWindow ? cleanedInWindow : this.cleanup(text, start, end, inputType);
    const windowFrom = cleanedInWindow?.windowFrom;
    if (cleaned) {
      text = cleaned.text;
      start = cleaned.selectionStart;
      end = cleaned.selectionEnd;
      cleanedRows = cleaned.rows;
      change = cleaned.change ?? changeBetween(old, text);
    }
    let structural = change
      ? countLineBreaks(change.insertedText) !== countLineBreaks(change.removedText)
      : rowCount(text) !== parts.painter.renderedRowCount;
    // An input without a snapshot still records a step (from the text before it), so the history is never cut.
    const from = snapshot ?? { beforeText: old, beforeStart: change?.beforeStart ?? start, beforeEnd: change?.beforeEnd ?? start };
    // A cleaned-up text differs from what the engine put in the text area: that is written back
    // (in light mode as a change of the window, which keeps the document it leads to).
    const versions = parts.dispatcher.dispatch(tab, transactionBetween(old, text, { start, end }, change), { textArea: cleaned ? "now-compared" : "none", windowFrom, undoFrom: from });
    if (windowFrom) {
      text = tab.text;
      windowRows = parts.textArea.windowRows();
    }
    if (inputType === "insertFromPaste") {
      const rows = parts.edits.scanRowsForEdit(old, text, change, versions);
      parts.painter.cancelCaretRowRender();
      // Light mode draws no rows: the row count is told by the change.
      if (windowRows) parts.edits.redrawForEdit(old, text, change);
      else if (!parts.painter.renderPasteDeferred(old, text, rows)) parts.painter.renderDocumentNow();
      parts.layout.revealCaret(text, end);
      parts.caretLine.hide();
      editor.focus({ preventScroll: true });
      this.settle();
      return;
    }
    const rowOf = (offset: number) => (windowRows ? windowRows.rowOf(offset) : rowOfOffset(text, offset));
    if (!structural && parts.layout.wrapMode() && change && rowOf(change.nextEnd) !== rowOf(change.nextStart)) structural = true;
    if (structural) {
      parts.painter.cancelCaretRowRender();
      if (parts.edits.redrawForEdit(old, text, change, cleanedRows, versions)) parts.host.saveSession();
      else parts.painter.scheduleRender(80);
    } else if (windowRows) parts.edits.redrawForEdit(old, text, change);
    else {
      const rows = parts.edits.scanRowsForEdit(old, text, change, versions);
      parts.painter.renderRows(text, [...rows, ...cleanedRows]);
    }
    parts.caretLine.show(text, start, end);
    if (!structural) {
      if (parts.layout.wrapMode()) {
        parts.painter.renderRow(text, rowOf(end));
        parts.layout.refreshActiveRowMarks(text);
        parts.host.saveSession();
      } else parts.painter.scheduleCaretRowRender(160);
    }
    // The engine keeps the caret it typed at in view in its own text area (the window).
    if (!windowRows) parts.layout.revealCaret(text, end);
    this.settle();
    parts.features.afterInput(tab, inputType, event.data);
  }

  private lastComposed: string | null = null;

  private drawComposedRows(text: string): void {
    const parts = this.parts;
    const previous = this.lastComposed ?? this.compositionSnapshot?.beforeText ?? text;
    if (rowCount(previous) !== rowCount(text)) {
      if (!parts.painter.applyStructuralUpdate(previous, text)) parts.painter.renderDocument(text);
    } else parts.painter.renderRow(text, rowOfOffset(text, parts.el.editor.selectionEnd));
    this.lastComposed = text;
    parts.layout.refreshActiveRowMarks(text);
    parts.layout.syncLayers();
  }

  private editorKeyDown(event: KeyboardEvent): void {
    const parts = this.parts;
    parts.textArea.flushTextArea();
    if (event.defaultPrevented || this.composing || event.isComposing) return;
    if (parts.features.keyDown(event, "text-area")) return;
    if (this.historyKey(event)) return;
    const tab = this.tab();
    if (!tab) return;
    if (event.key === "Tab") {
      event.preventDefault();
      const text = tab.text;
      const a = Math.min(parts.el.editor.selectionStart, parts.el.editor.selectionEnd);
      const b = Math.max(parts.el.editor.selectionStart, parts.el.editor.selectionEnd);
      const unit = this.indentUnit();
      const rows = parts.textArea.windowRows() ?? rowIndex(text);
      if (rows.rowOf(a) !== rows.rowOf(b)) this.indentRows(a, b, unit);
      else parts.edits.replaceRange(a, b, unit, a + unit.length, a + unit.length);
      return;
    }
    if (event.key === " " && !primary(event) && !event.altKey && !event.shiftKey) {
      const a = Math.min(parts.el.editor.selectionStart, parts.el.editor.selectionEnd);
      const b = Math.max(parts.el.editor.selectionStart, parts.el.editor.selectionEnd);
      const rows = parts.textArea.windowRows() ?? rowIndex(tab.text);
      if (rows.rowOf(a) !== rows.rowOf(b)) {
        // Space over a selection of several rows indents them instead of replacing them.
        event.preventDefault();
        this.indentRows(a, b, this.indentUnit());
        return;
      }
    }
    if (MOVEMENT_KEYS.has(event.key) || (primary(event) && event.key.toLowerCase() === "a")) parts.edits.scheduleSelectionSync();
  }

  /// Indents every line of the selection's block by the indent unit as one
  /// step and selects the block; blank lines are emptied (kept in prose files).
  private indentRows(a: number, b: number, unit: string): void {
    const tab = this.tab();
    if (!tab) return;
    const edit = indentSelectedLines(tab.text, a, b, unit, tabExtension(tab));
    if (!edit) return;
    this.parts.features.clearSearchMarks();
    this.parts.edits.replaceRangeDeferred(edit.start, edit.end, edit.text, edit.selectionStart, edit.selectionEnd);
  }

  /// Resets what input keeps for the document (its tab was closed or left).
  reset(): void {
    this.snapshot = null;
    this.compositionSnapshot = null;
    this.compositionBase = null;
    this.lastComposed = null;
  }

  get composing(): boolean {
    return this.composingNow;
  }
}
