/// The markdown renderer: markdown-it with the preview's plugins and KaTeX. It is
/// a bundle of its own, loaded by the page the first time a preview is shown.

import MarkdownIt from "markdown-it";
import deflist from "markdown-it-deflist";
import footnote from "markdown-it-footnote";
import mark from "markdown-it-mark";
import sub from "markdown-it-sub";
import sup from "markdown-it-sup";
import taskLists from "markdown-it-task-lists";
import texmath from "markdown-it-texmath";
import katex from "katex";
import "katex/dist/katex.min.css";

type MarkdownInstance = ReturnType<typeof MarkdownIt>;

/// Creates a renderer: raw HTML off, so tags in a document are shown as text.
export function createMarkdownRenderer(): MarkdownInstance {
  const markdown = new MarkdownIt({ html: false, linkify: true, typographer: false, breaks: false });
  markdown.linkify.set({ fuzzyEmail: false });
  markdown
    .use(footnote)
    .use(deflist)
    .use(mark)
    .use(sub)
    .use(sup)
    .use(taskLists, { enabled: true, label: true })
    .use(texmath, {
      engine: katex,
      delimiters: ["dollars", "brackets"],
      katexOptions: { trust: false, throwOnError: false, maxSize: 20, maxExpand: 1000, strict: "ignore" },
    });
  return markdown;
}

let renderer: MarkdownInstance | null = null;

/// Renders a markdown source to HTML.
export function renderMarkdown(source: string): string {
  renderer ??= createMarkdownRenderer();
  return renderer.render(source);
}
