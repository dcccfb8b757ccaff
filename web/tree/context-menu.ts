/// The folder context menu and its file operations on the entry it was
/// opened for; every failure is reported in an alert and reloads nothing.
import { call } from "../host/host.ts";
import { dropTabsUnderPath } from "../documents/index.ts";
import { folderDisplayName, parentPath } from "../documents/paths.ts";
import { contextMenuClosers } from "../shell/clicks.ts";
import { openContextMenu } from "../shell/full-view.ts";
import { t } from "../shell/texts.ts";
import { askPathEntry } from "./path-entry.ts";
import { reloadFolder, tree } from "./folder-tree.ts";

export interface ContextTarget {
  path: string;
  name: string;
  isDirectory: boolean;
}

let target: ContextTarget | null = null;

const LABELS: Record<string, string> = {
  "new-file": "contextNewFile",
  "new-folder": "contextNewFolder",
  rename: "contextRename",
  delete: "contextDelete",
  reveal: "contextReveal",
  "copy-path": "contextCopyPath",
};

function menu(): HTMLElement | null {
  return document.getElementById("folder-context-menu");
}

export function applyContextMenuTexts(): void {
  for (const item of menu()?.querySelectorAll<HTMLElement>("[data-action]") ?? []) {
    const key = LABELS[item.dataset.action ?? ""];
    if (key) item.textContent = t(key);
  }
}

export function closeFolderContextMenu(): void {
  const element = menu();
  if (element) element.hidden = true;
}

export function openFolderContextMenu(event: MouseEvent, entry: ContextTarget): void {
  event.preventDefault();
  event.stopPropagation();
  const element = menu();
  if (!element) return;
  target = entry;
  applyContextMenuTexts();
  openContextMenu(element, { x: event.clientX, y: event.clientY });
}

/// The menu for the workspace root (a right click on blank tree space).
export function rootTarget(): ContextTarget | null {
  const root = tree.workspaceRoot;
  return root === null ? null : { path: root, name: folderDisplayName(root), isDirectory: true };
}

function reportFailure(error: unknown): void {
  console.error("Folder operation failed.", error);
  window.alert(`${t("operationFailed")}\n\n${String(error)}`);
}

async function writeClipboard(value: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(value);
    return;
  } catch {
    // Fall back to the editing command below.
  }
  const area = document.createElement("textarea");
  area.value = value;
  area.style.position = "fixed";
  area.style.opacity = "0";
  document.body.append(area);
  const focused = document.activeElement as HTMLElement | null;
  area.select();
  const copied = document.execCommand("copy");
  area.remove();
  focused?.focus({ preventScroll: true });
  if (!copied) throw new Error("The clipboard cannot be written.");
}

async function createEntry(entry: ContextTarget, kind: "new-file" | "new-folder"): Promise<void> {
  const folder = entry.isDirectory ? entry.path : (parentPath(entry.path) ?? entry.path);
  const answer = (await askPathEntry(kind, kind === "new-file" ? "untitled.txt" : "new-folder"))?.trim();
  if (!answer) return;
  await call(kind === "new-file" ? "create_file" : "create_folder", { directory: folder, name: answer });
  await reloadFolder(folder);
}

async function renameEntry(entry: ContextTarget): Promise<void> {
  const answer = (await askPathEntry("rename", entry.name))?.trim();
  if (!answer || answer === entry.name) return;
  await call("rename_path", { path: entry.path, newName: answer });
  const parent = parentPath(entry.path);
  if (parent !== null) await reloadFolder(parent);
}

async function deleteEntry(entry: ContextTarget): Promise<void> {
  const answer = await call<unknown>("dialog|message", {
    kind: "warning",
    title: t("deleteConfirmTitle"),
    message: `${t("deleteConfirm")}\n\n${entry.path}`,
    buttons: "OkCancel",
  });
  if (answer !== "Ok") return;
  await call("delete_path", { path: entry.path });
  dropTabsUnderPath(entry.path);
  const parent = parentPath(entry.path);
  if (parent !== null) await reloadFolder(parent);
}

export async function runFolderContextAction(action: string): Promise<void> {
  closeFolderContextMenu();
  const entry = target;
  if (!entry) return;
  try {
    if (action === "new-file" || action === "new-folder") await createEntry(entry, action);
    else if (action === "rename") await renameEntry(entry);
    else if (action === "delete") await deleteEntry(entry);
    else if (action === "reveal") await call("reveal_in_explorer", { path: entry.path });
    else if (action === "copy-path") await writeClipboard(entry.path);
  } catch (error) {
    reportFailure(error);
  }
}

export function bindFolderContextMenu(): void {
  contextMenuClosers.folder = closeFolderContextMenu;
  menu()?.addEventListener("click", (event) => {
    const item = (event.target as HTMLElement).closest<HTMLElement>("[data-action]");
    if (item) void runFolderContextAction(item.dataset.action ?? "");
  });
}
