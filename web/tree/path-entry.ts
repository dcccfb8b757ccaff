/// The name dialog of the file operations: a promise of the trimmed name, or
/// null when cancelled (button, Escape, backdrop, or a newer request).
import { t, text } from "../shell/texts.ts";

export type PathEntryKind = "new-file" | "new-folder" | "rename";

const TITLES: Record<PathEntryKind, [string, string]> = {
  "new-file": ["contextNewFile", "newFileName"],
  "new-folder": ["contextNewFolder", "newFolderName"],
  rename: ["contextRename", "renameTo"],
};

let pending: ((answer: string | null) => void) | null = null;

function parts() {
  return {
    modal: document.getElementById("path-entry-modal") as HTMLElement,
    form: document.getElementById("path-entry-dialog") as HTMLFormElement,
    title: document.getElementById("path-entry-title") as HTMLElement,
    label: document.getElementById("path-entry-label") as HTMLElement,
    input: document.getElementById("path-entry-input") as HTMLInputElement,
    cancel: document.getElementById("path-entry-cancel") as HTMLButtonElement,
    confirm: document.getElementById("path-entry-confirm") as HTMLButtonElement,
  };
}

function finish(answer: string | null): void {
  const { modal, form } = parts();
  modal.hidden = true;
  form.reset();
  const resolve = pending;
  pending = null;
  resolve?.(answer);
}

/// Closes the dialog with null (Escape, the cancel button, the backdrop).
export function cancelPathEntry(): void {
  finish(null);
}

export function askPathEntry(kind: PathEntryKind, initial: string): Promise<string | null> {
  if (pending) finish(null);
  const { modal, title, label, input, cancel, confirm } = parts();
  const [titleKey, labelKey] = TITLES[kind];
  title.textContent = t(titleKey);
  confirm.textContent = t(titleKey);
  label.textContent = t(labelKey);
  cancel.textContent = text("settings", "cancel");
  input.required = true;
  input.value = initial;
  modal.hidden = false;
  requestAnimationFrame(() => {
    input.focus();
    input.select();
  });
  return new Promise((resolve) => {
    pending = resolve;
  });
}

export function bindPathEntry(): void {
  const { modal, form, input, cancel } = parts();
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    const value = input.value.trim();
    if (value === "") {
      input.focus();
      return;
    }
    finish(value);
  });
  cancel.addEventListener("click", () => finish(null));
  modal.addEventListener("click", (event) => {
    if (event.target === modal) finish(null);
  });
}
