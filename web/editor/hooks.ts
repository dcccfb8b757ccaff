/// Chains a feature's handlers into the features object the editor is built
/// with, so several features can answer one hook.
import type { EditorFeatures } from "./features.ts";

/// The hooks several features answer, each in turn until one takes the event.
type TakingHook = "keyDown" | "typing" | "multiCaretInput" | "multiCaretComposition";

/// Adds a feature's handler ahead of those added before it: it runs first,
/// and the earlier ones run only when it does not take the event.
export function addTakingHandler<K extends TakingHook>(features: EditorFeatures, name: K, handler: EditorFeatures[K]): void {
  const earlier = features[name] as (...args: unknown[]) => boolean;
  const added = handler as (...args: unknown[]) => boolean;
  (features[name] as (...args: unknown[]) => boolean) = (...args: unknown[]) => added(...args) || earlier(...args);
}

/// Adds a handler called after every input, after those added before it.
export function addAfterInput(features: EditorFeatures, handler: EditorFeatures["afterInput"]): void {
  const earlier = features.afterInput;
  features.afterInput = (tab, inputType, data) => {
    earlier(tab, inputType, data);
    handler(tab, inputType, data);
  };
}

/// Adds a source of row decorations; the rows get those of every source.
export function addRowDecorations(features: EditorFeatures, handler: EditorFeatures["rowDecorations"]): void {
  const earlier = features.rowDecorations;
  features.rowDecorations = (rowText, rowStart, segments) => {
    const before = earlier(rowText, rowStart, segments);
    const added = handler(rowText, rowStart, segments);
    return before.length === 0 ? added : added.length === 0 ? before : before.concat(added);
  };
}
