/// The page's search state and the rules read from it: a search from the
/// caret, what the step button says and does, and the marks of the matches.
/// The matches belong to the text and tab they were found in: on any other
/// text they are neither drawn nor replaced.
import type { Decoration } from "../decorations.ts";
import { findMatches, matchesBetween, matchFrom, type MatchRange } from "./find-matches.ts";
import { keptFor } from "../text-version.ts";

export type FindMode = "find" | "replace";

export interface SearchState {
  query: string;
  /// The document the matches were found in (at its version, when known), and its tab.
  text: string;
  version?: number;
  tabId: string;
  matches: MatchRange[];
  /// The index of the current match, -1 without one.
  current: number;
}

/// A search for `query` in the tab's text; the current match is the first
/// starting at or after `from`, else the first one.
export function searchFrom(text: string, tabId: string, query: string, from: number, version?: number): SearchState {
  const matches = findMatches(text, query);
  return { query, text, version, tabId, matches, current: matchFrom(matches, from) };
}

/// Whether the state's matches are those of this text of this tab (at
/// `version`: a search of another version of the text is told without comparing texts).
export function foundIn(state: SearchState | null, text: string, tabId: string, version?: number): state is SearchState {
  return state !== null && state.tabId === tabId && keptFor(state, text, version);
}

export function currentMatch(state: SearchState | null): MatchRange | null {
  return state && state.current >= 0 ? state.matches[state.current] : null;
}

/// The step button's text: "Replace" in replace mode while a current match
/// exists and the find field still holds its query, else "Search".
export function stepLabelKey(mode: FindMode, state: SearchState | null, findValue: string): "replaceNext" | "replaceSearch" {
  return mode === "replace" && currentMatch(state) !== null && state!.query === findValue ? "replaceNext" : "replaceSearch";
}

export type ReplaceStep = { kind: "alert" } | { kind: "search" } | { kind: "replace"; match: MatchRange };

/// What the replace action does: alert on an empty field; search again when
/// there is no current match, the field was edited, or the document is no
/// longer the one searched (an edit that kept the state, another tab); else
/// replace the current match.
export function replaceStep(state: SearchState | null, findValue: string, text: string, tabId: string, version?: number): ReplaceStep {
  if (findValue.length === 0) return { kind: "alert" };
  const match = currentMatch(state);
  if (!match || state!.query !== findValue || !foundIn(state, text, tabId, version)) return { kind: "search" };
  return { kind: "replace", match };
}

/// The marks of the matches reaching into start..end of this text, the
/// current one set apart; none when the matches were found in another text.
export function matchDecorations(state: SearchState | null, text: string, tabId: string, start: number, end: number, version?: number): Decoration[] {
  if (!foundIn(state, text, tabId, version)) return [];
  const current = currentMatch(state);
  return matchesBetween(state.matches, start, end).map((match) => ({
    start: match.start,
    end: match.end,
    className: match === current ? "replace-occurrence is-active" : "replace-occurrence",
  }));
}
