// The page of scan-keys.mjs: the kept syntax scan's work per key, alone.
import { SyntaxScanCache, rowsChangedByEdit, syntaxBoundaries, unmatchedIn } from "../../web/editor/syntax-scan.ts";
import { rowIndex, seedRowIndex } from "../../web/editor/rows.ts";
import { scanningLanguageFor } from "../../web/editor/language.ts";
import { noteTypedPieces } from "../../web/editor/text-change.ts";
import { TYPING_CONTENTS } from "./generate.mjs";

/// Types `keys` keys ("x", every fifth a Backspace) at the start of the first
/// row, of the middle row or of the last row, each as the caret-line editor
/// makes the new document (the rows before, the row, the rows after); times
/// the scan's update, the rows whose marks changed and the decorations of
/// the typed row. Returns the mean per key in ms.
window.scanKeys = (name, rows, where, keys) => {
  const content = TYPING_CONTENTS.find((c) => c.name === name);
  const language = scanningLanguageFor(content.extension);
  let text = content.rows(rows);
  const scans = new SyntaxScanCache();
  scans.scan(text, language);
  let at = where === "top" ? 0 : where === "end" ? text.lastIndexOf("\n") + 1 : text.indexOf("\n", text.length >> 1) + 1;
  let scanMs = 0;
  for (let i = 0; i < keys; i++) {
    const typed = i % 5 === 4 ? "" : "x";
    const start = typed ? at : at - 1;
    const split = rowIndex(text);
    const row = split.rowOf(at);
    const rowStart = split.rowStart(row);
    const rowEnd = split.rowEnd(row);
    const line = text.slice(rowStart, start) + typed + text.slice(at, rowEnd);
    const after = text.slice(0, rowStart) + line + text.slice(rowEnd);
    noteTypedPieces(after.length, [rowStart, rowStart + line.length]);
    const change = { beforeStart: start, beforeEnd: at, nextStart: start, nextEnd: start + typed.length, removedText: text.slice(start, at), insertedText: typed };
    seedRowIndex(text, after, change);
    const began = performance.now();
    const old = scans.scan(text, language);
    scans.update(text, after, change, language);
    const fresh = scans.scan(after, language);
    rowsChangedByEdit(text, after, change, old, fresh);
    syntaxBoundaries(fresh, rowStart, rowStart + line.length + 1);
    unmatchedIn(fresh, rowStart, rowStart + line.length + 1);
    scanMs += performance.now() - began;
    at = typed ? at + 1 : at - 1;
    text = after;
  }
  return { scan: scanMs / keys };
};
window.scanKeysReady = true;
