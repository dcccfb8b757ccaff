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
