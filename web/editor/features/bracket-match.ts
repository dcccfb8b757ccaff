/// The rows of the bracket pair and of the tag pair nearest the caret, which
/// the line numbers tint. Tags are parsed once per text and kept: after an
/// edit only the part from the first changed character is parsed again, and
/// only as far as a lookup needs. DOM-free.
import { rowOfOffset } from "../rows.ts";
import { firstReached } from "../sorted-search.ts";

const OPENING: Record<string, string> = { "{": "}", "(": ")", "[": "]" };
const CLOSING: Record<string, string> = { "}": "{", ")": "(", "]": "[" };

/// The partner of the bracket at `at` (the same kind counted, nothing
/// skipped), or -1. Jumps between the two characters with `indexOf`.
export function bracketPartner(text: string, at: number): number {
  const character = text[at];
  const closing = OPENING[character];
  if (closing !== undefined) {
    let depth = 1;
    let nextOpen = text.indexOf(character, at + 1);
    let nextClose = text.indexOf(closing, at + 1);
    while (nextClose >= 0) {
      if (nextOpen >= 0 && nextOpen < nextClose) {
        depth++;
        nextOpen = text.indexOf(character, nextOpen + 1);
      } else {
        if (--depth === 0) return nextClose;
        nextClose = text.indexOf(closing, nextClose + 1);
      }
    }
    return -1;
  }
  const opening = CLOSING[character];
  if (opening === undefined) return -1;
  let depth = 1;
  let previousClose = at > 0 ? text.lastIndexOf(character, at - 1) : -1;
  let previousOpen = at > 0 ? text.lastIndexOf(opening, at - 1) : -1;
  while (previousOpen >= 0) {
    if (previousClose > previousOpen) {
      depth++;
      previousClose = previousClose > 0 ? text.lastIndexOf(character, previousClose - 1) : -1;
    } else {
      if (--depth === 0) return previousOpen;
      previousOpen = previousOpen > 0 ? text.lastIndexOf(opening, previousOpen - 1) : -1;
    }
  }
  return -1;
}

function lineBounds(text: string, offset: number): { start: number; end: number } {
  const start = offset > 0 ? text.lastIndexOf("\n", offset - 1) + 1 : 0;
  const end = text.indexOf("\n", offset);
  return { start, end: end < 0 ? text.length : end };
}

function isBracket(c: number): boolean {
  // ( ) [ ] { }
  return c === 40 || c === 41 || c === 91 || c === 93 || c === 123 || c === 125;
}

/// The two bracket positions of the pair nearest the caret on its line, or
/// null. Brackets are tried outwards from the caret, so a long line costs
/// only the distance to the first bracket with a partner; of two at the same
/// distance the one earlier on the line goes first.
export function nearestBracketPair(text: string, caret: number): [number, number] | null {
  const line = lineBounds(text, caret);
  const reach = Math.max(caret - line.start, line.end - caret);
  const tryAt = (at: number): number => (at >= line.start && at < line.end && isBracket(text.charCodeAt(at)) ? bracketPartner(text, at) : -1);
  for (let distance = 0; distance <= reach; distance++) {
    const left = caret - distance;
    let partner = tryAt(left);
    if (partner >= 0) return [left, partner];
    if (distance === 0) continue;
    partner = tryAt(caret + distance);
    if (partner >= 0) return [caret + distance, partner];
  }
  return null;
}

const VOID_ELEMENTS = new Set(["area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source", "track", "wbr"]);
const RAW_TEXT_ELEMENTS = new Set(["script", "style", "textarea", "title"]);

export interface Tag {
  start: number;
  /// Just past the tag's `>`.
  end: number;
  name: string;
  closing: boolean;
  selfClosing: boolean;
}

function isLetter(c: number): boolean {
  return (c >= 65 && c <= 90) || (c >= 97 && c <= 122);
}

function isNameCharacter(c: number): boolean {
  // letters, digits, : . _ -
  return isLetter(c) || (c >= 48 && c <= 57) || c === 58 || c === 46 || c === 95 || c === 45;
}

/// The tags of one text, parsed from its start as far as asked and kept.
export class TagIndex {
  private text = "";
  private tags: Tag[] = [];
  /// Where parsing goes on: every tag that starts before it is in `tags`.
  private position = 0;
  private partners = new Map<number, number>();

  /// Takes a new text; the tags that end before its first difference from the old one stay.
  setText(text: string): void {
    if (text === this.text) return;
    const kept = commonPrefixLength(this.text, text);
    this.text = text;
    this.partners.clear();
    let count = this.tags.length;
    while (count > 0 && this.tags[count - 1].end > kept) count--;
    // After an opening raw-text tag the parser skips to its closing tag: that skip is made again.
    if (count > 0 && this.opensRawText(this.tags[count - 1])) count--;
    this.tags.length = count;
    this.position = count > 0 ? this.tags[count - 1].end : 0;
  }

  private opensRawText(tag: Tag): boolean {
    return !tag.closing && !tag.selfClosing && RAW_TEXT_ELEMENTS.has(tag.name.toLowerCase());
  }

  /// Parses on until every tag starting at or before `offset` is known.
  private parseThrough(offset: number): void {
    const text = this.text;
    while (this.position <= offset && this.position < text.length) {
      const lt = text.indexOf("<", this.position);
      if (lt < 0) {
        this.position = text.length;
        return;
      }
      this.position = this.readAt(lt);
    }
  }

  /// Reads what starts at the `<` at `lt`; returns where parsing goes on.
  private readAt(lt: number): number {
    const text = this.text;
    if (text.startsWith("<!--", lt)) return skipTo(text, "-->", lt + 4);
    if (text.startsWith("<![CDATA[", lt)) return skipTo(text, "]]>", lt + 9);
    if (text.startsWith("<?", lt)) return skipTo(text, "?>", lt + 2);
    if (text.startsWith("<!", lt)) return skipTo(text, ">", lt + 2);
    const closing = text.charCodeAt(lt + 1) === 47;
    let at = closing ? lt + 2 : lt + 1;
    if (!isLetter(text.charCodeAt(at))) return lt + 1;
    const nameStart = at;
    while (at < text.length && isNameCharacter(text.charCodeAt(at))) at++;
    const name = text.slice(nameStart, at);
    const close = tagEnd(text, at);
    if (close < 0) return lt + 1;
    let last = close - 1;
    while (last > at && /\s/.test(text[last])) last--;
    const selfClosing = !closing && ((last >= at && text[last] === "/") || VOID_ELEMENTS.has(name.toLowerCase()));
    const tag: Tag = { start: lt, end: close + 1, name, closing, selfClosing };
    this.tags.push(tag);
    if (!this.opensRawText(tag)) return tag.end;
    const pattern = new RegExp(`</${name}[\\s>]`, "gi");
    pattern.lastIndex = tag.end;
    const found = pattern.exec(text);
    return found ? found.index : text.length;
  }

  /// The tags parsed so far that overlap start..end (parsing on through `end`).
  private overlapping(start: number, end: number): number[] {
    this.parseThrough(end);
    const tags = this.tags;
    // Tags never overlap each other, so their ends are in order too.
    const found: number[] = [];
    for (let i = firstReached(0, tags.length, (k) => tags[k].end > start); i < tags.length && tags[i].start <= end; i++) found.push(i);
    return found;
  }

  /// The index of the partner of the tag at `index`, or -1.
  private partnerOf(index: number): number {
    const known = this.partners.get(index);
    if (known !== undefined) return known;
    const tag = this.tags[index];
    let partner = -1;
    if (tag.selfClosing) partner = -1;
    else if (!tag.closing) {
      let depth = 0;
      for (let i = index; ; i++) {
        while (i >= this.tags.length && this.position < this.text.length) this.parseThrough(this.position);
        if (i >= this.tags.length) break;
        const other = this.tags[i];
        if (other.name !== tag.name || other.selfClosing) continue;
        depth += other.closing ? -1 : 1;
        if (depth === 0) {
          partner = i;
          break;
        }
      }
    } else {
      const open: number[] = [];
      for (let i = 0; i < index; i++) {
        const other = this.tags[i];
        if (other.name !== tag.name || other.selfClosing) continue;
        if (other.closing) open.pop();
        else open.push(i);
      }
      partner = open.length ? open[open.length - 1] : -1;
    }
    this.partners.set(index, partner);
    return partner;
  }

  /// The start offsets of the tag nearest the caret on its line and of its partner, or null.
  nearestTagPair(caret: number): [number, number] | null {
    const line = lineBounds(this.text, caret);
    let best = -1;
    let bestDistance = Infinity;
    for (const index of this.overlapping(line.start, line.end)) {
      const tag = this.tags[index];
      const distance = caret >= tag.start && caret <= tag.end ? 0 : Math.min(Math.abs(caret - tag.start), Math.abs(caret - tag.end));
      if (distance < bestDistance) {
        best = index;
        bestDistance = distance;
      }
    }
    if (best < 0) return null;
    const partner = this.partnerOf(best);
    return partner < 0 ? null : [this.tags[best].start, this.tags[partner].start];
  }

  /// The tags parsed so far (for tests).
  parsedTags(): readonly Tag[] {
    return this.tags;
  }
}

/// Just past the next `needle` from `from`, or the text's end.
function skipTo(text: string, needle: string, from: number): number {
  const found = text.indexOf(needle, from);
  return found < 0 ? text.length : found + needle.length;
}

/// How many `<` a tag may hold inside its quotes and braces (a JSX
/// attribute may hold elements). Past it the tag counts as unended: an
/// unclosed quote or brace would otherwise make every later `<` scan to the
/// text's end, which costs the square of the text's length.
const TAG_INNER_OPENERS = 64;

/// The `>` that ends a tag whose name ends at `from`: outside quotes (with
/// backslash escapes) and braces. -1 when a `<` comes first or none follows.
function tagEnd(text: string, from: number): number {
  let quote = 0;
  let braces = 0;
  let openers = 0;
  for (let i = from; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 60 && (quote || braces) && ++openers > TAG_INNER_OPENERS) return -1;
    if (quote) {
      if (c === 92) i++;
      else if (c === quote) quote = 0;
      continue;
    }
    // " ' `
    if (c === 34 || c === 39 || c === 96) quote = c;
    else if (c === 123) braces++;
    else if (c === 125) braces = Math.max(0, braces - 1);
    else if (braces === 0 && c === 62) return i;
    else if (braces === 0 && c === 60) return -1;
  }
  return -1;
}

/// How many characters two texts share from their start: compared a chunk at
/// a time, so most of the comparing is the engine's own.
export function commonPrefixLength(a: string, b: string): number {
  const length = Math.min(a.length, b.length);
  const chunk = 8192;
  let at = 0;
  while (at + chunk <= length && a.slice(at, at + chunk) === b.slice(at, at + chunk)) at += chunk;
  while (at < length && a.charCodeAt(at) === b.charCodeAt(at)) at++;
  return at;
}

/// The 1-based rows of the bracket pair and of the tag pair nearest the caret.
export function matchingRows(text: string, caret: number, tags: TagIndex): number[] {
  const rows = new Set<number>();
  const brackets = nearestBracketPair(text, caret);
  if (brackets) for (const at of brackets) rows.add(rowOfOffset(text, at));
  const line = lineBounds(text, caret);
  const lt = text.indexOf("<", line.start);
  if (lt >= 0 && lt < line.end) {
    tags.setText(text);
    const pair = tags.nearestTagPair(caret);
    if (pair) for (const at of pair) rows.add(rowOfOffset(text, at));
  }
  return [...rows].sort((x, y) => x - y);
}
