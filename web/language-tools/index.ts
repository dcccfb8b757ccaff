/// Language tools: the panel, the install dialog and the syntax check,
/// bound into the page, the editor's drawing and the status bar.
import "./language-tools.css";
import { addTextApplier } from "../shell/apply-texts.ts";
import { editorFeatures } from "../editor/index.ts";
import { bindDialog } from "./dialog.ts";
import { bindLanguageToolsPanel, renderLanguageToolsPanel } from "./panel.ts";
import { tabDiagnostics } from "./results.ts";
import { bindSyntaxCheck } from "./syntax-check.ts";

export { openLanguageToolsPanel } from "./panel.ts";
export { markdownSyntaxButton } from "./syntax-check.ts";

export function bindLanguageTools(): void {
  bindDialog();
  bindLanguageToolsPanel();
  bindSyntaxCheck();
  editorFeatures.diagnostics = (tab) => tabDiagnostics(tab.id);
  addTextApplier(7, renderLanguageToolsPanel);
}
