/// Pure placement rules of the shell: popovers under their buttons, tooltips
/// under their elements, context menus at the pointer, all kept inside the window.

export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
  width: number;
  height: number;
}

export interface Viewport {
  width: number;
  height: number;
}

/// A popover under its button: clamped 8px inside the window horizontally and
/// never lower than 80px above the window's bottom (nor above 8px).
export function popoverPosition(button: Rect, panelWidth: number, viewport: Viewport): { left: number; top: number } {
  const width = Math.min(panelWidth > 0 ? panelWidth : 320, viewport.width - 16);
  const left = Math.min(Math.max(button.left, 8), Math.max(8, viewport.width - width - 8));
  const top = Math.min(button.bottom + 7, Math.max(8, viewport.height - 80));
  return { left, top };
}

/// A tooltip 8px below its element, centred on it, kept 8px inside the window.
export function tooltipPosition(element: Rect, tooltipWidth: number, viewport: Viewport): { left: number; top: number } {
  const centred = element.left + element.width / 2 - tooltipWidth / 2;
  const left = Math.max(8, Math.min(centred, viewport.width - tooltipWidth - 8));
  return { left, top: element.bottom + 8 };
}

/// A context menu at the pointer, keeping 8px from every window edge.
export function contextMenuPosition(
  pointer: { x: number; y: number },
  menu: Viewport,
  viewport: Viewport,
): { left: number; top: number } {
  const left = Math.max(8, Math.min(pointer.x, viewport.width - menu.width - 8));
  const top = Math.max(8, Math.min(pointer.y, viewport.height - menu.height - 8));
  return { left, top };
}

/// The amount a wheel turn scrolls a horizontal strip: the larger delta, or
/// nothing when Ctrl is held or the strip does not overflow.
export function horizontalWheelDelta(
  event: { deltaX: number; deltaY: number; ctrlKey: boolean },
  strip: { scrollWidth: number; clientWidth: number },
): number {
  if (event.ctrlKey || strip.scrollWidth <= strip.clientWidth + 1) return 0;
  return Math.abs(event.deltaX) > Math.abs(event.deltaY) ? event.deltaX : event.deltaY;
}

/// The state of the toolbar's two scroll buttons.
export function toolbarScrollState(frame: { scrollWidth: number; clientWidth: number; scrollLeft: number }): {
  overflowing: boolean;
  leftDisabled: boolean;
  rightDisabled: boolean;
} {
  const overflowing = frame.scrollWidth > frame.clientWidth + 1;
  return {
    overflowing,
    leftDisabled: frame.scrollLeft <= 1,
    rightDisabled: frame.scrollLeft >= frame.scrollWidth - frame.clientWidth - 1,
  };
}

/// How far one press of a toolbar scroll button moves the toolbar.
export function toolbarScrollStep(clientWidth: number): number {
  return Math.max(120, Math.floor(clientWidth * 0.8));
}
