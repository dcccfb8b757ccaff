/// The language-support dialog `#lsp-install-modal`: a question, a busy state
/// that cannot be dismissed, or a result; one answer awaited at a time.
import { byId } from "../shell/elements.ts";
import { setModalCancel } from "../shell/modals.ts";

let pending: ((answer: boolean) => void) | null = null;
let busy = false;

export function dialogBusy(): boolean {
  return busy;
}

function parts() {
  return {
    modal: byId("lsp-install-modal"),
    title: byId("lsp-install-title"),
    progress: byId("lsp-install-progress"),
    message: byId("lsp-install-message"),
    cancel: byId<HTMLButtonElement>("lsp-install-cancel"),
    confirm: byId<HTMLButtonElement>("lsp-install-confirm"),
  };
}

/// Gives the awaited answer and hides the dialog; nothing while busy or when none is awaited.
export function answerDialog(answer: boolean): void {
  if (busy || !pending) return;
  const resolve = pending;
  pending = null;
  parts().modal.hidden = true;
  resolve(answer);
}

function settlePending(): void {
  const resolve = pending;
  pending = null;
  resolve?.(false);
}

function show(title: string, message: string): ReturnType<typeof parts> {
  const p = parts();
  p.title.textContent = title;
  // Error texts go in as text; their line break shows by the style's pre-line.
  p.message.textContent = message;
  p.modal.hidden = false;
  return p;
}

/// A question: true for confirm, false otherwise.
export function askQuestion(title: string, message: string, cancelLabel: string, confirmLabel: string): Promise<boolean> {
  busy = false;
  settlePending();
  const p = show(title, message);
  p.progress.hidden = true;
  p.cancel.hidden = p.confirm.hidden = false;
  p.cancel.disabled = p.confirm.disabled = false;
  p.cancel.textContent = cancelLabel;
  p.confirm.textContent = confirmLabel;
  p.modal.setAttribute("aria-busy", "false");
  requestAnimationFrame(() => p.confirm.focus());
  return new Promise((resolve) => (pending = resolve));
}

/// A result with one close button; resolves once it is closed.
export function showResult(title: string, message: string, closeLabel: string): Promise<boolean> {
  busy = false;
  settlePending();
  const p = show(title, message);
  p.progress.hidden = true;
  p.cancel.hidden = false;
  p.cancel.disabled = false;
  p.cancel.textContent = closeLabel;
  p.confirm.hidden = true;
  p.modal.setAttribute("aria-busy", "false");
  requestAnimationFrame(() => p.cancel.focus());
  return new Promise((resolve) => (pending = resolve));
}

/// The busy state. Before an inline command, which holds the window, await
/// `presented()` (host module) so that the state is on screen by then.
export function showBusy(title: string, message: string): void {
  if (!busy) settlePending();
  busy = true;
  const p = show(title, message);
  p.progress.hidden = false;
  p.cancel.hidden = p.confirm.hidden = true;
  p.modal.setAttribute("aria-busy", "true");
}

/// Ends a busy state: the dialog is hidden unless a later state replaced it.
export function endBusy(): void {
  if (!busy) return;
  busy = false;
  const p = parts();
  p.modal.setAttribute("aria-busy", "false");
  if (!pending) p.modal.hidden = true;
}

export function clearBusyFlag(): void {
  busy = false;
}

export function bindDialog(): void {
  const p = parts();
  p.cancel.addEventListener("click", () => answerDialog(false));
  p.confirm.addEventListener("click", () => answerDialog(true));
  p.modal.addEventListener("click", (event) => {
    if (event.target === p.modal) answerDialog(false);
  });
  // Escape answers false, and does nothing while busy.
  setModalCancel("lspInstall", () => answerDialog(false));
}
