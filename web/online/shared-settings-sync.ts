/// The page's side of the shared settings: the import at start and the
/// writes of this edition's channel while the main window lives.

import { call, hostAvailable, listenWindow } from "../host/host.ts";
import { isMainWindow, storageOf } from "../shell/page-state.ts";
import { createSharedSettings, sharedWriteIntervalMs, type ImportOutcome } from "./shared-settings.ts";

const shared = createSharedSettings({ storage: storageOf(), call: (name, args) => call(name, args), mainWindow: isMainWindow() });

export function importSharedSettings(): Promise<ImportOutcome> {
  return shared.importOther();
}

/// Never rejects: the start sequence awaits it.
export async function startSharedSettingsSync(): Promise<void> {
  if (!isMainWindow()) return;
  void shared.write(true);
  setInterval(() => void shared.write(), sharedWriteIntervalMs);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") void shared.write(true);
  });
  if (!hostAvailable()) return;
  try {
    await listenWindow("window-focus", ({ focused }) => {
      if (focused) void shared.write();
    });
  } catch (error) {
    console.warn("Failed to follow the window's focus for the shared settings.", error);
  }
}
