/// Encodings and line endings. Inside the page every text has LF line ends
/// and no byte order mark; a record says how its file is written, and the
/// conversion happens only when the file is written.

export type Encoding = "utf-8" | "utf-8-bom";
export type LineEnding = "\n" | "\r\n";

const BYTE_ORDER_MARK = "\uFEFF";

/// "utf-8-bom" when the text as read begins with U+FEFF.
export function detectEncoding(text: string): Encoding {
  return text.startsWith(BYTE_ORDER_MARK) ? "utf-8-bom" : "utf-8";
}

export function stripByteOrderMark(text: string): string {
  return text.startsWith(BYTE_ORDER_MARK) ? text.slice(1) : text;
}

/// Every CR LF pair and every remaining CR becomes LF.
export function normalizeLineEnds(text: string): string {
  return text.indexOf("\r") < 0 ? text : text.replace(/\r\n?/g, "\n");
}

/// CRLF when the text holds at least one CR LF pair, else LF (a file of
/// lone CRs is taken as LF).
export function detectLineEnding(text: string): LineEnding {
  return text.includes("\r\n") ? "\r\n" : "\n";
}

export interface DecodedText {
  text: string;
  encoding: Encoding;
  lineEnding: LineEnding;
}

/// A file's text as the back end answered it, turned into the page's form.
export function decodeFileText(raw: string): DecodedText {
  const encoding = detectEncoding(raw);
  const body = stripByteOrderMark(raw);
  return { text: normalizeLineEnds(body), encoding, lineEnding: detectLineEnding(body) };
}

/// What a record's file holds: LF written as CR LF for CRLF, U+FEFF first
/// for "utf-8-bom".
export function fileContentsForDisk(record: { text: string; lineEnding: LineEnding; encoding: Encoding }): string {
  return diskForm(record.text, record, true);
}

/// A part of a text as its file holds it: LF written as CR LF for CRLF, and
/// U+FEFF before the part that starts the text (`first`) for "utf-8-bom".
export function diskForm(part: string, format: { lineEnding: LineEnding; encoding: Encoding }, first: boolean): string {
  const body = format.lineEnding === "\r\n" ? part.replace(/\n/g, "\r\n") : part;
  return first && format.encoding === "utf-8-bom" ? BYTE_ORDER_MARK + body : body;
}

/// The status label of an encoding and of a line ending, and the select values.
export function encodingLabel(encoding: Encoding): string {
  return encoding === "utf-8-bom" ? "UTF-8 BOM" : "UTF-8";
}

export function lineEndingValue(lineEnding: LineEnding): "lf" | "crlf" {
  return lineEnding === "\r\n" ? "crlf" : "lf";
}

export function lineEndingLabel(lineEnding: LineEnding): string {
  return lineEndingValue(lineEnding).toUpperCase();
}

export function encodingFromSelect(value: string): Encoding {
  return value === "utf-8-bom" ? "utf-8-bom" : "utf-8";
}

export function lineEndingFromSelect(value: string): LineEnding {
  return value === "crlf" ? "\r\n" : "\n";
}
