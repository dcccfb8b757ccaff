/// The tab preview window's page: the dragged tab's title, dirty dot and colours,
/// taken from the page address.

export const previewDefaults = {
  bg: "#242424",
  text: "#BABABA",
  muted: "#7D7D7D",
  accent: "#1AE3EA",
  line: "#555555",
} as const;

/// The preview's title, dirty flag and colours from the page's query.
export function readPreviewQuery(query: string) {
  const params = new URLSearchParams(query);
  const colour = (name: keyof typeof previewDefaults) => params.get(name)?.trim() || previewDefaults[name];
  return {
    title: params.get("title") || "untitled.txt",
    dirty: params.get("dirty") === "true",
    colours: {
      bg: colour("bg"),
      text: colour("text"),
      muted: colour("muted"),
      accent: colour("accent"),
      line: colour("line"),
    },
  };
}

if (typeof document !== "undefined" && document.getElementById("tab-preview")) {
  const preview = readPreviewQuery(location.search);
  const root = document.documentElement.style;
  for (const [name, value] of Object.entries(preview.colours)) root.setProperty(`--preview-${name}`, value);
  // The title is a file name: text only.
  (document.getElementById("tab-title") as HTMLElement).textContent = preview.title;
  (document.getElementById("dirty-dot") as HTMLElement).dataset.visible = String(preview.dirty);
  // Read by the benchmarks: the preview has been drawn.
  requestAnimationFrame(() => requestAnimationFrame(() => performance.mark("tab-preview-painted")));
}
