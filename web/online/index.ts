/// The online parts of the page: the update notice, the contact form, the
/// edition notice and the shared settings, bound into the start sequence.
import "./online.css";
import { addTextApplier } from "../shell/apply-texts.ts";
import { setModalCancel } from "../shell/modals.ts";
import { startupSteps } from "../shell/startup.ts";
import { bindContactForm, closeContactForm } from "./contact-form.ts";
import { bindEditionNotice, checkEditionStatus, refreshEditionNoticeTexts } from "./edition-notice.ts";
import { importSharedSettings, startSharedSettingsSync } from "./shared-settings-sync.ts";
import { bindUpdateNotice, closeUpdateDialog, refreshAppUpdateNotice, startAppUpdateChecks } from "./update-notice.ts";

export function bindOnline(): void {
  bindUpdateNotice();
  bindContactForm();
  bindEditionNotice();
  setModalCancel("appUpdate", closeUpdateDialog);
  setModalCancel("contact", closeContactForm);
  addTextApplier(8, refreshAppUpdateNotice);
  addTextApplier(8, refreshEditionNoticeTexts);
  startupSteps.importSharedSettings = importSharedSettings;
  startupSteps.startAppUpdateChecks = startAppUpdateChecks;
  startupSteps.startSharedSettingsSync = startSharedSettingsSync;
  startupSteps.checkEditionStatus = checkEditionStatus;
}
