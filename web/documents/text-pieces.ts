/// Reading a file's text in pieces (`read_file_text_piece`), so that no
/// single answer, its JSON text or its passage through the bridge is large:
/// the window paints between two pieces. The back end cuts every piece at a
/// whole character; the text is joined once at the end, as the file holds
/// it (byte order mark and line ends untouched). Writing a long text goes
/// in pieces the same way (`writeFileText`).
import { sendInPieces } from "./session-pieces.ts";
import { sameFingerprint, soundFingerprint, type FileFingerprint } from "./tab-record.ts";
import { diskForm, fileContentsForDisk, type Encoding, type LineEnding } from "./text-format.ts";

/// The most a piece holds: small enough that one answer costs a frame or
/// two, large enough that the calls add little to the read.
export const TEXT_PIECE_BYTES = 4 * 1024 * 1024;

/// Attempts at a consistent read of a file that keeps changing while it is read.
export const PIECE_READ_ATTEMPTS = 3;

export const FILE_CHANGED_WHILE_READ = "The file changed while it was read.";

export type PieceCall = (command: string, args: Record<string, unknown>) => Promise<unknown>;

interface Piece {
  text: string;
  next: number | null;
  fingerprint: FileFingerprint;
}

function soundPiece(answer: unknown, start: number): Piece {
  const { text, next, fingerprint } = (answer ?? {}) as { text?: unknown; next?: unknown; fingerprint?: unknown };
  const sound = soundFingerprint(fingerprint);
  const nextSound = next === null || (typeof next === "number" && Number.isSafeInteger(next) && next > start);
  if (typeof text !== "string" || !nextSound || !sound) throw new Error("The file's text was not answered.");
  return { text, next: next as number | null, fingerprint: sound };
}

/// The whole text of the file at `path`. Every piece must come from the same
/// state of the file (the same length and time); a file changed during the
/// read is read again from its start, up to PIECE_READ_ATTEMPTS times.
export async function readFileTextInPieces(call: PieceCall, path: string, pieceBytes = TEXT_PIECE_BYTES): Promise<string> {
  return (await readFileTextAndFingerprint(call, path, pieceBytes)).text;
}

/// The whole text, as `readFileTextInPieces` reads it, with the fingerprint of
/// the state it was read from: the back end takes a piece's fingerprint before
/// it reads the piece's bytes, so a change made during the read is seen by the
/// next check instead of being taken as read.
export async function readFileTextAndFingerprint(call: PieceCall, path: string, pieceBytes = TEXT_PIECE_BYTES): Promise<{ text: string; fingerprint: FileFingerprint }> {
  for (let attempt = 0; attempt < PIECE_READ_ATTEMPTS; attempt++) {
    const pieces: string[] = [];
    let first: FileFingerprint | null = null;
    let start: number | null = 0;
    let changed = false;
    while (start !== null) {
      const piece = soundPiece(await call("read_file_text_piece", { path, start, maxBytes: pieceBytes }), start);
      if (first === null) first = piece.fingerprint;
      else if (!sameFingerprint(first, piece.fingerprint)) {
        changed = true;
        break;
      }
      pieces.push(piece.text);
      start = piece.next;
    }
    if (!changed && first) return { text: pieces.length === 1 ? pieces[0] : pieces.join(""), fingerprint: first };
  }
  throw new Error(FILE_CHANGED_WHILE_READ);
}

/// The most a piece of a written text holds, in UTF-16 code units (before
/// its line ends are written as the file holds them).
export const WRITE_PIECE_CHARS = 1024 * 1024;

/// Writes `text` to the file at `path` as the file holds it (line ends and
/// byte order mark). A text longer than a piece goes in pieces
/// (`write_file_text_piece`), each read through the text's own pieces and put
/// in its disk form alone, and the save that names them
/// (`write_staged_file_text`) writes it whole; so neither the whole text nor
/// a whole copy of it is made in the page or carried through the bridge at
/// once, and a failure on the way leaves the file as it was.
export async function writeFileText(
  call: PieceCall,
  path: string,
  written: { text: string; lineEnding: LineEnding; encoding: Encoding },
  pieceChars = WRITE_PIECE_CHARS,
): Promise<void> {
  if (written.text.length <= pieceChars) {
    await call("write_file_text", { path, contents: fileContentsForDisk(written) });
    return;
  }
  const bytes = await sendInPieces(call, "write_file_text_piece", { path }, written.text, pieceChars, (piece, first) => diskForm(piece, written, first));
  await call("write_staged_file_text", { path, bytes });
}

/// Writes files one save after another for each path: the back end stages
/// one text in pieces for each window and path, so a second save of a path
/// begun while the first is on its way (Ctrl+S pressed twice) waits for it
/// instead of starting the staged text afresh under it.
export class FileWriter {
  private writing = new Map<string, Promise<void>>();

  constructor(private readonly call: PieceCall, private readonly pieceChars = WRITE_PIECE_CHARS) {}

  async write(path: string, written: { text: string; lineEnding: LineEnding; encoding: Encoding }): Promise<void> {
    const before = this.writing.get(path);
    const mine = (before ?? Promise.resolve()).catch(() => undefined).then(() => writeFileText(this.call, path, written, this.pieceChars));
    this.writing.set(path, mine);
    try {
      await mine;
    } finally {
      if (this.writing.get(path) === mine) this.writing.delete(path);
    }
  }
}
