/// Detection of changes made on disk by other programs: the check of one
/// record (fingerprint first, then the text), the queue of changes with one
/// question shown at a time, and the user's answers. The page never reloads
/// a file on its own.
import type { FingerprintCache } from "./fingerprints.ts";
import { sameFingerprint, setSavedText, soundFingerprint, type FileFingerprint, type TabRecord } from "./tab-record.ts";
import { decodeFileText, type LineEnding } from "./text-format.ts";

export interface ExternalChange {
  tabId: string;
  path: string;
  diskText: string;
  lineEnding: LineEnding;
  fingerprint: FileFingerprint;
}

/// Delays of the checks, in milliseconds.
export const FOCUS_CHECK_DELAY_MS = 120;
export const RESTORE_CHECK_DELAY_MS = 180;
export const RESTORE_CHECK_PAUSE_MS = 60;

/// What the monitor needs of the page: commands, the tab list, the prompt
/// and the editor.
export interface ExternalChangeHost {
  fingerprint(path: string): Promise<FileFingerprint>;
  readText(path: string): Promise<string>;
  findTab(id: string): TabRecord | undefined;
  activeTab(): TabRecord | undefined;
  /// A save of the record is under way; its own write must not count as a change.
  isSaving(id: string): boolean;
  compareOpen(): boolean;
  showPrompt(change: ExternalChange): void;
  hidePrompt(): void;
  activateTab(id: string): void;
  /// Replaces the editor's whole text as one undoable edit, caret at 0.
  replaceText(record: TabRecord, text: string): void;
  /// Updates the record's dirty dot, and the status when it is active.
  refreshTab(record: TabRecord): void;
  scheduleSessionSave(): void;
  focusEditor(): void;
  /// Opens the compare view for the change; false when the texts do not differ.
  openCompare(record: TabRecord, change: ExternalChange): boolean;
  log(message: string, error?: unknown): void;
  setTimer(callback: () => void, ms: number): unknown;
}

export type CheckOutcome = "skipped" | "unchanged" | "queued" | "dropped" | "failed";

export class ExternalChangeMonitor {
  private shown: ExternalChange | null = null;
  private waiting: ExternalChange[] = [];
  private focusCheckRunning = false;

  constructor(private host: ExternalChangeHost, private cache: FingerprintCache) {}

  get shownChange(): ExternalChange | null {
    return this.shown;
  }

  get waitingChanges(): readonly ExternalChange[] {
    return this.waiting;
  }

  /// The record's own fingerprint, else the cache's entry for its path.
  knownFingerprint(record: TabRecord): FileFingerprint | null {
    if (record.diskFingerprint) return record.diskFingerprint;
    return record.path === null ? null : this.cache.get(record.path);
  }

  private remember(record: TabRecord, path: string, fingerprint: FileFingerprint): void {
    this.cache.set(path, fingerprint);
    record.diskFingerprint = soundFingerprint(fingerprint);
  }

  /// The record still open and still holding exactly this path.
  private stillCurrent(id: string, path: string): TabRecord | undefined {
    const record = this.host.findTab(id);
    return record && record.path === path && !this.host.isSaving(id) ? record : undefined;
  }

  async checkExternalChange(record: TabRecord): Promise<CheckOutcome> {
    const path = record.path;
    if (path === null) return "skipped";
    const id = record.id;
    try {
      const fingerprint = await this.host.fingerprint(path);
      let current = this.stillCurrent(id, path);
      if (!current) return "dropped";
      const known = this.knownFingerprint(current);
      if (known && sameFingerprint(known, fingerprint)) {
        this.remember(current, path, fingerprint);
        return "unchanged";
      }
      const decoded = decodeFileText(await this.host.readText(path));
      current = this.stillCurrent(id, path);
      if (!current) return "dropped";
      if (decoded.text === current.savedText) {
        // Only the byte order mark, the line ends or the time changed: the
        // record keeps its saved encoding and line ending.
        this.remember(current, path, fingerprint);
        return "unchanged";
      }
      const sound = soundFingerprint(fingerprint);
      if (!sound) throw new Error("The file's fingerprint is not usable.");
      this.queueExternalChange({ tabId: id, path, diskText: decoded.text, lineEnding: decoded.lineEnding, fingerprint: sound });
      return "queued";
    } catch (error) {
      this.host.log(`Failed to check external changes for ${path}.`, error);
      return "failed";
    }
  }

  /// The check 120 ms after the window gains the focus.
  onFocusGained(): void {
    this.host.setTimer(() => void this.checkActiveTabOnFocus(), FOCUS_CHECK_DELAY_MS);
  }

  async checkActiveTabOnFocus(): Promise<CheckOutcome> {
    const record = this.host.activeTab();
    if (!record || record.path === null || this.focusCheckRunning || this.shown || this.host.compareOpen()) return "skipped";
    this.focusCheckRunning = true;
    try {
      return await this.checkExternalChange(record);
    } finally {
      this.focusCheckRunning = false;
    }
  }

  /// The checks after a session restore: the active record first, then the
  /// others in strip order, one at a time with a pause between them.
  async checkRestoredTabs(ids: readonly string[], activeId: string | null): Promise<void> {
    const order = activeId !== null && ids.includes(activeId) ? [activeId, ...ids.filter((id) => id !== activeId)] : [...ids];
    await this.pause(RESTORE_CHECK_DELAY_MS);
    for (const id of order) {
      const record = this.host.findTab(id);
      if (record) await this.checkExternalChange(record);
      await this.pause(RESTORE_CHECK_PAUSE_MS);
    }
    this.host.scheduleSessionSave();
  }

  private pause(ms: number): Promise<void> {
    return new Promise((resolve) => this.host.setTimer(resolve, ms));
  }

  private canShow(): boolean {
    return this.shown === null && !this.host.compareOpen();
  }

  queueExternalChange(change: ExternalChange): void {
    if (this.shown && this.shown.tabId === change.tabId) {
      this.shown = change;
      this.host.showPrompt(change);
      return;
    }
    this.waiting = this.waiting.filter((waiting) => waiting.tabId !== change.tabId);
    if (this.canShow()) this.show(change);
    else this.waiting.push(change);
  }

  showNextExternalChange(): void {
    if (!this.canShow()) return;
    const next = this.waiting.shift();
    if (next) this.show(next);
  }

  private show(change: ExternalChange): void {
    this.shown = change;
    this.host.showPrompt(change);
  }

  /// Hides the prompt and forgets its change; an accepted change's
  /// fingerprint becomes the known one.
  private take(accept: boolean): { change: ExternalChange; record: TabRecord | undefined } | null {
    const change = this.shown;
    if (!change) return null;
    this.shown = null;
    this.host.hidePrompt();
    const record = this.host.findTab(change.tabId);
    if (accept) {
      this.cache.set(change.path, change.fingerprint);
      if (record) record.diskFingerprint = { ...change.fingerprint };
    }
    return { change, record };
  }

  private afterAnswer(): void {
    this.host.setTimer(() => this.showNextExternalChange(), 0);
  }

  /// "Use external changes": the file's text replaces the editor's as one undoable edit.
  useExternalChange(): void {
    const taken = this.take(true);
    if (!taken) return;
    const { change, record } = taken;
    if (record) {
      if (this.host.activeTab()?.id !== record.id) this.host.activateTab(record.id);
      this.host.replaceText(record, change.diskText);
      setSavedText(record, change.diskText);
      record.lineEnding = change.lineEnding;
      record.savedLineEnding = change.lineEnding;
      this.host.refreshTab(record);
      this.host.scheduleSessionSave();
      this.host.focusEditor();
    }
    this.afterAnswer();
  }

  /// "Keep content open": the file becomes the saved state, the text stays.
  keepEditorContent(): void {
    const taken = this.take(true);
    if (!taken) return;
    const { change, record } = taken;
    if (record) {
      setSavedText(record, change.diskText);
      record.savedLineEnding = change.lineEnding;
      this.host.refreshTab(record);
      this.host.scheduleSessionSave();
    }
    this.host.focusEditor();
    this.afterAnswer();
  }

  /// "Review changes": the compare view with the change attached; it is
  /// not accepted, so with no differences the next check finds it again.
  reviewExternalChange(): void {
    const taken = this.take(false);
    if (!taken) return;
    const { change, record } = taken;
    if (record) {
      if (this.host.activeTab()?.id !== record.id) this.host.activateTab(record.id);
      if (this.host.openCompare(record, change)) return;
    }
    this.afterAnswer();
  }

  /// A side of the compare view taken for an attached change.
  acceptCompareSide(side: "left" | "right", change: ExternalChange): void {
    const record = this.host.findTab(change.tabId);
    if (!record) return;
    if (side === "right") {
      this.host.replaceText(record, change.diskText);
      record.lineEnding = change.lineEnding;
    }
    setSavedText(record, change.diskText);
    record.savedLineEnding = change.lineEnding;
    record.diskFingerprint = { ...change.fingerprint };
    this.cache.set(change.path, change.fingerprint);
    this.host.refreshTab(record);
    this.host.scheduleSessionSave();
  }

  /// The compare view closed; without a side chosen its change comes back.
  compareEnded(change: ExternalChange | null, giveBack: boolean): void {
    this.host.setTimer(() => {
      if (giveBack && change && this.host.findTab(change.tabId)) this.queueExternalChange(change);
      else this.showNextExternalChange();
    }, 0);
  }

  /// Records were closed: their waiting changes go, a prompt showing for one
  /// of them closes, and the next waiting change may show.
  releaseTabs(ids: ReadonlySet<string>): void {
    this.waiting = this.waiting.filter((change) => !ids.has(change.tabId));
    if (this.shown && ids.has(this.shown.tabId)) {
      this.shown = null;
      this.host.hidePrompt();
    }
  }
}
