/// The page's icons: every `i` element naming a Lucide icon in `data-lucide` is
/// replaced by the icon as an inline SVG element.

import {
  AlignHorizontalSpaceAround,
  AlignVerticalSpaceAround,
  BookOpen,
  ChevronDown,
  ChevronLeft,
  ChevronRight,
  ClipboardList,
  Cpu,
  Eye,
  EyeOff,
  FilePlus,
  FileText,
  FolderOpen,
  FolderTree,
  GitCompare,
  IndentIncrease,
  Keyboard,
  Languages,
  ListTree,
  Map as MapIcon,
  Minus,
  Palette,
  Pencil,
  Plus,
  RefreshCw,
  Save,
  SaveAll,
  Settings,
  SwatchBook,
  Type,
  X,
  type IconNode,
} from "lucide";

export const iconNodes: Record<string, IconNode> = {
  "align-horizontal-space-around": AlignHorizontalSpaceAround,
  "align-vertical-space-around": AlignVerticalSpaceAround,
  "book-open": BookOpen,
  "chevron-down": ChevronDown,
  "chevron-left": ChevronLeft,
  "chevron-right": ChevronRight,
  "clipboard-list": ClipboardList,
  cpu: Cpu,
  eye: Eye,
  "eye-off": EyeOff,
  "file-plus": FilePlus,
  "file-text": FileText,
  "folder-open": FolderOpen,
  "folder-tree": FolderTree,
  "git-compare": GitCompare,
  "indent-increase": IndentIncrease,
  keyboard: Keyboard,
  languages: Languages,
  "list-tree": ListTree,
  map: MapIcon,
  minus: Minus,
  palette: Palette,
  pencil: Pencil,
  plus: Plus,
  "refresh-cw": RefreshCw,
  save: Save,
  "save-all": SaveAll,
  settings: Settings,
  "swatch-book": SwatchBook,
  type: Type,
  x: X,
};

const svgNamespace = "http://www.w3.org/2000/svg";

/// Builds one icon; null for a name the page does not carry.
export function createIcon(name: string, classes: readonly string[] = []): SVGSVGElement | null {
  const node = iconNodes[name];
  if (!node) return null;
  const svg = document.createElementNS(svgNamespace, "svg");
  const base: Record<string, string> = {
    xmlns: svgNamespace,
    width: "24",
    height: "24",
    viewBox: "0 0 24 24",
    fill: "none",
    stroke: "currentColor",
    "stroke-width": "2",
    "stroke-linecap": "round",
    "stroke-linejoin": "round",
  };
  for (const [key, value] of Object.entries(base)) svg.setAttribute(key, value);
  svg.setAttribute("class", ["lucide", `lucide-${name}`, ...classes].join(" "));
  for (const [tag, attributes] of node) {
    const child = document.createElementNS(svgNamespace, tag);
    for (const [key, value] of Object.entries(attributes)) child.setAttribute(key, String(value));
    svg.appendChild(child);
  }
  return svg;
}

function isLabelled(element: Element): boolean {
  return [...element.attributes].some((attribute) => attribute.name.startsWith("aria-") || attribute.name === "role" || attribute.name === "title");
}

/// Replaces every `i[data-lucide]` inside the root by its SVG icon, keeping the
/// element's own classes and attributes.
export function replaceIcons(root: ParentNode = document): void {
  for (const placeholder of [...root.querySelectorAll("i[data-lucide]")]) {
    const name = placeholder.getAttribute("data-lucide") ?? "";
    const svg = createIcon(name, [...placeholder.classList]);
    if (!svg) {
      console.warn(`Unknown icon ${name}.`);
      continue;
    }
    for (const attribute of [...placeholder.attributes]) {
      if (attribute.name === "class") continue;
      svg.setAttribute(attribute.name, attribute.value);
    }
    if (!isLabelled(placeholder)) svg.setAttribute("aria-hidden", "true");
    placeholder.replaceWith(svg);
  }
}
