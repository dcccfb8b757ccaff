/// Files that reach a window from outside the page: dropped on it (its own
/// drag events, with the overlay while they are over it) and, in "main",
/// named by a second launch ("open-files").
import { call, listen } from "../host/host.ts";
import { files } from "./documents.ts";
import { documentHooks } from "./hooks.ts";
import { splitDroppedPaths, type PathKind } from "./windows.ts";

async function inspectPathKind(path: string): Promise<PathKind> {
  try {
    const kind = await call<unknown>("path_kind", { path });
    return kind === "file" || kind === "directory" ? kind : "other";
  } catch (error) {
    console.error("Failed to inspect dropped path.", error);
    return "other";
  }
}

/// The last folder becomes the workspace, then the files open in their order.
export async function openDroppedPaths(paths: readonly string[]): Promise<void> {
  const entries = [];
  for (const path of paths) entries.push({ path, kind: await inspectPathKind(path) });
  const { folder, files: dropped } = splitDroppedPaths(entries);
  if (folder !== null) await documentHooks.openWorkspaceFolder(folder);
  await files.openFilePaths(dropped);
}

function pathsOf(payload: unknown): string[] {
  const paths = (payload as { paths?: unknown } | null)?.paths;
  return Array.isArray(paths) ? paths.filter((path): path is string => typeof path === "string" && path !== "") : [];
}

function showOverlay(visible: boolean): void {
  const overlay = document.getElementById("drop-overlay");
  if (overlay) overlay.dataset.visible = String(visible);
}

export async function watchFileDrops(): Promise<void> {
  await listen("drag-enter", () => showOverlay(true));
  await listen("drag-over", () => showOverlay(true));
  await listen("drag-leave", () => showOverlay(false));
  await listen("drag-drop", (payload) => {
    showOverlay(false);
    openDroppedPaths(pathsOf(payload)).catch((error) => console.error("Failed to open dropped paths.", error));
  });
}

/// "main" only: a second launch's files.
export async function listenForOpenFiles(): Promise<void> {
  await listen("open-files", (payload) => void files.openFilePaths(pathsOf(payload)));
}
