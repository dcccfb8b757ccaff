/// Large files and light mode: the size from which opening asks how to open
/// a file, the size text of the prompt, the one pending prompt, and what
/// light mode switches off for its record.

/// 3 MiB: a file at or above it is large.
export const largeFileThreshold = 3 * 1024 * 1024;

export type OpenMode = "normal" | "lightweight";

/// Whether an answer of `file_byte_length` names a large file; an answer
/// that is not a finite number means no size, and the file opens normally.
export function isLargeFileSize(size: unknown): size is number {
  return typeof size === "number" && Number.isFinite(size) && size >= largeFileThreshold;
}

/// "1023 B", "1.50 KB", "3.00 MB", "50.0 MB", "1.50 GB"; GB is the largest unit.
export function formatByteSize(bytes: number): string {
  if (!(bytes >= 1024)) return `${bytes} B`;
  const units = ["KB", "MB", "GB"];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value.toFixed(value >= 10 ? 1 : 2)} ${units[unit]}`;
}

/// What the editor draws for the active record. Light mode turns off each of
/// these for its own record only; `minimap` also follows the user's setting.
export interface RenderFeatures {
  syntaxColouring: boolean;
  lineNumbers: boolean;
  currentLineBand: boolean;
  minimap: boolean;
  diagnostics: boolean;
  symbolScan: boolean;
  renderCache: boolean;
}

export function renderFeaturesFor(record: { lightweightMode: boolean } | null | undefined, minimapVisible: boolean): RenderFeatures {
  const full = !!record && record.lightweightMode !== true;
  return {
    syntaxColouring: full,
    lineNumbers: full,
    currentLineBand: full,
    minimap: full && minimapVisible,
    diagnostics: full,
    symbolScan: full,
    renderCache: full,
  };
}

/// The one pending large-file question: asking again answers the pending
/// one as cancelled first.
export class PendingChoice<T> {
  private resolve: ((answer: T | null) => void) | null = null;

  get pending(): boolean {
    return this.resolve !== null;
  }

  ask(): Promise<T | null> {
    this.answer(null);
    return new Promise((resolve) => {
      this.resolve = resolve;
    });
  }

  /// Answers the pending question; false when none was pending.
  answer(value: T | null): boolean {
    const resolve = this.resolve;
    if (!resolve) return false;
    this.resolve = null;
    resolve(value);
    return true;
  }
}
