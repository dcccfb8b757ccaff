/// The unsaved text of torn-off windows, which keep no session: each such
/// window keeps its dirty records in the origin's IndexedDB under its label,
/// 250 ms after a change. Closing the window hands them to "main" first; what
/// "main" does not take stays kept, and "main", starting as the only window,
/// takes in whatever a closed or killed window left there.
import { call, listen, windowLabel } from "../host/host.ts";
import { isMainWindow } from "../shell/page-state.ts";
import { session, stripView, tabs, activateTab } from "./documents.ts";
import { deleteHandover, handoverKeys, putHandover, readHandover } from "./handover.ts";
import { baseName } from "./paths.ts";
import { copyTabRecord, isTabDirty, newTabId, sanitizeTabRecord, type TabRecord } from "./tab-record.ts";
import { MAIN_LABEL } from "./windows.ts";
import { sameText } from "../editor/text-change.ts";

export const KEPT_PREFIX = "editor.windowTabs.";
export const KEEP_DELAY_MS = 250;
// How long a closing window waits for "main" to claim what it was sent.
const HAND_OVER_WAIT_MS = 1500;

let timer: ReturnType<typeof setTimeout> | null = null;
let chain: Promise<void> = Promise.resolve();
let closing = false;

const keptKey = (label: string) => KEPT_PREFIX + label;

function dirtyRecords(): TabRecord[] {
  return tabs.tabs.filter((record) => !record.markdownGuide && isTabDirty(record));
}

/// Writes the dirty records now, after the write in progress.
export function keepNow(): Promise<void> {
  if (timer !== null) {
    clearTimeout(timer);
    timer = null;
  }
  chain = chain.then(async () => {
    const dirty = dirtyRecords().map(copyTabRecord);
    try {
      if (dirty.length === 0) await deleteHandover(keptKey(windowLabel()));
      else await putHandover(keptKey(windowLabel()), { tabs: dirty });
    } catch (error) {
      console.error("Failed to keep the window's unsaved tabs.", error);
    }
  });
  return chain;
}

export function scheduleKeep(): void {
  if (isMainWindow()) return;
  if (timer !== null) clearTimeout(timer);
  timer = setTimeout(() => {
    timer = null;
    void keepNow();
  }, KEEP_DELAY_MS);
}

function keptRecords(value: unknown): TabRecord[] {
  const stored = (value as { tabs?: unknown } | undefined)?.tabs;
  if (!Array.isArray(stored)) return [];
  return stored.map((entry) => sanitizeTabRecord(entry)).filter((record): record is TabRecord => record !== null);
}

/// Adds kept records to this window. A record that is here already (same
/// id, path and text) is skipped; one whose file this window holds comes as
/// an untitled copy, so no text is lost and no file is held twice.
function adopt(records: readonly TabRecord[]): TabRecord[] {
  const added: TabRecord[] = [];
  for (const record of records) {
    const same = tabs.find(record.id);
    // Two distinct texts, compared run by run inside the pieces a large one is held in.
    if (same && same.path === record.path && sameText(same.text, record.text)) continue;
    if (record.path !== null && tabs.findByPath(record.path)) {
      record.title = baseName(record.path);
      record.path = null;
      record.diskFingerprint = null;
    }
    if (same) record.id = newTabId();
    tabs.append(record);
    added.push(record);
  }
  return added;
}

/// "main" starting alone: the unsaved tabs that windows of an earlier run left
/// are taken in; their keys go once the session holds them.
export async function recoverKeptTabs(): Promise<void> {
  if (!isMainWindow()) return;
  try {
    const labels = await call<unknown>("window|get_all_windows");
    if (!Array.isArray(labels) || labels.some((label) => label !== MAIN_LABEL)) return;
    const keys = await handoverKeys(KEPT_PREFIX);
    const added: TabRecord[] = [];
    for (const key of keys) added.push(...adopt(keptRecords(await readHandover(key))));
    if (added.length > 0) {
      if (tabs.activeTabId === null) activateTab(added[0].id);
      stripView.render();
      const saved = await session.flushSessionSave();
      if (saved === "failed") return;
    }
    for (const key of keys) await deleteHandover(key);
  } catch (error) {
    console.error("Failed to recover the unsaved tabs of other windows.", error);
  }
}

/// A torn-off window whose page starts again takes back what it kept.
export async function recoverOwnKeptTabs(): Promise<void> {
  try {
    const added = adopt(keptRecords(await readHandover(keptKey(windowLabel()))));
    if (added.length > 0) stripView.render();
  } catch (error) {
    console.error("Failed to recover the window's unsaved tabs.", error);
  }
}

function waitUntil(done: () => boolean, ms: number): Promise<void> {
  return new Promise((resolve) => {
    const end = Date.now() + ms;
    const check = () => (done() || Date.now() >= end ? resolve() : setTimeout(check, 50));
    check();
  });
}

/// The close of a torn-off window is held until its unsaved tabs are kept
/// and offered to "main".
export async function holdCloseForUnsavedTabs(moveTabToWindow: (id: string, label: string) => Promise<boolean>): Promise<void> {
  if (isMainWindow()) return;
  await call("window|hold_close", { hold: true });
  await listen("window-close-requested", () => {
    if (closing) return;
    closing = true;
    void (async () => {
      try {
        await keepNow();
        const dirty = dirtyRecords();
        const labels = dirty.length > 0 ? await call<unknown>("window|get_all_windows") : [];
        if (Array.isArray(labels) && labels.includes(MAIN_LABEL)) {
          const sent = new Set<string>();
          for (const record of dirty) if (await moveTabToWindow(record.id, MAIN_LABEL)) sent.add(record.id);
          await waitUntil(() => [...sent].every((id) => !tabs.find(id)), HAND_OVER_WAIT_MS);
          await keepNow();
        }
      } catch (error) {
        console.error("Failed to hand the window's unsaved tabs over.", error);
      } finally {
        call("window|close").catch((error) => console.error("Failed to close the window.", error));
      }
    })();
  });
}
