/// The tab strip: one tab per record with its dirty dot, name and close
/// mark; clicks switch, the close mark closes, a right click opens the tab
/// menu, a drag reorders (or, dropped outside the window, tears the tab off)
/// and the wheel scrolls the strip sideways.
import { contextMenuClosers } from "../shell/clicks.ts";
import { tabDropPlaceholder } from "../shell/elements.ts";
import { updateTabBarScrollable } from "../shell/popovers.ts";
import { t } from "../shell/texts.ts";
import {
  cancelPendingSwitch,
  closeTab,
  displayName,
  files,
  isMarkdownRecord,
  moveTab,
  pendingSwitchId,
  refreshStatusBar,
  refreshTabStatus,
  requestTabSwitch,
  scheduleSessionSave,
  stripView,
  tabs,
} from "./documents.ts";
import { documentHooks } from "./hooks.ts";
import { ensureMarkdownView, isTabDirty, type TabRecord } from "./tab-record.ts";

const DRAG_THRESHOLD_PX = 6;
const MENU_MARGIN_PX = 8;

interface TabDragState {
  id: string;
  pointerId: number;
  startX: number;
  startY: number;
  offsetX: number;
  offsetY: number;
  targetId: string | null;
  after: boolean;
  moved: boolean;
  outside: boolean;
}

let drag: TabDragState | null = null;
let suppressClick = false;
let menuTabId: string | null = null;

function list(): HTMLElement | null {
  return document.getElementById("tab-list");
}

function bar(): HTMLElement | null {
  return document.querySelector<HTMLElement>(".tabbar");
}

function tabButtons(): HTMLElement[] {
  return [...(list()?.querySelectorAll<HTMLElement>('[role="tab"][data-tab-id]') ?? [])];
}

function tabButton(id: string): HTMLElement | null {
  return tabButtons().find((button) => button.dataset.tabId === id) ?? null;
}

export function markActiveTab(id: string | null): void {
  for (const button of tabButtons()) {
    const active = String(button.dataset.tabId === id);
    button.dataset.active = active;
    button.setAttribute("aria-selected", active);
  }
}

export function updateDirtyDot(record: TabRecord): void {
  const dot = tabButton(record.id)?.querySelector<HTMLElement>(".dirty-dot");
  if (dot) dot.dataset.visible = String(isTabDirty(record));
}

export function scrollActiveTabIntoView(): void {
  const strip = bar();
  const button = tabs.activeTabId === null ? null : tabButton(tabs.activeTabId);
  if (!strip || !button) return;
  const stripBox = strip.getBoundingClientRect();
  const box = button.getBoundingClientRect();
  if (box.left < stripBox.left) strip.scrollLeft -= stripBox.left - box.left;
  else if (box.right > stripBox.right) strip.scrollLeft += box.right - stripBox.right;
}

function buildTab(record: TabRecord, shownActiveId: string | null): HTMLElement {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "tab";
  button.setAttribute("role", "tab");
  button.dataset.tabId = record.id;
  const active = String(record.id === shownActiveId);
  button.dataset.active = active;
  button.setAttribute("aria-selected", active);
  const name = displayName(record);
  button.title = record.path ?? name;

  const dot = document.createElement("span");
  dot.className = "dirty-dot";
  dot.dataset.visible = String(isTabDirty(record));
  dot.setAttribute("aria-hidden", "true");
  const title = document.createElement("span");
  title.className = "tab-title";
  title.textContent = name;
  const close = document.createElement("span");
  close.className = "tab-close";
  close.textContent = "x";
  close.title = "Close tab";
  button.append(dot, title, close);

  button.addEventListener("click", (event) => onTabClick(event, record.id));
  button.addEventListener("contextmenu", (event) => openTabContextMenu(event, record.id));
  button.addEventListener("pointerdown", (event) => onPointerDown(event, record.id, button));
  button.addEventListener("pointermove", (event) => onPointerMove(event, record.id));
  button.addEventListener("pointerup", (event) => onPointerUp(event, record.id, button));
  button.addEventListener("pointercancel", (event) => onPointerCancel(event, record.id, button));
  return button;
}

export function renderTabStrip(statusOnly = false): void {
  const tabList = list();
  if (menuTabId !== null && !tabs.find(menuTabId)) closeTabContextMenu();
  const pending = pendingSwitchId();
  if (pending !== null && !tabs.find(pending)) cancelPendingSwitch(false);
  if (!tabList) return;
  tabList.replaceChildren();
  const shownActiveId = pendingSwitchId() ?? tabs.activeTabId;
  for (const record of tabs.tabs) {
    const button = buildTab(record, shownActiveId);
    if (isMarkdownRecord(record)) {
      ensureMarkdownView(record);
      button.classList.add("tab-with-markdown-preview");
      const shell = document.createElement("div");
      shell.className = "markdown-tab-shell";
      const toggle = documentHooks.markdownTabToggle(record);
      shell.append(button);
      if (toggle) shell.append(toggle);
      tabList.append(shell);
    } else {
      delete record.markdownView;
      tabList.append(button);
    }
  }
  documentHooks.refreshMarkdownPreview();
  if (statusOnly) refreshTabStatus();
  else refreshStatusBar();
  requestAnimationFrame(() => {
    scrollActiveTabIntoView();
    updateTabBarScrollable();
  });
  documentHooks.markActiveTreeRows();
  scheduleSessionSave();
}

function onTabClick(event: MouseEvent, id: string): void {
  if (suppressClick) {
    event.preventDefault();
    return;
  }
  if ((event.target as HTMLElement).closest(".tab-close")) closeTab(id);
  else requestTabSwitch(id);
}

// Dragging.

function insideViewport(x: number, y: number): boolean {
  return x >= 0 && y >= 0 && x <= window.innerWidth && y <= window.innerHeight;
}

function clearMarkers(): void {
  for (const button of tabButtons()) delete button.dataset.dropPosition;
  tabDropPlaceholder().remove();
}

/// The tab nearest to x among the tabs not being dragged.
export function nearestSlot(edges: readonly { id: string; left: number; right: number }[], x: number): string | null {
  if (edges.length === 0) return null;
  const first = edges[0];
  const last = edges[edges.length - 1];
  if (x <= (first.left + first.right) / 2) return first.id;
  if (x >= (last.left + last.right) / 2) return last.id;
  let best = first.id;
  let distance = Infinity;
  for (const edge of edges) {
    for (const side of [edge.left, edge.right]) {
      const d = Math.abs(side - x);
      if (d < distance) {
        distance = d;
        best = edge.id;
      }
    }
  }
  return best;
}

function onPointerDown(event: PointerEvent, id: string, button: HTMLElement): void {
  if (event.button !== 0 || (event.target as HTMLElement).closest(".tab-close")) return;
  closeTabContextMenu();
  const box = button.getBoundingClientRect();
  drag = {
    id,
    pointerId: event.pointerId,
    startX: event.clientX,
    startY: event.clientY,
    offsetX: event.clientX - box.left,
    offsetY: event.clientY - box.top,
    targetId: null,
    after: false,
    moved: false,
    outside: false,
  };
  try {
    button.setPointerCapture(event.pointerId);
  } catch {
    // A pointer that is already gone cannot be captured; the drag still works inside the tab.
  }
}

function onPointerMove(event: PointerEvent, id: string): void {
  if (!drag || drag.id !== id || drag.pointerId !== event.pointerId) return;
  if (!drag.moved && Math.hypot(event.clientX - drag.startX, event.clientY - drag.startY) < DRAG_THRESHOLD_PX) return;
  drag.moved = true;
  suppressClick = true;
  const dragged = tabButton(id);
  if (dragged) dragged.dataset.dragging = "true";
  event.preventDefault();
  const tabList = list();
  drag.outside = !insideViewport(event.clientX, event.clientY);
  documentHooks.moveTabDragPreview(id, event.clientX, event.clientY, drag.outside, drag.offsetX, drag.offsetY);
  if (drag.outside) {
    drag.targetId = null;
    clearMarkers();
    tabList?.setAttribute("data-drag-outside", "true");
    return;
  }
  tabList?.removeAttribute("data-drag-outside");
  const under = document.elementFromPoint(event.clientX, event.clientY);
  const shellTab = under?.closest(".markdown-tab-shell")?.querySelector<HTMLElement>('[role="tab"][data-tab-id]');
  let target = under?.closest<HTMLElement>('[role="tab"][data-tab-id]') ?? shellTab ?? null;
  if (!target || target.dataset.tabId === id) {
    const others = tabButtons().filter((button) => button.dataset.tabId !== id);
    const slot = nearestSlot(
      others.map((button) => {
        const box = button.getBoundingClientRect();
        return { id: button.dataset.tabId ?? "", left: box.left, right: box.right };
      }),
      event.clientX,
    );
    target = slot === null ? null : tabButton(slot);
  }
  if (!target || target.dataset.tabId === id) {
    drag.targetId = null;
    clearMarkers();
    return;
  }
  const box = target.getBoundingClientRect();
  drag.targetId = target.dataset.tabId ?? null;
  drag.after = event.clientX > box.left + box.width / 2;
  for (const button of tabButtons()) if (button !== target) delete button.dataset.dropPosition;
  target.dataset.dropPosition = drag.after ? "after" : "before";
  const anchor = target.closest(".markdown-tab-shell") ?? target;
  anchor.insertAdjacentElement(drag.after ? "afterend" : "beforebegin", tabDropPlaceholder());
}

function endDrag(button: HTMLElement, pointerId: number): TabDragState | null {
  const ended = drag;
  drag = null;
  try {
    if (button.hasPointerCapture(pointerId)) button.releasePointerCapture(pointerId);
  } catch {
    // Released already.
  }
  clearMarkers();
  list()?.removeAttribute("data-drag-outside");
  for (const tab of tabButtons()) delete tab.dataset.dragging;
  documentHooks.hideTabDragPreview();
  setTimeout(() => {
    suppressClick = false;
  }, 0);
  return ended;
}

function onPointerUp(event: PointerEvent, id: string, button: HTMLElement): void {
  if (!drag || drag.id !== id || drag.pointerId !== event.pointerId) return;
  const outside = drag.moved && !insideViewport(event.clientX, event.clientY);
  const ended = endDrag(button, event.pointerId);
  if (!ended) return;
  if (outside) Promise.resolve(documentHooks.dropTabOutside(id)).catch((error) => console.error("Failed to drop the tab outside the window.", error));
  else if (ended.moved && ended.targetId !== null) moveTab(id, ended.targetId, ended.after);
}
function onPointerCancel(event: PointerEvent, id: string, button: HTMLElement): void {
  if (!drag || drag.id !== id || drag.pointerId !== event.pointerId) return;
  endDrag(button, event.pointerId);
}

// The tab context menu.

function menu(): HTMLElement | null {
  return document.getElementById("tab-context-menu");
}

export function closeTabContextMenu(): void {
  const element = menu();
  if (element) element.hidden = true;
  menuTabId = null;
}

export function openTabContextMenu(event: MouseEvent, id: string): void {
  event.preventDefault();
  const element = menu();
  const record = tabs.find(id);
  if (!element || !record) return;
  documentHooks.closeFolderContextMenu();
  menuTabId = id;
  const guide = !!record.markdownGuide;
  const labels: Record<string, string> = {
    save: "tabContextSave",
    "save-as": "tabContextSaveAs",
    "open-new-window": "tabContextOpenInNewWindow",
    close: "tabContextClose",
  };
  for (const item of element.querySelectorAll<HTMLElement>("[data-action]")) {
    const action = item.dataset.action ?? "";
    item.hidden = guide && action !== "close";
    if (labels[action]) item.textContent = t(labels[action]);
  }
  for (const divider of element.querySelectorAll<HTMLElement>(".context-menu-divider")) divider.hidden = guide;
  element.hidden = false;
  const box = element.getBoundingClientRect();
  const left = Math.max(MENU_MARGIN_PX, Math.min(event.clientX, window.innerWidth - box.width - MENU_MARGIN_PX));
  const top = Math.max(MENU_MARGIN_PX, Math.min(event.clientY, window.innerHeight - box.height - MENU_MARGIN_PX));
  element.style.left = `${left}px`;
  element.style.top = `${top}px`;
}

export async function runTabContextAction(action: string): Promise<void> {
  const id = menuTabId;
  closeTabContextMenu();
  if (id === null || !tabs.find(id)) return;
  try {
    if (action === "save") await files.saveTab(false, id);
    else if (action === "save-as") await files.saveTab(true, id);
    else if (action === "open-new-window") await documentHooks.detachTab(id);
    else if (action === "close") closeTab(id);
  } catch (error) {
    window.alert(`${t("operationFailed")}\n\n${String(error)}`);
  }
}

/// Attaches the strip's own listeners and puts its drawing in place; called once at load.
export function bindTabStrip(): void {
  stripView.render = renderTabStrip;
  stripView.updateDirtyDot = updateDirtyDot;
  stripView.markActiveTab = markActiveTab;
  stripView.afterSwitch = () => {
    scrollActiveTabIntoView();
    updateTabBarScrollable();
  };
  menu()?.addEventListener("click", (event) => {
    const item = (event.target as HTMLElement).closest<HTMLElement>("[data-action]");
    if (item?.dataset.action) void runTabContextAction(item.dataset.action);
  });
  contextMenuClosers.tab = closeTabContextMenu;
}
