/// Which edition report asks for the notice, and the key that remembers it.

export interface EditionStatus {
  storeInstalled: boolean;
  storePackageFamilyName: string | null;
}

export const editionDismissalPrefix = "editor.distributionPromptDismissed.";

/// One key per store package: the family's, or the running version's when
/// the report names none.
export function editionDismissalKey(status: EditionStatus, runningVersion: string): string {
  return `${editionDismissalPrefix}web.store-${status.storePackageFamilyName ?? runningVersion}`;
}

/// The report as the page reads it, or null when it is not one.
export function readEditionStatus(value: unknown): EditionStatus | null {
  if (typeof value !== "object" || value === null) return null;
  const { storeInstalled, storePackageFamilyName } = value as Record<string, unknown>;
  return {
    storeInstalled: storeInstalled === true,
    storePackageFamilyName: typeof storePackageFamilyName === "string" ? storePackageFamilyName : null,
  };
}

export function shouldShowEditionNotice(status: EditionStatus, dismissedValue: string | null): boolean {
  return status.storeInstalled && dismissedValue !== "true";
}
