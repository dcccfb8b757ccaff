/// Where the suggestion popup goes: under the caret's row, kept inside the window. DOM-free.

export interface PopupPlacement {
  view: { width: number; height: number };
  popup: { width: number; height: number };
  /// The text area's top-left corner in the window.
  area: { left: number; top: number };
  padding: { left: number; top: number };
  scroll: { left: number; top: number };
  characterWidth: number;
  lineHeight: number;
  /// Characters from the line start to the caret.
  column: number;
  /// 1-based row of the caret.
  row: number;
  /// With wrapping: the corner under the character before the caret, when the row is drawn.
  wrapped: { x: number; bottom: number } | null;
}

function clamp(value: number, low: number, high: number): number {
  return Math.max(low, Math.min(value, high));
}

export function popupPosition(p: PopupPlacement): { left: number; top: number } {
  if (p.wrapped) {
    return {
      left: clamp(p.wrapped.x, 8, p.view.width - p.popup.width - 8),
      top: clamp(p.wrapped.bottom, 8, p.view.height - p.popup.height - 8),
    };
  }
  return {
    left: clamp(p.area.left + p.padding.left + p.column * p.characterWidth - p.scroll.left, 8, p.view.width - 240),
    top: clamp(p.area.top + p.padding.top + p.row * p.lineHeight - p.scroll.top, 8, p.view.height - 220),
  };
}
