/// What the tree shows of an entry: its icon kind, and which folders are
/// hidden while ignored folders are not shown.
import { extensionOf } from "../editor/language.ts";
import type { DirectoryChild } from "./folder-search.ts";

/// The 21 folder names the back end leaves out unless asked (compared lower-cased).
export const IGNORED_FOLDER_NAMES: ReadonlySet<string> = new Set([
  "bin", "obj", "out", ".git", "dist", "venv", ".next", ".nuxt", ".venv", "build", ".cache",
  ".turbo", "target", "vendor", "vender", "coverage", "__pycache__", ".svelte-kit", "node_modules",
  ".pytest_cache", ".parcel-cache",
]);

export function isIgnoredFolder(entry: DirectoryChild): boolean {
  return entry.isDirectory && IGNORED_FOLDER_NAMES.has(entry.name.toLocaleLowerCase());
}

/// The entries shown: all, or all but the ignored folders.
export function visibleEntries(entries: readonly DirectoryChild[], showIgnored: boolean): DirectoryChild[] {
  return showIgnored ? [...entries] : entries.filter((entry) => !isIgnoredFolder(entry));
}

const KINDS: Array<[string, readonly string[]]> = [
  ["markup", ["html", "htm", "xml", "svg", "vue", "svelte", "astro"]],
  ["style", ["css", "scss", "sass", "less", "styl"]],
  ["script", ["js", "mjs", "cjs", "jsx", "ts", "tsx", "mts", "cts"]],
  ["code", ["php", "phtml", "py", "rb", "rs", "go", "java", "c", "cpp", "cs", "swift", "kt"]],
  ["config", ["json", "yaml", "yml", "toml", "ini", "conf", "cfg", "env", "lock"]],
  ["text", ["md", "txt", "log", "csv"]],
];
const KIND_OF_EXTENSION = new Map(KINDS.flatMap(([kind, extensions]) => extensions.map((extension) => [extension, kind] as const)));

/// The icon kind (`data-kind`) of an entry.
export function entryKind(name: string, isDirectory: boolean, expanded: boolean): string {
  if (isDirectory) return expanded ? "folder-open" : "folder";
  return KIND_OF_EXTENSION.get(extensionOf(name) ?? "") ?? "file";
}
