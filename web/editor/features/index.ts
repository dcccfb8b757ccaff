/// The editing features of the page, each binding itself to the editor's
/// hooks and to its own panels and shortcuts.
import { bindPairing } from "./pairing.ts";
import { bindSuggestions } from "./suggestions.ts";

export function bindEditorFeatures(): void {
  bindPairing();
  bindSuggestions();
}
