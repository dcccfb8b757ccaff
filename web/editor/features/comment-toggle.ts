/// Line comments on and off: the comment form of a file, and the rewrite of
/// whole lines with it (a prefix after the indentation, or a pair of markers
/// around each line's body).
import { extensionOf } from "../language.ts";
import { indentationOf, isBlankLine } from "./line-block.ts";

export type CommentForm =
  | { type: "line"; prefix: string; caseInsensitive: boolean }
  | { type: "blockLine"; open: string; close: string };

const wrapped = (open: string, close: string): CommentForm => ({ type: "blockLine", open, close });
const prefixed = (prefix: string, caseInsensitive = false): CommentForm => ({ type: "line", prefix, caseInsensitive });

const FORMS: [string[], CommentForm][] = [
  [["html", "htm", "xml", "svg", "vue", "astro"], wrapped("<!--", "-->")],
  [["css", "scss", "sass", "less", "styl"], wrapped("/*", "*/")],
  [["sql", "lua", "hs"], prefixed("--")],
  [["ini", "inf", "reg"], prefixed(";")],
  [["bat", "cmd"], prefixed("REM", true)],
  [
    ["py", "pyw", "rb", "r", "pl", "pm", "ps1", "psm1", "psd1", "sh", "bash", "zsh", "fish", "yaml", "yml", "toml",
      "conf", "env", "htaccess", "gitignore", "dockerignore", "mk"],
    prefixed("#"),
  ],
];
const FORM_BY_EXTENSION = new Map(FORMS.flatMap(([extensions, form]) => extensions.map((extension) => [extension, form] as const)));
const HASH_NAMES = new Set(["makefile", "dockerfile", ".env", ".htaccess", ".gitignore", ".dockerignore"]);
const DEFAULT_FORM = prefixed("//");

/// The comment form of a file, by its path or, for an unsaved tab, its title.
export function commentFormFor(pathOrTitle: string | null | undefined): CommentForm {
  const whole = pathOrTitle ?? "";
  const name = whole.slice(Math.max(whole.lastIndexOf("/"), whole.lastIndexOf("\\")) + 1).toLowerCase();
  if (HASH_NAMES.has(name)) return prefixed("#");
  return FORM_BY_EXTENSION.get(extensionOf(pathOrTitle) ?? "") ?? DEFAULT_FORM;
}

/// How long the prefix at the start of `body` is, or -1 when the body does not
/// start with it. `REM` is a word: it counts only before a space, a tab or the end.
function prefixLength(body: string, form: Extract<CommentForm, { type: "line" }>): number {
  const head = body.slice(0, form.prefix.length);
  if (form.caseInsensitive ? head.toLowerCase() !== form.prefix.toLowerCase() : head !== form.prefix) return -1;
  if (/^[A-Za-z]/.test(form.prefix)) {
    const after = body[form.prefix.length];
    if (after !== undefined && after !== " " && after !== "\t") return -1;
  }
  return form.prefix.length;
}

/// A non-blank line that already holds the comment form.
export function isCommented(line: string, form: CommentForm): boolean {
  const body = line.slice(indentationOf(line).length);
  if (form.type === "line") return prefixLength(body.trimStart(), form) >= 0;
  const trimmed = body.trim();
  // The markers may not share characters: "/*/" is text, not an empty comment.
  return trimmed.length >= form.open.length + form.close.length && trimmed.startsWith(form.open) && trimmed.endsWith(form.close);
}

function commentLine(line: string, form: CommentForm): string {
  const indentation = indentationOf(line);
  const body = line.slice(indentation.length);
  if (form.type === "line") return `${indentation}${form.prefix} ${body}`;
  return `${indentation}${form.open} ${body.trim()} ${form.close}`;
}

function uncommentLine(line: string, form: CommentForm): string {
  const indentation = indentationOf(line);
  const body = line.slice(indentation.length);
  if (form.type === "line") {
    const rest = body.trimStart();
    const length = prefixLength(rest, form);
    if (length < 0) return line;
    const after = rest.slice(length);
    return indentation + (/^\s/.test(after) ? after.slice(1) : after);
  }
  if (!isCommented(line, form)) return line;
  const trimmed = body.trim();
  return indentation + trimmed.slice(form.open.length, trimmed.length - form.close.length).trim();
}

/// The block's lines with comments toggled: uncommented when every non-blank
/// line holds the form, else commented; blank lines stay. Null when every
/// line is blank.
export function toggleComments(lines: readonly string[], form: CommentForm): string[] | null {
  const filled = lines.filter((line) => !isBlankLine(line));
  if (filled.length === 0) return null;
  const uncomment = filled.every((line) => isCommented(line, form));
  return lines.map((line) => (isBlankLine(line) ? line : uncomment ? uncommentLine(line, form) : commentLine(line, form)));
}
