/// Scrolling of the two editing surfaces and the horizontal bar: the layers,
/// the caret-line editor and the tab record's scroll position follow.
import type { EditorParts } from "./parts.ts";

export class ScrollHandlers {
  constructor(private parts: Pick<EditorParts, "caretLine" | "el" | "host" | "layout" | "painter" | "views">) {}

  attach(): void {
    const { editor, caretLineInput, scrollbar } = this.parts.el;
    caretLineInput.addEventListener("scroll", () => this.lineScroll());
    caretLineInput.addEventListener("wheel", (e) => this.lineWheel(e), { passive: false });
    editor.addEventListener("scroll", () => this.editorScroll());
    editor.addEventListener("wheel", (e) => this.editorWheel(e), { passive: false });
    scrollbar.addEventListener("scroll", () => this.scrollbarScroll());
  }

  private tab() {
    return this.parts.host.activeTab();
  }

  private lineScroll(): void {
    this.parts.caretLine.alignHorizontally();
    this.parts.caretLine.drawSelectionSurface();
  }

  private lineWheel(event: WheelEvent): void {
    const parts = this.parts;
    event.preventDefault();
    parts.el.editor.scrollTop += event.deltaY;
    if (event.deltaX) parts.layout.setHorizontalScroll(parts.layout.horizontalScrollLeft() + event.deltaX);
    parts.layout.syncLayers();
    const tab = this.tab();
    if (tab) this.replaceCaretLine(tab.text);
  }

  /// Places the caret-line editor again after a scroll, keeping the selection
  /// made in it: the selection sync runs a frame later, so the tab record may
  /// not hold it yet.
  private replaceCaretLine(text: string): void {
    const line = this.parts.caretLine;
    if (line.start !== null && document.activeElement === this.parts.el.caretLineInput) line.commitSelection();
    line.show(text);
  }

  private editorScroll(): void {
    const parts = this.parts;
    const tab = this.tab();
    if (parts.views.entering || !tab) {
      parts.layout.syncLayers();
      return;
    }
    tab.scrollTop = parts.el.editor.scrollTop;
    tab.scrollLeft = parts.layout.horizontalScrollLeft();
    parts.host.saveSession();
    parts.layout.syncLayers();
    parts.painter.refreshSlicedRows(tab.text);
    if (parts.caretLine.start !== null && !parts.el.caretLineInput.hidden) this.replaceCaretLine(tab.text);
    parts.painter.scheduleTransientDecorations();
  }

  private editorWheel(event: WheelEvent): void {
    const parts = this.parts;
    if (parts.layout.wrapMode() || parts.el.scrollbar.hidden) return;
    if (event.deltaX !== 0 && Math.abs(event.deltaX) >= Math.abs(event.deltaY)) {
      event.preventDefault();
      parts.el.scrollbar.scrollLeft += event.deltaX;
    }
  }

  private scrollbarScroll(): void {
    const parts = this.parts;
    const tab = this.tab();
    const x = parts.el.scrollbar.scrollLeft;
    const editor = parts.el.editor;
    editor.scrollLeft = Math.min(x, Math.max(0, editor.scrollWidth - editor.clientWidth));
    if (tab) {
      tab.scrollLeft = x;
      parts.host.saveSession();
    }
    parts.layout.syncLayers();
    if (tab) parts.painter.refreshSlicedRows(tab.text);
    if (tab && parts.caretLine.start !== null && !parts.el.caretLineInput.hidden) this.replaceCaretLine(tab.text);
  }
}
