/// Languages of a document: from its file name to the colouring language
/// (a highlight.js name) and the scanning language (comment syntax).

const EXTENSION_LANGUAGES: Record<string, string> = {
  astro: "xml", bash: "bash", bat: "dos", c: "c", cc: "cpp", cjs: "javascript", clj: "clojure", cljs: "clojure",
  cljc: "clojure", cmd: "dos", conf: "ini", cfg: "ini", cpp: "cpp", cs: "csharp", css: "css", csv: "csv",
  cts: "typescript", csproj: "xml", cxx: "cpp", dart: "dart", d: "d", dockerignore: "plaintext", editorconfig: "ini",
  elm: "elm", env: "ini", erl: "erlang", ex: "elixir", exs: "elixir", fish: "bash", fs: "fsharp", fsproj: "xml",
  fsx: "fsharp", gitignore: "plaintext", gitattributes: "ini", go: "go", graphql: "graphql", gql: "graphql",
  gradle: "gradle", groovy: "groovy", h: "c", hcl: "hcl", hh: "cpp", hpp: "cpp", hrl: "erlang", hs: "haskell",
  htm: "xml", html: "xml", htaccess: "apache", hxx: "cpp", ini: "ini", java: "java", js: "javascript", json: "json",
  jsx: "javascript", kt: "kotlin", kts: "kotlin", less: "less", lhs: "haskell", lock: "plaintext", log: "plaintext",
  lua: "lua", mjs: "javascript", md: "markdown", ml: "ocaml", mli: "ocaml", mts: "typescript", nim: "nim",
  npmrc: "ini", pas: "delphi", php: "php", phtml: "php", pl: "perl", pm: "perl", pp: "delphi", properties: "ini",
  proto: "protobuf", ps1: "powershell", psm1: "powershell", py: "python", r: "r", rb: "ruby", rs: "rust",
  sass: "scss", scala: "scala", scss: "scss", sc: "scala", sh: "bash", sol: "solidity", sql: "sql", svg: "xml",
  styl: "stylus", svelte: "xml", swift: "swift", tf: "hcl", tfvars: "hcl", toml: "ini", ts: "typescript",
  tsx: "typescript", txt: "plaintext", vue: "xml", vb: "vbnet", vbproj: "xml", xml: "xml", yaml: "yaml", yml: "yaml",
  yarnrc: "yaml", babelrc: "json", eslintrc: "json", prettierrc: "json", stylelintrc: "json", zig: "zig", zsh: "bash",
};

const SCANNING_LANGUAGES: Record<string, string> = {
  astro: "astro", dockerignore: "ignore", env: "dotenv", gitattributes: "ignore", gitignore: "ignore",
  properties: "properties", toml: "toml",
};

/// The extension of a file name: after the last "." (a name like ".env"
/// gives "env"), lower-cased; null when there is none.
export function extensionOf(pathOrTitle: string | null | undefined): string | null {
  if (!pathOrTitle) return null;
  const name = pathOrTitle.slice(Math.max(pathOrTitle.lastIndexOf("/"), pathOrTitle.lastIndexOf("\\")) + 1);
  if (name.startsWith(".") && name.indexOf(".", 1) === -1) return name.slice(1).toLowerCase() || null;
  const dot = name.lastIndexOf(".");
  if (dot < 0) return null;
  return name.slice(dot + 1).toLowerCase() || null;
}

/// The table language of an extension (may be one highlight.js lacks).
export function colouringLanguageFor(extension: string | null): string | null {
  if (!extension) return null;
  return Object.prototype.hasOwnProperty.call(EXTENSION_LANGUAGES, extension) ? EXTENSION_LANGUAGES[extension] : null;
}

export function scanningLanguageFor(extension: string | null): string | null {
  if (!extension) return null;
  if (Object.prototype.hasOwnProperty.call(SCANNING_LANGUAGES, extension)) return SCANNING_LANGUAGES[extension];
  return colouringLanguageFor(extension);
}

export interface BlockPair {
  open: string;
  close: string;
  nested: boolean;
}

export interface CommentSyntax {
  line: string[];
  blocks: BlockPair[];
}

const block = (open: string, close: string, nested = false): BlockPair => ({ open, close, nested });
const C_LIKE = ["c", "cpp", "csharp", "d", "dart", "go", "gradle", "groovy", "java", "javascript", "kotlin", "less",
  "protobuf", "rust", "scala", "scss", "solidity", "swift", "typescript", "zig", "stylus"];
const NESTED_C = new Set(["d", "kotlin", "rust", "scala", "swift"]);
const HASH = ["apache", "bash", "dotenv", "elixir", "graphql", "ignore", "python", "r", "ruby", "toml", "yaml"];

const LUA_BLOCKS: BlockPair[] = [];
for (let level = 8; level >= 0; level--) {
  const eq = "=".repeat(level);
  LUA_BLOCKS.push(block(`--[${eq}[`, `]${eq}]`));
}

export function commentSyntax(language: string | null): CommentSyntax {
  if (!language) return { line: [], blocks: [] };
  if (C_LIKE.includes(language)) return { line: ["//"], blocks: [block("/*", "*/", NESTED_C.has(language))] };
  if (HASH.includes(language)) return { line: ["#"], blocks: [] };
  switch (language) {
    case "css": return { line: [], blocks: [block("/*", "*/")] };
    case "hcl": case "php": return { line: ["//", "#"], blocks: [block("/*", "*/")] };
    case "clojure": return { line: [";"], blocks: [] };
    case "delphi": return { line: ["//"], blocks: [block("{", "}"), block("(*", "*)")] };
    case "dos": return { line: ["::"], blocks: [] };
    case "erlang": return { line: ["%"], blocks: [] };
    case "fsharp": return { line: ["//"], blocks: [block("(*", "*)", true)] };
    case "haskell": case "elm": return { line: ["--"], blocks: [block("{-", "-}", true)] };
    case "ini": return { line: [";", "#"], blocks: [] };
    case "lua": return { line: ["--"], blocks: LUA_BLOCKS };
    case "markdown": case "xml": return { line: [], blocks: [block("<!--", "-->")] };
    case "nim": return { line: ["#"], blocks: [block("#[", "]#", true)] };
    case "ocaml": return { line: [], blocks: [block("(*", "*)", true)] };
    case "perl": return { line: ["#"], blocks: [] };
    case "powershell": return { line: ["#"], blocks: [block("<#", "#>")] };
    case "sql": return { line: ["--"], blocks: [block("/*", "*/")] };
    case "properties": return { line: ["#", "!"], blocks: [] };
    case "vbnet": return { line: ["'"], blocks: [] };
    default: return { line: [], blocks: [] };
  }
}

const tokenCache = new Map<string, string[]>();

/// Every token that can start or end a comment in a language, longest first.
export function commentTokens(language: string | null): string[] {
  const key = language ?? "";
  const cached = tokenCache.get(key);
  if (cached) return cached;
  const syntax = commentSyntax(language);
  const tokens = new Set<string>(syntax.line);
  for (const pair of syntax.blocks) {
    tokens.add(pair.open);
    tokens.add(pair.close);
  }
  const extra: Record<string, string[]> = {
    php: ["<!--", "-->", "<?php", "<?=", "?>"],
    xml: ["/*", "*/", "//", "#", "<?php", "<?=", "?>", "<!--", "-->"],
    astro: ["<!--", "-->", "/*", "*/", "//", "---"],
    dos: ["REM", "rem"],
    vbnet: ["REM", "rem"],
    ruby: ["=begin", "=end"],
    perl: ["=pod", "=begin", "=cut", "=end"],
  };
  for (const token of extra[key] ?? []) tokens.add(token);
  const list = [...tokens].sort((a, b) => b.length - a.length);
  tokenCache.set(key, list);
  return list;
}

/// The line tokens used to extend a line comment while typing.
export function lineCommentTokens(language: string | null): string[] {
  const tokens = new Set(commentSyntax(language).line);
  if (language === "xml") ["//", "#"].forEach((t) => tokens.add(t));
  if (language === "astro") tokens.add("//");
  if (language === "dos" || language === "vbnet") ["REM", "rem"].forEach((t) => tokens.add(t));
  return [...tokens];
}

export function hasRegexLiterals(language: string | null): boolean {
  return language === "javascript" || language === "typescript";
}
