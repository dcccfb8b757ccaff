/// What the suggestion list offers at the caret: the closing tag of the
/// innermost open element after `</` in markup files, else fixed keywords of
/// the file's kind and words found near the caret. DOM-free.

import type { SuggestMode } from "../../shell/settings.ts";
import { holdsAt, sliceText } from "../text-change.ts";

export type SuggestionKind = "tag" | "keyword" | "word";

export interface Suggestion {
  label: string;
  insertText: string;
  replaceStart: number;
  replaceEnd: number;
  kind: SuggestionKind;
}

const CSS_KEYWORDS = [
  "align-items", "background", "background-color", "border", "border-radius", "bottom", "box-shadow", "color", "cursor",
  "display", "flex", "font-family", "font-size", "font-weight", "gap", "grid", "height", "justify-content", "left",
  "line-height", "margin", "max-height", "max-width", "min-height", "min-width", "opacity", "overflow", "padding",
  "position", "right", "text-align", "top", "transform", "transition", "width", "z-index",
];
const MARKUP_KEYWORDS = [
  "article", "button", "canvas", "class", "div", "footer", "form", "header", "href", "input", "label", "main", "script",
  "section", "span", "src", "style",
];
const SCRIPT_KEYWORDS = ["await", "const", "document", "export", "function", "import", "let", "querySelector", "return", "setTimeout", "window"];

const KEYWORDS_BY_EXTENSION = new Map<string, readonly string[]>([
  ...["css", "scss", "sass", "less", "styl"].map((e) => [e, CSS_KEYWORDS] as const),
  ...["html", "htm", "php", "phtml", "vue", "svelte", "astro", "xml", "svg"].map((e) => [e, MARKUP_KEYWORDS] as const),
  ...["js", "mjs", "cjs", "jsx", "ts", "mts", "cts", "tsx"].map((e) => [e, SCRIPT_KEYWORDS] as const),
]);

const TAG_FILES = new Set(["html", "htm", "php", "phtml", "vue", "svelte", "astro", "xml", "svg", "jsx", "tsx"]);
const VOID_ELEMENTS = new Set(["area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source", "track", "wbr"]);

/// The keywords of a file kind by its lower-cased extension (none without one).
export function keywordsFor(extension: string | null): readonly string[] {
  return (extension && KEYWORDS_BY_EXTENSION.get(extension)) || [];
}

/// Whether files of the extension complete closing tags.
export function isTagFile(extension: string | null): boolean {
  return extension !== null && TAG_FILES.has(extension);
}

export interface OpenElement {
  name: string;
  /// Offset of the `<` of its opening tag.
  openedAt: number;
}

/// The innermost element left open at the end of `text`, or null. PHP
/// blocks and comments are read as blanks first.
export function innermostOpenElement(text: string): OpenElement | null {
  const blanked = text
    .replace(/<\?(?:php|=)?[\s\S]*?(?:\?>|$)/g, (block) => " ".repeat(block.length))
    .replace(/<!--[\s\S]*?(?:-->|$)/g, (block) => " ".repeat(block.length));
  const open: OpenElement[] = [];
  const tag = /<(\/?)\s*([A-Za-z][A-Za-z0-9_:-]*)([^<>]*)>/g;
  for (let found = tag.exec(blanked); found; found = tag.exec(blanked)) {
    const name = found[2];
    const lower = name.toLowerCase();
    if (found[1]) {
      let at = open.length - 1;
      while (at >= 0 && open[at].name.toLowerCase() !== lower) at--;
      if (at >= 0) open.length = at;
      continue;
    }
    if (/\/\s*$/.test(found[3]) || VOID_ELEMENTS.has(lower)) continue;
    open.push({ name, openedAt: found.index });
  }
  return open.length ? open[open.length - 1] : null;
}

/// The closing tag of `element` written at the `<` at `at`: from the line's
/// start with the opener's indentation when only blanks precede `at` on its line.
export function closingTagEdit(text: string, at: number, element: OpenElement): { start: number; insert: string } {
  const lineStart = text.lastIndexOf("\n", at - 1) + 1;
  const closing = `</${element.name}>`;
  if (!/^[ \t]*$/.test(text.slice(lineStart, at))) return { start: at, insert: closing };
  const openerLine = text.lastIndexOf("\n", element.openedAt - 1) + 1;
  const indentation = /^[ \t]*/.exec(text.slice(openerLine, element.openedAt))![0];
  return { start: lineStart, insert: indentation + closing };
}

/// The edit of the auto mode when `/` is typed at the empty selection
/// `caret` (the `<` before it and the `/` become the closing tag), or null.
export function autoCloseTagEdit(text: string, caret: number, extension: string | null): { start: number; end: number; insert: string } | null {
  if (caret <= 0 || !holdsAt(text, caret - 1, "<") || !isTagFile(extension)) return null;
  const at = caret - 1;
  const element = innermostOpenElement(text.slice(0, at));
  if (!element) return null;
  const edit = closingTagEdit(text, at, element);
  return { start: edit.start, end: caret, insert: edit.insert };
}

const WINDOW = 40_000;
const WORD_CHARACTER = /[A-Za-z0-9_-]/;

function isWordCharacter(character: string | undefined): boolean {
  return character !== undefined && WORD_CHARACTER.test(character);
}

/// The typed word before the caret: from the first letter or `_` of the run of
/// word characters before it.
export function prefixAt(text: string, caret: number): { start: number; prefix: string } {
  let start = caret;
  while (start > 0 && isWordCharacter(text[start - 1])) start--;
  while (start < caret && !/[A-Za-z_]/.test(text[start])) start++;
  return { start, prefix: text.slice(start, caret) };
}

/// Words of at least three characters in the part of the text near the
/// caret that start with the prefix, each spelling once, at most 40.
export function documentWords(text: string, caret: number, prefix: string): string[] {
  const from = text.length <= WINDOW ? 0 : Math.max(0, Math.min(caret - WINDOW / 2, text.length - WINDOW));
  const scanned = text.length <= WINDOW ? text : text.slice(from, from + WINDOW);
  const lower = prefix.toLowerCase();
  const kept = new Set<string>();
  const word = /[A-Za-z_][A-Za-z0-9_-]{2,}/g;
  for (let found = word.exec(scanned); found && kept.size < 40; found = word.exec(scanned)) {
    const candidate = found[0];
    if (candidate.length > 64) continue;
    const folded = candidate.toLowerCase();
    if (folded === lower || !folded.startsWith(lower)) continue;
    kept.add(candidate);
  }
  return [...kept];
}

/// The items for the caret `caret` of a text (the selection is empty and one caret exists).
export function suggestionsAt(text: string, caret: number, extension: string | null, mode: SuggestMode): Suggestion[] {
  if (mode === "none") return [];
  if (isTagFile(extension) && caret >= 2 && holdsAt(text, caret - 2, "</")) {
    const at = caret - 2;
    const element = innermostOpenElement(text.slice(0, at));
    if (!element) return [];
    const edit = closingTagEdit(text, at, element);
    return [{ label: `</${element.name}>`, insertText: edit.insert, replaceStart: edit.start, replaceEnd: caret, kind: "tag" }];
  }
  // The words come from the part of the text near the caret, read as one slice
  // (see sliceText: a large document is then not copied whole to read it).
  const from = text.length <= WINDOW ? 0 : Math.max(0, Math.min(caret - WINDOW / 2, text.length - WINDOW));
  const near = from === 0 && text.length <= WINDOW ? text : sliceText(text, from, from + WINDOW);
  const at = caret - from;
  if (isWordCharacter(near[at])) return [];
  const found = prefixAt(near, at);
  const start = found.start + from;
  const prefix = found.prefix;
  if (prefix.length < 2) return [];
  const lower = prefix.toLowerCase();
  const keywordList = keywordsFor(extension);
  const keywords = keywordList.filter((k) => k.toLowerCase().startsWith(lower) && k.toLowerCase() !== lower).slice(0, 10);
  const listed = new Set(keywordList.map((k) => k.toLowerCase()));
  const words = documentWords(near, at, prefix).filter((w) => !listed.has(w.toLowerCase())).slice(0, 8);
  const item = (value: string, kind: SuggestionKind): Suggestion => ({ label: value, insertText: value, replaceStart: start, replaceEnd: caret, kind });
  return [...keywords.map((k) => item(k, "keyword")), ...words.map((w) => item(w, "word"))].slice(0, 12);
}

/// Whether an input of this type and data asks for suggestions (else it closes them).
export function requestsSuggestions(inputType: string, data: string | null): boolean {
  return inputType === "insertText" && data !== null && /^[A-Za-z0-9_\-/]$/.test(data);
}
