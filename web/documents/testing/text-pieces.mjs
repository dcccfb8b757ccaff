// The back end's read_file_text_piece over a file held as bytes: up to
// maxBytes from start, cut back to the last whole UTF-8 character unless the
// file ends within the piece.
export function answerTextPiece(bytes, fingerprint, { start, maxBytes }) {
  if (start > bytes.length) throw "The piece starts after the end of the file.";
  let end = Math.min(bytes.length, start + maxBytes);
  if (end < bytes.length) {
    let lead = end;
    while (lead > start && (bytes[lead - 1] & 0xc0) === 0x80) lead--;
    const first = bytes[lead - 1];
    const needed = first >= 0xf0 ? 4 : first >= 0xe0 ? 3 : first >= 0xc0 ? 2 : 1;
    if (end - (lead - 1) < needed) end = lead - 1;
  }
  const atEnd = start + maxBytes > bytes.length;
  return { text: Buffer.from(bytes.subarray(start, end)).toString("utf8"), next: atEnd ? null : end, fingerprint };
}
