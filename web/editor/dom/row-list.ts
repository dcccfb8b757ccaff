/// The rows of a layer (highlight layer, gutter, minimap), one element per
/// row, grouped in chunks of a few hundred rows so that changing one row
/// makes the engine lay out its chunk rather than walk every row.
/// Of a long document in the scroll mode, chunks away from the view are
/// made as empty blocks of their rows' height and keep their rows' markup;
/// their rows are made when one is asked for or the chunk comes into view.
/// Making every row's element costs most of a long document's first paint.

export const ROW_CHUNK = 64;
/// Rows either side of the view that are drawn in full and made (the rest of a long document waits).
export const ROWS_NEAR_VIEW = 80;
/// Documents of more rows than this leave the rows away from the view unmade.
export const UNMADE_FROM_ROWS = 2_400;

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
function chunkHtml(rows: string[], counter: string | undefined, made: (chunk: number) => boolean = () => true): string {
  let html = "";
  for (let i = 0; i < rows.length; i += ROW_CHUNK) {
    const part = rows.slice(i, i + ROW_CHUNK);
    const reset = counter ? `; counter-reset: ${counter} ${i}` : "";
    const whole = made(i / ROW_CHUNK);
    html += `<div class="row-chunk${whole ? "" : " is-unmade"}" style="--chunk-rows: ${part.length}${reset}">` + (whole ? part.join("") : "") + "</div>";
  }
  return html;
}

/// Markup of the rows of chunks not made yet.
const unmade = new WeakMap<Element, string[]>();

function chunkRows(chunk: Element): number {
  return unmade.get(chunk)?.length ?? chunk.childElementCount;
}

function countRows(chunk: HTMLElement): void {
  chunk.style.setProperty("--chunk-rows", String(chunk.childElementCount));
}

export interface DetachedRows {
  fragment: DocumentFragment;
  rows: HTMLElement[];
  deferred: boolean;
  made: Set<HTMLElement> | null;
}

export class RowList {
  private rows: HTMLElement[] = [];

  private readonly counter: string | undefined;

  /// Of a list that leaves rows away from the view unmade, its chunks that
  /// hold their rows (null when every row is made).
  private madeChunks: Set<HTMLElement> | null = null;

  constructor(readonly container: HTMLElement) {
    this.counter = container.dataset.rowCounter;
  }

  get length(): number {
    return this.rows.length;
  }

  /// Row n (from 1).
  get(row: number): HTMLElement | undefined {
    const element = this.rows[row - 1];
    if (element && unmade.has(element)) {
      this.make(element, row - 1);
      return this.rows[row - 1];
    }
    return element;
  }

  /// Makes the rows of the chunks holding rows first..last.
  make(first: number, last: number): void;
  make(chunk: HTMLElement, index: number): void;
  make(a: number | HTMLElement, b: number): void {
    if (typeof a === "number") {
      const to = Math.min(this.rows.length, b);
      for (let i = Math.max(0, a - 1); i < to; i++) {
        const element = this.rows[i];
        if (unmade.has(element)) this.make(element, i);
      }
      return;
    }
    const markup = unmade.get(a);
    if (!markup) return;
    let index = b;
    while (index > 0 && this.rows[index - 1] === a) index--;
    unmade.delete(a);
    this.madeChunks?.add(a);
    a.classList.remove("is-unmade");
    a.innerHTML = markup.join("");
    for (const child of Array.from(a.children) as HTMLElement[]) this.rows[index++] = child;
  }

  /// The row number of a row element, or 0.
  indexOf(element: Element): number {
    return this.rows.indexOf(element as HTMLElement) + 1;
  }

  /// Some rows are plain text waiting to be drawn in full (the highlight layer).
  hasDeferredRows = false;

  /// Replaces every row by the given rows' markup. With `shown` (the scroll
  /// mode), a long document's chunks away from those rows are left unmade.
  setRows(rows: string[], deferred = false, shown?: { first: number; last: number }): void {
    this.hasDeferredRows = deferred;
    if (!shown || rows.length <= UNMADE_FROM_ROWS) {
      this.madeChunks = null;
      this.container.innerHTML = chunkHtml(rows, this.counter);
      this.rows = Array.from(this.container.querySelectorAll<HTMLElement>(":scope > .row-chunk > *"));
      return;
    }
    const parts: string[][] = [];
    for (let i = 0; i < rows.length; i += ROW_CHUNK) parts.push(rows.slice(i, i + ROW_CHUNK));
    const made = (k: number) => k * ROW_CHUNK < shown.last && (k + 1) * ROW_CHUNK >= shown.first;
    this.container.innerHTML = chunkHtml(rows, this.counter, made);
    this.rows = new Array(rows.length);
    this.madeChunks = new Set();
    let index = 0;
    let k = 0;
    for (let chunk = this.container.firstElementChild as HTMLElement | null; chunk; chunk = chunk.nextElementSibling as HTMLElement | null, k++) {
      if (made(k)) {
        this.madeChunks.add(chunk);
        for (const child of Array.from(chunk.children) as HTMLElement[]) this.rows[index++] = child;
        continue;
      }
      unmade.set(chunk, parts[k]);
      for (let n = 0; n < parts[k].length; n++) this.rows[index++] = chunk;
    }
  }

  /// Unmakes chunks made earlier that lie wholly outside rows first..last
  /// (in a list that leaves rows away from the view unmade), farthest first,
  /// until at most `keptAway` rows stay made outside them: their rows go back
  /// to markup, as chunks never made, so the rows every view on the way has
  /// made do not pile up in the page; a few places visited last stay made,
  /// so a jump back to one does not make its rows again.
  unmakeAway(first: number, last: number, keptAway: number): void {
    const made = this.madeChunks;
    if (!made || made.size * ROW_CHUNK <= last - first + 1 + 2 * ROW_CHUNK + keptAway) return;
    const away: { chunk: HTMLElement; index: number; count: number; distance: number }[] = [];
    let awayRows = 0;
    const kept = new Set<HTMLElement>();
    let index = 0;
    for (let chunk = this.container.firstElementChild as HTMLElement | null; chunk; chunk = chunk.nextElementSibling as HTMLElement | null) {
      const count = chunkRows(chunk);
      if (made.has(chunk)) {
        kept.add(chunk);
        if (index + count < first || index + 1 > last) {
          away.push({ chunk, index, count, distance: index + 1 > last ? index + 1 - last : first - index - count });
          awayRows += count;
        }
      }
      index += count;
    }
    away.sort((a, b) => b.distance - a.distance);
    for (const { chunk, index: at, count } of away) {
      if (awayRows <= keptAway) break;
      this.unmake(chunk, at);
      kept.delete(chunk);
      awayRows -= count;
    }
    this.madeChunks = kept;
  }

  private unmake(chunk: HTMLElement, index: number): void {
    const children = Array.from(chunk.children) as HTMLElement[];
    unmade.set(chunk, children.map((row) => row.outerHTML));
    chunk.replaceChildren();
    chunk.classList.add("is-unmade");
    chunk.style.setProperty("--chunk-rows", String(children.length));
    for (let n = 0; n < children.length; n++) this.rows[index + n] = chunk;
  }

  /// Takes a class off every row, made or not.
  dropClass(name: string): void {
    for (const element of Array.from(this.container.querySelectorAll(`.${name}`))) element.classList.remove(name);
    const pattern = new RegExp(`\\s${name}(?=[\\s"])`, "g");
    for (const element of new Set(this.rows)) {
      const markup = unmade.get(element);
      if (markup) for (let i = 0; i < markup.length; i++) markup[i] = markup[i].replace(pattern, "");
    }
  }

  clear(): void {
    this.hasDeferredRows = false;
    this.madeChunks = null;
    this.container.replaceChildren();
    this.rows = [];
  }

  /// Replaces `removed` rows from `startRow` on by the given rows.
  splice(startRow: number, removed: number, rows: string[]): void {
    this.make(startRow - 1, startRow + removed);
    if (startRow > this.rows.length) this.make(this.rows.length, this.rows.length);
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
    for (let previous = at?.previousElementSibling; previous; previous = previous.previousElementSibling) before += chunkRows(previous);
    for (; at; at = at.nextElementSibling) {
      const reset = `${this.counter} ${before}`;
      const style = (at as HTMLElement).style;
      if (style.counterReset !== reset) style.counterReset = reset;
      before += chunkRows(at);
    }
  }

  private newChunk(after: HTMLElement | null): HTMLElement {
    const chunk = document.createElement("div");
    chunk.className = "row-chunk";
    this.madeChunks?.add(chunk);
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
    const made = this.madeChunks;
    this.rows = [];
    this.hasDeferredRows = false;
    this.madeChunks = null;
    return { fragment, rows, deferred, made };
  }

  /// Puts detached rows back.
  attach(detached: DetachedRows): void {
    this.container.replaceChildren(detached.fragment);
    this.rows = detached.rows;
    this.hasDeferredRows = detached.deferred;
    this.madeChunks = detached.made;
  }
}
