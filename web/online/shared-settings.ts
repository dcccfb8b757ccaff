/// The settings shared with the store edition: which keys travel, the writes
/// of this edition's channel and the one-time take-over of the other's.

import type { KeyValueStorage } from "../shell/storage.ts";

export const sharedSettingKeys = [
  "editor.syntaxTheme",
  "editor.markdownPreviewTheme",
  "editor.viewSettings",
  "editor.behaviorSettings",
  "editor.language",
  "editor.minimapVisible",
  "editor.snippets",
  "editor.showIgnoredFolders",
] as const;

export const ownChannel = "web";
export const otherChannel = "store";
export const importStampKey = `editor.sharedSettingsImportedAt.${otherChannel}`;
export const sharedWriteIntervalMs = 2000;

export type ImportOutcome = "unavailable" | "unchanged" | "changed";

/// The shared keys present in storage, in the fixed order, with their strings.
export function collectSharedSettings(storage: KeyValueStorage): Record<string, string> {
  const values: Record<string, string> = {};
  for (const key of sharedSettingKeys) {
    const value = storage.getItem(key);
    if (value !== null) values[key] = value;
  }
  return values;
}

export interface SharedSettingsOptions {
  storage: KeyValueStorage;
  call: (name: string, args: Record<string, unknown>) => Promise<unknown>;
  /// Torn-off windows neither read nor write.
  mainWindow: boolean;
  warn?: (message: string, error?: unknown) => void;
}

/// The exchange of one page; `lastSynced` is the JSON of the values at the
/// last successful write or import.
export function createSharedSettings(options: SharedSettingsOptions) {
  const { storage } = options;
  const warn = options.warn ?? ((message, error) => console.warn(message, error));
  let lastSynced = "";
  const currentText = () => JSON.stringify(collectSharedSettings(storage));

  async function write(force = false): Promise<void> {
    if (!options.mainWindow) return;
    const settings = collectSharedSettings(storage);
    const text = JSON.stringify(settings);
    if (!force && text === lastSynced) return;
    try {
      await options.call("write_shared_editor_settings", { sourceChannel: ownChannel, settings, legacyCompatible: false });
      lastSynced = text;
    } catch (error) {
      // The next trigger writes again.
      warn("Failed to write the shared settings.", error);
    }
  }

  async function importOther(): Promise<ImportOutcome> {
    if (!options.mainWindow) return "unavailable";
    let record: unknown = null;
    try {
      record = await options.call("read_shared_editor_settings", { sourceChannel: otherChannel });
    } catch {
      record = null;
    }
    if (typeof record !== "object" || record === null) return "unavailable";
    const { sourceChannel, updatedAtMs, settings } = record as Record<string, unknown>;
    if (sourceChannel !== otherChannel || typeof updatedAtMs !== "number" || !Number.isFinite(updatedAtMs) || updatedAtMs <= 0) {
      return "unavailable";
    }
    const stamp = Number(storage.getItem(importStampKey) ?? 0);
    if (Number.isFinite(stamp) && stamp >= updatedAtMs) {
      lastSynced = currentText();
      return "unchanged";
    }
    const values = typeof settings === "object" && settings !== null ? (settings as Record<string, unknown>) : {};
    let changed = false;
    for (const key of sharedSettingKeys) {
      const value = Object.prototype.hasOwnProperty.call(values, key) ? values[key] : undefined;
      if (typeof value !== "string" || storage.getItem(key) === value) continue;
      try {
        storage.setItem(key, value);
        changed = true;
      } catch (error) {
        // A value the storage refuses (over its quota) is left out; the rest is taken.
        warn(`Failed to import the shared setting ${key}.`, error);
      }
    }
    try {
      storage.setItem(importStampKey, String(updatedAtMs));
    } catch (error) {
      warn("Failed to store the shared settings' import stamp.", error);
    }
    lastSynced = currentText();
    return changed ? "changed" : "unchanged";
  }

  return {
    write,
    importOther,
    get lastSynced() {
      return lastSynced;
    },
  };
}
