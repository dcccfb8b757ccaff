/// The editing features of the page, each binding itself to the editor's
/// hooks and to its own panels and shortcuts.
import { bindColorPicker } from "./color-picker.ts";
import { bindSymbols } from "./symbols-panel.ts";

export function bindEditorFeatures(): void {
  bindSymbols();
  bindColorPicker();
}
