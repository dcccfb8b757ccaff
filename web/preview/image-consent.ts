/// The question asked before a previewed document's remote images load.

let pendingAnswer: ((approved: boolean) => void) | null = null;

function dialog(): HTMLDialogElement | null {
  return document.getElementById("markdown-image-dialog") as HTMLDialogElement | null;
}

function answer(approved: boolean): void {
  const reply = pendingAnswer;
  pendingAnswer = null;
  dialog()?.close();
  reply?.(approved);
}

/// Opens the dialog; `reply` gets the answer unless the question is dropped first.
export function askImageConsent(reply: (approved: boolean) => void): void {
  const element = dialog();
  if (!element) return;
  pendingAnswer = reply;
  if (!element.open) element.showModal();
}

/// Closes an open question without an answer.
export function dropImageQuestion(): void {
  if (pendingAnswer === null) return;
  pendingAnswer = null;
  dialog()?.close();
}

export function bindImageConsent(): void {
  const element = dialog();
  document.getElementById("markdown-image-no")?.addEventListener("click", () => answer(false));
  document.getElementById("markdown-image-yes")?.addEventListener("click", () => answer(true));
  // Escape is "No"; the dialog does not close by itself.
  element?.addEventListener("cancel", (event) => {
    event.preventDefault();
    answer(false);
  });
}
