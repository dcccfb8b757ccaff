/// The editing features of the page, each binding itself to the editor's
/// hooks and to its own panels and shortcuts.
import { bindFind } from "./find-panel.ts";

export function bindEditorFeatures(): void {
  bindFind();
}
