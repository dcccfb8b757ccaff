/// Literal, case-sensitive matching of a query in a document: the matches,
/// the one to go to from a caret, those inside a span, and replacing them all.

import { firstReached } from "../sorted-search.ts";

export interface MatchRange {
  start: number;
  end: number;
}

/// Every match of `query` left to right; a search goes on after the end of
/// the last match, so matches never overlap (`aa` in `aaaa` is 0-2 and 2-4).
export function findMatches(text: string, query: string): MatchRange[] {
  const matches: MatchRange[] = [];
  if (query.length === 0) return matches;
  for (let at = text.indexOf(query); at !== -1; at = text.indexOf(query, at + query.length)) {
    matches.push({ start: at, end: at + query.length });
  }
  return matches;
}

/// The index of the first match starting at or after `offset`, else of the
/// first match (the search wraps); -1 without matches.
export function matchFrom(matches: readonly MatchRange[], offset: number): number {
  if (matches.length === 0) return -1;
  const index = firstStartingAtOrAfter(matches, offset);
  return index < matches.length ? index : 0;
}

/// The matches that reach into start..end, in order.
export function matchesBetween(matches: readonly MatchRange[], start: number, end: number): MatchRange[] {
  // A match is no longer than the query, so one that reaches `start` starts at most one query length before it.
  const length = matches.length ? matches[0].end - matches[0].start : 0;
  let index = firstStartingAtOrAfter(matches, start - length + 1);
  const found: MatchRange[] = [];
  for (; index < matches.length && matches[index].start < end; index++) {
    if (matches[index].end > start) found.push(matches[index]);
  }
  return found;
}

/// Every occurrence replaced at once, left to right and without overlap. The
/// replacement goes in exactly as given: `$&`, `$1` and `$$` mean nothing here.
export function replaceAllText(text: string, query: string, replacement: string): string {
  if (query.length === 0) return text;
  return text.split(query).join(replacement);
}

function firstStartingAtOrAfter(matches: readonly MatchRange[], offset: number): number {
  return firstReached(0, matches.length, (i) => matches[i].start >= offset);
}
