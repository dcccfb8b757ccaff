/// A large tab's text sent ahead of its session save in pieces
/// (`save_session_text_piece`), so that no single call carries the whole
/// text through the bridge: the back end takes every call's arguments in on
/// the window's thread, and one call with a 50 MB text held the window for
/// over a second. The save then names the staged text by its length in
/// bytes (`textStaged`), and the back end stores it only then.
import type { PieceCall } from "./text-pieces.ts";
import { sliceText } from "../editor/text-change.ts";

/// The most a piece holds, in UTF-16 code units: a piece of this size costs
/// the window a few tens of milliseconds, and the pieces together cost about
/// what the whole text in one call did.
export const SESSION_TEXT_PIECE_CHARS = 1024 * 1024;

/// The end of the piece of `text` that starts at `start`: at most `size`
/// code units on, never between the two halves of a surrogate pair (a half
/// alone would not arrive as the character).
export function pieceEnd(text: string, start: number, size: number): number {
  const end = Math.min(text.length, start + size);
  if (end >= text.length) return end;
  // Characters are read through slices, so a document joined from pieces is not copied whole (see sliceText).
  const last = sliceText(text, end - 1, end).charCodeAt(0);
  if (last < 0xd800 || last > 0xdbff) return end;
  return end - 1 > start ? end - 1 : end + 1;
}

/// Sends `text` as the staged session text of the tab `tabId`, piece after
/// piece, the first one starting it afresh. Each piece names the byte where
/// it starts (the length the one before it answered), so the back end
/// refuses a piece that would not land there. Answers the text's length in
/// bytes as the back end counted it, which the save names.
export async function stageSessionText(call: PieceCall, tabId: string, text: string, size = SESSION_TEXT_PIECE_CHARS): Promise<number> {
  let bytes: number | null = null;
  let start = 0;
  do {
    const end = pieceEnd(text, start, size);
    const answer = (await call("save_session_text_piece", { tabId, first: start === 0, start: bytes ?? 0, text: sliceText(text, start, end) })) as { bytes?: unknown } | null;
    const counted = answer?.bytes;
    if (typeof counted !== "number" || !Number.isSafeInteger(counted) || counted < (bytes ?? 0)) throw new Error("The staged session text was not counted.");
    bytes = counted;
    start = end;
  } while (start < text.length);
  return bytes;
}
