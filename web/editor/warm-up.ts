/// The row painting's first run, on a small sample while the page is idle
/// after its start: the script engine compiles and first runs the colouring,
/// the syntax scan and the row markup there, so the first document opened
/// after a start does not pay that inside its open. Nothing of the page is
/// read or written; the sample's coloured rows stay in the colouring's cache.
import { colourRow } from "./colouring.ts";
import { distributeToRows } from "./decorations.ts";
import { buildRowHtml, guideWidths, indentGuideHtml } from "./row-html.ts";
import { syntaxBoundaries, syntaxScan, unmatchedIn } from "./syntax-scan.ts";

/// JavaScript with the tokens most rows hold: keywords, strings, numbers,
/// comments, a template, brackets and indentation.
const SAMPLE = [
  "/* A block comment",
  "   over two rows. */",
  "import { first, second } from \"./module.js\";",
  "export function step(value, factor = 2) {",
  "  const next = value * factor + 0x1f; // a row comment",
  "  if (next > 10 && !Number.isNaN(next)) return `item-${next}`;",
  "  for (let i = 0; i < 3; i++) {",
  "    console.log('row', i, [next, { key: true, other: null }]);",
  "  }",
  "  return class Item extends Base { static size = 1.5e3; };",
  "}",
  "",
].join("\n");

const SAMPLE_LANGUAGE = "javascript";

/// Colours and marks up every row of the sample as the painter does; gives
/// the rows' markup.
export function warmUpRowPainting(): string[] {
  const scan = syntaxScan(SAMPLE, SAMPLE_LANGUAGE);
  const rowTexts = SAMPLE.split("\n");
  const starts: number[] = [];
  let at = 0;
  for (const row of rowTexts) {
    starts.push(at);
    at += row.length + 1;
  }
  const decorations = syntaxBoundaries(scan).concat(unmatchedIn(scan, 0, SAMPLE.length).map((range) => ({ ...range, className: "unmatched-pair" })));
  const byRow = distributeToRows(decorations, starts, SAMPLE.length);
  const widths = guideWidths(rowTexts);
  return rowTexts.map((rowText, i) => {
    const segments = colourRow(rowText, starts[i], { language: SAMPLE_LANGUAGE, scan });
    return buildRowHtml(rowText, starts[i], byRow.get(i + 1) ?? [], segments) + indentGuideHtml(widths[i], 32);
  });
}
