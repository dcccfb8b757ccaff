/// Re-applying every text of the page in the current language, in a fixed order
/// of steps. Parts that show texts of their own add an applier to their step.

export type TextStep = 1 | 2 | 3 | 4 | 5 | 6 | 7 | 8;

const steps = new Map<TextStep, Array<() => void>>();

/// Adds a function that puts a part's texts into its elements at the given step.
export function addTextApplier(step: TextStep, apply: () => void): void {
  const list = steps.get(step) ?? [];
  list.push(apply);
  steps.set(step, list);
}

/// Puts the texts of the current language into every element that shows one.
export function applyInterfaceTexts(): void {
  for (const step of [1, 2, 3, 4, 5, 6, 7, 8] as const) {
    for (const apply of steps.get(step) ?? []) {
      try {
        apply();
      } catch (error) {
        console.error("Failed to apply interface texts.", error);
      }
    }
  }
}
