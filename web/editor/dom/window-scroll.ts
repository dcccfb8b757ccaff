/// The vertical scroll of a text area that holds a window of a document's
/// rows: the text area scrolls only within its window (its own bar hidden),
/// the rows outside it count one row pitch each, and a bar beside it scrolls
/// the whole document. The text area's `scrollTop` and `scrollHeight` are
/// given document terms by its holder through `top` and `height`; the bar and
/// the wheel scroll through them.
import type { WindowRows } from "../row-window.ts";
import type { WindowScrolling } from "./parts.ts";

const nativeScrollTop = Object.getOwnPropertyDescriptor(Element.prototype, "scrollTop")!;
const nativeScrollHeight = Object.getOwnPropertyDescriptor(Element.prototype, "scrollHeight")!;
/// The bar's own height is kept below what the engine lays out reliably; past it the bar moves in proportion.
const MAX_BAR_HEIGHT = 16_000_000;

export class WindowScroll implements WindowScrolling {
  private bar: HTMLElement;
  private barSizer: HTMLElement;
  private syncingBar = false;

  constructor(private area: HTMLTextAreaElement, private pitch: () => number) {
    this.bar = document.createElement("div");
    this.bar.className = "editor-window-scrollbar";
    this.bar.hidden = true;
    this.barSizer = document.createElement("div");
    this.bar.append(this.barSizer);
    area.after(this.bar);
    this.bar.addEventListener("scroll", () => this.barScrolled(), { passive: true });
    area.addEventListener("scroll", () => this.syncBar(), { passive: true });
    area.addEventListener("wheel", (event) => this.wheel(event), { passive: false });
  }

  /// Whether the text area scrolls within a window now.
  get held(): boolean {
    return !this.bar.hidden;
  }

  /// Gives the text area a window's scroll (the bar shown, its own hidden) or its own.
  hold(on: boolean): void {
    if (on === this.held) return;
    this.bar.hidden = !on;
    if (on) this.area.dataset.windowed = "true";
    else delete this.area.dataset.windowed;
  }

  /// Where the window's first row lies in the document's scroll range.
  windowTop(win: WindowRows): number {
    return (win.firstRow - 1) * this.pitch();
  }

  /// The document's scroll position.
  top(win: WindowRows): number {
    return this.windowTop(win) + (nativeScrollTop.get!.call(this.area) as number);
  }

  /// The document's scroll range: the text area's own and a row pitch for each row outside the window.
  height(win: WindowRows): number {
    return (nativeScrollHeight.get!.call(this.area) as number) + (win.firstRow - 1 + win.rows - win.lastRow) * this.pitch();
  }

  /// Scrolls the text area within the window to the document's position `top`.
  setTop(win: WindowRows, top: number): void {
    const before = nativeScrollTop.get!.call(this.area) as number;
    nativeScrollTop.set!.call(this.area, top - this.windowTop(win));
    this.syncBar();
    // Held rows moved under an unchanged scroll of the text area's own (a
    // jump from one far place to another) bring no scroll event, yet the view
    // shows other rows: the layers that follow the scroll are told.
    const moved = this.shownFirstRow !== null && this.shownFirstRow !== win.firstRow;
    this.shownFirstRow = win.firstRow;
    if (moved && nativeScrollTop.get!.call(this.area) === before) this.area.dispatchEvent(new Event("scroll"));
  }

  /// The first held row when the scroll was last set.
  private shownFirstRow: number | null = null;

  /// The document's rows a view scrolled to `top` shows.
  rowsInView(rows: number, top: number, paddingTop: number): { first: number; last: number } {
    const pitch = Math.max(1, this.pitch());
    const first = Math.max(1, Math.floor((top - paddingTop) / pitch) + 1);
    return { first, last: Math.min(rows, first + Math.ceil(this.area.clientHeight / pitch)) };
  }

  /// The bar shows the document's range and place (read through the text area's document terms).
  syncBar(): void {
    if (!this.held) return;
    const height = this.area.scrollHeight;
    const scale = Math.min(1, MAX_BAR_HEIGHT / Math.max(1, height));
    this.syncingBar = true;
    this.barSizer.style.height = `${Math.round(height * scale)}px`;
    this.bar.scrollTop = this.area.scrollTop * scale;
    this.syncingBar = false;
  }

  private barScrolled(): void {
    if (this.syncingBar || !this.held) return;
    const height = this.area.scrollHeight;
    const scale = Math.min(1, MAX_BAR_HEIGHT / Math.max(1, height));
    this.area.scrollTop = this.bar.scrollTop / scale;
  }

  private wheel(event: WheelEvent): void {
    if (!this.held || event.deltaY === 0 || event.ctrlKey) return;
    event.preventDefault();
    const step = event.deltaMode === WheelEvent.DOM_DELTA_LINE ? this.pitch() : event.deltaMode === WheelEvent.DOM_DELTA_PAGE ? this.area.clientHeight : 1;
    this.area.scrollTop = this.area.scrollTop + event.deltaY * step;
    if (event.deltaX) this.area.scrollLeft += event.deltaX * step;
  }
}
