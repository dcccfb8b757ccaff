/// The markdown-preview bundle: the renderer with KaTeX's styles and fonts
/// and the preview's own style sheet.
import "katex/dist/katex.min.css";

export { connectMarkdownPreview, loadMarkdownRemoteImages, renderMarkdown, renderMarkdownPreview } from "./renderer.ts";
