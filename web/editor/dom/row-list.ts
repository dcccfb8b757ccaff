/// The rows of a layer (highlight layer, gutter, minimap), one element per
/// row, grouped in chunks of a few hundred rows so that changing one row
/// makes the engine lay out its chunk rather than walk every row.

export const ROW_CHUNK = 64;

const lists = new WeakMap<HTMLElement, RowList>();

/// The row list of a layer element.
export function rowsOf(container: HTMLElement): RowList {
  let list = lists.get(container);
  if (!list) lists.set(container, (list = new RowList(container)));
  return list;
}

// Each chunk carries its row count, from which the style sheet sizes a chunk
// the engine skips while it is off screen. A numbered layer (the gutter, whose
// container names its counter in `data-row-counter`) starts the counter anew
// in each chunk at the rows before it: one counter through the whole gutter
// costs seconds on a long document and keeps the engine from skipping chunks.
function chunkHtml(rows: string[], counter: string | undefined): string {
  let html = "";
  for (let i = 0; i < rows.length; i += ROW_CHUNK) {
    const part = rows.slice(i, i + ROW_CHUNK);
    const reset = counter ? `; counter-reset: ${counter} ${i}` : "";
    html += `<div class="row-chunk" style="--chunk-rows: ${part.length}${reset}">` + part.join("") + "</div>";
  }
  return html;
}

function countRows(chunk: HTMLElement): void {
  chunk.style.setProperty("--chunk-rows", String(chunk.childElementCount));
}

export interface DetachedRows {
  fragment: DocumentFragment;
  rows: HTMLElement[];
  deferred: boolean;
}

export class RowList {
  private rows: HTMLElement[] = [];

  private readonly counter: string | undefined;

  constructor(readonly container: HTMLElement) {
    this.counter = container.dataset.rowCounter;
  }

  get length(): number {
    return this.rows.length;
  }

  /// Row n (from 1).
  get(row: number): HTMLElement | undefined {
    return this.rows[row - 1];
  }

  /// The row number of a row element, or 0.
  indexOf(element: Element): number {
    return this.rows.indexOf(element as HTMLElement) + 1;
  }

  /// Some rows are plain text waiting to be drawn in full (the highlight layer).
  hasDeferredRows = false;

  /// Replaces every row by the given rows' markup.
  setRows(rows: string[], deferred = false): void {
    this.hasDeferredRows = deferred;
    this.container.innerHTML = chunkHtml(rows, this.counter);
    this.rows = Array.from(this.container.querySelectorAll<HTMLElement>(":scope > .row-chunk > *"));
  }

  /// Plain text instead of rows (light mode).
  setText(text: string): void {
    this.hasDeferredRows = false;
    this.container.textContent = text;
    this.rows = [];
  }

  clear(): void {
    this.hasDeferredRows = false;
    this.container.replaceChildren();
    this.rows = [];
  }

  /// Replaces `removed` rows from `startRow` on by the given rows.
  splice(startRow: number, removed: number, rows: string[]): void {
    const template = document.createElement("template");
    template.innerHTML = rows.join("");
    const added = Array.from(template.content.children) as HTMLElement[];
    const index = startRow - 1;
    const anchor = this.rows[index] ?? null;
    let chunk: HTMLElement;
    if (anchor) {
      chunk = anchor.parentElement as HTMLElement;
      chunk.insertBefore(template.content, anchor);
    } else {
      const last = this.rows[this.rows.length - 1];
      chunk = (last?.parentElement as HTMLElement | undefined) ?? this.newChunk(null);
      chunk.append(template.content);
    }
    for (let k = 0; k < removed; k++) {
      const victim = this.rows[index + k];
      if (!victim) break;
      const parent = victim.parentElement as HTMLElement | null;
      victim.remove();
      if (parent && parent !== chunk) {
        if (parent.childElementCount === 0) parent.remove();
        else countRows(parent);
      }
    }
    this.rows = this.rows.slice(0, index).concat(added, this.rows.slice(index + removed));
    if (chunk.childElementCount === 0) chunk.remove();
    else if (chunk.childElementCount > 2 * ROW_CHUNK) this.split(chunk);
    else countRows(chunk);
    if (this.counter) this.renumber(this.rows[Math.max(0, index - 1)]?.parentElement ?? null);
  }

  /// Restarts the counter of each chunk from `chunk` on (or from the first) at the rows before it.
  private renumber(chunk: Element | null): void {
    let at = chunk && chunk.parentElement === this.container ? chunk : this.container.firstElementChild;
    let before = 0;
    for (let previous = at?.previousElementSibling; previous; previous = previous.previousElementSibling) before += previous.childElementCount;
    for (; at; at = at.nextElementSibling) {
      const reset = `${this.counter} ${before}`;
      const style = (at as HTMLElement).style;
      if (style.counterReset !== reset) style.counterReset = reset;
      before += at.childElementCount;
    }
  }

  private newChunk(after: HTMLElement | null): HTMLElement {
    const chunk = document.createElement("div");
    chunk.className = "row-chunk";
    if (after) after.after(chunk);
    else this.container.append(chunk);
    return chunk;
  }

  /// Splits an overfull chunk into chunks of ROW_CHUNK rows, moving each row once.
  private split(chunk: HTMLElement): void {
    const children = Array.from(chunk.children);
    let after = chunk;
    for (let i = ROW_CHUNK; i < children.length; i += ROW_CHUNK) {
      const next = this.newChunk(after);
      next.append(...children.slice(i, i + ROW_CHUNK));
      countRows(next);
      after = next;
    }
    countRows(chunk);
  }

  /// Moves the rows out of the page (kept for a later visit).
  detach(): DetachedRows {
    const fragment = document.createDocumentFragment();
    const range = document.createRange();
    range.selectNodeContents(this.container);
    fragment.append(range.extractContents());
    const rows = this.rows;
    const deferred = this.hasDeferredRows;
    this.rows = [];
    this.hasDeferredRows = false;
    return { fragment, rows, deferred };
  }

  /// Puts detached rows back.
  attach(detached: DetachedRows): void {
    this.container.replaceChildren(detached.fragment);
    this.rows = detached.rows;
    this.hasDeferredRows = detached.deferred;
  }
}
