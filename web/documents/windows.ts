/// The rules of the page's windows, without touching any: labels and ids of
/// created windows, where a torn-off window goes, the tab preview's address
/// and position, which window lies under the pointer, which record a claim
/// names, and how dropped paths divide into a folder and files.
import { samePath, type PathRule, platformPathRule } from "./paths.ts";

export const MAIN_LABEL = "main";
export const DETACHED_PREFIX = "detached-";
export const PREVIEW_PREFIX = "tab-preview-";
/// The hand-over record's key is this prefix and the window's id.
export const HANDOVER_PREFIX = "editor.detachedTab.";
/// How long an ownership question waits for the other windows.
export const OWNER_QUERY_MS = 180;

/// A created window's id: the time in milliseconds, "-", and base-36 digits of a random number.
export function newWindowId(now: number = Date.now(), random: number = Math.random()): string {
  return `${now}-${random.toString(36).slice(2)}`;
}

/// The id as a label may hold it: every character but A-Z, a-z, 0-9, "_" and "-" becomes "-".
export function labelPart(id: string): string {
  return id.replace(/[^A-Za-z0-9_-]/g, "-");
}

export const detachedLabel = (id: string): string => DETACHED_PREFIX + labelPart(id);
export const previewLabel = (id: string): string => PREVIEW_PREFIX + labelPart(id);

/// "main" and the torn-off windows; the previews are none.
export function isEditorLabel(label: string): boolean {
  return label === MAIN_LABEL || label.startsWith(DETACHED_PREFIX);
}

export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

/// Logical pixels; without x and y the system places the window.
export interface Placement {
  x?: number;
  y?: number;
  width: number;
  height: number;
}

export const DETACHED_MIN = { width: 420, height: 420 } as const;
const DETACHED_LEAST = { width: 640, height: 420 } as const;
export const FALLBACK_PLACEMENT: Placement = { width: 1000, height: 720 };

/// A torn-off window at the cursor, sized like its source window but at least
/// 640 x 420; the cursor and the size are physical, the answer logical. A
/// factor that is not a positive number counts as 1.
export function detachedWindowPlacement(cursor: Point, outerSize: Size, factor: number): Placement {
  const scale = Number.isFinite(factor) && factor > 0 ? factor : 1;
  return {
    x: Math.round(cursor.x / scale),
    y: Math.round(cursor.y / scale),
    width: Math.max(DETACHED_LEAST.width, Math.round(outerSize.width / scale)),
    height: Math.max(DETACHED_LEAST.height, Math.round(outerSize.height / scale)),
  };
}

export const PREVIEW_SIZE = { width: 240, height: 44 } as const;

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

/// The preview window's position: the cursor (physical) less the press
/// offsets, clamped to 10..222 and 8..36.
export function previewPosition(cursor: Point, offsetX: number, offsetY: number): Point {
  return {
    x: Math.round(cursor.x - clamp(offsetX, 10, 222)),
    y: Math.round(cursor.y - clamp(offsetY, 8, 36)),
  };
}

/// The page's colours the preview takes, by query key, with their custom
/// property and the value used when the property is empty.
export const PREVIEW_COLOURS = [
  ["bg", "--editor-bg-color", "#242424"],
  ["text", "--editor-text-color", "#BABABA"],
  ["muted", "--chrome-muted", "#7D7D7D"],
  ["accent", "--syntax-attribute", "#1AE3EA"],
  ["line", "--chrome-line-strong", "#555555"],
] as const;

/// The preview page's address; `property` reads a custom property of the page's root.
export function tabPreviewUrl(title: string, dirty: boolean, property: (name: string) => string): string {
  const query = new URLSearchParams();
  query.set("title", title);
  query.set("dirty", String(dirty));
  for (const [key, name, fallback] of PREVIEW_COLOURS) query.set(key, property(name).trim() || fallback);
  return `/tab-preview.html?${query.toString()}`;
}

export interface WindowFrame {
  label: string;
  position: Point;
  size: Size;
}

/// The first window, in the order given, whose outer rectangle holds the
/// cursor, edges included; this window and the previews never count.
export function windowUnderCursor(cursor: Point, frames: readonly WindowFrame[], ownLabel: string): string | null {
  for (const frame of frames) {
    if (frame.label === ownLabel || frame.label.startsWith(PREVIEW_PREFIX)) continue;
    const { x, y } = frame.position;
    if (cursor.x >= x && cursor.x <= x + frame.size.width && cursor.y >= y && cursor.y <= y + frame.size.height) return frame.label;
  }
  return null;
}

/// "tab-claimed": the claiming window, the id and path of the record it holds
/// now, and the id the record was sent with when it arrived under a new one.
export interface TabClaim {
  ownerLabel: string;
  tabId: string;
  path: string | null;
  sentTabId?: string | null;
}

/// Whether a claim names the record: by either id, or by the same path when both have one.
export function claimMatches(record: { id: string; path: string | null }, claim: TabClaim, rule: PathRule = platformPathRule): boolean {
  if (record.id === claim.tabId || (!!claim.sentTabId && record.id === claim.sentTabId)) return true;
  return record.path !== null && claim.path !== null && samePath(record.path, claim.path, rule);
}

/// The first record in strip order that the claim names, or none.
export function claimedRecord<T extends { id: string; path: string | null }>(records: readonly T[], claim: TabClaim, rule: PathRule = platformPathRule): T | undefined {
  // An id names the record surely; a path only when no id matches.
  return (
    records.find((record) => record.id === claim.tabId || (!!claim.sentTabId && record.id === claim.sentTabId)) ??
    records.find((record) => claimMatches(record, claim, rule))
  );
}

export type PathKind = "file" | "directory" | "other";

/// Dropped paths in their order: the last folder becomes the workspace, the
/// files are opened, anything else is passed over.
export function splitDroppedPaths(entries: readonly { path: string; kind: PathKind }[]): { folder: string | null; files: string[] } {
  let folder: string | null = null;
  const files: string[] = [];
  for (const { path, kind } of entries) {
    if (kind === "directory") folder = path;
    else if (kind === "file") files.push(path);
  }
  return { folder, files };
}

export interface OwnerQueryHost {
  ownLabel: string;
  newId(): string;
  listen(handler: (payload: unknown) => void): Promise<() => void>;
  send(payload: { requestId: string; sourceLabel: string; path: string }): Promise<void>;
  setTimer(callback: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  log(message: string, error?: unknown): void;
}

/// The label of another window that answers it holds the path, or null after
/// 180 ms. It listens before it asks, and takes the first answer to its own
/// question that names the same path.
export function queryFileOwner(host: OwnerQueryHost, path: string, rule: PathRule = platformPathRule): Promise<string | null> {
  return new Promise((resolve) => {
    const requestId = host.newId();
    let settled = false;
    let unlisten: (() => void) | null = null;
    const timer = host.setTimer(() => settle(null), OWNER_QUERY_MS);
    function settle(owner: string | null): void {
      if (settled) return;
      settled = true;
      host.clearTimer(timer);
      unlisten?.();
      resolve(owner);
    }
    const failed = (error: unknown) => {
      host.log("Failed to query open files in other windows.", error);
      settle(null);
    };
    host
      .listen((payload) => {
        const answer = payload as { requestId?: unknown; ownerLabel?: unknown; path?: unknown } | null;
        if (!answer || answer.requestId !== requestId || typeof answer.ownerLabel !== "string") return;
        if (typeof answer.path !== "string" || !samePath(answer.path, path, rule)) return;
        settle(answer.ownerLabel);
      })
      .then((stop) => {
        if (settled) {
          stop();
          return;
        }
        unlisten = stop;
        return host.send({ requestId, sourceLabel: host.ownLabel, path });
      })
      .catch(failed);
  });
}
