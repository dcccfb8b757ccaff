/// The page's local storage, reached through one place so that a storage that
/// refuses access (or a test without a page) never breaks the caller.

export type KeyValueStorage = Pick<Storage, "getItem" | "setItem" | "removeItem">;

/// A storage kept in memory: for tests, and when the page has no local storage.
export function memoryStorage(initial: Record<string, string> = {}): KeyValueStorage & { entries: Map<string, string> } {
  const entries = new Map(Object.entries(initial));
  return {
    entries,
    getItem: (key) => (entries.has(key) ? (entries.get(key) as string) : null),
    setItem: (key, value) => void entries.set(key, String(value)),
    removeItem: (key) => void entries.delete(key),
  };
}

let fallback: KeyValueStorage | null = null;

/// The web view's local storage, or a memory stand-in where there is none.
export function pageStorage(): KeyValueStorage {
  try {
    if (typeof localStorage !== "undefined" && localStorage) return localStorage;
  } catch {
    // Access refused (for example an opaque origin): use the stand-in.
  }
  fallback ??= memoryStorage();
  return fallback;
}

export function readItem(key: string, storage: KeyValueStorage = pageStorage()): string | null {
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

export function writeItem(key: string, value: string, storage: KeyValueStorage = pageStorage()): void {
  try {
    storage.setItem(key, value);
  } catch (error) {
    console.warn(`Failed to store ${key}.`, error);
  }
}
