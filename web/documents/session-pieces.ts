/// A large text sent to the back end in pieces, so that no single call
/// carries the whole text through the bridge: the back end takes every
/// call's arguments in on the window's thread, and one call with a 50 MB
/// text held the window for over a second. A tab's text goes ahead of its
/// session save (`save_session_text_piece`), which then names the staged
/// text by its length in bytes (`textStaged`); the back end stores it only then.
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
/// piece, the first one starting it afresh. Answers the text's length in
/// bytes as the back end counted it, which the save names.
export async function stageSessionText(call: PieceCall, tabId: string, text: string, size = SESSION_TEXT_PIECE_CHARS): Promise<number> {
  return sendInPieces(call, "save_session_text_piece", { tabId }, text, size);
}

/// Sends `text` piece after piece with `command` (each call with `args`),
/// the first one starting the staged text afresh. Each piece names the byte
/// where it starts (the length the one before it answered), so the back end
/// refuses a piece that would not land there. `form` gives what is sent of
/// each piece (`first`: the piece starts the text). Answers the staged
/// length in bytes as the back end counted it.
export async function sendInPieces(
  call: PieceCall,
  command: string,
  args: Record<string, unknown>,
  text: string,
  size: number,
  form: (piece: string, first: boolean) => string = (piece) => piece,
): Promise<number> {
  let bytes: number | null = null;
  let start = 0;
  do {
    const end = pieceEnd(text, start, size);
    const answer = (await call(command, { ...args, first: start === 0, start: bytes ?? 0, text: form(sliceText(text, start, end), start === 0) })) as { bytes?: unknown } | null;
    const counted = answer?.bytes;
    if (typeof counted !== "number" || !Number.isSafeInteger(counted) || counted < (bytes ?? 0)) throw new Error("The text sent in pieces was not counted.");
    bytes = counted;
    start = end;
  } while (start < text.length);
  return bytes;
}
