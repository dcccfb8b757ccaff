/// The window's ordered list of tab records and the id of the active one.
/// Pure bookkeeping: the page's tab operations call these and then draw.
import { isPathAtOrUnder, type PathRule, platformPathRule, samePath } from "./paths.ts";
import type { TabRecord } from "./tab-record.ts";

export interface RemovedTab {
  record: TabRecord;
  index: number;
  wasActive: boolean;
}

export class TabList {
  private records: TabRecord[] = [];
  activeTabId: string | null = null;

  constructor(private rule: PathRule = platformPathRule) {}

  get tabs(): readonly TabRecord[] {
    return this.records;
  }

  get length(): number {
    return this.records.length;
  }

  find(id: string | null | undefined): TabRecord | undefined {
    return id == null ? undefined : this.records.find((record) => record.id === id);
  }

  indexOf(id: string): number {
    return this.records.findIndex((record) => record.id === id);
  }

  active(): TabRecord | undefined {
    return this.find(this.activeTabId);
  }

  /// The first record holding the path, by the platform's path identity.
  findByPath(path: string): TabRecord | undefined {
    return this.records.find((record) => record.path !== null && samePath(record.path, path, this.rule));
  }

  heldPaths(): (string | null)[] {
    return this.records.map((record) => record.path);
  }

  /// Replaces the whole list (session restore).
  replaceAll(records: TabRecord[]): void {
    this.records = [...records];
    if (!this.find(this.activeTabId)) this.activeTabId = null;
  }

  append(record: TabRecord): void {
    this.records.push(record);
  }

  /// Inserts after the record `afterId`, or at the end when it is not there.
  insertAfter(record: TabRecord, afterId: string | null): void {
    const index = afterId === null ? -1 : this.indexOf(afterId);
    if (index < 0) this.records.push(record);
    else this.records.splice(index + 1, 0, record);
  }

  /// Moves `id` before `targetId`, or right after it; false when nothing moved.
  move(id: string, targetId: string, after: boolean): boolean {
    if (id === targetId) return false;
    const from = this.indexOf(id);
    if (from < 0 || this.indexOf(targetId) < 0) return false;
    const [record] = this.records.splice(from, 1);
    const target = this.indexOf(targetId);
    const to = after ? target + 1 : target;
    this.records.splice(to, 0, record);
    return to !== from;
  }

  /// Takes a record out. When it was active, the record now at
  /// max(0, index - 1) becomes active, or none when the list is empty.
  remove(id: string): RemovedTab | null {
    const index = this.indexOf(id);
    if (index < 0) return null;
    const [record] = this.records.splice(index, 1);
    const wasActive = this.activeTabId === id;
    if (this.records.length === 0) this.activeTabId = null;
    else if (wasActive) this.activeTabId = this.records[Math.max(0, index - 1)].id;
    return { record, index, wasActive };
  }

  /// The records at or under a deleted path, in strip order.
  recordsUnderPath(path: string): TabRecord[] {
    return this.records.filter((record) => record.path !== null && isPathAtOrUnder(record.path, path, this.rule));
  }
}
