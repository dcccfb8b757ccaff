/// Task boxes: where the character between a marker's brackets sits in the
/// source, so that ticking a box can rewrite exactly that character.

import type { StateCore as CoreState, Token } from "markdown-it";

// "[", a space, "x", "X" or a no-break space, "]", then a space or a
// no-break space (looked at, not taken).
const MARKER = /^\[[ xX\u00a0]\](?=[ \u00a0])/;

interface TaskMeta {
  taskOffset: number | null;
}

function lineStarts(source: string): number[] {
  const starts = [0];
  for (let i = source.indexOf("\n"); i !== -1; i = source.indexOf("\n", i + 1)) starts.push(i + 1);
  return starts;
}

function isTaskCandidate(tokens: Token[], index: number): boolean {
  return index >= 2 && tokens[index].type === "inline" && tokens[index - 1].type === "paragraph_open" && tokens[index - 2].type === "list_item_open";
}

/// Before the task-list rule: finds each marker's place in the source and
/// writes no-break-space markers as the rule knows them.
export function readTaskMarkers(state: CoreState): void {
  let starts: number[] | null = null;
  state.tokens.forEach((token, index) => {
    if (!isTaskCandidate(state.tokens, index)) return;
    const match = MARKER.exec(token.content);
    if (!match) return;
    starts ??= lineStarts(state.src);
    let offset: number | null = null;
    if (token.map) {
      const lineStart = starts[token.map[0]] ?? state.src.length;
      const lineEnd = starts[token.map[0] + 1] ?? state.src.length;
      const at = state.src.slice(lineStart, lineEnd).indexOf(match[0]);
      if (at !== -1) offset = lineStart + at + 1;
    }
    token.meta = { ...(token.meta as object | null), taskOffset: offset } satisfies TaskMeta;
    const plain = (text: string) => (text.startsWith(token.content.slice(0, 4)) ? text.slice(0, 4).replace(/\u00a0/g, " ") + text.slice(4) : text);
    const first = token.children?.[0];
    if (first && first.type === "text") first.content = plain(first.content);
    token.content = plain(token.content);
  });
}

/// After the task-list rule: each box gets its source offset, or is disabled
/// when the marker was not found; the classes are the preview's.
export function markTaskOffsets(state: CoreState): void {
  state.tokens.forEach((token, index) => {
    const meta = token.meta as TaskMeta | null;
    if (token.type !== "inline" || !meta || !("taskOffset" in meta)) return;
    for (const child of token.children ?? []) {
      if (child.type !== "html_inline") continue;
      if (child.content.startsWith('<input class="task-list-item-checkbox"')) {
        const checked = child.content.includes('checked=""') ? ' checked=""' : "";
        const place = meta.taskOffset === null ? ' disabled=""' : ` data-markdown-task-offset="${meta.taskOffset}"`;
        child.content = `<input class="task-list-item-checkbox" type="checkbox"${checked}${place}>`;
      } else if (child.content === "<label>") {
        child.content = '<label class="task-list-item-label">';
      }
    }
    if (index >= 2) state.tokens[index - 2].attrSet("class", "task-list-item");
  });
  for (const token of state.tokens) if (token.attrGet("class") === "contains-task-list") token.attrSet("class", "task-list-container");
}
