/// The tab session of the main window: saves scheduled 250 ms after the
/// last change, run one after another, sending either the positions alone
/// or the changed records with the full order; and the saved state read at
/// start-up.
import { largeFileThreshold } from "./large-file.ts";
import { toDisplayPath } from "./paths.ts";
import { copyTabRecord, sameFingerprint, setSavedText, soundFingerprint, tabViewState, wholeOffset, type StoredTab, type TabRecord } from "./tab-record.ts";
import { SESSION_TEXT_PIECE_CHARS, stageSessionText } from "./session-pieces.ts";
import { decodeFileText } from "./text-format.ts";
import { sameText } from "../editor/text-change.ts";
import { renumber } from "../editor/text-version.ts";
import type { PieceCall } from "./text-pieces.ts";

export const SESSION_SAVE_DELAY_MS = 250;

export interface SavedSession {
  paths: string[];
  activePath: string | null;
  tabs: unknown[];
  activeTabId: string | null;
}

/// The session part of a `saved_app_state` reply, or null when nothing usable is stored.
export function readSavedSession(reply: unknown): SavedSession | null {
  if (reply === null || typeof reply !== "object") return null;
  const state = reply as Record<string, unknown>;
  if (!Array.isArray(state.openPaths)) return null;
  return {
    paths: state.openPaths.filter((path): path is string => typeof path === "string" && path !== "").map(toDisplayPath),
    activePath: typeof state.activePath === "string" ? toDisplayPath(state.activePath) : null,
    tabs: Array.isArray(state.sessionTabs) ? state.sessionTabs : [],
    activeTabId: typeof state.activeTabId === "string" ? state.activeTabId : null,
  };
}

/// Whether a record equals its snapshot entry in every stored field but the
/// scroll and selection. Older entries may lack the saved line ending and
/// the encodings.
export function sameStoredContent(record: StoredTab, entry: Partial<StoredTab>): boolean {
  const entryLineEnding = entry.lineEnding;
  const entryEncoding = entry.encoding ?? "utf-8";
  return (
    record.id === entry.id &&
    record.path === entry.path &&
    record.title === entry.title &&
    typeof entry.text === "string" && sameText(record.text, entry.text) &&
    typeof entry.savedText === "string" && sameText(record.savedText, entry.savedText) &&
    record.lineEnding === entryLineEnding &&
    record.savedLineEnding === (entry.savedLineEnding ?? entryLineEnding) &&
    record.encoding === entryEncoding &&
    record.savedEncoding === (entry.savedEncoding ?? entryEncoding) &&
    (record.lightweightMode === true) === (entry.lightweightMode === true) &&
    sameFingerprint(record.diskFingerprint, entry.diskFingerprint)
  );
}

/// From this length on, a record whose text is its file's, unchanged, is
/// stored without a copy of it: sending and storing a large text is the cost
/// of a save, and the file holds the same text. The restore reads the file.
export const TEXT_ON_DISK_MIN_CHARS = largeFileThreshold;

/// Whether the record's text is its file's as of its fingerprint (the saved
/// text always is) and large enough to be left out of the store.
export function textIsOnDisk(record: StoredTab): boolean {
  return (
    record.path !== null &&
    record.diskFingerprint !== null &&
    record.text.length >= TEXT_ON_DISK_MIN_CHARS &&
    record.lineEnding === record.savedLineEnding &&
    record.encoding === record.savedEncoding &&
    sameText(record.text, record.savedText)
  );
}

/// Whether the record's saved text is its file's as of its fingerprint and
/// large enough to be left out of the store. A saved text is always the
/// file's text as the page decoded it, taken with the fingerprint of that
/// state (opening, saving, an external change answered); the record keeps
/// its saved line ending and encoding apart. The restore reads the file
/// again and takes it only while the fingerprint is the same.
export function savedTextIsOnDisk(record: StoredTab): boolean {
  return record.path !== null && record.diskFingerprint !== null && record.savedText.length >= TEXT_ON_DISK_MIN_CHARS;
}

/// How a session save gives a tab's saved text; see SessionTab.
type SavedTextForm = { savedText: string } | { savedTextIsText: true } | { savedTextKept: true } | { savedTextOnDisk: true };

/// A stored tab as a session save sends it. A large file's texts are the
/// cost of a save, so a saved text is sent only when the store lacks it: one
/// equal to the text is named by `savedTextIsText` (the back end stores and
/// answers it in that form, and a restored record without `savedText` takes
/// its text), one the store already holds for the tab by `savedTextKept`,
/// and a large file's own by `savedTextOnDisk`. A large unchanged file's
/// text is not sent at all (`textOnDisk`).
export type SessionTab =
  | (Omit<StoredTab, "savedText"> & SavedTextForm)
  | (Omit<StoredTab, "text" | "savedText"> & { textOnDisk: true });

/// A session tab as the save sends it: a text of SESSION_TEXT_PIECE_CHARS or
/// more was sent ahead in pieces and is named by its length in bytes.
export type SentTab = SessionTab | (Omit<StoredTab, "text" | "savedText"> & SavedTextForm & { textStaged: number });

/// Sends the tab's text ahead in pieces when it is that long.
export async function withTextStaged(tab: SessionTab, call: PieceCall, pieceChars = SESSION_TEXT_PIECE_CHARS): Promise<SentTab> {
  if (!("text" in tab) || tab.text.length < pieceChars) return tab;
  const { text, ...rest } = tab;
  return { ...rest, textStaged: await stageSessionText(call, tab.id, text, pieceChars) };
}

/// `stored`: the saved text the store holds for the tab, when known for sure.
export function sessionTab(copy: StoredTab, stored: string | undefined): SessionTab {
  if (textIsOnDisk(copy)) {
    const { text, savedText, ...rest } = copy;
    return { ...rest, textOnDisk: true };
  }
  const { savedText, ...rest } = copy;
  if (sameText(savedText, copy.text)) return { ...rest, savedTextIsText: true };
  if (stored !== undefined && sameText(savedText, stored)) return { ...rest, savedTextKept: true };
  if (savedTextIsOnDisk(copy)) return { ...rest, savedTextOnDisk: true };
  return copy;
}

/// Whether the store keeps no saved text of its own for a tab sent in this form.
function storeLacksSavedText(tab: SentTab): boolean {
  return "textOnDisk" in tab || "savedTextOnDisk" in tab;
}

/// A restored record the store left without its text (`part` "text": both
/// texts are the file's), with the selection it had (the record's own was
/// clamped to its empty text); or without its saved text alone ("savedText").
export interface TextToRead {
  record: TabRecord;
  part: "text" | "savedText";
  selectionStart: unknown;
  selectionEnd: unknown;
}

/// What the store left out of the stored tab, to be read from its file.
export function textToRead(stored: unknown, record: TabRecord): TextToRead | null {
  const entry = (stored ?? {}) as { textOnDisk?: unknown; savedTextOnDisk?: unknown; selectionStart?: unknown; selectionEnd?: unknown };
  const view = { selectionStart: entry.selectionStart, selectionEnd: entry.selectionEnd };
  if (entry.textOnDisk === true) return record.path === null ? null : { record, part: "text", ...view };
  // Without a path too, so that such a record never passes for clean.
  if (entry.savedTextOnDisk === true) return { record, part: "savedText", ...view };
  return null;
}

export interface RestoreReadHost {
  fingerprint(path: string): Promise<unknown>;
  readText(path: string): Promise<string>;
  log(message: string, error?: unknown): void;
}

/// Gives each record the store left without its text its file's text, as
/// both text and saved text, and the file's fingerprint as it was read; the
/// record keeps its stored line ending and encoding. Answers the ids of the
/// records whose file could not be read: they held no unsaved text, and are
/// left out of the restore. A record stored without its saved text alone
/// gets it from its file when the file is as its fingerprint says; see
/// readSavedTextFromDisk.
export async function readRestoredTexts(reads: readonly TextToRead[], host: RestoreReadHost): Promise<Set<string>> {
  const failed = new Set<string>();
  for (const { record, part, selectionStart, selectionEnd } of reads) {
    if (part === "savedText") {
      await readSavedTextFromDisk(record, host);
      continue;
    }
    const path = record.path as string;
    try {
      // Taken before the read, so a change made meanwhile is seen by the next check.
      const fingerprint = soundFingerprint(await host.fingerprint(path));
      if (!fingerprint) throw new Error("The file's fingerprint is not usable.");
      const { text } = decodeFileText(await host.readText(path));
      record.text = text;
      setSavedText(record, text, renumber(record));
      record.diskFingerprint = fingerprint;
      record.selectionStart = wholeOffset(selectionStart, text.length);
      record.selectionEnd = wholeOffset(selectionEnd, text.length);
    } catch (error) {
      host.log(`Failed to restore ${path} from its file.`, error);
      failed.add(record.id);
    }
  }
  return failed;
}

/// The saved text of a record stored with its text alone: its file's text,
/// when the file's fingerprint before and after the read is the stored one.
/// Otherwise the saved text is not known any more: the record keeps its text
/// with an empty saved text and no fingerprint, so it counts as changed and
/// the check after the restore compares the file with it, which puts a file
/// changed meanwhile before the user.
async function readSavedTextFromDisk(record: TabRecord, host: RestoreReadHost): Promise<void> {
  const path = record.path;
  const stored = record.diskFingerprint;
  try {
    if (path === null || stored === null) throw new Error("The record has no file to read its saved text from.");
    const unchanged = async () => {
      if (!sameFingerprint(soundFingerprint(await host.fingerprint(path)), stored)) throw new Error("The file changed since its saved text was stored.");
    };
    await unchanged();
    const { text } = decodeFileText(await host.readText(path));
    await unchanged();
    setSavedText(record, text);
  } catch (error) {
    host.log(`Failed to restore the saved text of ${path ?? record.title} from its file.`, error);
    setSavedText(record, "");
    record.diskFingerprint = null;
  }
}

/// The records a session holds (all but the guide tab) and its active one:
/// the active record, or for the guide tab its source when still open, else
/// the last saved record.
export function sessionRecords(all: readonly TabRecord[], activeId: string | null): { records: TabRecord[]; active: TabRecord | null } {
  const records = all.filter((record) => !record.markdownGuide);
  const active = all.find((record) => record.id === activeId);
  if (!active) return { records, active: null };
  if (!active.markdownGuide) return { records, active };
  const source = records.find((record) => record.id === active.markdownGuide?.sourceTabId);
  return { records, active: source ?? records[records.length - 1] ?? null };
}

export interface SessionHost {
  /// Only the main window keeps a session.
  isMainWindow(): boolean;
  tabs(): readonly TabRecord[];
  activeTabId(): string | null;
  /// Copies the editor's scroll and selection into the active record.
  captureActiveView(): void;
  call(command: string, args: Record<string, unknown>): Promise<unknown>;
  log(message: string, error?: unknown): void;
  setTimer(callback: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
}

export type SaveKind = "none" | "view" | "full" | "failed";

export class SessionSaver {
  private armed = false;
  private snapshot: StoredTab[] | null = null;
  /// The saved text the store holds for each tab id, as far as it is known
  /// for sure: set by the restore and by every save that succeeded, cleared
  /// by a failed one.
  private storedSavedTexts = new Map<string, string>();
  /// The scroll and selection the store holds for each tab id, as far as it
  /// is known for sure. A full save sends only the changed records, so the
  /// others' views follow in a view save when they moved.
  private storedViews = new Map<string, string>();
  private tabSetChanged = false;
  private timer: unknown = null;
  private chain: Promise<unknown> = Promise.resolve();

  /// `pieceChars`: from this length on a text is sent ahead in pieces of it.
  constructor(
    private host: SessionHost,
    private pieceChars = SESSION_TEXT_PIECE_CHARS,
  ) {}

  get isArmed(): boolean {
    return this.armed;
  }

  get hasPendingSave(): boolean {
    return this.timer !== null;
  }

  /// Saving starts once the start-up of the main window is done.
  arm(): void {
    if (this.host.isMainWindow()) this.armed = true;
  }

  /// The stored forms of the records restored at start-up; the store holds
  /// no saved text for those whose texts were read from their files (`textFromDisk`).
  setSnapshot(records: readonly StoredTab[], textFromDisk: ReadonlySet<string> = new Set()): void {
    this.snapshot = records.map(copyTabRecord);
    this.storedSavedTexts = new Map(records.filter((record) => !textFromDisk.has(record.id)).map((record) => [record.id, record.savedText]));
    this.storedViews = new Map(records.map((record) => [record.id, viewKey(record)]));
  }

  /// Records were closed or moved away: they leave the snapshot, and the
  /// next save is a full one.
  releaseTabs(ids: ReadonlySet<string>): void {
    if (this.snapshot) this.snapshot = this.snapshot.filter((entry) => !ids.has(entry.id));
    for (const id of ids) {
      this.storedSavedTexts.delete(id);
      this.storedViews.delete(id);
    }
    this.tabSetChanged = true;
  }

  private enabled(): boolean {
    return this.armed && this.host.isMainWindow();
  }

  scheduleSessionSave(): void {
    if (!this.enabled()) return;
    if (this.timer !== null) this.host.clearTimer(this.timer);
    this.timer = this.host.setTimer(() => {
      this.timer = null;
      void this.flushSessionSave();
    }, SESSION_SAVE_DELAY_MS);
  }

  /// Runs a save now, after the one in progress has settled.
  flushSessionSave(): Promise<SaveKind> {
    if (!this.enabled()) return Promise.resolve("none");
    if (this.timer !== null) {
      this.host.clearTimer(this.timer);
      this.timer = null;
    }
    const run = this.chain.then(
      () => this.saveSessionNow(),
      () => this.saveSessionNow(),
    );
    this.chain = run;
    return run;
  }

  private isViewOnly(records: readonly TabRecord[]): boolean {
    const snapshot = this.snapshot;
    if (this.tabSetChanged || !snapshot || snapshot.length !== records.length) return false;
    return records.every((record, index) => sameStoredContent(record, snapshot[index]));
  }

  async saveSessionNow(): Promise<SaveKind> {
    const { records, active } = sessionRecords(this.host.tabs(), this.host.activeTabId());
    const activePath = active?.path ?? null;
    const activeTabId = active?.id ?? null;
    if (this.isViewOnly(records)) {
      this.host.captureActiveView();
      return (await this.saveViews(records, activePath, activeTabId)) ? "view" : "failed";
    }
    this.host.captureActiveView();
    const copies = records.map(copyTabRecord);
    const previous = new Map((this.snapshot ?? []).map((entry) => [entry.id, entry]));
    const changed = copies.filter((copy) => {
      const entry = previous.get(copy.id);
      return !entry || !sameStoredContent(copy, entry);
    });
    const paths = [...new Set(copies.map((copy) => copy.path).filter((path): path is string => path !== null))];
    const sent: SentTab[] = [];
    try {
      // One tab after another: each one's pieces go to a staging file of its own until the save takes them.
      const call: PieceCall = (command, args) => this.host.call(command, args);
      for (const copy of changed) sent.push(await withTextStaged(sessionTab(copy, this.storedSavedTexts.get(copy.id)), call, this.pieceChars));
      await this.host.call("save_open_file_session", {
        paths,
        activePath,
        tabs: sent,
        tabOrder: copies.map((copy) => copy.id),
        activeTabId,
      });
    } catch (error) {
      this.host.log("Failed to save open file session.", error);
      // The store may or may not hold what was sent: the next save sends every saved text.
      this.storedSavedTexts.clear();
      // The records left out kept their stored views either way.
      for (const copy of changed) this.storedViews.delete(copy.id);
      return "failed";
    }
    changed.forEach((copy, index) => {
      if (storeLacksSavedText(sent[index])) this.storedSavedTexts.delete(copy.id);
      else this.storedSavedTexts.set(copy.id, copy.savedText);
      this.storedViews.set(copy.id, viewKey(copy));
    });
    const now = sessionRecords(this.host.tabs(), this.host.activeTabId()).records;
    if (now.length === copies.length && now.every((record, index) => record.id === copies[index].id)) {
      this.snapshot = copies;
      this.tabSetChanged = false;
    }
    // A record left out as unchanged may have been scrolled or selected in
    // since its view was stored (a tab switched to within the same save).
    // The texts are stored by now, so a failure here is logged and no more.
    if (copies.some((copy) => this.storedViews.get(copy.id) !== viewKey(copy))) await this.saveViews(copies, activePath, activeTabId);
    return "full";
  }

  private async saveViews(records: readonly StoredTab[], activePath: string | null, activeTabId: string | null): Promise<boolean> {
    try {
      await this.host.call("save_open_file_session_view_state", { activePath, tabs: records.map(tabViewState), activeTabId });
    } catch (error) {
      this.host.log("Failed to save open file session view state.", error);
      this.storedViews.clear();
      return false;
    }
    for (const record of records) this.storedViews.set(record.id, viewKey(record));
    return true;
  }
}

/// A record's scroll and selection as the store keeps them, in one comparable text.
function viewKey(record: StoredTab): string {
  const view = tabViewState(record);
  return `${view.scrollTop},${view.scrollLeft},${view.selectionStart},${view.selectionEnd}`;
}
