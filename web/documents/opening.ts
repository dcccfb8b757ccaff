/// Opening a file into a tab record and saving a record back to its file.
/// Every way a file reaches the page ends in `openFilePath`.
import type { FingerprintCache } from "./fingerprints.ts";
import { isLargeFileSize, type OpenMode } from "./large-file.ts";
import { baseName, toDisplayPath } from "./paths.ts";
import type { TabList } from "./tab-list.ts";
import { newTabRecord, setSavedText, soundFingerprint, type TabRecord } from "./tab-record.ts";
import { versionOf } from "../editor/text-version.ts";
import { decodeFileText } from "./text-format.ts";
import { FileWriter, readFileTextAndFingerprint } from "./text-pieces.ts";

/// The 112 extensions of the open dialog's one filter.
export const supportedExtensions = [
  "txt", "md", "log", "json", "csv", "html", "htm", "css", "scss", "sass", "less", "styl", "js", "mjs", "cjs", "jsx",
  "ts", "mts", "cts", "tsx", "vue", "svelte", "astro", "php", "phtml", "py", "rb", "r", "lua", "pl", "pm", "go", "rs",
  "java", "scala", "sc", "groovy", "gradle", "c", "cpp", "cc", "cxx", "h", "hpp", "hh", "hxx", "cs", "csproj", "vb",
  "vbproj", "fs", "fsx", "fsproj", "kt", "kts", "swift", "dart", "zig", "nim", "d", "pas", "pp", "ex", "exs", "erl",
  "hrl", "clj", "cljs", "cljc", "hs", "lhs", "elm", "ml", "mli", "sol", "sql", "sh", "bash", "zsh", "fish", "bat", "cmd",
  "ps1", "psm1", "xml", "svg", "htaccess", "yaml", "yml", "toml", "ini", "conf", "cfg", "properties", "env",
  "editorconfig", "gitignore", "gitattributes", "dockerignore", "npmrc", "yarnrc", "babelrc", "eslintrc", "prettierrc",
  "stylelintrc", "tf", "tfvars", "hcl", "graphql", "gql", "proto", "lock",
];

/// From this length on a text read in light mode is loaded a frame after it arrived.
export const FRAME_BEFORE_LOAD_CHARS = 16 * 1024 * 1024;

export const SAVE_FAILED_TEXT = "Failed to save file.";
export const UNTITLED_SAVE_NAME = "untitled.txt";

export interface DialogFilter {
  name: string;
  extensions: string[];
}

/// What opening and saving need of the page.
export interface FilesHost {
  call(command: string, args: Record<string, unknown>): Promise<unknown>;
  openDialog(options: { multiple: boolean; filters: DialogFilter[] }): Promise<unknown>;
  /// The save dialog of the platform (the dialog plugin's, or `choose_save_path` on Windows).
  saveDialog(defaultPath: string): Promise<unknown>;
  alert(message: string): void;
  log(message: string, error?: unknown): void;
  /// Another editor window holds the path and was asked to show it.
  shownByOtherWindow(path: string): Promise<boolean>;
  askLargeFileMode(path: string, size: number): Promise<OpenMode | null>;
  binaryFileText(): string;
  showLoader(): void;
  hideLoader(): void;
  /// Resolves once the next frame has been painted.
  afterNextFrame(): Promise<void>;
}

/// What opening and saving need of the window's tabs and editor.
export interface FilesDocuments {
  tabs: TabList;
  activateTab(id: string): void;
  /// Leaves the active record, appends the new one, makes it active, loads it and draws the strip.
  addRecord(record: TabRecord): void;
  /// Writes the editor's text and selection into the active record.
  syncActiveFromEditor(record: TabRecord): void;
  previewShowing(record: TabRecord): boolean;
  captureViewSnapshot(): unknown;
  restoreViewSnapshot(record: TabRecord, snapshot: unknown): void;
  /// After a successful save: redraws what the new path or saved state changes.
  afterSave(record: TabRecord, pathChanged: boolean): void;
  scheduleSessionSave(): void;
}

export class DocumentFiles {
  /// Records with a write in flight; their own write is no change on disk.
  readonly saving = new Set<string>();
  private readonly writer = new FileWriter((command, args) => this.host.call(command, args));

  constructor(private host: FilesHost, private docs: FilesDocuments, private cache: FingerprintCache) {}

  /// Asks the file's fingerprint and keeps it for the path and the record.
  async rememberFileState(path: string, record: TabRecord): Promise<void> {
    try {
      this.storeFingerprint(path, record, await this.host.call("file_fingerprint", { path }));
    } catch (error) {
      this.host.log(`Failed to remember file state for ${path}.`, error);
    }
  }

  private storeFingerprint(path: string, record: TabRecord, answer: unknown): void {
    const fingerprint = soundFingerprint(answer);
    if (!fingerprint) throw new Error("The file's fingerprint is not usable.");
    this.cache.set(path, fingerprint);
    record.diskFingerprint = fingerprint;
  }

  forgetFileState(path: string): void {
    this.cache.forget(path, this.docs.tabs.heldPaths());
  }

  async openFilePaths(paths: readonly string[]): Promise<void> {
    for (const path of paths) await this.openFilePath(path);
  }

  /// Opens one file; never rejects, failures are shown to the user.
  async openFilePath(rawPath: string): Promise<void> {
    const path = toDisplayPath(rawPath);
    const held = this.docs.tabs.findByPath(path);
    if (held) {
      this.docs.activateTab(held.id);
      return;
    }
    // The size is asked while the other windows are: it is only read once none holds the file.
    const sizeAnswer = (async () => this.host.call("file_byte_length", { path }))().catch(() => null);
    try {
      if (await this.host.shownByOtherWindow(path)) return;
    } catch (error) {
      this.host.log(`Failed to ask the other windows about ${path}.`, error);
    }
    let loaderShown = false;
    try {
      // A failed size query means no size: the file opens normally.
      const size = await sizeAnswer;
      let mode: OpenMode = "normal";
      if (isLargeFileSize(size)) {
        const answer = await this.host.askLargeFileMode(path, size);
        if (answer === null) return;
        mode = answer;
      }
      this.host.showLoader();
      loaderShown = true;
      // In pieces, so a large file's text never holds the window in one answer.
      // The fingerprint comes with the read, taken before its bytes were read.
      const { text: raw, fingerprint } = await readFileTextAndFingerprint((command, args) => this.host.call(command, args), path);
      // Receiving a very large file's text and loading it are each long tasks:
      // a frame between them keeps the window answering. (Below that size the
      // two together stay well under a second, and the frame would only delay.)
      if (mode === "lightweight" && raw.length >= FRAME_BEFORE_LOAD_CHARS) await this.host.afterNextFrame();
      // The same file may have been opened meanwhile by another request.
      const again = this.docs.tabs.findByPath(path);
      if (again) {
        this.host.hideLoader();
        this.docs.activateTab(again.id);
        return;
      }
      const decoded = decodeFileText(raw);
      const record = newTabRecord({
        path,
        text: decoded.text,
        lineEnding: decoded.lineEnding,
        encoding: decoded.encoding,
        lightweightMode: mode === "lightweight",
      });
      this.docs.addRecord(record);
      this.cache.set(path, fingerprint);
      record.diskFingerprint = fingerprint;
    } catch (error) {
      if (loaderShown) this.host.hideLoader();
      this.host.log(`Failed to open ${path}.`, error);
      this.host.alert(`${this.host.binaryFileText()}\n\n${baseName(path)}`);
    }
  }

  /// The open dialog: several files, the one filter "Supported files".
  async showOpenDialog(): Promise<void> {
    let answer: unknown;
    try {
      answer = await this.host.openDialog({ multiple: true, filters: [{ name: "Supported files", extensions: supportedExtensions }] });
    } catch (error) {
      this.host.log("Failed to open the file dialog.", error);
      return;
    }
    if (typeof answer === "string") await this.openFilePaths([answer]);
    else if (Array.isArray(answer)) await this.openFilePaths(answer.filter((path): path is string => typeof path === "string"));
  }

  async askSavePath(record: TabRecord): Promise<string | null> {
    const answer = await this.host.saveDialog(record.path ?? UNTITLED_SAVE_NAME);
    return typeof answer === "string" && answer !== "" ? toDisplayPath(answer) : null;
  }

  /// Saves a record (the active one by default), asking for a path for Save
  /// As or when it has none. Resolves true when the file was written.
  async saveTab(saveAs: boolean, id: string | null = this.docs.tabs.activeTabId): Promise<boolean> {
    const record = this.docs.tabs.find(id);
    if (!record || record.markdownGuide) return false;
    if (this.docs.tabs.activeTabId === record.id) {
      if (!this.docs.previewShowing(record)) this.docs.syncActiveFromEditor(record);
    } else {
      this.docs.activateTab(record.id);
    }
    const snapshot = this.docs.previewShowing(record) ? null : this.docs.captureViewSnapshot();
    const restore = () => {
      if (snapshot !== null) this.docs.restoreViewSnapshot(record, snapshot);
    };
    let target: string | null;
    try {
      target = saveAs || record.path === null ? await this.askSavePath(record) : record.path;
    } catch (error) {
      this.host.log("Failed to ask for a save path.", error);
      target = null;
    }
    if (target === null) {
      restore();
      return false;
    }
    target = toDisplayPath(target);
    // What is written is what becomes the saved state, even when the user
    // types while the write is under way.
    const written = { text: record.text, version: versionOf(record), lineEnding: record.lineEnding, encoding: record.encoding };
    this.saving.add(record.id);
    try {
      await this.writer.write(target, written);
    } catch (error) {
      this.saving.delete(record.id);
      this.host.log(`Failed to save ${target}.`, error);
      this.host.alert(`${SAVE_FAILED_TEXT}\n\n${target}\n\n${String(error)}`);
      restore();
      return false;
    }
    try {
      const former = record.path;
      record.path = target;
      const pathChanged = former !== target;
      if (pathChanged && former !== null) this.forgetFileState(former);
      setSavedText(record, written.text, written.version);
      record.savedLineEnding = written.lineEnding;
      record.savedEncoding = written.encoding;
      if (pathChanged) record.diskFingerprint = null;
      this.docs.afterSave(record, pathChanged);
      await this.rememberFileState(target, record);
      this.docs.scheduleSessionSave();
      restore();
      return true;
    } finally {
      this.saving.delete(record.id);
    }
  }
}
