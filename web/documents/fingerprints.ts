/// The last fingerprint known per file, for records that have none of their
/// own; keyed by the path rule of the platform.
import { pathKey, type PathRule, platformPathRule } from "./paths.ts";
import { soundFingerprint, type FileFingerprint } from "./tab-record.ts";

export class FingerprintCache {
  private entries = new Map<string, FileFingerprint>();

  constructor(private rule: PathRule = platformPathRule) {}

  get(path: string): FileFingerprint | null {
    return this.entries.get(pathKey(path, this.rule)) ?? null;
  }

  set(path: string, fingerprint: FileFingerprint): void {
    const sound = soundFingerprint(fingerprint);
    if (sound) this.entries.set(pathKey(path, this.rule), sound);
  }

  /// Forgets a path's entry unless a record still holds that path.
  forget(path: string, heldPaths: Iterable<string | null>): void {
    const key = pathKey(path, this.rule);
    for (const held of heldPaths) if (held !== null && pathKey(held, this.rule) === key) return;
    this.entries.delete(key);
  }

  get size(): number {
    return this.entries.size;
  }
}
