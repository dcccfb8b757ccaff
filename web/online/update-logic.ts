/// When to ask for a newer version and what an answer means: the version
/// order, the validity rule, the due test and the attempt gates.

import type { KeyValueStorage } from "../shell/storage.ts";

export const updateCheckIntervalMs = 86_400_000;
export const updateAttemptGapMs = 3_600_000;
export const updateTimerMs = 3_600_000;
export const updateFocusDelayMs = 180;

export const updateKeys = {
  lastCheckedAt: "editor.appUpdateLastCheckedAt",
  checkedVersion: "editor.appUpdateCheckedAppVersion",
  cachedInfo: "editor.appUpdateCachedInfo",
  dismissedVersion: "editor.appUpdateDismissedVersion",
} as const;

export interface UpdateInfo {
  latestVersion: string;
  publishedAt: string;
}

/// The groups of a version text ("v" or "V" dropped, white space trimmed), or
/// null when it is not dot-separated digit groups of safe integers.
export function parseVersion(text: string): number[] | null {
  let rest = text.trim();
  if (rest.startsWith("v") || rest.startsWith("V")) rest = rest.slice(1);
  if (!/^\d+(\.\d+)*$/.test(rest)) return null;
  const groups = rest.split(".").map(Number);
  return groups.every((group) => Number.isSafeInteger(group)) ? groups : null;
}

/// -1, 0 or 1; a text that does not parse compares equal to anything.
export function compareVersions(left: string, right: string): -1 | 0 | 1 {
  const a = parseVersion(left);
  const b = parseVersion(right);
  if (!a || !b) return 0;
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const x = a[i] ?? 0;
    const y = b[i] ?? 0;
    if (x !== y) return x < y ? -1 : 1;
  }
  return 0;
}

/// Two to four digit groups without a "v", and a DDDD-DD-DD date.
export function isValidUpdateInfo(value: unknown): value is UpdateInfo {
  if (typeof value !== "object" || value === null) return false;
  const { latestVersion, publishedAt } = value as Record<string, unknown>;
  return (
    typeof latestVersion === "string" &&
    /^\d+(\.\d+){1,3}$/.test(latestVersion) &&
    typeof publishedAt === "string" &&
    /^\d{4}-\d{2}-\d{2}$/.test(publishedAt)
  );
}

/// The stored answer when it is valid, else null.
export function loadCachedUpdateInfo(storage: KeyValueStorage): UpdateInfo | null {
  try {
    const parsed: unknown = JSON.parse(storage.getItem(updateKeys.cachedInfo) ?? "null");
    return isValidUpdateInfo(parsed) ? { latestVersion: parsed.latestVersion, publishedAt: parsed.publishedAt } : null;
  } catch {
    return null;
  }
}

/// Due after a new running version, without a usable last check, when the
/// clock went back, or a day after the last valid answer.
export function isUpdateCheckDue(storage: KeyValueStorage, now: number, runningVersion: string): boolean {
  if (storage.getItem(updateKeys.checkedVersion) !== runningVersion) return true;
  const last = Number(storage.getItem(updateKeys.lastCheckedAt) ?? 0);
  if (!Number.isFinite(last) || last <= 0) return true;
  if (now < last) return true;
  return now - last >= updateCheckIntervalMs;
}

export interface NoticeState {
  newer: boolean;
  dot: boolean;
  entry: boolean;
}

/// What the settings button and menu show for the current answer.
export function updateNoticeState(info: UpdateInfo | null, dismissed: string | null, runningVersion: string): NoticeState {
  const newer = !!info && compareVersions(info.latestVersion, runningVersion) > 0;
  const dot = newer && (dismissed === null || compareVersions(info!.latestVersion, dismissed) > 0);
  return { newer, dot, entry: newer };
}

export interface UpdateCheckerOptions {
  storage: KeyValueStorage;
  now: () => number;
  check: () => Promise<unknown>;
  runningVersion: string;
  /// A torn-off window never asks.
  mayCheck: boolean;
  onInfo: (info: UpdateInfo) => void;
}

/// One page's attempts: one at a time, at most one an hour, only when due.
export function createUpdateChecker(options: UpdateCheckerOptions) {
  let lastAttempt: number | null = null;
  let running = false;
  return {
    get running() {
      return running;
    },
    async attempt(): Promise<void> {
      if (!options.mayCheck || running) return;
      const now = options.now();
      if (!isUpdateCheckDue(options.storage, now, options.runningVersion)) return;
      if (lastAttempt !== null && now - lastAttempt < updateAttemptGapMs) return;
      lastAttempt = now;
      running = true;
      try {
        const reply = await options.check();
        if (!isValidUpdateInfo(reply)) return;
        const info = { latestVersion: reply.latestVersion, publishedAt: reply.publishedAt };
        options.storage.setItem(updateKeys.lastCheckedAt, String(options.now()));
        options.storage.setItem(updateKeys.checkedVersion, options.runningVersion);
        options.storage.setItem(updateKeys.cachedInfo, JSON.stringify(info));
        options.onInfo(info);
      } catch {
        // No connection or an error reply: tried again after the gap.
      } finally {
        running = false;
      }
    },
  };
}
