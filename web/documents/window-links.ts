/// The editor windows among themselves: who holds a file, tabs moved to
/// another window or torn off into a new one, the start of a torn-off
/// window, and closing a window left without tabs.
///
/// A tab leaves its window only once the receiving window has taken it in
/// and said so with "tab-claimed"; until then the source keeps it, so a
/// window that cannot read the record, is still starting or is closing never
/// costs unsaved text.
import { call, emit, emitTo, listen, windowLabel, type PhysicalPosition, type PhysicalSize } from "../host/host.ts";
import { isMainWindow } from "../shell/page-state.ts";
import { activateTab, addRecord, captureActiveView, displayName, newUntitledTab, removeTab, session, stripView, tabs } from "./documents.ts";
import { deleteHandover, handoverKeys, putHandover, takeHandover } from "./handover.ts";
import { holdCloseForUnsavedTabs, recoverOwnKeptTabs } from "./kept-tabs.ts";
import { copyTabRecord, isTabDirty, newTabId, sanitizeTabRecord, type TabRecord } from "./tab-record.ts";
import {
  claimedRecord,
  DETACHED_MIN,
  detachedLabel,
  detachedWindowPlacement,
  FALLBACK_PLACEMENT,
  HANDOVER_PREFIX,
  isEditorLabel,
  newWindowId,
  queryFileOwner,
  windowUnderCursor,
  type Placement,
  type TabClaim,
} from "./windows.ts";

function ownLabel(): string {
  return windowLabel();
}

export async function allWindows(): Promise<string[]> {
  const labels = await call<unknown>("window|get_all_windows");
  return Array.isArray(labels) ? labels.filter((label): label is string => typeof label === "string") : [];
}

async function otherEditorWindows(): Promise<string[]> {
  return (await allWindows()).filter((label) => label !== ownLabel() && isEditorLabel(label));
}

/// Whether an editor window other than this one is open.
export async function otherEditorWindowOpen(): Promise<boolean> {
  try {
    return (await otherEditorWindows()).length > 0;
  } catch (error) {
    console.error("Failed to close empty window.", error);
    return false;
  }
}

/// Closes this window. "main" writes its pending session first: a close from
/// the page destroys the window at once, and the next start would otherwise
/// bring back tabs that have left it.
export async function closeThisWindow(): Promise<void> {
  try {
    if (isMainWindow()) await session.flushSessionSave();
    await call("window|close");
  } catch (error) {
    console.error("Failed to close empty window.", error);
  }
}

/// The label of another editor window that holds the path, or null.
export async function fileOwner(path: string): Promise<string | null> {
  // With no other editor window there is nobody to ask.
  try {
    if ((await otherEditorWindows()).length === 0) return null;
  } catch {
    // The list is unknown: ask anyway.
  }
  return queryFileOwner(
    {
      ownLabel: ownLabel(),
      newId: () => crypto.randomUUID(),
      listen: (handler) => listen("open-file-query-response", handler),
      send: (payload) => emit("open-file-query", payload),
      setTimer: (callback, ms) => setTimeout(callback, ms),
      clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
      log: (message, error) => console.error(message, error),
    },
    path,
  );
}

export async function focusFileInWindow(label: string, path: string): Promise<void> {
  try {
    await emitTo(label, "focus-file-tab", { path });
  } catch (error) {
    console.error("Failed to focus existing file tab.", error);
  }
}

/// Another editor window holds the path and was asked to show it.
export async function showInOtherWindow(path: string): Promise<boolean> {
  const owner = await fileOwner(path);
  if (owner === null) return false;
  await focusFileInWindow(owner, path);
  return true;
}

async function claim(record: TabRecord, sentTabId: string | null): Promise<void> {
  const payload: TabClaim = { ownerLabel: ownLabel(), tabId: record.id, path: record.path, sentTabId };
  try {
    await emit("tab-claimed", payload);
  } catch (error) {
    console.error("Failed to announce tab ownership.", error);
  }
}

function readClaim(payload: unknown): TabClaim | null {
  if (payload === null || typeof payload !== "object") return null;
  const value = payload as Record<string, unknown>;
  if (typeof value.ownerLabel !== "string" || typeof value.tabId !== "string") return null;
  return {
    ownerLabel: value.ownerLabel,
    tabId: value.tabId,
    path: typeof value.path === "string" && value.path !== "" ? value.path : null,
    sentTabId: typeof value.sentTabId === "string" ? value.sentTabId : null,
  };
}

/// Another window took a record this window holds: it goes, without asking.
function onTabClaimed(payload: unknown): void {
  const claimed = readClaim(payload);
  if (!claimed || claimed.ownerLabel === ownLabel()) return;
  const record = claimedRecord(tabs.tabs, claimed);
  if (record) removeTab(record.id);
}

function onOpenFileQuery(payload: unknown): void {
  const query = payload as { requestId?: unknown; sourceLabel?: unknown; path?: unknown } | null;
  if (!query || typeof query.requestId !== "string" || typeof query.sourceLabel !== "string" || typeof query.path !== "string") return;
  if (query.sourceLabel === ownLabel()) return;
  const record = tabs.findByPath(query.path);
  if (!record || record.path === null) return;
  emitTo(query.sourceLabel, "open-file-query-response", { requestId: query.requestId, ownerLabel: ownLabel(), path: record.path }).catch((error) =>
    console.error("Failed to respond to open file query.", error),
  );
}

function onFocusFileTab(payload: unknown): void {
  const path = (payload as { path?: unknown } | null)?.path;
  if (typeof path !== "string") return;
  const record = tabs.findByPath(path);
  if (!record) return;
  activateTab(record.id);
  call("window|set_focus").catch(() => {});
}

/// A performance mark once the frame after the next one has been drawn,
/// when the entered record shows (read by the benchmarks).
function markPainted(name: string): void {
  requestAnimationFrame(() => requestAnimationFrame(() => performance.mark(name)));
}

/// Takes a record in from another window.
export function receiveTab(stored: unknown): void {
  const record = sanitizeTabRecord(stored);
  if (!record) return;
  const sentTabId = record.id;
  const held = record.path === null ? undefined : tabs.findByPath(record.path);
  if (held) {
    activateTab(held.id);
    // The source drops its copy only when that loses nothing; a dirty copy stays there.
    if (!isTabDirty(record)) void claim(held, sentTabId);
    return;
  }
  if (tabs.find(record.id)) record.id = newTabId();
  addRecord(record);
  markPainted("received-tab-painted");
  void claim(record, sentTabId);
}

function onReceiveDetachedTab(payload: unknown): void {
  const value = payload as { tab?: unknown; targetLabel?: unknown; sourceLabel?: unknown } | null;
  if (!value || value.sourceLabel === ownLabel()) return;
  if (typeof value.targetLabel !== "string" || (value.targetLabel !== "" && value.targetLabel !== ownLabel())) return;
  receiveTab(value.tab);
}

/// Sends the record to the window; it stays here until that window claims it.
export async function moveTabToWindow(id: string, targetLabel: string): Promise<boolean> {
  const record = tabs.find(id);
  if (!record || record.markdownGuide) return false;
  captureActiveView();
  try {
    // Only the target parses the record: a large text is costly to every window.
    await emitTo(targetLabel, "receive-detached-tab", { tab: copyTabRecord(record), targetLabel, sourceLabel: ownLabel() });
    return true;
  } catch (error) {
    console.error("Failed to move tab to another window.", error);
    return false;
  }
}

async function cursorPosition(): Promise<PhysicalPosition> {
  return call<PhysicalPosition>("window|cursor_position");
}

/// The editor window under the pointer, if any.
async function targetUnderCursor(): Promise<string | null> {
  try {
    const cursor = await cursorPosition();
    const labels = (await allWindows()).filter((label) => label !== ownLabel());
    const frames = await Promise.all(
      labels.map(async (label) => ({
        label,
        position: await call<PhysicalPosition>("window|outer_position", { label }),
        size: await call<PhysicalSize>("window|outer_size", { label }),
      })),
    );
    return windowUnderCursor(cursor, frames, ownLabel());
  } catch (error) {
    console.error("Failed to find window under cursor.", error);
    return null;
  }
}

/// A dragged tab was released outside the window: into the window under the
/// pointer, else into a new one.
export async function dropTabOutside(id: string): Promise<void> {
  const record = tabs.find(id);
  if (!record || record.markdownGuide) return;
  const target = await targetUnderCursor();
  if (target !== null && (await moveTabToWindow(id, target))) return;
  await detachTab(id);
}

async function placement(): Promise<Placement> {
  try {
    const [cursor, size, factor] = await Promise.all([cursorPosition(), call<PhysicalSize>("window|outer_size"), call<number>("window|scale_factor")]);
    return detachedWindowPlacement(cursor, size, factor);
  } catch (error) {
    console.error("Failed to calculate detached window placement.", error);
    return FALLBACK_PLACEMENT;
  }
}

/// Tears the record off into a new window. Rejects (and keeps the record)
/// when the record cannot be handed over or the window cannot be made.
export async function detachTab(id: string): Promise<void> {
  const record = tabs.find(id);
  if (!record || record.markdownGuide) return;
  captureActiveView();
  const windowId = newWindowId();
  const key = HANDOVER_PREFIX + windowId;
  await putHandover(key, { tab: copyTabRecord(record) });
  const place = await placement();
  try {
    await call("webview|create_webview_window", {
      label: detachedLabel(windowId),
      url: `/?detachedTab=${encodeURIComponent(windowId)}`,
      title: displayName(record),
      ...place,
      minWidth: DETACHED_MIN.width,
      minHeight: DETACHED_MIN.height,
      keepOnScreen: true,
      resizable: true,
      focus: true,
    });
  } catch (error) {
    console.error("Failed to detach tab.", error);
    await deleteHandover(key).catch((failure) => console.error("Failed to remove the hand-over record.", failure));
    throw error;
  }
}

/// The start of a torn-off window: its one record from the hand-over, or a new untitled one.
export async function startDetachedWindow(): Promise<void> {
  const id = new URLSearchParams(location.search).get("detachedTab");
  let record: TabRecord | null = null;
  if (id !== null) {
    try {
      const value = await takeHandover(HANDOVER_PREFIX + id);
      record = sanitizeTabRecord((value as { tab?: unknown } | undefined)?.tab);
    } catch (error) {
      console.error("Failed to read detached tab payload.", error);
    }
  }
  if (record) {
    addRecord(record);
    void claim(record, record.id);
  }
  // A page that starts again (its process ended) takes back its unsaved tabs.
  await recoverOwnKeptTabs();
  if (tabs.length === 0) newUntitledTab();
  else stripView.render();
  markPainted("detached-tab-painted");
  holdCloseForUnsavedTabs(moveTabToWindow).catch((error) => console.warn("The window's close is not held for its unsaved tabs.", error));
}

/// "main" alone: hand-over records that no window will read are dropped.
async function dropStaleHandovers(): Promise<void> {
  if (!isMainWindow()) return;
  try {
    if ((await allWindows()).some((label) => label !== ownLabel())) return;
    for (const key of await handoverKeys(HANDOVER_PREFIX)) await deleteHandover(key);
  } catch (error) {
    console.warn("Failed to drop stale hand-over records.", error);
  }
}

export async function startCrossWindowListeners(): Promise<void> {
  await listen("tab-claimed", onTabClaimed);
  await listen("open-file-query", onOpenFileQuery);
  await listen("focus-file-tab", onFocusFileTab);
  await listen("receive-detached-tab", onReceiveDetachedTab);
  await dropStaleHandovers();
}
