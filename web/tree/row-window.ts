/// A scroll box that holds a long list of fixed-height rows but builds only
/// the rows in view (and a margin around them): the box's style sheet puts
/// space above and below them (`--tree-space-above`, `--tree-space-below`)
/// for the rest, so the scroll bar measures the whole list.
import { TREE_PAD_BOTTOM_PX, TREE_PAD_TOP_PX, TREE_ROW_PX, rowSlice, scrollToShowRow, type TreeRow } from "./tree-rows.ts";

export class RowWindow {
  private rows: readonly TreeRow[] = [];
  private start = 0;
  private end = 0;

  constructor(
    private readonly box: HTMLElement,
    private readonly build: (row: TreeRow) => HTMLElement,
  ) {
    box.addEventListener("scroll", () => this.fill(false));
    // A box shown after being hidden, or resized, gets the rows it now has room for.
    new ResizeObserver(() => this.fill(false)).observe(box);
  }

  get list(): readonly TreeRow[] {
    return this.rows;
  }

  /// Puts a new list in place, built again from scratch.
  show(rows: readonly TreeRow[]): void {
    // A row that has the focus keeps it when it is built again (a folder reloaded meanwhile).
    const active = document.activeElement;
    const focused = active instanceof HTMLElement && this.box.contains(active) ? active.dataset.path : undefined;
    this.rows = rows;
    this.box.dataset.rowCount = String(rows.length);
    this.fill(true);
    if (focused === undefined || this.box.contains(document.activeElement)) return;
    for (const child of this.box.children) {
      if (child instanceof HTMLElement && child.dataset.path === focused) {
        child.focus({ preventScroll: true });
        break;
      }
    }
  }

  /// Scrolls the row at the index into view (nearest edge) and returns its element.
  reveal(index: number): HTMLElement | null {
    if (index < 0 || index >= this.rows.length) return null;
    this.box.scrollTop = scrollToShowRow(index, this.box.scrollTop, this.viewport());
    this.fill(false);
    return (this.box.children[index - this.start] as HTMLElement | undefined) ?? null;
  }

  /// A hidden box (no height yet) builds as many rows as the window could show.
  private viewport(): number {
    return this.box.clientHeight || window.innerHeight;
  }

  /// Builds the slice in view. On a scroll the rows still in view stay as
  /// they are (a focused row keeps its focus); only those leaving are removed
  /// and those coming in built.
  private fill(rebuild: boolean): void {
    const total = this.rows.length;
    const viewport = this.viewport();
    // A list that just got shorter: the box is about to scroll back to its new end.
    const content = TREE_PAD_TOP_PX + total * TREE_ROW_PX + TREE_PAD_BOTTOM_PX;
    const scrollTop = Math.min(this.box.scrollTop, Math.max(0, content - viewport));
    const { start, end } = rowSlice(scrollTop, viewport, total);
    if (!rebuild && start === this.start && end === this.end) return;
    const overlaps = !rebuild && start < this.end && end > this.start && this.box.children.length === this.end - this.start;
    if (overlaps) {
      for (let index = this.start; index < start; index++) this.box.firstElementChild?.remove();
      for (let index = end; index < this.end; index++) this.box.lastElementChild?.remove();
      this.box.prepend(this.built(start, Math.min(this.start, end)));
      this.box.append(this.built(Math.max(this.end, start), end));
    } else this.box.replaceChildren(this.built(start, end));
    this.start = start;
    this.end = end;
    this.box.style.setProperty("--tree-space-above", `${start * TREE_ROW_PX}px`);
    this.box.style.setProperty("--tree-space-below", `${(total - end) * TREE_ROW_PX}px`);
  }

  private built(from: number, to: number): DocumentFragment {
    const fragment = document.createDocumentFragment();
    for (let index = from; index < to; index++) fragment.append(this.build(this.rows[index]));
    return fragment;
  }
}
