/// One row's inner HTML for the highlight layer: the coloured segments with
/// the row's marks, its whitespace marks and its indent guide. Every piece
/// of document text is escaped here; only the page's own classes, checked
/// styles and inserted fragments become markup.
import type { Decoration } from "./decorations.ts";
import { styleText } from "./decorations.ts";
import type { Segment, TokenNode } from "./colouring.ts";
import { firstReached } from "./sorted-search.ts";

const ESCAPES: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

export function escapeHtml(text: string): string {
  return /[&<>"']/.test(text) ? text.replace(/[&<>"']/g, (c) => ESCAPES[c]) : text;
}

interface Mark {
  start: number;
  end: number;
  className: string;
  style: string;
  insertHtml?: string;
  order: number;
}

type Tag = Mark | TokenNode | { whitespace: string };

function openTag(tag: Tag): string {
  if ("whitespace" in tag) return `<span class="whitespace-marker ${tag.whitespace}">`;
  if ("order" in tag) return tag.style ? `<span class="${tag.className}" style="${escapeHtml(tag.style)}">` : `<span class="${tag.className}">`;
  return `<span class="${tag.className}">`;
}

/// Indentation width in cells: leading spaces count 1, tabs to the next multiple of 4.
export function indentWidth(row: string): number {
  let width = 0;
  for (let i = 0; i < row.length; i++) {
    const c = row.charCodeAt(i);
    if (c === 32) width++;
    else if (c === 9) width += 4 - (width % 4);
    else break;
  }
  return width;
}

export function isBlank(row: string): boolean {
  for (let i = 0; i < row.length; i++) {
    const c = row.charCodeAt(i);
    if (c !== 32 && c !== 9 && c !== 0x3000) return false;
  }
  return true;
}

/// The guide width of every row: a blank row takes the largest of its own
/// width and those of the nearest non-blank rows above and below.
export function guideWidths(rows: string[]): number[] {
  const widths = rows.map(indentWidth);
  const blank = rows.map(isBlank);
  const above: number[] = new Array(rows.length);
  let last = 0;
  let seen = false;
  for (let i = 0; i < rows.length; i++) {
    above[i] = seen ? last : 0;
    if (!blank[i]) {
      last = widths[i];
      seen = true;
    }
  }
  last = 0;
  seen = false;
  for (let i = rows.length - 1; i >= 0; i--) {
    const below = seen ? last : 0;
    if (!blank[i]) {
      last = widths[i];
      seen = true;
    } else widths[i] = Math.max(widths[i], above[i], below);
  }
  return widths;
}

/// The guide width of one row from its neighbours in the text.
export function guideWidthAt(rowTexts: (row: number) => string | null, row: number): number {
  const own = rowTexts(row) ?? "";
  if (!isBlank(own)) return indentWidth(own);
  let width = indentWidth(own);
  for (const step of [-1, 1]) {
    for (let r = row + step; ; r += step) {
      const text = rowTexts(r);
      if (text === null) break;
      if (!isBlank(text)) {
        width = Math.max(width, indentWidth(text));
        break;
      }
    }
  }
  return width;
}

export function indentGuideHtml(width: number, tabStopPx: number): string {
  const levels = Math.floor(width / 4);
  if (levels <= 0) return "";
  const step = tabStopPx.toFixed(3);
  return `<span class="indent-guide-layer" aria-hidden="true" style="--indent-guide-step: ${step}px; width: ${(tabStopPx * levels).toFixed(3)}px"></span>`;
}

/// Whether the character at `offset` lies in a token classed `hljs-selector-id`.
function insideSelectorId(segments: Segment[], segmentStarts: number[], offset: number): boolean {
  const low = Math.max(0, firstReached(1, segments.length, (i) => segmentStarts[i] > offset) - 1);
  const segment = segments[low];
  if (!segment || offset >= segmentStarts[low] + segment.text.length) return false;
  return segment.tokens.some((t) => t.className === "hljs-selector-id");
}

/// How much of a row gets colour, marks and whitespace marks; the rest of a
/// longer row (a minified file, say) is drawn as plain text, so the work and
/// the elements of one row stay bounded whatever its length.
export const ROW_DETAIL_LIMIT = 2_000;

/// Builds a row's inner HTML (without its indent guide).
export function buildRowHtml(
  rowText: string,
  rowStart: number,
  decorations: Decoration[],
  segments: Segment[],
  whitespaceMarks = true,
): string {
  // Offsets past `length` are the plain tail of a long row.
  const length = Math.min(rowText.length, ROW_DETAIL_LIMIT);
  const segmentStarts: number[] = [];
  let segmentAt = 0;
  for (const segment of segments) {
    segmentStarts.push(segmentAt);
    segmentAt += segment.text.length;
  }
  const marks: Mark[] = [];
  let order = 0;
  let trailing = rowText.length;
  while (trailing > 0) {
    const c = rowText.charCodeAt(trailing - 1);
    if (c !== 32 && c !== 9 && c !== 0x3000) break;
    trailing--;
  }
  if (trailing < length) marks.push({ start: trailing, end: length, className: "empty-whitespace", style: "", order: order++ });
  const tail = rowText.length > length ? escapeHtml(rowText.slice(length)) : "";
  for (const decoration of decorations) {
    if (decoration.insertHtml !== undefined) {
      const at = decoration.start - rowStart;
      if (at >= 0 && at <= length) marks.push({ start: at, end: at, className: decoration.className, style: "", insertHtml: decoration.insertHtml, order: order++ });
      continue;
    }
    const start = Math.max(0, decoration.start - rowStart);
    const end = Math.min(length, decoration.end - rowStart);
    if (end <= start) continue;
    if (decoration.className === "color-code" && insideSelectorId(segments, segmentStarts, start + 1)) continue;
    marks.push({ start, end, className: decoration.className, style: styleText(decoration.style), order: order++ });
  }
  const ranges = marks.filter((m) => m.insertHtml === undefined).sort((a, b) => a.start - b.start || b.end - a.end || a.order - b.order);
  const inserts = marks.filter((m) => m.insertHtml !== undefined).sort((a, b) => a.start - b.start || a.order - b.order);

  // Boundaries of the pieces: segment edges, mark edges, insertion points, whitespace runs.
  const cuts = new Set<number>([0, length]);
  for (const at of segmentStarts) if (at <= length) cuts.add(at);
  for (const mark of ranges) {
    cuts.add(mark.start);
    cuts.add(mark.end);
  }
  for (const insert of inserts) cuts.add(insert.start);
  if (whitespaceMarks) {
    for (let i = 0; i < length; i++) {
      const c = rowText.charCodeAt(i);
      if (c === 9) {
        cuts.add(i);
        cuts.add(i + 1);
      } else if (c === 32 && (i === 0 || rowText.charCodeAt(i - 1) !== 32)) {
        cuts.add(i);
        let end = i;
        while (end < length && rowText.charCodeAt(end) === 32) end++;
        cuts.add(end);
      }
    }
  }
  const points = [...cuts].sort((a, b) => a - b);
  let html = "";
  const stack: Tag[] = [];
  let segmentIndex = 0;
  let insertIndex = 0;
  let wsTag: { whitespace: string } | null = null;
  let wsEnd = -1;
  // The marks covering the current piece, in the order of `ranges`: a sweep
  // rather than a scan of every mark per piece, which is quadratic on a long
  // row with many marks.
  let nextRange = 0;
  let active: Mark[] = [];
  for (let p = 0; p < points.length; p++) {
    const start = points[p];
    while (insertIndex < inserts.length && inserts[insertIndex].start === start) {
      // Whitespace tags close before an insertion so it never sits inside a mark of a space.
      if (stack.length && "whitespace" in stack[stack.length - 1]) {
        stack.pop();
        html += "</span>";
        wsTag = null;
      }
      html += inserts[insertIndex++].insertHtml;
    }
    if (p === points.length - 1) break;
    const end = points[p + 1];
    if (end <= start) continue;
    while (segmentIndex + 1 < segments.length && segmentStarts[segmentIndex + 1] <= start) segmentIndex++;
    const tokens = segments.length ? segments[segmentIndex].tokens : [];
    while (nextRange < ranges.length && ranges[nextRange].start <= start) active.push(ranges[nextRange++]);
    if (active.some((mark) => mark.end < end)) active = active.filter((mark) => mark.end >= end);
    const wanted: Tag[] = [...active];
    for (const token of tokens) wanted.push(token);
    if (whitespaceMarks) {
      const c = rowText.charCodeAt(start);
      if (c === 9) {
        wsTag = { whitespace: "whitespace-tab" };
        wsEnd = end;
        wanted.push(wsTag);
      } else if (c === 32) {
        if (!wsTag || wsTag.whitespace !== "whitespace-spaces" || start >= wsEnd) {
          let runEnd = start;
          while (runEnd < length && rowText.charCodeAt(runEnd) === 32) runEnd++;
          wsTag = { whitespace: "whitespace-spaces" };
          wsEnd = runEnd;
        }
        wanted.push(wsTag);
      }
    }
    let common = 0;
    while (common < stack.length && common < wanted.length && stack[common] === wanted[common]) common++;
    while (stack.length > common) {
      stack.pop();
      html += "</span>";
    }
    for (let k = common; k < wanted.length; k++) {
      stack.push(wanted[k]);
      html += openTag(wanted[k]);
    }
    html += escapeHtml(rowText.slice(start, end));
  }
  while (stack.length) {
    stack.pop();
    html += "</span>";
  }
  html += tail;
  return html.length === 0 ? " " : html;
}
