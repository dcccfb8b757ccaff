/// Bracket and quote pairing in both editing surfaces: the typed-character
/// hook (closing tag first, then step over, pair or block form), the same
/// step over on key-down, and the rows of the pair nearest the caret.
import { editor } from "../index.ts";
import { addTakingHandler } from "../hooks.ts";
import type { EditorFeatures } from "../features.ts";
import type { EditorTab } from "../environment.ts";
import { pairAction, stepsOver } from "./pairing-rules.ts";
import { matchingRows, TagIndex } from "./bracket-match.ts";
import { closeSuggestions, completeClosingTag } from "./suggestions.ts";

/// The editor's features object, handed over when the feature is bound.
let features: EditorFeatures;

const STEP_KEYS = new Set([")", "]", "}", '"', "'"]);

/// The text of one indent step, by the behaviour settings.
function indentUnit(): string {
  return editor.parts.host.behaviorSettings().indentStyle === "tabs" ? "\t" : "    ";
}

/// Applies what typing `character` does to the active tab; false when it is typed as usual.
function typeCharacter(tab: EditorTab, character: string): boolean {
  if (character === "/") return completeClosingTag(tab);
  const selection = editor.currentSelection();
  const action = pairAction(tab.text, selection.start, selection.end, character, editor.parts.host.behaviorSettings(), indentUnit());
  if (!action) return false;
  closeSuggestions();
  features.clearSearchMarks();
  features.clearExtraCarets();
  if (action.kind === "step") editor.moveCaretTo(action.caret);
  else editor.replaceRange(action.start, action.end, action.insert, action.caret, action.caret);
  return true;
}

/// The step over on key-down, so the engine never sees the key: its input does not come.
function stepOnKey(event: KeyboardEvent): boolean {
  if (!STEP_KEYS.has(event.key) || event.ctrlKey || event.metaKey || event.altKey) return false;
  const tab = editor.parts.host.activeTab();
  if (!tab || tab.markdownGuide || features.caretCount() >= 2) return false;
  const selection = editor.currentSelection();
  if (!stepsOver(tab.text, selection.start, selection.end, event.key, editor.parts.host.behaviorSettings())) return false;
  event.preventDefault();
  return typeCharacter(tab, event.key);
}

export function bindPairing(to: EditorFeatures): void {
  features = to;
  const tags = new TagIndex();
  addTakingHandler(features, "typing", (tab, character) => typeCharacter(tab, character));
  addTakingHandler(features, "keyDown", (event) => stepOnKey(event));
  features.bracketMatchRows = (text) => {
    const tab = editor.parts.host.activeTab();
    if (!tab) return [];
    return matchingRows(text, Math.min(tab.selectionStart, tab.selectionEnd), tags);
  };
}
