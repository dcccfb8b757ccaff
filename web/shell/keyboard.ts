/// The page's global key handler (capture phase): the image-consent dialog,
/// Escape for modals, then the shortcuts.

import { pageHooks, shortcutActions } from "./hooks.ts";
import { cancelFirstOpenModal, isImageConsentOpen } from "./modals.ts";
import { matchShortcut } from "./shortcuts.ts";

/// Whether the editor text area or the caret-line editor has the focus.
export function isEditorFocused(): boolean {
  const id = document.activeElement?.id;
  return id === "editor" || id === "input-line-editor";
}

function isCaretLineEditorFocused(): boolean {
  return document.activeElement?.id === "input-line-editor";
}

export function handleGlobalKey(event: KeyboardEvent): void {
  if (isImageConsentOpen()) return;
  if (event.key === "Escape" && cancelFirstOpenModal()) {
    event.preventDefault();
    return;
  }
  const action = matchShortcut(event, {
    editorFocused: isEditorFocused(),
    caretLineEditorFocused: isCaretLineEditorFocused(),
    previewFocused: pageHooks.isPreviewFocused(),
  });
  if (!action) return;
  if (isCaretLineEditorFocused()) pageHooks.commitCaretLineSelection();
  event.preventDefault();
  const run = shortcutActions[action];
  if (run) run();
}

export function bindGlobalKeys(): void {
  document.addEventListener("keydown", handleGlobalKey, { capture: true });
}
