/// The contact form: the access check, the form or the fallback address,
/// and the sending. Every answer is dropped once the dialog was closed or
/// opened again since it was asked for.

import { call, presented } from "../host/host.ts";
import { byId } from "../shell/elements.ts";
import { closePopover } from "../shell/popovers.ts";
import { text } from "../shell/texts.ts";
import { contactInputProblem } from "./contact-logic.ts";

/// Where the fallback sends the user when the form cannot be used.
export const contactEmailAddress = "contact@pavix.example";
export const closeAfterSentMs = 900;

let generation = 0;

const parts = () => ({
  modal: byId("contact-modal"),
  form: byId<HTMLFormElement>("contact-dialog"),
  fields: byId("contact-form-fields"),
  message: byId<HTMLTextAreaElement>("contact-message"),
  email: byId<HTMLInputElement>("contact-email"),
  fallback: byId("contact-email-fallback"),
  status: byId("contact-status"),
  progress: byId("contact-progress"),
  actions: byId("contact-actions"),
  cancel: byId<HTMLButtonElement>("contact-cancel"),
  send: byId<HTMLButtonElement>("contact-send"),
});

function setStatus(message: string, tone: "normal" | "error"): void {
  const status = parts().status;
  status.textContent = message;
  status.dataset.tone = tone;
}

function setButtonsEnabled(enabled: boolean): void {
  const p = parts();
  p.send.disabled = !enabled;
  p.cancel.disabled = !enabled;
}

function refreshContactTexts(): void {
  const p = parts();
  byId("contact-title").textContent = text("settings", "contact");
  byId("contact-message-label").textContent = text("settings", "message");
  byId("contact-email-label").textContent = text("settings", "replyEmail");
  p.cancel.textContent = text("settings", "cancel");
  p.send.textContent = text("settings", "send");
  p.fallback.textContent = `${text("settings", "emailFallback")}\n${contactEmailAddress}`;
}

export async function openContactForm(): Promise<void> {
  closePopover("settingsMenu");
  refreshContactTexts();
  const asked = ++generation;
  const p = parts();
  p.modal.hidden = false;
  setStatus("", "normal");
  p.fields.hidden = p.fallback.hidden = p.send.hidden = true;
  p.progress.hidden = p.actions.hidden = false;
  setButtonsEnabled(true);
  await presented();
  if (asked !== generation) return;
  let access = false;
  try {
    access = (await call<unknown>("check_contact_access")) === true;
  } catch {
    access = false;
  }
  if (asked !== generation || p.modal.hidden) return;
  p.progress.hidden = true;
  p.fields.hidden = p.send.hidden = !access;
  p.fallback.hidden = access;
  p.actions.hidden = false;
  refreshContactTexts();
  (access ? p.message : p.cancel).focus();
}

export function closeContactForm(): void {
  generation++;
  const p = parts();
  p.modal.hidden = true;
  p.form.reset();
  setStatus("", "normal");
  p.progress.hidden = p.fallback.hidden = true;
  p.fields.hidden = p.actions.hidden = p.send.hidden = false;
  setButtonsEnabled(true);
}

export async function sendContactForm(): Promise<void> {
  const p = parts();
  if (p.fields.hidden) return;
  const message = p.message.value.trim();
  const replyEmail = p.email.value.trim();
  const problem = contactInputProblem(message, replyEmail);
  if (problem) {
    setStatus(text("settings", problem), "error");
    (problem === "messageTooShort" ? p.message : p.email).focus();
    return;
  }
  const asked = generation;
  setButtonsEnabled(false);
  p.progress.hidden = false;
  setStatus(text("settings", "sending"), "normal");
  await presented();
  try {
    await call("send_contact_message", { message, replyEmail });
    if (asked !== generation) return;
    p.progress.hidden = true;
    setStatus(text("settings", "sent"), "normal");
    setTimeout(() => {
      if (asked === generation) closeContactForm();
    }, closeAfterSentMs);
  } catch (error) {
    if (asked !== generation) return;
    p.progress.hidden = true;
    setStatus(`${text("settings", "sendFailed")}\n${error instanceof Error ? error.message : String(error)}`, "error");
    setButtonsEnabled(true);
  }
}

export function bindContactForm(): void {
  const p = parts();
  byId("contact-menu-item").addEventListener("click", () => void openContactForm());
  p.cancel.addEventListener("click", closeContactForm);
  p.form.addEventListener("submit", (event) => {
    event.preventDefault();
    void sendContactForm();
  });
  p.modal.addEventListener("click", (event) => {
    if (event.target === p.modal) closeContactForm();
  });
}
