/// The editing features of the page, each binding itself to the editor's
/// hooks and to its own panels and shortcuts.
import { bindCarets } from "./carets.ts";

export function bindEditorFeatures(): void {
  // Several carets draw in front of what the features bound before them draw.
  bindCarets();
}
