/// The view of the active tab kept and put back: snapshots across a save
/// dialog or the Markdown preview, and the restore after the window moved or
/// was resized (the engine may move the caret and scroll the text then).
import type { EditorParts, ViewRestore, ViewSnapshot } from "./parts.ts";
import type { EditorTab } from "../environment.ts";
import { editorFocused } from "./elements.ts";

interface RestoreSnapshot {
  tabId: string;
  selectionStart: number;
  selectionEnd: number;
  direction: "forward" | "backward" | "none";
  scrollTop: number;
  scrollLeft: number;
}

export class ViewRestorer implements ViewRestore {
  private restore: RestoreSnapshot | null = null;
  private restoreTimer: ReturnType<typeof setTimeout> | null = null;
  private focusWasInEditor = false;

  constructor(private parts: Pick<EditorParts, "caretLine" | "dispatcher" | "el" | "host" | "input" | "layout" | "painter" | "textArea">) {}

  private get el() {
    return this.parts.el;
  }

  noteFocus(inEditor: boolean): void {
    this.focusWasInEditor = inEditor;
  }

  /// Which surface has the focus, in a snapshot's terms.
  private focusTarget(): ViewSnapshot["focusTarget"] {
    const active = document.activeElement;
    return active === this.el.caretLineInput ? "input-line" : active === this.el.editor ? "editor" : "other";
  }

  captureViewSnapshot(): ViewSnapshot {
    const selection = this.parts.caretLine.currentSelection();
    return {
      scrollTop: this.el.editor.scrollTop,
      scrollLeft: this.parts.layout.horizontalScrollLeft(),
      selectionStart: selection.start,
      selectionEnd: selection.end,
      selectionDirection: selection.direction,
      focusTarget: this.focusTarget(),
    };
  }

  private snapshotGeneration = 0;

  /// The user typed, pressed a key or clicked: a snapshot being put back stops
  /// there, so its later applications never move the caret under the typing.
  stopSnapshotRestore(): void {
    this.snapshotGeneration++;
  }

  /// Whether the view is still as the snapshot has it (a save without a dialog).
  private showsSnapshot(snapshot: ViewSnapshot): boolean {
    if (this.focusTarget() !== snapshot.focusTarget) return false;
    const selection = this.parts.caretLine.currentSelection();
    if (selection.start !== snapshot.selectionStart || selection.end !== snapshot.selectionEnd) return false;
    return this.el.editor.scrollTop === snapshot.scrollTop && this.parts.layout.horizontalScrollLeft() === snapshot.scrollLeft;
  }

  restoreViewSnapshot(tab: EditorTab, snapshot: ViewSnapshot): void {
    const generation = ++this.snapshotGeneration;
    const apply = () => {
      if (generation !== this.snapshotGeneration) return;
      if (this.parts.host.activeTab() !== tab || this.parts.host.previewShown()) return;
      // A view that nothing moved is left alone: putting it back would catch
      // the text area up at once (focusing it does), a layout of its whole
      // text that the pause in typing pays anyway a moment later.
      if (this.showsSnapshot(snapshot)) return;
      this.parts.textArea.flushTextArea();
      const editor = this.el.editor;
      this.parts.dispatcher.select(tab, snapshot.selectionStart, snapshot.selectionEnd);
      editor.setSelectionRange(snapshot.selectionStart, snapshot.selectionEnd, snapshot.selectionDirection);
      editor.scrollTop = snapshot.scrollTop;
      this.parts.layout.setHorizontalScroll(snapshot.scrollLeft);
      if (snapshot.focusTarget === "input-line" && !this.parts.layout.wrapMode()) {
        editor.focus({ preventScroll: true });
        this.parts.caretLine.show(tab.text, snapshot.selectionStart, snapshot.selectionEnd);
        this.el.caretLineInput.focus({ preventScroll: true });
      } else if (snapshot.focusTarget === "editor") editor.focus({ preventScroll: true });
      this.parts.layout.syncLayers();
    };
    apply();
    setTimeout(apply, 0);
    requestAnimationFrame(() => {
      apply();
      requestAnimationFrame(apply);
    });
    setTimeout(apply, 180);
  }

  // --- View restore after window moves ------------------------------------------------

  scheduleViewRestore(delay = 180): void {
    const parts = this.parts;
    const tab = parts.host.activeTab();
    if (!tab || parts.input.composing) return;
    if (!(editorFocused(parts.el) || this.focusWasInEditor)) return;
    const selection = editorFocused(parts.el) ? this.parts.caretLine.currentSelection() : null;
    this.restore = {
      tabId: tab.id,
      selectionStart: selection?.start ?? this.restore?.selectionStart ?? tab.selectionStart,
      selectionEnd: selection?.end ?? this.restore?.selectionEnd ?? tab.selectionEnd,
      direction: selection?.direction ?? this.restore?.direction ?? "forward",
      scrollTop: this.el.editor.scrollTop,
      scrollLeft: parts.layout.horizontalScrollLeft(),
    };
    this.armRestore(delay);
  }

  private armRestore(delay: number): void {
    if (this.restoreTimer !== null) clearTimeout(this.restoreTimer);
    this.restoreTimer = setTimeout(() => {
      this.restoreTimer = null;
      this.runRestore();
    }, delay);
  }

  resumeViewRestore(): void {
    if (this.restore) this.armRestore(0);
  }

  viewRestorePending(): boolean {
    return this.restore !== null;
  }

  cancelViewRestore(): void {
    if (this.restoreTimer !== null) clearTimeout(this.restoreTimer);
    this.restoreTimer = null;
    this.restore = null;
  }

  private runRestore(): void {
    const parts = this.parts;
    const snapshot = this.restore;
    if (!snapshot || parts.input.composing) return;
    const tab = parts.host.activeTab();
    if (!tab || tab.id !== snapshot.tabId) {
      this.restore = null;
      return;
    }
    if (!document.hasFocus()) return;
    if (!(editorFocused(parts.el) || this.focusWasInEditor)) {
      this.restore = null;
      return;
    }
    const editor = this.el.editor;
    parts.textArea.flushTextArea();
    parts.dispatcher.select(tab, snapshot.selectionStart, snapshot.selectionEnd);
    editor.setSelectionRange(snapshot.selectionStart, snapshot.selectionEnd, snapshot.direction);
    parts.painter.suspendPendingRenders();
    (document.activeElement as HTMLElement | null)?.blur?.();
    this.parts.caretLine.hide();
    requestAnimationFrame(() => {
      if (this.restore !== snapshot || parts.host.activeTab() !== tab || !document.hasFocus()) {
        // A newer snapshot or a tab change took over; the cancelled renders still have to run.
        parts.painter.rearmSuspendedRenders();
        return;
      }
      editor.setSelectionRange(snapshot.selectionStart, snapshot.selectionEnd, snapshot.direction);
      editor.scrollTop = snapshot.scrollTop;
      parts.layout.setHorizontalScroll(snapshot.scrollLeft);
      parts.layout.applyWrapWidth();
      parts.layout.syncLayers();
      editor.focus({ preventScroll: true });
      this.parts.caretLine.show(tab.text, snapshot.selectionStart, snapshot.selectionEnd);
      if (!this.el.caretLineInput.hidden && this.parts.caretLine.start !== null) {
        this.el.caretLineInput.setSelectionRange(snapshot.selectionStart - this.parts.caretLine.start, snapshot.selectionEnd - this.parts.caretLine.start, snapshot.direction);
      }
      editor.scrollTop = snapshot.scrollTop;
      parts.layout.syncLayers();
      this.restore = null;
      // The restore cancelled the render and caret-row timers; run them again so no row stays stale.
      parts.painter.rearmSuspendedRenders();
    });
  }
}
