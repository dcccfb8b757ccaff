/// Modal dialogs: which ones Escape cancels, in which order, and what cancelling does.

export type EscapableModal = "largeFile" | "lspInstall" | "proportionalFont" | "appUpdate" | "contact" | "pathEntry";

interface ModalEntry {
  name: EscapableModal;
  id: string;
  /// Cancels or closes the modal; the default hides it.
  cancel: (() => void) | null;
}

/// The modals Escape answers, first open one first.
const escapable: ModalEntry[] = [
  { name: "largeFile", id: "large-file-modal", cancel: null },
  { name: "lspInstall", id: "lsp-install-modal", cancel: null },
  { name: "proportionalFont", id: "non-monospace-font-modal", cancel: null },
  { name: "appUpdate", id: "app-update-modal", cancel: null },
  { name: "contact", id: "contact-modal", cancel: null },
  { name: "pathEntry", id: "path-entry-modal", cancel: null },
];

/// Lets the part that owns a modal say how Escape cancels it.
export function setModalCancel(name: EscapableModal, cancel: () => void): void {
  const entry = escapable.find((modal) => modal.name === name);
  if (entry) entry.cancel = cancel;
}

export function isOpen(id: string): boolean {
  const element = document.getElementById(id);
  return !!element && !element.hidden;
}

/// Cancels the first open modal of the Escape order; false when none is open.
export function cancelFirstOpenModal(): boolean {
  for (const entry of escapable) {
    if (!isOpen(entry.id)) continue;
    if (entry.cancel) entry.cancel();
    else (document.getElementById(entry.id) as HTMLElement).hidden = true;
    return true;
  }
  return false;
}

/// The image-consent dialog is the page's native modal dialog.
export function isImageConsentOpen(): boolean {
  const dialog = document.getElementById("markdown-image-dialog") as HTMLDialogElement | null;
  return !!dialog?.open;
}
