/// The sidebar's content as a flat list of rows, built in one pass from the
/// tree's state or from the search results, and the slice of that list a
/// scroll box of fixed-height rows has in view.
import { visibleEntries } from "./entries.ts";
import type { DirectoryChild } from "./folder-search.ts";

/// Every row (entry, message or group header) is this tall.
export const TREE_ROW_PX = 24;
/// The tree box's padding (style sheet) above the first row and below the last.
export const TREE_PAD_TOP_PX = 2;
export const TREE_PAD_BOTTOM_PX = 8;
/// Rows built beyond each edge of the view, so a scroll step shows built rows.
export const TREE_OVERSCAN_ROWS = 20;

export type TreeRow =
  | { kind: "message"; text: string; level: number }
  | { kind: "entry"; entry: DirectoryChild; level: number; expanded: boolean }
  | { kind: "group"; group: "files" | "folders"; count: number; expanded: boolean }
  | { kind: "result"; entry: DirectoryChild };

export interface TreeListing {
  directoryCache: ReadonlyMap<string, readonly DirectoryChild[]>;
  expandedFolders: ReadonlySet<string>;
  loadingFolders: ReadonlySet<string>;
  showIgnoredFolders: boolean;
}

/// The rows of a folder at a level and, after each expanded folder, its own
/// rows one level deeper; the root itself has no row.
export function folderRows(state: TreeListing, root: string, texts: { loading: string; emptyFolder: string }): TreeRow[] {
  const rows: TreeRow[] = [];
  const append = (folder: string, level: number): void => {
    if (state.loadingFolders.has(folder)) {
      rows.push({ kind: "message", text: texts.loading, level });
      return;
    }
    const listing = state.directoryCache.get(folder);
    if (!listing) return;
    const shown = visibleEntries(listing, state.showIgnoredFolders);
    if (shown.length === 0) {
      rows.push({ kind: "message", text: texts.emptyFolder, level });
      return;
    }
    for (const entry of shown) {
      const expanded = entry.isDirectory && state.expandedFolders.has(entry.path);
      rows.push({ kind: "entry", entry, level, expanded });
      if (expanded) append(entry.path, level + 1);
    }
  };
  append(root, 0);
  return rows;
}

export interface SearchListing {
  results: readonly DirectoryChild[];
  loading: boolean;
  foldersExpanded: boolean;
  showIgnoredFolders: boolean;
}

/// The result list: "Loading...", "No results", or the files under their
/// header and the folders under theirs (listed only while that group is open).
export function searchRows(state: SearchListing, texts: { loading: string; noSearchResults: string }): TreeRow[] {
  if (state.loading) return [{ kind: "message", text: texts.loading, level: 0 }];
  const shown = visibleEntries(state.results, state.showIgnoredFolders);
  if (shown.length === 0) return [{ kind: "message", text: texts.noSearchResults, level: 0 }];
  const filesFound = shown.filter((entry) => !entry.isDirectory);
  const foldersFound = shown.filter((entry) => entry.isDirectory);
  return [
    { kind: "group", group: "files", count: filesFound.length, expanded: true },
    ...filesFound.map((entry): TreeRow => ({ kind: "result", entry })),
    { kind: "group", group: "folders", count: foldersFound.length, expanded: state.foldersExpanded },
    ...(state.foldersExpanded ? foldersFound.map((entry): TreeRow => ({ kind: "result", entry })) : []),
  ];
}

/// The rows [start, end) to build for a scroll position and view height.
export function rowSlice(scrollTop: number, viewportPx: number, total: number, overscan = TREE_OVERSCAN_ROWS): { start: number; end: number } {
  const first = Math.floor(Math.max(0, scrollTop - TREE_PAD_TOP_PX) / TREE_ROW_PX);
  const inView = Math.ceil(Math.max(0, viewportPx) / TREE_ROW_PX) + 1;
  const start = Math.min(total, Math.max(0, first - overscan));
  const end = Math.min(total, first + inView + overscan);
  return { start, end: Math.max(start, end) };
}

/// The scroll position that brings a row fully into view, moving as little
/// as possible (the nearest edge).
export function scrollToShowRow(index: number, scrollTop: number, viewportPx: number): number {
  const top = TREE_PAD_TOP_PX + index * TREE_ROW_PX;
  const bottom = top + TREE_ROW_PX;
  if (top < scrollTop) return top;
  if (bottom > scrollTop + viewportPx) return Math.max(0, bottom - viewportPx);
  return scrollTop;
}
