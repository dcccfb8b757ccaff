/// The editing features of the page, each binding itself to the editor's
/// hooks and to its own panels and shortcuts.
import { editor, editorFeatures } from "../index.ts";
import type { EditorTab } from "../environment.ts";
import { activeTab } from "../../documents/index.ts";
import { indentUnit } from "../../shell/settings.ts";
import { shortcutActions } from "../../shell/hooks.ts";
import { bindCarets } from "./carets.ts";
import { bindColorPicker } from "./color-picker.ts";
import { bindFind } from "./find-panel.ts";
import { bindLineCommands } from "./line-commands.ts";
import { bindPairing } from "./pairing.ts";
import { bindSnippets } from "./snippets-panel.ts";
import { bindSuggestions } from "./suggestions.ts";
import { bindSymbols } from "./symbols-panel.ts";

export function bindEditorFeatures(): void {
  const features = editorFeatures;
  bindFind(features);
  bindLineCommands(features);
  bindSnippets();
  bindPairing(features);
  bindSuggestions(features);
  bindSymbols(features);
  bindColorPicker(features);
  // Several carets come last: they draw in front of what the others draw (the search).
  shortcutActions.addNextMatch = bindCarets({
    editor,
    features,
    activeTab: () => (activeTab() as EditorTab | undefined) ?? null,
    indentUnit,
  });
}
