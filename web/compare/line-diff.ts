/// Line differences of two texts and the rows of the compare view: a longest
/// common subsequence table of one Int32Array while the two line counts
/// allow it, a pairing of lines by index above that.

/// The largest table built: (n + 1) x (m + 1) cells of 4 bytes, 24 MB.
export const MAX_TABLE_CELLS = 6_000_000;

export type LineOperationType = "equal" | "delete" | "insert";

export interface LineOperation {
  type: LineOperationType;
  text: string;
  leftLine: number | null;
  rightLine: number | null;
}

export type CompareSideKind = "equal" | "change" | "delete" | "insert" | "empty";

export interface CompareSide {
  lineNumber: number | null;
  text: string;
  kind: CompareSideKind;
}

export interface CompareRow {
  kind: "equal" | "change" | "delete" | "insert";
  left: CompareSide;
  right: CompareSide;
}

export interface CompareSummary {
  added: number;
  removed: number;
  changed: number;
}

/// Lines split at every LF: k line feeds give k + 1 lines.
export function splitLines(text: string): string[] {
  return text.split("\n");
}

function pairByIndex(left: readonly string[], right: readonly string[]): LineOperation[] {
  const operations: LineOperation[] = [];
  const count = Math.max(left.length, right.length);
  for (let i = 0; i < count; i++) {
    const hasLeft = i < left.length;
    const hasRight = i < right.length;
    if (hasLeft && hasRight && left[i] === right[i]) {
      operations.push({ type: "equal", text: left[i], leftLine: i + 1, rightLine: i + 1 });
      continue;
    }
    if (hasLeft) operations.push({ type: "delete", text: left[i], leftLine: i + 1, rightLine: null });
    if (hasRight) operations.push({ type: "insert", text: right[i], leftLine: null, rightLine: i + 1 });
  }
  return operations;
}

/// The line operations turning the left text into the right one, in order.
export function diffLines(leftText: string, rightText: string): LineOperation[] {
  const left = splitLines(leftText);
  const right = splitLines(rightText);
  const n = left.length;
  const m = right.length;
  if ((n + 1) * (m + 1) > MAX_TABLE_CELLS) return pairByIndex(left, right);

  // Equal lines get equal numbers, so the table compares integers.
  const ids = new Map<string, number>();
  const number = (lines: readonly string[]) => {
    const out = new Int32Array(lines.length);
    for (let k = 0; k < lines.length; k++) {
      let id = ids.get(lines[k]);
      if (id === undefined) ids.set(lines[k], (id = ids.size));
      out[k] = id;
    }
    return out;
  };
  const leftIds = number(left);
  const rightIds = number(right);

  // table[i * width + j]: the longest common subsequence of left[i..] and right[j..].
  const width = m + 1;
  const table = new Int32Array((n + 1) * width);
  for (let i = n - 1; i >= 0; i--) {
    const row = i * width;
    const below = row + width;
    const line = leftIds[i];
    for (let j = m - 1; j >= 0; j--) {
      if (line === rightIds[j]) table[row + j] = table[below + j + 1] + 1;
      else {
        const down = table[below + j];
        const across = table[row + j + 1];
        table[row + j] = down >= across ? down : across;
      }
    }
  }

  const operations: LineOperation[] = [];
  let i = 0;
  let j = 0;
  while (i < n && j < m) {
    if (leftIds[i] === rightIds[j]) {
      operations.push({ type: "equal", text: left[i], leftLine: i + 1, rightLine: j + 1 });
      i++;
      j++;
    } else if (table[(i + 1) * width + j] >= table[i * width + j + 1]) {
      operations.push({ type: "delete", text: left[i], leftLine: i + 1, rightLine: null });
      i++;
    } else {
      operations.push({ type: "insert", text: right[j], leftLine: null, rightLine: j + 1 });
      j++;
    }
  }
  for (; i < n; i++) operations.push({ type: "delete", text: left[i], leftLine: i + 1, rightLine: null });
  for (; j < m; j++) operations.push({ type: "insert", text: right[j], leftLine: null, rightLine: j + 1 });
  return operations;
}

const EMPTY_SIDE: CompareSide = Object.freeze({ lineNumber: null, text: "", kind: "empty" }) as CompareSide;

/// The rows both panes show and the counts of the summary. A run of deletes
/// followed by a run of inserts is paired into change rows as far as both
/// reach; the rest stand as delete or insert rows.
export function buildCompareRows(leftText: string, rightText: string): { rows: CompareRow[]; summary: CompareSummary } {
  return compareRowsOf(diffLines(leftText, rightText));
}

/// The rows and counts of a list of line operations (see `buildCompareRows`).
export function compareRowsOf(operations: readonly LineOperation[]): { rows: CompareRow[]; summary: CompareSummary } {
  const rows: CompareRow[] = [];
  const summary: CompareSummary = { added: 0, removed: 0, changed: 0 };
  let index = 0;
  while (index < operations.length) {
    const operation = operations[index];
    if (operation.type === "equal") {
      rows.push({
        kind: "equal",
        left: { lineNumber: operation.leftLine, text: operation.text, kind: "equal" },
        right: { lineNumber: operation.rightLine, text: operation.text, kind: "equal" },
      });
      index++;
      continue;
    }
    const deleteStart = index;
    while (index < operations.length && operations[index].type === "delete") index++;
    const insertStart = index;
    while (index < operations.length && operations[index].type === "insert") index++;
    const deletes = insertStart - deleteStart;
    const inserts = index - insertStart;
    const paired = Math.min(deletes, inserts);
    for (let k = 0; k < paired; k++) {
      const removed = operations[deleteStart + k];
      const added = operations[insertStart + k];
      rows.push({
        kind: "change",
        left: { lineNumber: removed.leftLine, text: removed.text, kind: "change" },
        right: { lineNumber: added.rightLine, text: added.text, kind: "change" },
      });
    }
    for (let k = paired; k < deletes; k++) {
      const removed = operations[deleteStart + k];
      rows.push({ kind: "delete", left: { lineNumber: removed.leftLine, text: removed.text, kind: "delete" }, right: EMPTY_SIDE });
    }
    for (let k = paired; k < inserts; k++) {
      const added = operations[insertStart + k];
      rows.push({ kind: "insert", left: EMPTY_SIDE, right: { lineNumber: added.rightLine, text: added.text, kind: "insert" } });
    }
    summary.changed += paired;
    summary.removed += deletes - paired;
    summary.added += inserts - paired;
  }
  return { rows, summary };
}

const ESCAPES: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

/// Text made safe for HTML: & < > " and ' escaped.
export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (character) => ESCAPES[character]);
}

/// The whole HTML of one pane, built at once: one `diff-line` per row.
export function paneHtml(rows: readonly CompareRow[], side: "left" | "right"): string {
  const parts: string[] = [];
  for (const row of rows) {
    const cell = row[side];
    const number = cell.lineNumber === null ? "" : String(cell.lineNumber);
    const code = cell.text === "" ? "\u00a0" : escapeHtml(cell.text);
    parts.push(`<div class="diff-line diff-${cell.kind}"><span class="diff-line-number">${number}</span><code>${code}</code></div>`);
  }
  return parts.join("");
}
