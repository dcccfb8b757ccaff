/// The symbols of a document: functions, classes, types, constants,
/// selectors, tags and headings, found line by line by simple patterns
/// chosen by the file's extension (no parser). Every scanner reads its line
/// forward with the readers of `line-cursor.ts`, so its cost is linear in the
/// line whatever the line holds; the list is scanned again after edits.
import {
  charAfterSpaces,
  isDigit,
  isLetter,
  isSpace,
  isWordChar,
  nameEnd,
  oneOf,
  oneOfThenSpace,
  runEnd,
  skipSpaces,
  wordThenSpace,
} from "./line-cursor.ts";

export type SymbolKind = "function" | "method" | "class" | "type" | "constant" | "variable" | "selector" | "tag" | "section" | "module";

export interface DocumentSymbol {
  name: string;
  kind: SymbolKind;
  /// 1-based.
  line: number;
  detail?: string;
}

/// At most this many symbols are kept, the first in line order.
export const SYMBOL_LIMIT = 700;

interface Found {
  name: string;
  kind: SymbolKind;
  detail?: string;
}

type LineScanner = (line: string) => Found | null;

const TAG_EXTENSIONS = new Set(["html", "htm", "xml", "svg", "vue", "svelte", "astro", "php", "phtml"]);
const STYLE_EXTENSIONS = new Set(["css", "scss", "sass", "less", "styl"]);

// --- Markdown ---------------------------------------------------------------------

/// `#` to `######` at the line's first character, white space, then text.
function scanHeading(line: string): Found | null {
  const hashes = runEnd(line, 0, (c) => c === 35);
  if (hashes < 1 || hashes > 6 || hashes >= line.length || !isSpace(line.charCodeAt(hashes))) return null;
  return { name: line.slice(hashes).trim(), kind: "section", detail: line.slice(0, hashes) };
}

// --- Tags ---------------------------------------------------------------------------

const LANDMARK_TAGS = new Set(["html", "head", "body", "main", "header", "footer", "section", "article", "nav", "form"]);
const HEADING_TAGS = new Set(["h1", "h2", "h3", "h4", "h5", "h6"]);

function isTagNameChar(c: number): boolean {
  return isWordChar(c) || c === 58 || c === 45;
}

/// The first opening tag of a line: its name and its attribute text.
function firstOpeningTag(line: string): { name: string; attributes: string } | null {
  let from = 0;
  for (;;) {
    const open = line.indexOf("<", from);
    if (open < 0) return null;
    from = open + 1;
    if (!isLetter(line.charCodeAt(open + 1))) continue;
    const end = runEnd(line, open + 2, isTagNameChar);
    const name = line.slice(open + 1, end);
    if (line[end] === ">") return { name, attributes: "" };
    if (end < line.length && isSpace(line.charCodeAt(end))) {
      const close = line.indexOf(">", end);
      // No `>` after this tag means none after any later one either.
      if (close < 0) return null;
      return { name, attributes: line.slice(end, close) };
    }
  }
}

/// The quoted value of the attribute `name` (preceded by white space), or null.
function attributeValue(attributes: string, name: string): string | null {
  const lower = attributes.toLowerCase();
  // Where a quote is known to be missing from on: a failed search is never repeated.
  const missing: Record<string, number> = { '"': Infinity, "'": Infinity };
  let from = 1;
  for (;;) {
    const at = lower.indexOf(name, from);
    if (at < 0) return null;
    from = at + 1;
    if (!isSpace(lower.charCodeAt(at - 1))) continue;
    const equals = charAfterSpaces(lower, at + name.length, "=");
    if (equals < 0) continue;
    const quoteAt = skipSpaces(lower, equals);
    const quote = lower[quoteAt];
    if (quote !== '"' && quote !== "'") continue;
    if (quoteAt + 1 >= missing[quote]) continue;
    const close = attributes.indexOf(quote, quoteAt + 1);
    if (close < 0) {
      missing[quote] = quoteAt + 1;
      continue;
    }
    const value = attributes.slice(quoteAt + 1, close);
    if (value.length > 0 && !value.includes(quote === '"' ? "'" : '"')) return value;
  }
}

/// The first opening tag's id as a selector, else a landmark's first class,
/// else the landmark itself or a heading level.
function scanTag(line: string): Found | null {
  if (line.trimStart().startsWith("</")) return null;
  const tag = firstOpeningTag(line);
  if (!tag) return null;
  const detail = `<${tag.name}>`;
  const lowerName = tag.name.toLowerCase();
  const id = attributeValue(tag.attributes, "id");
  if (id !== null) return { name: "#" + id, kind: "selector", detail };
  const landmark = LANDMARK_TAGS.has(lowerName);
  if (landmark) {
    const classes = attributeValue(tag.attributes, "class");
    const first = classes?.trim().split(/\s+/, 1)[0];
    if (first) return { name: "." + first, kind: "selector", detail };
    return { name: detail, kind: "tag" };
  }
  if (HEADING_TAGS.has(lowerName)) return { name: detail, kind: "section" };
  return null;
}

// --- Style sheets -------------------------------------------------------------------

const AT_RULES = ["media", "supports", "keyframes", "container", "font-face"];

function scanStyleSheet(line: string): Found | null {
  const trimmed = line.trim();
  if (trimmed.startsWith("/*") || trimmed.startsWith("*")) return null;
  if (trimmed.startsWith("@")) {
    const rule = oneOf(trimmed, 1, AT_RULES);
    if (rule) {
      const brace = trimmed.indexOf("{", rule.end);
      const rest = trimmed.slice(rule.end, brace < 0 ? trimmed.length : brace).trim();
      return { name: "@" + rule.word + (rest ? " " + rest : ""), kind: "section" };
    }
  }
  if (!trimmed.endsWith("{")) return null;
  const before = trimmed.slice(0, -1).trim();
  if (!before || before.includes(";")) return null;
  const comma = before.indexOf(",");
  return { name: (comma < 0 ? before : before.slice(0, comma)).trim(), kind: "selector" };
}

// --- SQL ------------------------------------------------------------------------------

const SQL_OBJECTS = ["table", "view", "function", "procedure", "trigger", "index"];

function isSqlNameChar(c: number): boolean {
  return isWordChar(c) || c === 46 || c === 96 || c === 34 || c === 91 || c === 93;
}

function scanSql(line: string): Found | null {
  let i = wordThenSpace(line, skipSpaces(line, 0), "create", true);
  if (i < 0) return null;
  const replace = wordThenSpace(line, i, "or", true);
  if (replace >= 0) {
    const after = wordThenSpace(line, replace, "replace", true);
    if (after >= 0) i = after;
  }
  const object = oneOfThenSpace(line, i, SQL_OBJECTS, true);
  if (!object) return null;
  const end = runEnd(line, object.end, isSqlNameChar);
  if (end === object.end) return null;
  const name = line.slice(object.end, end).replace(/[`"[\]]/g, "");
  const kind = object.word === "function" || object.word === "procedure" ? "function" : "type";
  return { name, kind, detail: object.word };
}

// --- Language rows ------------------------------------------------------------------

/// A name at `i` then, after optional white space, one of `follow`; the name, or null.
function nameBefore(line: string, i: number, follow: string): string | null {
  const end = nameEnd(line, i);
  if (end < 0) return null;
  const at = skipSpaces(line, end);
  return follow.includes(line[at] ?? "\u0000") && at < line.length ? line.slice(i, end) : null;
}

function named(line: string, i: number): string | null {
  const end = nameEnd(line, i);
  return end < 0 ? null : line.slice(i, end);
}

/// `word` then white space at `i` if present: the index after it, else `i`.
function optionalWord(line: string, i: number, word: string): number {
  const after = wordThenSpace(line, i, word);
  return after < 0 ? i : after;
}

function scanPython(line: string): Found | null {
  const start = skipSpaces(line, 0);
  const def = wordThenSpace(line, optionalWord(line, start, "async"), "def");
  if (def >= 0) {
    const name = nameBefore(line, def, "(");
    if (name) return { name, kind: "function" };
  }
  const cls = wordThenSpace(line, start, "class");
  const name = cls < 0 ? null : named(line, cls);
  return name ? { name, kind: "class" } : null;
}

/// A name with optional `::` parts (Ruby constants).
function scopedName(line: string, i: number): string | null {
  let end = nameEnd(line, i);
  if (end < 0) return null;
  while (line.startsWith("::", end)) {
    const next = nameEnd(line, end + 2);
    if (next < 0) break;
    end = next;
  }
  return line.slice(i, end);
}

function scanRuby(line: string): Found | null {
  const start = skipSpaces(line, 0);
  const def = wordThenSpace(line, start, "def");
  if (def >= 0) {
    let end = nameEnd(line, def);
    if (end >= 0) {
      if ("!?=".includes(line[end] ?? "\u0000") && end < line.length) end++;
      return { name: line.slice(def, end), kind: "function" };
    }
  }
  for (const [word, kind] of [["class", "class"], ["module", "module"]] as const) {
    const at = wordThenSpace(line, start, word);
    const name = at < 0 ? null : scopedName(line, at);
    if (name) return { name, kind };
  }
  return null;
}

function scanRust(line: string): Found | null {
  const start = skipSpaces(line, 0);
  const visible = optionalWord(line, start, "pub");
  const fn = wordThenSpace(line, optionalWord(line, visible, "async"), "fn");
  if (fn >= 0) {
    const name = nameBefore(line, fn, "<(");
    if (name) return { name, kind: "function" };
  }
  const item = oneOfThenSpace(line, visible, ["struct", "enum", "trait", "type"]);
  const itemName = item ? named(line, item.end) : null;
  if (itemName) return { name: itemName, kind: "type" };
  if (line.startsWith("impl", start)) {
    let at = start + 4;
    if (line[at] === "<") {
      const close = line.indexOf(">", at);
      if (close < 0) return null;
      at = close + 1;
    }
    if (at >= line.length || !isSpace(line.charCodeAt(at))) return null;
    const name = named(line, skipSpaces(line, at));
    if (name) return { name, kind: "type" };
  }
  return null;
}

function scanGo(line: string): Found | null {
  const start = skipSpaces(line, 0);
  const func = wordThenSpace(line, start, "func");
  if (func >= 0) {
    let at = func;
    if (line[at] === "(") {
      const close = line.indexOf(")", at);
      if (close < 0) return null;
      at = skipSpaces(line, close + 1);
    }
    const name = nameBefore(line, at, "(");
    if (name) return { name, kind: "function" };
  }
  const type = wordThenSpace(line, start, "type");
  if (type < 0) return null;
  const end = nameEnd(line, type);
  if (end < 0 || end >= line.length || !isSpace(line.charCodeAt(end))) return null;
  return oneOf(line, skipSpaces(line, end), ["struct", "interface", "func"]) ? { name: line.slice(type, end), kind: "type" } : null;
}

function isCommandNameChar(c: number): boolean {
  return isWordChar(c) || c === 45;
}

function scanPowerShell(line: string): Found | null {
  const at = wordThenSpace(line, skipSpaces(line, 0), "function", true);
  if (at < 0) return null;
  const end = runEnd(line, at, isCommandNameChar);
  return end > at ? { name: line.slice(at, end), kind: "function" } : null;
}

function scanShell(line: string): Found | null {
  const start = skipSpaces(line, 0);
  const keyword = wordThenSpace(line, start, "function");
  if (keyword >= 0) {
    const end = runEnd(line, keyword, isCommandNameChar);
    if (end > keyword) return { name: line.slice(keyword, end), kind: "function" };
  }
  const end = runEnd(line, start, isCommandNameChar);
  if (end === start) return null;
  const open = skipSpaces(line, end);
  if (!line.startsWith("()", open)) return null;
  return line[skipSpaces(line, open + 2)] === "{" ? { name: line.slice(start, end), kind: "function" } : null;
}

const PHP_MODIFIERS = ["public", "private", "protected", "static"];

function isConstantNameChar(c: number): boolean {
  return (c >= 65 && c <= 90) || isDigit(c) || c === 95;
}

function scanPhp(line: string): Found | null {
  const start = skipSpaces(line, 0);
  let at = start;
  for (;;) {
    const modifier = oneOf(line, at, PHP_MODIFIERS);
    if (!modifier) break;
    at = skipSpaces(line, modifier.end);
  }
  const fn = wordThenSpace(line, at, "function");
  if (fn >= 0) {
    const name = nameBefore(line, fn, "(");
    if (name) return { name, kind: "function" };
  }
  let type = start;
  const modifier = oneOfThenSpace(line, type, ["abstract", "final"]);
  if (modifier) type = modifier.end;
  const declaration = oneOfThenSpace(line, type, ["class", "interface", "trait", "enum"]);
  const typeName = declaration ? named(line, declaration.end) : null;
  if (typeName) return { name: typeName, kind: "class" };
  const constant = wordThenSpace(line, start, "const");
  if (constant >= 0) {
    const end = runEnd(line, constant, isConstantNameChar);
    if (end > constant) return { name: line.slice(constant, end), kind: "constant" };
  }
  if (line.startsWith("define", start)) {
    const open = charAfterSpaces(line, start + 6, "(");
    if (open < 0) return null;
    const quoteAt = skipSpaces(line, open);
    if (line[quoteAt] !== '"' && line[quoteAt] !== "'") return null;
    const end = nameEnd(line, quoteAt + 1);
    if (end >= 0 && (line[end] === '"' || line[end] === "'")) return { name: line.slice(quoteAt + 1, end), kind: "constant" };
  }
  return null;
}

const NEVER_NAMED = new Set(["if", "for", "while", "switch", "catch"]);
const NEVER_NAMED_SCRIPT = new Set([...NEVER_NAMED, "function"]);
const SCRIPT_MODIFIERS = new Set(["public", "private", "protected", "static", "async", "get", "set"]);

function isScriptNameChar(c: number): boolean {
  return isWordChar(c) || c === 36;
}

/// What may stand between a method's `)` and its `{`: a return type and the like.
function isSignatureTailChar(c: number): boolean {
  return isWordChar(c) || isSpace(c) || c === 58 || c === 60 || c === 62 || c === 44 || c === 91 || c === 93 || c === 124 || c === 38 || c === 63 || c === 46;
}

/// After `=`: optional async, then `(params)` or one name, then `=>`.
function arrowFollows(line: string, at: number): boolean {
  const attempt = (i: number): boolean => {
    let end: number;
    if (line[i] === "(") {
      const close = line.indexOf(")", i);
      if (close < 0) return false;
      end = close + 1;
    } else {
      end = nameEnd(line, i);
      if (end < 0) return false;
    }
    return line.startsWith("=>", skipSpaces(line, end));
  };
  const afterAsync = wordThenSpace(line, at, "async");
  return (afterAsync >= 0 && attempt(afterAsync)) || attempt(at);
}

/// A method: modifiers and white space, name, `(`, parameters without `)`, `)`, a signature tail, `{`.
function scriptMethod(line: string, start: number): string | null {
  let at = start;
  for (;;) {
    const end = nameEnd(line, at);
    if (end < 0) return null;
    const next = skipSpaces(line, end);
    if (line[next] === "(") {
      const close = line.indexOf(")", next);
      if (close < 0) return null;
      const tail = runEnd(line, close + 1, isSignatureTailChar);
      return line[tail] === "{" ? line.slice(at, end) : null;
    }
    if (!SCRIPT_MODIFIERS.has(line.slice(at, end)) || next === end) return null;
    at = next;
  }
}

function scanScript(line: string): Found | null {
  const start = skipSpaces(line, 0);
  const found = ((): Found | null => {
    let at = start;
    const exported = wordThenSpace(line, at, "export");
    if (exported >= 0) at = optionalWord(line, exported, "default");
    const fn = wordThenSpace(line, optionalWord(line, at, "async"), "function");
    if (fn >= 0) {
      const end = runEnd(line, fn, isScriptNameChar);
      if (end > fn && !isDigit(line.charCodeAt(fn)) && line[skipSpaces(line, end)] === "(") return { name: line.slice(fn, end), kind: "function" };
    }
    const afterExport = optionalWord(line, start, "export");
    const declaration = oneOfThenSpace(line, optionalWord(line, afterExport, "abstract"), ["class", "interface", "enum", "type"]);
    const typeName = declaration ? named(line, declaration.end) : null;
    if (typeName) return { name: typeName, kind: "type" };
    const binding = oneOfThenSpace(line, afterExport, ["const", "let", "var"]);
    if (binding) {
      const end = nameEnd(line, binding.end);
      if (end >= 0) {
        const equals = charAfterSpaces(line, end, "=");
        if (equals >= 0 && line[equals] !== "=" && arrowFollows(line, skipSpaces(line, equals))) return { name: line.slice(binding.end, end), kind: "function" };
      }
    }
    const method = scriptMethod(line, start);
    return method ? { name: method, kind: "method" } : null;
  })();
  return found && NEVER_NAMED_SCRIPT.has(found.name) ? null : found;
}

const GENERAL_MODIFIERS = ["public", "private", "protected", "static", "final", "override", "virtual", "async", "inline", "extern"];

/// A word, white space or one of `: < > , ~ * &`: what a declaration's modifiers and type are made of.
function isDeclarationChar(c: number): boolean {
  return isWordChar(c) || isSpace(c) || c === 58 || c === 60 || c === 62 || c === 44 || c === 126 || c === 42 || c === 38;
}

/// A function declaration: modifiers or white space (at least one character,
/// from the line's start), a type, white space, name, `(`, then a `)` before
/// any `;`. The name is the word right before the first character that cannot
/// belong to a modifier or a type, which must be the `(`: one pass finds it.
function generalFunction(line: string): string | null {
  let modifiers: number;
  if (isSpace(line.charCodeAt(0))) modifiers = 1;
  else {
    const word = GENERAL_MODIFIERS.find((w) => line.startsWith(w));
    if (!word) return null;
    modifiers = word.length;
  }
  const open = runEnd(line, 0, isDeclarationChar);
  if (line[open] !== "(") return null;
  let end = open;
  while (end > 0 && isSpace(line.charCodeAt(end - 1))) end--;
  let start = end;
  while (start > 0 && isWordChar(line.charCodeAt(start - 1))) start--;
  if (start === end || isDigit(line.charCodeAt(start))) return null;
  // A type before the name, and white space between them.
  if (start - modifiers < 2 || !isSpace(line.charCodeAt(start - 1))) return null;
  for (let i = open + 1; i < line.length; i++) {
    const c = line[i];
    if (c === ")") return line.slice(start, end);
    if (c === ";") return null;
  }
  return null;
}

function scanGeneral(line: string): Found | null {
  const start = skipSpaces(line, 0);
  const found = ((): Found | null => {
    const declaration = oneOfThenSpace(line, start, ["class", "interface", "struct", "enum"]);
    const typeName = declaration ? named(line, declaration.end) : null;
    if (typeName) return { name: typeName, kind: "class" };
    const fn = generalFunction(line);
    if (fn) return { name: fn, kind: "function" };
    let at = wordThenSpace(line, start, "const");
    if (at < 0) at = wordThenSpace(line, start, "final");
    if (at < 0) {
      const staticAt = wordThenSpace(line, start, "static");
      if (staticAt >= 0) at = wordThenSpace(line, staticAt, "final");
    }
    const name = at < 0 ? null : named(line, at);
    return name ? { name, kind: "constant" } : null;
  })();
  return found && NEVER_NAMED.has(found.name) ? null : found;
}

const LANGUAGE_SCANNERS: Record<string, LineScanner> = {
  py: scanPython,
  rb: scanRuby,
  rs: scanRust,
  go: scanGo,
  ps1: scanPowerShell,
  psm1: scanPowerShell,
  php: scanPhp,
  phtml: scanPhp,
};
for (const ext of ["sh", "bash", "zsh", "fish"]) LANGUAGE_SCANNERS[ext] = scanShell;
for (const ext of ["js", "mjs", "cjs", "jsx", "ts", "mts", "cts", "tsx", "vue", "svelte", "astro"]) LANGUAGE_SCANNERS[ext] = scanScript;

function languageScanner(extension: string | null): LineScanner {
  return (extension !== null && Object.prototype.hasOwnProperty.call(LANGUAGE_SCANNERS, extension) ? LANGUAGE_SCANNERS[extension] : null) ?? scanGeneral;
}

/// The scanners a line of a file with this extension goes through, in order.
function lineScanners(extension: string | null): (line: string, trimmed: string) => Found[] {
  if (extension === "md") return (line) => one(scanHeading(line));
  if (extension !== null && STYLE_EXTENSIONS.has(extension)) return (line) => one(scanStyleSheet(line));
  if (extension === "sql") return (line) => one(scanSql(line));
  const language = languageScanner(extension);
  const tags = extension !== null && TAG_EXTENSIONS.has(extension);
  return (line, trimmed) => {
    const found: Found[] = tags ? one(scanTag(line)) : [];
    if (trimmed.startsWith("//") || trimmed.startsWith("/*") || trimmed.startsWith("*")) return found;
    const symbol = language(line);
    if (symbol) found.push(symbol);
    return found;
  };
}

function one(found: Found | null): Found[] {
  return found ? [found] : [];
}

/// The symbols of a text by its file's extension (lower-cased, without the dot),
/// in line order, without repeats of one line, kind and name, at most `SYMBOL_LIMIT`.
export function scanSymbols(text: string, extension: string | null, limit = SYMBOL_LIMIT): DocumentSymbol[] {
  const scan = lineScanners(extension);
  const symbols: DocumentSymbol[] = [];
  const seen = new Set<string>();
  let start = 0;
  for (let line = 1; start <= text.length && symbols.length < limit; line++) {
    let end = text.indexOf("\n", start);
    if (end < 0) end = text.length;
    const row = text.slice(start, end);
    start = end + 1;
    const trimmed = row.trim();
    if (!trimmed) continue;
    for (const found of scan(row, trimmed)) {
      const name = found.name.trim();
      if (!name) continue;
      const key = `${line}\u0000${found.kind}\u0000${name}`;
      if (seen.has(key)) continue;
      seen.add(key);
      symbols.push(found.detail === undefined ? { name, kind: found.kind, line } : { name, kind: found.kind, line, detail: found.detail });
      if (symbols.length >= limit) break;
    }
  }
  return symbols;
}
