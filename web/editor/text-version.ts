/// Version numbers for the texts of documents. The editor's dispatch gives
/// a document a new number with every transaction that changes its text,
/// and a text put into a document from outside (restored, reloaded,
/// replaced) gets one too. A cache of what is derived from a text keeps the
/// number it was made for and compares texts only when the numbers agree,
/// that is, a text with itself (the same string, which compares at once).
/// Finding a kept value by the text alone compares two distinct texts of one
/// length whenever an older version is kept, and the engine joins a text
/// held in pieces (a document after an edit) into one buffer to compare it.
/// Numbers are unique across documents, so a number also names its document.

let last = 0;
const versions = new WeakMap<object, number>();

/// The version of the text `owner` (a document, a tab record) holds now;
/// a document seen for the first time gets a number here.
export function versionOf(owner: object): number {
  const known = versions.get(owner);
  if (known !== undefined) return known;
  return renumber(owner);
}

/// Gives `owner` a new version: its text changed.
export function renumber(owner: object): number {
  versions.set(owner, ++last);
  return last;
}

/// The text changed by a transaction, its version before and after.
export interface TextVersions {
  readonly before: number;
  readonly after: number;
}

/// What a cache keeps for one text: the text and, when known, its version.
export interface VersionKey {
  readonly text: string;
  readonly version?: number;
}

/// Whether `kept` was made for `text` (at `version`, when both know theirs).
/// Two known versions that differ answer no without reading the texts. The
/// texts are compared otherwise: when the versions agree they are the same
/// string (compared at once) in all but a caller's mistake, and the compare
/// keeps such a mistake from ever giving another text's value; a key or a
/// question without a version is answered by the texts, as before versions.
/// `byVersion` (light mode, where every writer gives the text a new version
/// and the document is held in pieces, which the engine joins into one
/// buffer to compare it, even with itself: hundreds of milliseconds and a
/// copy for a large file): two known versions decide alone, and such a key
/// need not hold the text (an empty one keeps no document alive).
export function keptFor(kept: VersionKey | null | undefined, text: string, version?: number, byVersion = false): boolean {
  if (!kept) return false;
  if (version !== undefined && kept.version !== undefined && kept.version !== version) return false;
  if (byVersion && version !== undefined && kept.version !== undefined) return true;
  return kept.text === text;
}
