/// Path rules of the documents: the display form of a path, when two paths
/// name one document, base names and the "at or under a folder" test.
///
/// Two rules exist. On Linux (and every platform but Windows) paths are
/// compared exactly, letter case included, and "/" is the only separator.
/// On Windows two paths name one document when they are equal after
/// lower-casing, and both "\" and "/" separate. The page runs with the rule
/// of its platform; the Windows rule stays a pure function for that platform.

export type PathRule = "exact" | "windows";

/// The rule for a platform name as the web view reports it ("Linux x86_64",
/// "Win32", ...): Windows when the name begins with "win", letter case ignored.
export function pathRuleForPlatform(platformName: string | null | undefined): PathRule {
  return typeof platformName === "string" && platformName.toLowerCase().startsWith("win") ? "windows" : "exact";
}

function detectPlatformRule(): PathRule {
  const nav = (globalThis as { navigator?: { platform?: string } }).navigator;
  return pathRuleForPlatform(nav?.platform);
}

/// The rule this page runs with, decided once.
export const platformPathRule: PathRule = detectPlatformRule();

/// A path without the Windows long-path prefixes "\\?\UNC\" and "\\?\".
export function toDisplayPath(path: string): string {
  if (path.startsWith("\\\\?\\UNC\\")) return "\\\\" + path.slice(8);
  if (path.startsWith("\\\\?\\")) return path.slice(4);
  return path;
}

/// The key under which a path is looked up (fingerprint cache, ownership
/// answers): the display form itself, or lower-cased under the Windows rule.
export function pathKey(path: string, rule: PathRule = platformPathRule): string {
  const display = toDisplayPath(path);
  return rule === "windows" ? display.toLocaleLowerCase() : display;
}

/// Whether two paths name the same document. Nothing is resolved: no ".",
/// "..", links or separators are normalised.
export function samePath(a: string | null | undefined, b: string | null | undefined, rule: PathRule = platformPathRule): boolean {
  if (typeof a !== "string" || typeof b !== "string") return false;
  return pathKey(a, rule) === pathKey(b, rule);
}

function lastSeparator(path: string, rule: PathRule): number {
  return rule === "windows" ? Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) : path.lastIndexOf("/");
}

/// The text after the last separator, or the whole path when that is empty.
export function baseName(path: string, rule: PathRule = platformPathRule): string {
  const name = path.slice(lastSeparator(path, rule) + 1);
  return name === "" ? path : name;
}

/// Whether `path` is `folder` itself or lies under it, by the rule's
/// comparison; trailing separators of the folder do not count.
export function isPathAtOrUnder(path: string, folder: string, rule: PathRule = platformPathRule): boolean {
  if (folder === "") return false;
  if (rule === "windows") {
    const key = (text: string) => toDisplayPath(text).toLocaleLowerCase().replaceAll("/", "\\");
    const base = key(folder).replace(/\\+$/, "");
    const candidate = key(path);
    return candidate === base || candidate.startsWith(base + "\\");
  }
  const candidate = toDisplayPath(path);
  // The root folder "/" trims to "" and then holds every absolute path.
  const trimmed = toDisplayPath(folder).replace(/\/+$/, "");
  return candidate === trimmed || candidate.startsWith(trimmed + "/");
}

function trimTrailingSeparators(path: string, rule: PathRule): string {
  return path.replace(rule === "windows" ? /[\\/]+$/ : /\/+$/, "");
}

/// The name a folder shows as: its base name without trailing separators
/// (the path itself when nothing else is left, as for "/").
export function folderDisplayName(path: string, rule: PathRule = platformPathRule): string {
  const trimmed = trimTrailingSeparators(path, rule);
  return trimmed === "" ? path : baseName(trimmed, rule);
}

/// The folder holding a path: the text before its last separator, trailing
/// separators left out first; null when there is no separator or the only
/// one is the first character. Under the Windows rule the parent of a folder
/// directly below a drive root is the bare drive name ("C:").
export function parentPath(path: string, rule: PathRule = platformPathRule): string | null {
  const trimmed = trimTrailingSeparators(path, rule);
  const index = lastSeparator(trimmed, rule);
  return index > 0 ? trimmed.slice(0, index) : null;
}
