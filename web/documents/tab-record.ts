/// The tab record: one open document, which is also the form in which a
/// document is stored in the session and carried to another window.
import { baseName, toDisplayPath } from "./paths.ts";
import type { Encoding, LineEnding } from "./text-format.ts";
import { holdsAt, sameInRange } from "../editor/text-change.ts";
import { keptFor, versionOf, versionsDecide, type TextVersions } from "../editor/text-version.ts";

export interface FileFingerprint {
  length: number;
  modifiedMs: number | null;
}

export interface EditorViewState {
  scrollTop: number;
  scrollLeft: number;
  selectionStart: number;
  selectionEnd: number;
  selectionDirection: "forward" | "backward" | "none";
  focusTarget: "editor" | "input-line" | "other";
}

export interface MarkdownView {
  preview: boolean;
  scrollTop: number;
  editorView?: EditorViewState;
}

export interface MarkdownGuide {
  scrollTop: number;
  sourceTabId: string | null;
}

/// The fifteen stored fields, in their order.
export interface StoredTab {
  id: string;
  path: string | null;
  title: string;
  text: string;
  savedText: string;
  lineEnding: LineEnding;
  savedLineEnding: LineEnding;
  encoding: Encoding;
  savedEncoding: Encoding;
  lightweightMode: boolean;
  scrollTop: number;
  scrollLeft: number;
  selectionStart: number;
  selectionEnd: number;
  diskFingerprint: FileFingerprint | null;
}

/// The record with the fields that live only in the page.
export interface TabRecord extends StoredTab {
  markdownView?: MarkdownView;
  markdownGuide?: MarkdownGuide;
}

/// The scroll and selection of one record, as a view-only save sends it.
export interface TabViewState {
  id: string;
  scrollTop: number;
  scrollLeft: number;
  selectionStart: number;
  selectionEnd: number;
}

export const UNTITLED = "Untitled";

export function newTabId(): string {
  return crypto.randomUUID();
}

/// In light mode a tab's versions alone tell whether a kept value was made
/// for its text: every writer of a tab's text renumbers it, and comparing a
/// large document held in pieces makes the engine join it whole.
function decideByVersions(record: StoredTab): void {
  if (record.lightweightMode === true) versionsDecide(record);
}

/// A record with the given fields and the defaults of a new document.
export function newTabRecord(fields: Partial<StoredTab> = {}): TabRecord {
  const record: TabRecord = {
    id: fields.id ?? newTabId(),
    path: fields.path ?? null,
    title: fields.title ?? UNTITLED,
    text: fields.text ?? "",
    savedText: fields.savedText ?? fields.text ?? "",
    lineEnding: fields.lineEnding ?? "\n",
    savedLineEnding: fields.savedLineEnding ?? fields.lineEnding ?? "\n",
    encoding: fields.encoding ?? "utf-8",
    savedEncoding: fields.savedEncoding ?? fields.encoding ?? "utf-8",
    lightweightMode: fields.lightweightMode ?? false,
    scrollTop: fields.scrollTop ?? 0,
    scrollLeft: fields.scrollLeft ?? 0,
    selectionStart: fields.selectionStart ?? 0,
    selectionEnd: fields.selectionEnd ?? 0,
    diskFingerprint: fields.diskFingerprint ?? null,
  };
  decideByVersions(record);
  // A text given without a saved text is its own saved text (a file just read, a new document).
  if (fields.savedText === undefined) setSavedText(record, record.text, versionOf(record));
  return record;
}

/// A scroll position the back end can store: a finite whole number of
/// pixels, at least 0.
export function wholeScroll(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? Math.max(0, Math.round(value)) : 0;
}

/// A selection offset the back end can store: a whole number within the text.
export function wholeOffset(value: unknown, textLength: number): number {
  if (typeof value !== "number" || Number.isNaN(value)) return 0;
  return Math.min(Math.max(0, Math.floor(value)), textLength);
}

function isWholeCount(value: unknown): value is number {
  return typeof value === "number" && Number.isSafeInteger(value) && value >= 0;
}

/// A fingerprint the back end accepts (both values whole and not negative),
/// or null. A time that is not such a number is taken as unknown.
export function soundFingerprint(value: unknown): FileFingerprint | null {
  if (value === null || typeof value !== "object") return null;
  const { length, modifiedMs } = value as { length?: unknown; modifiedMs?: unknown };
  if (!isWholeCount(length)) return null;
  return { length, modifiedMs: isWholeCount(modifiedMs) ? modifiedMs : null };
}

/// Equal lengths and equal times; a null time equals only a null time.
export function sameFingerprint(a: FileFingerprint | null | undefined, b: FileFingerprint | null | undefined): boolean {
  if (!a || !b) return !a && !b;
  return a.length === b.length && (a.modifiedMs ?? null) === (b.modifiedMs ?? null);
}

/// The stored form: exactly the fifteen fields, with the view made whole and
/// in range, so one bad number can never make a save fail.
export function copyTabRecord(record: StoredTab): StoredTab {
  const length = record.text.length;
  const copy: StoredTab = {
    id: record.id,
    path: record.path,
    title: record.title,
    text: record.text,
    savedText: record.savedText,
    lineEnding: record.lineEnding,
    savedLineEnding: record.savedLineEnding,
    encoding: record.encoding,
    savedEncoding: record.savedEncoding,
    lightweightMode: record.lightweightMode === true,
    scrollTop: wholeScroll(record.scrollTop),
    scrollLeft: wholeScroll(record.scrollLeft),
    selectionStart: wholeOffset(record.selectionStart, length),
    selectionEnd: wholeOffset(record.selectionEnd, length),
    diskFingerprint: soundFingerprint(record.diskFingerprint),
  };
  decideByVersions(copy);
  return copy;
}

export function tabViewState(record: StoredTab): TabViewState {
  const length = record.text.length;
  return {
    id: record.id,
    scrollTop: wholeScroll(record.scrollTop),
    scrollLeft: wholeScroll(record.scrollLeft),
    selectionStart: wholeOffset(record.selectionStart, length),
    selectionEnd: wholeOffset(record.selectionEnd, length),
  };
}

function nonEmptyString(value: unknown): value is string {
  return typeof value === "string" && value !== "";
}

/// A record from stored or handed-over data, or null when it is no object.
/// Page-only fields are not taken over.
export function sanitizeTabRecord(value: unknown, makeId: () => string = newTabId): TabRecord | null {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return null;
  const v = value as Record<string, unknown>;
  const text = typeof v.text === "string" ? v.text : "";
  const lineEnding: LineEnding = v.lineEnding === "\r\n" ? "\r\n" : "\n";
  const encoding: Encoding = v.encoding === "utf-8-bom" ? "utf-8-bom" : "utf-8";
  const record: TabRecord = {
    id: nonEmptyString(v.id) ? v.id : makeId(),
    path: nonEmptyString(v.path) ? toDisplayPath(v.path) : null,
    title: nonEmptyString(v.title) ? v.title : UNTITLED,
    text,
    savedText: typeof v.savedText === "string" ? v.savedText : text,
    lineEnding,
    savedLineEnding: v.savedLineEnding === "\r\n" ? "\r\n" : v.savedLineEnding === "\n" ? "\n" : lineEnding,
    encoding,
    savedEncoding: v.savedEncoding === "utf-8-bom" ? "utf-8-bom" : v.savedEncoding === "utf-8" ? "utf-8" : encoding,
    lightweightMode: v.lightweightMode === true,
    scrollTop: wholeScroll(v.scrollTop),
    scrollLeft: wholeScroll(v.scrollLeft),
    selectionStart: wholeOffset(v.selectionStart, text.length),
    selectionEnd: wholeOffset(v.selectionEnd, text.length),
    diskFingerprint: soundFingerprint(v.diskFingerprint),
  };
  decideByVersions(record);
  // Stored or handed over without a saved text: the text is its own.
  if (typeof v.savedText !== "string") setSavedText(record, text, versionOf(record));
  return record;
}

/// Gives a markdown record its preview state, in preview mode, with the
/// record's own view as the source view to return to.
export function ensureMarkdownView(record: TabRecord): void {
  record.markdownView ??= {
    preview: true,
    scrollTop: 0,
    editorView: {
      scrollTop: record.scrollTop,
      scrollLeft: record.scrollLeft,
      selectionStart: record.selectionStart,
      selectionEnd: record.selectionEnd,
      selectionDirection: "none",
      focusTarget: "editor",
    },
  };
}

/// The saved text a record was last given through `setSavedText`, numbered,
/// with the version of the record's text it was then when the saved text was
/// taken from it (opened, saved). It lets the dirty test and the edits' span
/// below tell a saved text by its number, not by comparing texts: after a
/// save the old and the new saved text are distinct strings, often of one
/// length, and comparing them costs a large document's length.
interface SavedMark {
  savedText: string;
  id: number;
  textVersion?: number;
}

const savedMarks = new WeakMap<StoredTab, SavedMark>();
let lastSavedId = 0;

/// Sets the record's saved text. `textVersion`: the version of the record's
/// text when that text is the saved text (taken from it by a save or an
/// open); the record is clean while its text keeps that version.
export function setSavedText(record: StoredTab, savedText: string, textVersion?: number): void {
  record.savedText = savedText;
  savedMarks.set(record, { savedText, id: ++lastSavedId, textVersion });
}

/// The mark of the record's saved text, while it names that text (the same
/// string, which compares at once; a text another writer put there is compared).
function savedMark(record: StoredTab): SavedMark | null {
  const mark = savedMarks.get(record);
  return mark && mark.savedText === record.savedText ? mark : null;
}

/// Whether the record's text is, by its version, the one its saved text was taken from.
function atSavedVersion(record: StoredTab, text: string, version: number | undefined, mark: SavedMark | null): boolean {
  return mark !== null && mark.textVersion !== undefined && version !== undefined && keptFor({ text: mark.savedText, version: mark.textVersion }, text, version);
}

/// What is known of where a record's text differs from its saved text: the
/// two agree on their first `prefix` and last `suffix` characters. The
/// editor's edits carry it, so when the text is as long as the saved text
/// again (a character typed and deleted, an edit and its undo) the dirty
/// test compares only the span the edits touched instead of the two whole
/// documents. It holds for these two texts only and is never trusted for others.
interface SavedSpan {
  text: string;
  /// The version of `text`, when the editor gave it: a span kept for
  /// another version is passed over without comparing the texts.
  version?: number;
  savedText: string;
  /// The number of the saved text's mark, when it had one.
  savedId?: number;
  prefix: number;
  suffix: number;
}

const savedSpans = new WeakMap<StoredTab, SavedSpan>();

/// Whether a span was made for the record's saved text: by the mark's number
/// when both know it, else by comparing the saved texts.
function spanForSaved(span: SavedSpan, saved: string, mark: SavedMark | null): boolean {
  if (mark && span.savedId !== undefined) return span.savedId === mark.id;
  return span.savedText === saved;
}

/// An edit of the record's text, from `before` to the text it holds now:
/// `before` with beforeStart..beforeEnd replaced by `insertedText`.
/// `versions`: the texts' versions before and after the edit, when known.
/// In light mode no rule here compares whole texts: a span not known from
/// the versions and the saved text's mark is dropped instead.
export function noteTextEdit(record: StoredTab, before: string, change: { beforeStart: number; beforeEnd: number; insertedText: string } | null, versions?: TextVersions): void {
  const text = record.text;
  const saved = record.savedText;
  const mark = savedMark(record);
  const fits =
    change !== null && change.beforeStart >= 0 && change.beforeStart <= change.beforeEnd && change.beforeEnd <= before.length &&
    text.length === before.length - (change.beforeEnd - change.beforeStart) + change.insertedText.length &&
    holdsAt(text, change.beforeStart, change.insertedText);
  const span = savedSpans.get(record);
  let known: { prefix: number; suffix: number } | null = null;
  if (fits && span && spanForSaved(span, saved, mark) && keptFor(span, before, versions?.before)) known = span;
  else if (fits && (atSavedVersion(record, before, versions?.before, mark) || (!record.lightweightMode && before === saved))) known = { prefix: before.length, suffix: before.length };
  if (!known || !change) {
    savedSpans.delete(record);
    return;
  }
  savedSpans.set(record, {
    // Light mode goes by the version alone, and keeps no document alive here.
    text: record.lightweightMode ? "" : text,
    version: versions?.after,
    savedText: saved,
    savedId: mark?.id,
    prefix: Math.min(known.prefix, change.beforeStart),
    suffix: Math.min(known.suffix, before.length - change.beforeEnd),
  });
}

/// What the dirty test compares of a record's text and its saved text when
/// the two are of one length: null when the text's version says it is the
/// saved text, else the range the edits since the save can have changed
/// (the whole text when that is not known).
export function unsavedRange(record: StoredTab): { start: number; end: number } | null {
  const { text, savedText } = record;
  const mark = savedMark(record);
  const version = versionOf(record);
  if (atSavedVersion(record, text, version, mark)) return null;
  // Only the span the edits since the save touched can differ, when one is kept for these texts.
  const span = savedSpans.get(record);
  const known = span && keptFor(span, text, version) && spanForSaved(span, savedText, mark) ? span : null;
  const start = known ? Math.min(known.prefix, text.length) : 0;
  return { start, end: known ? Math.max(start, text.length - known.suffix) : text.length };
}

/// Unsaved text, line ending or encoding.
export function isTabDirty(record: StoredTab): boolean {
  if (record.lineEnding !== record.savedLineEnding || record.encoding !== record.savedEncoding) return true;
  const { text, savedText } = record;
  if (text.length !== savedText.length) return true;
  const range = unsavedRange(record);
  // Run by run inside the pieces a text is held in (light mode's document):
  // `!==` on two distinct texts of one length would join them first. A text
  // not held in pieces is one run, and the same text compares at once.
  return range !== null && !sameInRange(text, savedText, range.start, range.end);
}

/// The name a tab shows: the guide title for the guide tab, the base name
/// for a record with a path, else its title.
export function tabDisplayName(record: TabRecord, guideTitle: string): string {
  if (record.markdownGuide) return guideTitle;
  if (record.path !== null) return baseName(record.path);
  return record.title;
}
