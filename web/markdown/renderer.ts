/// The markdown renderer: markdown-it with the preview's plugins and KaTeX. It is
/// a bundle of its own, loaded by the page the first time a preview is shown;
/// the page hands it its command call, highlight.js and icon builder.

import MarkdownIt from "markdown-it";
import deflist from "markdown-it-deflist";
import footnote from "markdown-it-footnote";
import mark from "markdown-it-mark";
import sub from "markdown-it-sub";
import sup from "markdown-it-sup";
import taskLists from "markdown-it-task-lists";
import texmath from "markdown-it-texmath";
import katex from "katex";
import { buildOutline, headingTarget, scrollToTarget } from "./outline.ts";
import { markTaskOffsets, readTaskMarkers } from "./task-offsets.ts";
import { webUrl } from "./web-url.ts";

type MarkdownInstance = ReturnType<typeof MarkdownIt>;

interface Highlighter {
  getLanguage(name: string): unknown;
  highlight(code: string, options: { language: string; ignoreIllegals: boolean }): { value: string };
}

export interface PreviewServices {
  invoke<T>(command: string, args: Record<string, unknown>): Promise<T>;
  highlighter: Highlighter | null;
  icon(name: string): Element | null;
}

let services: PreviewServices = {
  invoke: () => Promise.reject(new Error("No back end.")),
  highlighter: null,
  icon: () => null,
};

/// Hands the module what it uses from the page.
export function connectMarkdownPreview(page: PreviewServices): void {
  services = page;
  renderer = null;
}

// One macro table per render: a \gdef lasts to the end of the render that
// made it, and is emptied after it.
const macros: Record<string, string | object> = {};
const KATEX_OPTIONS = { trust: false, throwOnError: false, maxSize: 20, maxExpand: 1000, strict: "ignore" as const, macros };

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

// KaTeX reports what it cannot parse itself; anything else it throws (deep
// nesting overflows the stack) is marked the same way here, where the stock
// plugin would write the source and message as bare text.
const mathEngine = {
  renderToString(tex: string, options: Record<string, unknown>): string {
    try {
      return katex.renderToString(tex, { ...KATEX_OPTIONS, displayMode: !!options.displayMode });
    } catch (error) {
      const message = error instanceof Error ? error.message : String(error);
      return `<span class="katex-error" title="${escapeHtml(message)}">${escapeHtml(tex).replace(/\$/g, "&#36;")}</span>`;
    }
  },
};

/// Creates a renderer: raw HTML off, so tags in a document are shown as text.
export function createMarkdownRenderer(highlighter: Highlighter | null = services.highlighter): MarkdownInstance {
  const markdown: MarkdownInstance = new MarkdownIt({
    html: false,
    linkify: true,
    typographer: false,
    breaks: false,
    highlight(code: string, info: string): string {
      const language = info.toLowerCase();
      if (!language || !highlighter || !highlighter.getLanguage(language)) return "";
      return highlighter.highlight(code, { language, ignoreIllegals: true }).value;
    },
  });
  markdown.linkify.set({ fuzzyLink: true, fuzzyEmail: false });
  markdown
    .use(footnote)
    .use(deflist)
    .use(mark)
    .use(sub)
    .use(sup)
    .use(taskLists, { enabled: true, label: true })
    .use(texmath, { engine: mathEngine, delimiters: ["dollars", "brackets"], katexOptions: {} });
  markdown.core.ruler.before("github-task-lists", "pavix_task_markers", readTaskMarkers);
  markdown.core.ruler.after("github-task-lists", "pavix_task_offsets", markTaskOffsets);

  const rules = markdown.renderer.rules;
  const defaultFence = rules.fence!;
  rules.fence = (tokens, index, options, env, self) => {
    const token = tokens[index];
    if (token.info.trim() === "math") return `<section><eqn>${mathEngine.renderToString(token.content, { displayMode: true })}</eqn></section>\n`;
    return defaultFence(tokens, index, options, env, self);
  };
  rules.link_open = (tokens, index, options, env, self) => {
    const token = tokens[index];
    const attribute = token.attrGet("href");
    const href = attribute === null ? null : String(attribute);
    token.attrs = (token.attrs ?? []).filter(([name]) => name !== "href");
    const url = href === null ? null : webUrl(href);
    if (url) token.attrSet("data-markdown-url", url.href);
    else if (href?.startsWith("#")) token.attrSet("data-markdown-fragment", href.slice(1));
    if (url || href?.startsWith("#")) {
      token.attrSet("role", "link");
      token.attrSet("tabindex", "0");
    }
    return self.renderToken(tokens, index, options);
  };
  rules.image = (tokens, index, options, env, self) => {
    const token = tokens[index];
    const description = escapeHtml(self.renderInlineAsText(token.children ?? [], options, env));
    const url = webUrl(String(token.attrGet("src") ?? ""));
    if (!url || url.username !== "" || url.password !== "") return description;
    return `<span data-markdown-image="${escapeHtml(url.href)}">${description}</span>`;
  };
  return markdown;
}

let renderer: MarkdownInstance | null = null;

/// Renders a markdown source to HTML.
export function renderMarkdown(source: string): string {
  renderer ??= createMarkdownRenderer();
  try {
    return renderer.render(source);
  } finally {
    for (const key of Object.keys(macros)) delete macros[key];
  }
}

export interface RenderedPreview {
  hasOutline: boolean;
  images: Map<string, HTMLElement[]>;
}

function followLink(documentElement: HTMLElement, link: HTMLElement): void {
  const url = link.dataset.markdownUrl;
  if (url !== undefined) {
    services.invoke("open_markdown_web_link", { url }).catch((error) => console.error("Failed to open Markdown link.", error));
    return;
  }
  let fragment: string;
  try {
    fragment = decodeURIComponent(link.dataset.markdownFragment ?? "");
  } catch {
    return;
  }
  const footnote = link.classList.contains("footnote-backref") || link.parentElement?.classList.contains("footnote-ref") === true;
  const target = headingTarget(documentElement, fragment, footnote);
  if (target) scrollToTarget(documentElement, target);
}

function wireLink(documentElement: HTMLElement, link: HTMLElement): void {
  const follow = (event: Event) => {
    event.preventDefault();
    followLink(documentElement, link);
  };
  link.addEventListener("click", follow);
  link.addEventListener("auxclick", (event) => {
    if (event.button === 1) follow(event);
  });
  link.addEventListener("keydown", (event) => {
    if (event.key === "Enter" && !event.repeat) follow(event);
  });
}

/// Renders the source into the document element and the contents tree into
/// the outline items; wires links and task boxes.
export function renderMarkdownPreview(
  source: string,
  documentElement: HTMLElement,
  outlineItems: HTMLElement,
  collapsed: Set<string>,
  displayName: string,
  onTaskToggle?: (offset: number, checked: boolean) => void,
  autoExpand?: boolean,
): RenderedPreview {
  if (autoExpand !== undefined) collapsed.clear();
  documentElement.innerHTML = renderMarkdown(source);
  const images = new Map<string, HTMLElement[]>();
  for (const span of documentElement.querySelectorAll<HTMLElement>("span[data-markdown-image]")) {
    const url = span.dataset.markdownImage ?? "";
    const list = images.get(url);
    if (list) list.push(span);
    else images.set(url, [span]);
  }
  for (const box of documentElement.querySelectorAll<HTMLInputElement>("input[data-markdown-task-offset]")) {
    box.disabled = !onTaskToggle;
    if (!onTaskToggle) continue;
    const offset = Number(box.dataset.markdownTaskOffset);
    box.addEventListener("change", () => onTaskToggle(offset, box.checked));
  }
  const hasOutline = buildOutline(documentElement, outlineItems, collapsed, displayName, autoExpand, services.icon);
  for (const link of documentElement.querySelectorAll<HTMLAnchorElement>('a[href^="#"]')) {
    link.dataset.markdownFragment = (link.getAttribute("href") ?? "").slice(1);
    link.removeAttribute("href");
    link.setAttribute("role", "link");
    link.tabIndex = 0;
  }
  for (const link of documentElement.querySelectorAll<HTMLElement>('a[role="link"]')) wireLink(documentElement, link);
  return { hasOutline, images };
}

/// Fetches the remote images through the back end, three at a time, and puts
/// each picture in place of its placeholders. Never rejects.
export async function loadMarkdownRemoteImages(images: Map<string, HTMLElement[]>, signal: AbortSignal): Promise<void> {
  const entries = images.entries();
  const worker = async () => {
    for (const [url, placeholders] of entries) {
      if (signal.aborted) return;
      let reply: string;
      try {
        reply = await services.invoke<string>("fetch_markdown_image", { url });
      } catch {
        continue;
      }
      if (signal.aborted) return;
      if (typeof reply !== "string" || !reply.startsWith("data:image/")) continue;
      const picture = new Image();
      picture.src = reply;
      try {
        await picture.decode();
      } catch {
        continue;
      }
      if (signal.aborted) return;
      for (const placeholder of placeholders) {
        const copy = picture.cloneNode() as HTMLImageElement;
        copy.alt = placeholder.textContent ?? "";
        placeholder.replaceWith(copy);
      }
    }
  };
  await Promise.all([worker(), worker(), worker()]);
}
