/// The colour swatches of one rendered row, as the row builder's decorations.
import type { Segment } from "../colouring.ts";
import type { Decoration } from "../decorations.ts";
import { ROW_DETAIL_LIMIT } from "../row-html.ts";
import { colorSwatches, type Rgba } from "./color-literals.ts";

/// Past the row builder's detail limit a row is drawn plain: only a literal
/// that starts before it (and may run this far past it) can show.
const SCAN_LIMIT = ROW_DETAIL_LIMIT + 64;

/// Whether the row's character at `offset` was coloured as an id selector.
function insideSelectorId(segments: readonly Segment[], offset: number): boolean {
  let at = 0;
  for (const segment of segments) {
    const end = at + segment.text.length;
    if (offset < end) return segment.tokens.some((token) => token.className.split(" ").includes("hljs-selector-id"));
    at = end;
  }
  return false;
}

/// The swatches of a row in document offsets, leaving out literals the
/// colouring took for id selectors (`#fff {` in a style sheet).
export function rowSwatches(rowText: string, rowStart: number, segments: readonly Segment[], background: Rgba): Decoration[] {
  const swatches = colorSwatches(rowText.length > SCAN_LIMIT ? rowText.slice(0, SCAN_LIMIT) : rowText, background);
  const decorations: Decoration[] = [];
  for (const swatch of swatches) {
    if (insideSelectorId(segments, swatch.start + 1)) continue;
    decorations.push({ start: rowStart + swatch.start, end: rowStart + swatch.end, className: swatch.className, style: swatch.style });
  }
  return decorations;
}
