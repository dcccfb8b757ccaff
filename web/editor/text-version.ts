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
/// Owners whose versions alone decide (see `versionsDecide`). Their
/// versions are odd and every other owner's even, so a number tells which
/// kind of text it was given to, for as long as it is kept.
const decidingOwners = new WeakSet<object>();

/// The version of the text `owner` (a document, a tab record) holds now;
/// a document seen for the first time gets a number here.
export function versionOf(owner: object): number {
  const known = versions.get(owner);
  if (known !== undefined) return known;
  return renumber(owner);
}

/// Gives `owner` a new version: its text changed.
export function renumber(owner: object): number {
  last += decidingOwners.has(owner) === (last % 2 === 0) ? 1 : 2;
  versions.set(owner, last);
  return last;
}

/// Lets the versions of `owner`'s text decide alone whether a kept value
/// was made for it: for a document every writer of which renumbers it and
/// which is held in pieces (light mode's large files), where comparing the
/// text, even with itself, makes the engine join it into one buffer:
/// hundreds of milliseconds and a copy for a large file.
export function versionsDecide(owner: object): void {
  if (decidingOwners.has(owner)) return;
  decidingOwners.add(owner);
  renumber(owner);
}

function decides(version: number): boolean {
  return version % 2 === 1;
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
/// For a text whose versions decide (`versionsDecide`), agreeing versions
/// answer yes alone, and such a key need not hold the text (an empty one
/// keeps no document alive).
export function keptFor(kept: VersionKey | null | undefined, text: string, version?: number): boolean {
  if (!kept) return false;
  if (version !== undefined && kept.version !== undefined) {
    if (kept.version !== version) return false;
    if (decides(version)) return true;
  }
  return kept.text === text;
}
