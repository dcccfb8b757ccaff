/// The editing features of the page, each binding itself to the editor's
/// hooks and to its own panels and shortcuts.
import { bindLineCommands } from "./line-commands.ts";
import { bindSnippets } from "./snippets-panel.ts";

export function bindEditorFeatures(): void {
  bindLineCommands();
  bindSnippets();
}
