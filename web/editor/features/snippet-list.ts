/// The user's snippets: reading the stored list, new ids, and the saves and
/// deletes of the form, each giving a new list (the old one is left as it is,
/// so a write the storage refuses changes nothing).

export interface Snippet {
  id: string;
  title: string;
  content: string;
}

export const SNIPPETS_KEY = "editor.snippets";

/// A new snippet id: the creation time and a random base-36 string.
export function newSnippetId(now: number, random: number): string {
  return `snippet-${now}-${random.toString(36).slice(2)}`;
}

/// The stored list as the page uses it: unreadable or non-list values give an
/// empty list; entries without text title and content, or with an empty
/// title, are dropped; titles are trimmed; a missing id is made from the
/// time and the entry's place.
export function readSnippets(stored: string | null, now: number, warn: (message: string, error: unknown) => void): Snippet[] {
  if (stored === null) return [];
  let value: unknown;
  try {
    value = JSON.parse(stored);
  } catch (error) {
    warn("Failed to load snippets.", error);
    return [];
  }
  if (!Array.isArray(value)) return [];
  const list: Snippet[] = [];
  value.forEach((entry: unknown, index) => {
    if (!entry || typeof entry !== "object") return;
    const { id, title, content } = entry as Record<string, unknown>;
    if (typeof title !== "string" || typeof content !== "string") return;
    const trimmed = title.trim();
    if (!trimmed) return;
    list.push({ id: typeof id === "string" && id ? id : `snippet-${now}-${index}`, title: trimmed, content });
  });
  return list;
}

export function storedSnippets(list: readonly Snippet[]): string {
  return JSON.stringify(list);
}

/// The list after the form's save: the opened entry (by identity, so an id
/// repeated in the list touches no other) takes the new title and content in
/// place, or a new entry goes at the end. Null for an empty title.
export function savedSnippets(list: readonly Snippet[], opened: Snippet | null, title: string, content: string, newId: () => string): Snippet[] | null {
  const trimmed = title.trim();
  if (!trimmed) return null;
  const at = opened ? list.indexOf(opened) : -1;
  if (at < 0) return [...list, { id: newId(), title: trimmed, content }];
  const next = [...list];
  next[at] = { id: opened!.id, title: trimmed, content };
  return next;
}

/// The list without the opened entry (by identity).
export function deletedSnippets(list: readonly Snippet[], opened: Snippet): Snippet[] {
  return list.filter((entry) => entry !== opened);
}
