/// Page-wide facts decided once at load: the window kind and the storage in use.

import { pageStorage, type KeyValueStorage } from "./storage.ts";

/// A torn-off window's page address carries the hand-over id in `detachedTab`.
export function isDetachedAddress(search: string): boolean {
  return new URLSearchParams(search).has("detachedTab");
}

export const windowKind: "main" | "detached" =
  typeof location !== "undefined" && isDetachedAddress(location.search) ? "detached" : "main";

export function isMainWindow(): boolean {
  return windowKind === "main";
}

/// The storage the page's settings live in.
export function storageOf(): KeyValueStorage {
  return pageStorage();
}
