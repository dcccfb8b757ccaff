/// The snippets panel: the list of the user's snippets with insert and edit
/// buttons, the form that adds, changes and deletes one, and the list's
/// storage in the page's local storage.
import "./snippets.css";
import { editor } from "../index.ts";
import { startupSteps } from "../../shell/startup.ts";
import { addTextApplier } from "../../shell/apply-texts.ts";
import { byId } from "../../shell/elements.ts";
import { closePopover, configurePopover } from "../../shell/popovers.ts";
import { pageStorage, readItem } from "../../shell/storage.ts";
import { t } from "../../shell/texts.ts";
import { deletedSnippets, newSnippetId, readSnippets, savedSnippets, SNIPPETS_KEY, storedSnippets, type Snippet } from "./snippet-list.ts";

/// Shown in English in every language, like the other storage failures.
export const SNIPPETS_SAVE_FAILED_TEXT = "Failed to save snippets.";

let snippets: Snippet[] = [];
/// The entry the form shows, or null for a new one.
let opened: Snippet | null = null;

/// Writes a list; the page keeps it only when the storage took it.
function writeSnippets(next: Snippet[]): boolean {
  try {
    pageStorage().setItem(SNIPPETS_KEY, storedSnippets(next));
  } catch (error) {
    window.alert(`${SNIPPETS_SAVE_FAILED_TEXT}\n\n${String(error)}`);
    return false;
  }
  snippets = next;
  return true;
}

function button(label: string, action: () => void): HTMLButtonElement {
  const element = document.createElement("button");
  element.type = "button";
  element.className = "snippet-row-button";
  element.textContent = label;
  element.addEventListener("click", action);
  return element;
}

function renderRows(): void {
  const list = byId("snippets-list");
  list.replaceChildren();
  if (snippets.length === 0) {
    const empty = document.createElement("div");
    empty.className = "snippet-empty";
    empty.textContent = t("snippetEmpty");
    list.append(empty);
    return;
  }
  for (const entry of snippets) {
    const row = document.createElement("div");
    row.className = "snippet-row";
    const title = document.createElement("span");
    title.className = "snippet-row-title";
    title.textContent = entry.title;
    title.title = entry.title;
    row.append(title, button(t("snippetInsert"), () => insertSnippet(entry)), button(t("snippetEdit"), () => showForm(entry)));
    list.append(row);
  }
}

function showListView(): void {
  opened = null;
  byId("snippets-list-view").hidden = false;
  byId("snippet-form-view").hidden = true;
  renderRows();
}

function showForm(entry: Snippet | null): void {
  opened = entry;
  byId<HTMLInputElement>("snippet-title-input").value = entry?.title ?? "";
  byId<HTMLTextAreaElement>("snippet-content-input").value = entry?.content ?? "";
  byId("snippet-delete").hidden = entry === null;
  byId("snippets-list-view").hidden = true;
  byId("snippet-form-view").hidden = false;
  byId<HTMLInputElement>("snippet-title-input").focus();
}

function saveForm(): void {
  const titleInput = byId<HTMLInputElement>("snippet-title-input");
  const content = byId<HTMLTextAreaElement>("snippet-content-input").value;
  const next = savedSnippets(snippets, opened, titleInput.value, content, () => newSnippetId(Date.now(), Math.random()));
  if (!next) {
    window.alert(t("snippetTitleRequired"));
    titleInput.focus();
    return;
  }
  if (writeSnippets(next)) showListView();
}

function deleteOpened(): void {
  if (!opened) return;
  if (writeSnippets(deletedSnippets(snippets, opened))) showListView();
}

function insertSnippet(entry: Snippet): void {
  editor.insertAtCaret(entry.content);
  closePopover("snippets");
  editor.focus();
}

export function bindSnippets(): void {
  startupSteps.loadSnippets = () => {
    snippets = readSnippets(readItem(SNIPPETS_KEY), Date.now(), (message, error) => console.warn(message, error));
  };
  configurePopover("snippets", { onOpen: showListView });
  byId("snippet-register").addEventListener("click", () => showForm(null));
  byId("snippet-save").addEventListener("click", saveForm);
  byId("snippet-delete").addEventListener("click", deleteOpened);
  byId("snippet-cancel").addEventListener("click", showListView);
  addTextApplier(7, () => {
    if (!byId("snippets-list-view").hidden) renderRows();
  });
}
