/// The update notice: the dot on the settings button, the menu entry and the
/// dialog that opens the download page.

import { call, hostAvailable, listenWindow, presented } from "../host/host.ts";
import { byId } from "../shell/elements.ts";
import { isMainWindow, storageOf } from "../shell/page-state.ts";
import { closePopover } from "../shell/popovers.ts";
import { writeItem } from "../shell/storage.ts";
import { currentLanguage, text } from "../shell/texts.ts";
import { appVersion } from "../shell/version.ts";
import {
  createUpdateChecker,
  loadCachedUpdateInfo,
  updateFocusDelayMs,
  updateKeys,
  updateNoticeState,
  updateTimerMs,
  type UpdateInfo,
} from "./update-logic.ts";

let currentInfo: UpdateInfo | null = null;

const parts = () => ({
  dot: byId("app-update-dot"),
  entry: byId<HTMLButtonElement>("app-update-notice"),
  modal: byId("app-update-modal"),
  title: byId("app-update-title"),
  message: byId("app-update-message"),
  date: byId("app-update-date"),
  status: byId("app-update-status"),
  later: byId<HTMLButtonElement>("app-update-later"),
  open: byId<HTMLButtonElement>("app-update-open"),
});

const checker = createUpdateChecker({
  storage: storageOf(),
  now: () => Date.now(),
  check: () => call<unknown>("check_app_update"),
  runningVersion: appVersion,
  mayCheck: isMainWindow(),
  onInfo: (info) => {
    currentInfo = info;
    refreshAppUpdateNotice();
  },
});

function noticeState() {
  return updateNoticeState(currentInfo, storageOf().getItem(updateKeys.dismissedVersion), appVersion);
}

export function refreshAppUpdateNotice(): void {
  const p = parts();
  const state = noticeState();
  p.dot.hidden = !state.dot;
  p.entry.hidden = !state.entry;
  if (!state.newer || !currentInfo) return;
  p.entry.textContent = text("update", "notice");
  p.title.textContent = text("update", "title");
  p.message.textContent = text("update", "message", { version: currentInfo.latestVersion });
  p.date.textContent = text("update", "publishedAt", { date: currentInfo.publishedAt });
  p.later.textContent = text("update", "later");
  p.open.textContent = text("update", "open");
}

export function closeUpdateDialog(): void {
  const p = parts();
  p.modal.hidden = true;
  p.status.textContent = "";
  p.open.disabled = false;
}

function openUpdateDialog(): void {
  if (!noticeState().newer) return;
  closePopover("settingsMenu");
  refreshAppUpdateNotice();
  const p = parts();
  p.status.textContent = "";
  p.modal.hidden = false;
  p.later.focus();
}

function dismissUpdate(): void {
  if (currentInfo) writeItem(updateKeys.dismissedVersion, currentInfo.latestVersion);
  closeUpdateDialog();
  refreshAppUpdateNotice();
}

async function openDownloadPage(): Promise<void> {
  const p = parts();
  p.open.disabled = true;
  p.status.textContent = "";
  await presented();
  try {
    await call("open_app_update_page", { language: currentLanguage() });
    closeUpdateDialog();
  } catch (error) {
    console.warn("Failed to open the download page.", error);
    p.status.textContent = text("update", "openFailed");
    p.open.disabled = false;
  }
}

export function bindUpdateNotice(): void {
  const p = parts();
  p.entry.addEventListener("click", openUpdateDialog);
  p.later.addEventListener("click", dismissUpdate);
  p.open.addEventListener("click", () => void openDownloadPage());
  p.modal.addEventListener("click", (event) => {
    if (event.target === p.modal) closeUpdateDialog();
  });
}

/// Loads the remembered answer, shows it, and starts the attempts: now,
/// hourly and shortly after the window gains the focus.
export async function startAppUpdateChecks(): Promise<void> {
  currentInfo = loadCachedUpdateInfo(storageOf());
  refreshAppUpdateNotice();
  void checker.attempt();
  setInterval(() => void checker.attempt(), updateTimerMs);
  if (!hostAvailable()) {
    console.warn("Window focus events are not available; the update check runs on its timer only.");
    return;
  }
  await listenWindow("window-focus", ({ focused }) => {
    if (focused) setTimeout(() => void checker.attempt(), updateFocusDelayMs);
  });
}
