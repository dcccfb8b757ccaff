/// The notice shown once per store package when the store edition is
/// installed beside this one.

import { call } from "../host/host.ts";
import { byId } from "../shell/elements.ts";
import { isMainWindow, storageOf } from "../shell/page-state.ts";
import { writeItem } from "../shell/storage.ts";
import { text } from "../shell/texts.ts";
import { appVersion } from "../shell/version.ts";
import { editionDismissalKey, readEditionStatus, shouldShowEditionNotice, type EditionStatus } from "./edition-logic.ts";

let lastStatus: EditionStatus | null = null;

const parts = () => ({
  modal: byId("distribution-migration-modal"),
  title: byId("distribution-migration-title"),
  message: byId("distribution-migration-message"),
  status: byId("distribution-migration-status"),
  later: byId<HTMLButtonElement>("distribution-migration-later"),
  primary: byId<HTMLButtonElement>("distribution-migration-primary"),
});

function setButtonsEnabled(enabled: boolean): void {
  const p = parts();
  p.later.disabled = !enabled;
  p.primary.disabled = !enabled;
}

function refreshEditionTexts(): void {
  const p = parts();
  p.title.textContent = text("edition", "webTitle");
  p.message.textContent = text("edition", "webMessage");
  p.later.textContent = text("edition", "later");
  p.primary.textContent = text("edition", "webPrimary");
}

function showEditionNotice(): void {
  const p = parts();
  refreshEditionTexts();
  p.status.textContent = "";
  p.modal.hidden = false;
  p.later.focus();
}

function closeEditionNotice(): void {
  const p = parts();
  p.modal.hidden = true;
  p.status.textContent = "";
  setButtonsEnabled(true);
}

function markDealtWith(): void {
  if (lastStatus) writeItem(editionDismissalKey(lastStatus, appVersion), "true");
}

async function openUninstallSettings(): Promise<void> {
  const p = parts();
  setButtonsEnabled(false);
  p.status.textContent = text("edition", "working");
  markDealtWith();
  try {
    await call("open_installed_apps_settings");
    closeEditionNotice();
  } catch (error) {
    console.warn("Failed to open the installed-apps settings.", error);
    p.status.textContent = text("edition", "failed");
    setButtonsEnabled(true);
  }
}

export async function checkEditionStatus(): Promise<void> {
  if (!isMainWindow()) return;
  let reply: unknown;
  try {
    reply = await call<unknown>("distribution_status");
  } catch {
    return;
  }
  lastStatus = readEditionStatus(reply);
  if (!lastStatus) return;
  if (shouldShowEditionNotice(lastStatus, storageOf().getItem(editionDismissalKey(lastStatus, appVersion)))) showEditionNotice();
}

export function bindEditionNotice(): void {
  const p = parts();
  p.later.addEventListener("click", () => {
    markDealtWith();
    closeEditionNotice();
  });
  p.primary.addEventListener("click", () => void openUninstallSettings());
  p.modal.addEventListener("click", (event) => {
    if (event.target === p.modal) closeEditionNotice();
  });
}

export function refreshEditionNoticeTexts(): void {
  if (!parts().modal.hidden) refreshEditionTexts();
}
