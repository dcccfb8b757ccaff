/// Window events of the page: saving the main window's geometry after moves and
/// resizes, the page's resize and focus work.

import { call, currentWindow, hostAvailable, listenWindow } from "../host/host.ts";
import { pageHooks } from "./hooks.ts";

export const geometryDelayMs = 160;

/// Reads the window's state and saves its geometry unless it is minimized or unfocused.
export async function saveWindowGeometry(): Promise<void> {
  try {
    const [minimized, maximized, focused, size, position] = await Promise.all([
      currentWindow.isMinimized(),
      currentWindow.isMaximized(),
      currentWindow.isFocused(),
      currentWindow.innerSize(),
      currentWindow.outerPosition(),
    ]);
    if (minimized || !focused) return;
    await call("save_window_geometry", {
      width: size.width,
      height: size.height,
      x: position.x,
      y: position.y,
      maximized,
    });
  } catch (error) {
    console.error("Failed to save window geometry.", error);
  }
}

let geometryTimer: ReturnType<typeof setTimeout> | null = null;

function restartGeometryTimer(): void {
  pageHooks.scheduleViewRestore();
  if (geometryTimer !== null) clearTimeout(geometryTimer);
  geometryTimer = setTimeout(() => {
    geometryTimer = null;
    void saveWindowGeometry();
  }, geometryDelayMs);
}

/// Main window only: saves the geometry 160 ms after the last resize or move.
export async function watchWindowGeometry(): Promise<void> {
  if (!hostAvailable()) {
    console.warn("The desktop window interface is not available; the window geometry is not saved.");
    return;
  }
  try {
    await listenWindow("window-resized", restartGeometryTimer);
    await listenWindow("window-moved", restartGeometryTimer);
    await listenWindow("window-focus", ({ focused }) => {
      if (focused && pageHooks.isViewRestorePending()) setTimeout(() => pageHooks.resumeViewRestore(), 40);
    });
  } catch (error) {
    console.warn("Failed to watch the window geometry.", error);
  }
}

/// The page's own resize and focus work.
export function bindPageWindowEvents(): void {
  window.addEventListener("resize", () => {
    pageHooks.scheduleViewRestore();
    pageHooks.onPageResize();
  });
  window.addEventListener("focus", () => {
    if (pageHooks.isViewRestorePending()) setTimeout(() => pageHooks.resumeViewRestore(), 0);
  });
}
