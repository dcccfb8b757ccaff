/// The editing features of the page, each binding itself to the editor's
/// hooks and to its own panels and shortcuts.
import { bindPairing } from "./pairing.ts";
import { bindSuggestions } from "./suggestions.ts";

export function bindEditorFeatures(): void {
  bindPairing();
  // Bound after the others that answer keys: the open popup takes its keys (Tab among them) first.
  bindSuggestions();
}
