/// The elements of the sidebar's rows: tree entries, messages, search group
/// headers and search results; names go in as text.
import { samePath } from "../documents/paths.ts";
import { t } from "../shell/texts.ts";
import { entryKind } from "./entries.ts";
import type { DirectoryChild } from "./folder-search.ts";
import type { TreeRow } from "./tree-rows.ts";

function messageRow(message: string, level: number): HTMLElement {
  const row = document.createElement("div");
  row.className = "folder-tree-message";
  row.style.paddingLeft = `${12 + 16 * level}px`;
  row.textContent = message;
  return row;
}

/// One entry's button: marker, icon and label, with the entry's attributes.
function entryButton(entry: DirectoryChild, expanded: boolean, activePath: string | null): HTMLButtonElement {
  const row = document.createElement("button");
  row.type = "button";
  row.className = "folder-tree-row";
  row.dataset.directory = String(entry.isDirectory);
  row.dataset.expanded = String(expanded);
  row.dataset.active = String(!entry.isDirectory && samePath(entry.path, activePath));
  row.dataset.path = entry.path;
  const marker = document.createElement("span");
  marker.className = "folder-tree-marker";
  marker.textContent = entry.isDirectory ? (expanded ? "v" : ">") : "";
  const icon = document.createElement("span");
  icon.className = "folder-tree-entry-icon";
  icon.dataset.kind = entryKind(entry.name, entry.isDirectory, expanded);
  const label = document.createElement("span");
  label.className = "folder-tree-label";
  label.textContent = entry.name;
  row.append(marker, icon, label);
  return row;
}

function treeEntryRow(entry: DirectoryChild, level: number, expanded: boolean, activePath: string | null): HTMLElement {
  const row = entryButton(entry, expanded, activePath);
  row.style.paddingLeft = `${8 + 16 * level}px`;
  return row;
}

/// A search result: padded 12 px at any depth, its full path as tooltip.
function resultRow(entry: DirectoryChild, activePath: string | null): HTMLElement {
  const row = entryButton(entry, false, activePath);
  row.classList.add("folder-search-result");
  row.style.paddingLeft = "12px";
  const marker = row.querySelector(".folder-tree-marker");
  if (marker) marker.textContent = entry.isDirectory ? ">" : "";
  row.title = entry.path;
  return row;
}

/// The files header is a plain `div`; the folders header is a button that
/// opens and closes its group.
function groupHeader(group: "files" | "folders", count: number, expanded: boolean): HTMLElement {
  const collapsible = group === "folders";
  const header = document.createElement(collapsible ? "button" : "div");
  if (header instanceof HTMLButtonElement) header.type = "button";
  header.className = "folder-search-group-header";
  header.dataset.searchGroup = group;
  header.dataset.collapsible = String(collapsible);
  header.dataset.expanded = String(expanded);
  if (collapsible) header.setAttribute("aria-expanded", String(expanded));
  const marker = document.createElement("span");
  marker.className = "folder-search-group-marker";
  marker.setAttribute("aria-hidden", "true");
  marker.textContent = collapsible ? (expanded ? "v" : ">") : "";
  const label = document.createElement("span");
  label.className = "folder-search-group-label";
  label.textContent = t(collapsible ? "treeSearchFolders" : "treeSearchFiles");
  const counter = document.createElement("span");
  counter.className = "folder-search-group-count";
  counter.textContent = String(count);
  header.append(marker, label, counter);
  return header;
}

export function rowElement(row: TreeRow, activePath: string | null): HTMLElement {
  switch (row.kind) {
    case "message":
      return messageRow(row.text, row.level);
    case "entry":
      return treeEntryRow(row.entry, row.level, row.expanded, activePath);
    case "group":
      return groupHeader(row.group, row.count, row.expanded);
    case "result":
      return resultRow(row.entry, activePath);
  }
}
