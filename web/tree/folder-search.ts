/// The name search of the folder sidebar: its state and the request logic.
/// Every keystroke takes a new request number and cancels the running search
/// with it; one search is sent 180 ms after the last keystroke, and every
/// reply that is not for the newest number is dropped.

export const FOLDER_SEARCH_DELAY_MS = 180;

export interface DirectoryChild {
  path: string;
  name: string;
  isDirectory: boolean;
  hasChildren: boolean;
}

export interface FolderSearchHost {
  call(command: string, args: Record<string, unknown>): Promise<unknown>;
  /// The workspace root as it is now, or null.
  root(): string | null;
  showIgnored(): boolean;
  render(): void;
  log(message: string, error?: unknown): void;
  setTimer(callback: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
}

export class FolderSearch {
  query = "";
  results: DirectoryChild[] = [];
  loading = false;
  foldersExpanded = false;
  requestId = 0;
  private timer: unknown = null;

  constructor(private readonly host: FolderSearchHost) {}

  /// A new request number; the cancel it sends stops every older search.
  nextRequest(): number {
    this.clearTimer();
    this.requestId += 1;
    const id = this.requestId;
    this.host.call("cancel_directory_search", { requestId: id }).catch((error) => {
      if (id === this.requestId) this.host.log("Failed to cancel the previous folder search.", error);
    });
    return id;
  }

  /// The field's text changed: the search runs after the delay.
  schedule(fieldText: string): void {
    const id = this.begin(fieldText);
    if (this.host.root() === null || this.query === "") {
      this.clear();
      return;
    }
    this.loading = true;
    this.results = [];
    this.host.render();
    this.timer = this.host.setTimer(() => {
      this.timer = null;
      void this.run(id);
    }, FOLDER_SEARCH_DELAY_MS);
  }

  /// Enter in the field: the search runs at once.
  async searchNow(fieldText: string): Promise<void> {
    await this.run(this.begin(fieldText));
  }

  /// Runs request `id` with the query and root as they are now.
  async run(id: number): Promise<void> {
    const root = this.host.root();
    const query = this.query;
    const showIgnored = this.host.showIgnored();
    if (root === null || query === "" || id !== this.requestId) {
      this.clear();
      return;
    }
    this.loading = true;
    this.host.render();
    try {
      const reply = await this.host.call("search_directory_entries", { path: root, query, showIgnored, requestId: id });
      if (id === this.requestId && this.host.root() === root) this.results = Array.isArray(reply) ? (reply as DirectoryChild[]) : [];
    } catch (error) {
      // An older request ends here, "DIRECTORY_SEARCH_CANCELLED" included.
      if (id === this.requestId) {
        this.host.log("Failed to search folder tree.", error);
        this.results = [];
      }
    }
    if (id === this.requestId) {
      this.loading = false;
      this.host.render();
    }
  }

  /// Drops the query and results (a workspace opened or closed, a folder revealed).
  reset(): void {
    this.query = "";
    this.results = [];
    this.loading = false;
    this.foldersExpanded = false;
  }

  private begin(fieldText: string): number {
    this.query = fieldText.trim();
    this.foldersExpanded = false;
    return this.nextRequest();
  }

  private clear(): void {
    this.loading = false;
    this.results = [];
    this.host.render();
  }

  private clearTimer(): void {
    if (this.timer !== null) this.host.clearTimer(this.timer);
    this.timer = null;
  }
}
