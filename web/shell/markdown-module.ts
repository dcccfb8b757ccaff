/// Loads the markdown renderer bundle and its style sheet on first use.

declare const __MARKDOWN_MODULE_URL__: string;
declare const __MARKDOWN_STYLE_URL__: string;

export type MarkdownModule = typeof import("../markdown/bundle.ts");

let loading: Promise<MarkdownModule> | null = null;

/// The renderer module; the first call adds its style sheet and imports it.
export function loadMarkdownModule(): Promise<MarkdownModule> {
  loading ??= (async () => {
    if (!document.querySelector("link[data-markdown-style]")) {
      const link = document.createElement("link");
      link.rel = "stylesheet";
      link.href = __MARKDOWN_STYLE_URL__;
      link.dataset.markdownStyle = "true";
      document.head.appendChild(link);
    }
    return (await import(/* @vite-ignore */ __MARKDOWN_MODULE_URL__)) as MarkdownModule;
  })();
  loading.catch(() => {
    // A failed load may be retried by the next preview.
    loading = null;
  });
  return loading;
}
