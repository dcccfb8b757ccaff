/// The rows of a layer (highlight layer, gutter, minimap), one element per
/// row, grouped in chunks of a few hundred rows so that changing one row
/// makes the engine lay out its chunk rather than walk every row.

export const ROW_CHUNK = 256;

const lists = new WeakMap<HTMLElement, RowList>();

/// The row list of a layer element.
export function rowsOf(container: HTMLElement): RowList {
  let list = lists.get(container);
  if (!list) lists.set(container, (list = new RowList(container)));
  return list;
}

// Each chunk carries its row count, from which the style sheet sizes a chunk
// the engine skips while it is off screen.
function chunkHtml(rows: string[]): string {
  let html = "";
  for (let i = 0; i < rows.length; i += ROW_CHUNK) {
    const part = rows.slice(i, i + ROW_CHUNK);
    html += `<div class="row-chunk" style="--chunk-rows: ${part.length}">` + part.join("") + "</div>";
  }
  return html;
}

function countRows(chunk: HTMLElement): void {
  chunk.style.setProperty("--chunk-rows", String(chunk.childElementCount));
}

export interface DetachedRows {
  fragment: DocumentFragment;
  rows: HTMLElement[];
}

export class RowList {
  private rows: HTMLElement[] = [];

  constructor(readonly container: HTMLElement) {}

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

  /// Replaces every row by the given rows' markup.
  setRows(rows: string[]): void {
    this.container.innerHTML = chunkHtml(rows);
    this.rows = Array.from(this.container.querySelectorAll<HTMLElement>(":scope > .row-chunk > *"));
  }

  /// Plain text instead of rows (light mode).
  setText(text: string): void {
    this.container.textContent = text;
    this.rows = [];
  }

  clear(): void {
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
    this.rows = [];
    return { fragment, rows };
  }

  /// Puts detached rows back.
  attach(detached: DetachedRows): void {
    this.container.replaceChildren(detached.fragment);
    this.rows = detached.rows;
  }
}
