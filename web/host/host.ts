/// The one module through which the page reaches the native side: the
/// program's commands, the framework's window, event and dialog commands,
/// and events between windows.

interface PavixBridge {
  windowLabel: string;
  invoke(cmd: string, args?: unknown): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  emit(event: string, payload?: unknown): Promise<void>;
  emitTo(label: string, event: string, payload?: unknown): Promise<void>;
}

declare global {
  interface Window {
    __PAVIX__?: PavixBridge;
  }
}

function bridge(): PavixBridge {
  const found = window.__PAVIX__;
  if (!found) throw new Error("The native bridge is not available.");
  return found;
}

/// Calls a command by name; rejects with the command's error text.
export function call<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return bridge().invoke(name, args) as Promise<T>;
}

// The witness of `presented`: one pixel at the view's top left, in one of
// two colours by turns, so each call waits for a colour not shown before.
const WITNESS_COLOURS = [
  { red: 255, green: 0, blue: 255 },
  { red: 0, green: 255, blue: 0 },
];
let witnessTurn = 0;

function witnessElement(): HTMLElement {
  let element = document.getElementById("paint-witness");
  if (!element) {
    element = document.createElement("div");
    element.id = "paint-witness";
    element.setAttribute("aria-hidden", "true");
    Object.assign(element.style, {
      position: "fixed",
      left: "0",
      top: "0",
      width: "1px",
      height: "1px",
      zIndex: "2147483647",
      pointerEvents: "none",
    });
    document.documentElement.append(element);
  }
  return element;
}

/// Resolves once this window shows on screen what the page has drawn so far.
/// An inline command holds the window, which then draws nothing: a state shown
/// just before one reaches the screen only when this is awaited in between.
/// The page shows a witness pixel with its state, and the host answers once
/// the screen shows the witness.
export async function presented(): Promise<void> {
  if (!hostAvailable()) {
    await new Promise<void>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve())));
    return;
  }
  const colour = WITNESS_COLOURS[witnessTurn++ % WITNESS_COLOURS.length];
  const witness = witnessElement();
  witness.style.background = `rgb(${colour.red}, ${colour.green}, ${colour.blue})`;
  witness.hidden = false;
  try {
    await call<null>("window|await_paint", { ...colour });
  } catch (error) {
    // Without the fence the state may show late, but the work goes on.
    console.error("The window did not confirm its paint.", error);
  } finally {
    witness.hidden = true;
  }
}

/// The label of the window this page runs in.
export function windowLabel(): string {
  return window.__PAVIX__?.windowLabel ?? "main";
}

/// Subscribes to an event sent to this window; resolves to the unsubscribe function.
export function listen<T>(event: string, handler: (payload: T) => void): Promise<() => void> {
  return bridge().listen(event, handler as (payload: unknown) => void);
}

/// Sends an event to every window that listens, this one included.
export function emit(event: string, payload?: unknown): Promise<void> {
  return bridge().emit(event, payload);
}

/// Sends an event to one window.
export function emitTo(label: string, event: string, payload?: unknown): Promise<void> {
  return bridge().emitTo(label, event, payload);
}

/// Whether the page runs inside the application (and not as a plain page).
export function hostAvailable(): boolean {
  return typeof window !== "undefined" && !!window.__PAVIX__;
}

export interface PhysicalSize {
  width: number;
  height: number;
}

export interface PhysicalPosition {
  x: number;
  y: number;
}

/// The framework's window queries and operations on this window (or another by label).
export const currentWindow = {
  isMinimized: (label?: string) => call<boolean>("window|is_minimized", label ? { label } : {}),
  isMaximized: (label?: string) => call<boolean>("window|is_maximized", label ? { label } : {}),
  isFocused: (label?: string) => call<boolean>("window|is_focused", label ? { label } : {}),
  innerSize: (label?: string) => call<PhysicalSize>("window|inner_size", label ? { label } : {}),
  outerSize: (label?: string) => call<PhysicalSize>("window|outer_size", label ? { label } : {}),
  outerPosition: (label?: string) => call<PhysicalPosition>("window|outer_position", label ? { label } : {}),
};

/// Events the host sends to this window about itself.
export interface WindowEventPayloads {
  "window-resized": PhysicalSize;
  "window-moved": PhysicalPosition;
  "window-focus": { focused: boolean };
}

export function listenWindow<E extends keyof WindowEventPayloads>(
  event: E,
  handler: (payload: WindowEventPayloads[E]) => void,
): Promise<() => void> {
  return listen<WindowEventPayloads[E]>(event, handler);
}
