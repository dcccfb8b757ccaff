/// The page template: every element of the editor page, inserted once at load.
/// It holds only the page's own fixed markup; texts from outside the page
/// (file names, font names, errors, stored values) are never put into it.

import { appVersion } from "./version.ts";

const icon = (name: string, extra = "") => `<i data-lucide="${name}"${extra}></i>`;

const toolButton = (id: string, iconName: string, tooltipKey: string, label: string, extra = "") =>
  `<button type="button" id="${id}" class="icon-button" data-tooltip-key="${tooltipKey}" aria-label="${label}"${extra}>${icon(iconName)}</button>`;

const toolbar = `
<nav class="toolbar" aria-label="Editor commands">
  <div class="toolbar-group">
    ${toolButton("new-file", "file-plus", "newFile", "New file")}
    ${toolButton("open-file", "folder-open", "openFile", "Open file")}
    ${toolButton("open-folder", "folder-tree", "openFolder", "Open folder")}
  </div>
  <div class="toolbar-group">
    ${toolButton("save-file", "save", "saveFile", "Save file")}
    ${toolButton("save-file-as", "save-all", "saveFileAs", "Save as")}
  </div>
  <div class="toolbar-group">
    ${toolButton("diff-button", "git-compare", "fileCompare", "Compare files")}
  </div>
  <div class="toolbar-group font-scale-control">
    ${toolButton("font-decrease", "minus", "decreaseFontSize", "Decrease font size")}
    <span id="font-scale-label" class="font-scale-label">100%</span>
    ${toolButton("font-increase", "plus", "increaseFontSize", "Increase font size")}
  </div>
  <div class="toolbar-group line-height-tool">
    ${toolButton("line-height-button", "align-vertical-space-around", "lineHeight", "Line height", ' aria-haspopup="true" aria-controls="line-height-panel"')}
    <div id="line-height-panel" class="line-height-panel popover" hidden>
      ${toolButton("line-height-decrease", "minus", "decreaseLineHeight", "Decrease line height")}
      <span id="line-height-label" class="line-height-label">1.65</span>
      ${toolButton("line-height-increase", "plus", "increaseLineHeight", "Increase line height")}
    </div>
  </div>
  <div class="toolbar-group align-tool">
    ${toolButton("align-selection-button", "align-horizontal-space-around", "alignSelection", "Align selected operators")}
  </div>
  <div class="toolbar-group font-settings-tool">
    ${toolButton("font-settings-button", "type", "fontSettings", "Font settings", ' aria-haspopup="true" aria-controls="font-settings-panel"')}
    <div id="font-settings-panel" class="font-settings-panel popover" hidden>
      <label class="font-settings-field">
        <span id="font-family-label" class="font-settings-label">Family</span>
        <select id="font-family-select" class="font-family-select">
          <option value='ui-monospace, "Cascadia Mono", Consolas, "Liberation Mono", monospace'>System Mono</option>
          <option value='"Cascadia Mono", Consolas, monospace'>Cascadia Mono</option>
          <option value='Consolas, "Liberation Mono", monospace'>Consolas</option>
          <option value='"Courier New", monospace'>Courier New</option>
          <option value='"MS Gothic", monospace'>MS Gothic</option>
        </select>
      </label>
      <label class="font-settings-field">
        <span id="font-weight-label" class="font-settings-label">Weight</span>
        <select id="font-weight-select" class="font-weight-select">
          <option value="300">300 Light</option>
          <option value="400" selected>400 Regular</option>
          <option value="500">500 Medium</option>
          <option value="600">600 Semi Bold</option>
          <option value="700">700 Bold</option>
        </select>
      </label>
      <p id="font-weight-note" class="font-settings-note">May not work depending on the selected font.</p>
      <div class="font-settings-field letter-spacing">
        <span id="letter-spacing-title" class="font-settings-label">Letter spacing</span>
        <div class="letter-spacing-control">
          <button type="button" id="letter-spacing-decrease" class="icon-button" aria-label="Decrease letter spacing">${icon("minus")}</button>
          <span id="letter-spacing-label" class="letter-spacing-label">0.0px</span>
          <button type="button" id="letter-spacing-increase" class="icon-button" aria-label="Increase letter spacing">${icon("plus")}</button>
        </div>
      </div>
    </div>
  </div>
  <div class="toolbar-group color-tool">
    ${toolButton("color-button", "palette", "insertColor", "Insert color", ' aria-haspopup="true" aria-controls="color-panel"')}
    <div id="color-panel" class="color-panel popover" hidden>
      <div class="color-panel-head">
        <span id="color-preview" class="color-preview"></span>
        <label class="color-value-field"><span class="color-value-label">Color code</span>
          <input id="color-value" class="color-value" type="text" maxlength="7" spellcheck="false" value="#53A6FF" aria-label="Color code" />
        </label>
      </div>
      <div id="color-field" class="color-field" role="slider" tabindex="0" aria-label="Saturation and brightness"><span id="color-field-thumb" class="color-field-thumb"></span></div>
      <div id="hue-strip" class="hue-strip" role="slider" tabindex="0" aria-label="Hue" aria-valuemin="0" aria-valuemax="360" aria-valuenow="0"><span id="hue-thumb" class="hue-thumb"></span></div>
      <div class="color-channels">
        <label>R <input id="color-red" type="number" min="0" max="255" value="83" /></label>
        <label>G <input id="color-green" type="number" min="0" max="255" value="166" /></label>
        <label>B <input id="color-blue" type="number" min="0" max="255" value="255" /></label>
      </div>
      <button type="button" id="insert-color" class="insert-color">Insert</button>
    </div>
  </div>
  <div class="toolbar-group syntax-theme-tool">
    ${toolButton("syntax-theme-button", "swatch-book", "syntaxTheme", "Syntax theme", ' aria-haspopup="true" aria-controls="syntax-theme-panel"')}
    <div id="syntax-theme-panel" class="syntax-theme-panel popover" hidden>
      <div class="syntax-theme-header">
        <strong id="syntax-theme-title" class="syntax-theme-title">Syntax theme</strong>
        <button type="button" id="syntax-theme-reset" class="syntax-theme-reset">Reset</button>
      </div>
      <label class="syntax-theme-preset">
        <span id="syntax-theme-preset-label">Theme</span>
        <select id="syntax-theme-preset-select"></select>
      </label>
      <div class="theme-color-divider" aria-hidden="true"></div>
      <div id="syntax-theme-list" class="syntax-theme-list"></div>
    </div>
  </div>
  <div class="toolbar-group lsp-tool">
    ${toolButton("lsp-button", "cpu", "lspTools", "Language tools", ' aria-haspopup="true" aria-controls="lsp-panel"')}
    <div id="lsp-panel" class="lsp-panel popover" hidden>
      <strong id="lsp-title" class="lsp-title">Language tools</strong>
      <p id="lsp-description" class="lsp-description"></p>
      <p id="lsp-notice" class="lsp-notice"></p>
      <div id="lsp-list" class="lsp-list"></div>
    </div>
  </div>
  <div class="toolbar-group snippets-tool">
    ${toolButton("snippets-button", "clipboard-list", "snippets", "Snippets", ' aria-haspopup="true" aria-controls="snippets-panel"')}
    <div id="snippets-panel" class="snippets-panel popover" hidden>
      <div id="snippets-list-view" class="snippets-list-view">
        <strong id="snippets-title" class="snippets-title">Snippets</strong>
        <div id="snippets-list" class="snippets-list"></div>
        <button type="button" id="snippet-register" class="snippet-register">Add snippet</button>
      </div>
      <div id="snippet-form-view" class="snippet-form-view" hidden>
        <label id="snippet-title-label" class="snippet-field"><span>Title</span><input id="snippet-title-input" type="text" /></label>
        <label id="snippet-content-label" class="snippet-field"><span>Content</span><textarea id="snippet-content-input" spellcheck="false"></textarea></label>
        <div class="snippet-actions">
          <button type="button" id="snippet-save">Save</button>
          <button type="button" id="snippet-delete">Delete</button>
          <button type="button" id="snippet-cancel">Cancel</button>
        </div>
      </div>
    </div>
  </div>
  <div class="toolbar-group symbols-tool">
    ${toolButton("symbols-button", "list-tree", "symbols", "Symbols", ' aria-haspopup="true" aria-controls="symbols-panel"')}
    <div id="symbols-panel" class="symbols-panel popover" hidden>
      <div class="symbols-header">
        <strong id="symbols-title" class="symbols-title">Symbols</strong>
        <span id="symbols-count" class="symbols-count"></span>
      </div>
      <p id="symbols-description" class="symbols-description"></p>
      <input id="symbols-search" class="symbols-search" type="search" spellcheck="false" />
      <div id="symbols-list" class="symbols-list"></div>
    </div>
  </div>
  <div class="toolbar-group indent-convert-tool">
    ${toolButton("indent-convert-button", "indent-increase", "indentConvert", "Convert indentation", ' aria-haspopup="true" aria-controls="indent-convert-panel"')}
    <div id="indent-convert-panel" class="indent-convert-panel popover" hidden>
      <strong id="indent-convert-title" class="indent-convert-title">Convert indentation</strong>
      <label class="indent-convert-field"><span id="indent-convert-width-label">Indent width</span>
        <select id="indent-convert-width">
          <option value="2">2</option>
          <option value="4" selected>4</option>
          <option value="8">8</option>
        </select>
      </label>
      <p id="indent-convert-scope" class="indent-convert-scope">Selected lines, or the whole document when nothing is selected.</p>
      <div class="indent-convert-actions">
        <button type="button" id="indent-convert-to-tabs">Spaces → Tabs</button>
        <button type="button" id="indent-convert-to-spaces">Tabs → Spaces</button>
      </div>
    </div>
  </div>
  <div class="toolbar-group shortcuts-tool">
    ${toolButton("shortcuts-button", "keyboard", "shortcuts", "Shortcuts", ' aria-haspopup="true" aria-controls="shortcuts-panel"')}
    <div id="shortcuts-panel" class="shortcuts-panel popover" hidden>
      <strong id="shortcuts-title" class="shortcuts-title">Shortcuts</strong>
      <div id="shortcuts-list" class="shortcuts-list"></div>
    </div>
  </div>
  <div class="toolbar-group app-settings-tool">
    <button type="button" id="app-settings-button" class="icon-button" data-tooltip-key="settings" aria-label="Settings" aria-haspopup="true" aria-controls="app-settings-menu">${icon("settings")}<span id="app-update-dot" class="app-update-dot" aria-hidden="true" hidden></span></button>
    <div id="app-settings-menu" class="app-settings-menu popover" hidden>
      <div class="app-settings-section">
        <label class="app-settings-field app-settings-toggle">
          <span id="auto-indent-label">Auto indent</span>
          <input id="auto-indent-toggle" type="checkbox" role="switch" checked />
          <span class="toggle-track" aria-hidden="true"><span class="toggle-off">OFF</span><span class="toggle-on">ON</span></span>
        </label>
        <label class="app-settings-field">
          <span id="indent-style-label">Tab key inserts</span>
          <select id="indent-style-select">
            <option id="indent-spaces-option" value="spaces">4 spaces</option>
            <option id="indent-tabs-option" value="tabs">Tab character</option>
          </select>
        </label>
        <label class="app-settings-field">
          <span id="line-wrap-label">Long lines</span>
          <select id="line-wrap-select">
            <option id="line-wrap-scroll-option" value="scroll">Horizontal scroll</option>
            <option id="line-wrap-wrap-option" value="wrap">Wrap lines</option>
          </select>
        </label>
        <label class="app-settings-field">
          <span id="brace-pair-label">Brace pair</span>
          <select id="brace-pair-select">
            <option id="brace-pair-same-line-option" value="same-line">Insert closing brace on same line</option>
            <option id="brace-pair-block-option" value="block">Insert closing brace with line breaks</option>
            <option id="brace-pair-none-option" value="none">Do not insert automatically</option>
          </select>
        </label>
        <label class="app-settings-field">
          <span id="quote-pair-label">Quote pair</span>
          <select id="quote-pair-select">
            <option id="quote-pair-same-line-option" value="same-line">Insert closing quote on same line</option>
            <option id="quote-pair-block-option" value="block">Insert closing quote with line breaks</option>
            <option id="quote-pair-none-option" value="none">Do not insert automatically</option>
          </select>
        </label>
        <label class="app-settings-field">
          <span id="suggest-label">Suggest</span>
          <select id="suggest-select">
            <option id="suggest-show-option" value="suggest">Show suggestions</option>
            <option id="suggest-auto-close-tag-option" value="auto-close-tag">Auto insert closing tags</option>
            <option id="suggest-none-option" value="none">Off</option>
          </select>
        </label>
      </div>
      <div class="app-settings-divider" aria-hidden="true"></div>
      <button type="button" id="contact-menu-item" class="app-settings-item">Report / Contact</button>
      <button type="button" id="app-update-notice" class="app-settings-item app-update-notice" hidden>A new version is available</button>
      <div id="app-version" class="app-version">Version ${appVersion}</div>
    </div>
  </div>
</nav>`;

const topbar = `
<header class="topbar">
  <button type="button" id="toolbar-scroll-left" class="toolbar-scroll-button" aria-label="Scroll toolbar left" hidden>${icon("chevron-left")}</button>
  <div class="toolbar-frame">${toolbar}</div>
  <button type="button" id="toolbar-scroll-right" class="toolbar-scroll-button" aria-label="Scroll toolbar right" hidden>${icon("chevron-right")}</button>
  <button type="button" id="language-button" class="language-button" data-tooltip-key="language" aria-label="Language: English" aria-haspopup="true" aria-controls="language-menu" data-active="false">${icon("languages")}<span id="language-label" class="language-label">EN</span>${icon("chevron-down")}</button>
  <div id="language-menu" class="language-menu" role="menu" hidden></div>
  <div id="suggest-panel" class="suggest-panel" role="listbox" hidden></div>
</header>`;

const sidebar = `
<aside id="folder-sidebar" class="folder-sidebar" data-visible="false" aria-label="Folder tree">
  <div class="folder-sidebar-header">
    <span id="folder-root-name" class="folder-root-name"></span>
    <button type="button" id="refresh-folder-tree" class="icon-button panel-refresh-button" data-tooltip-key="refreshFolderTree" aria-label="Refresh folder tree">${icon("refresh-cw")}</button>
    <button type="button" id="toggle-ignored-folders" class="icon-button" data-tooltip-key="showIgnoredFolders" aria-label="Show ignored folders" data-active="false">${icon("eye-off")}</button>
    <button type="button" id="close-folder" class="icon-button" data-tooltip-key="closeFolder" aria-label="Close folder">${icon("x")}</button>
  </div>
  <div class="folder-search">
    <input id="folder-search-input" type="search" spellcheck="false" autocomplete="off" placeholder="Search file or folder name" aria-label="Search file or folder name" />
  </div>
  <div id="folder-tree" class="folder-tree" role="tree" aria-label="Folder tree"></div>
  <div id="sidebar-resizer" class="sidebar-resizer" role="separator" aria-orientation="vertical" aria-label="Resize folder tree"></div>
</aside>`;

const editorArea = `
<section class="editor-area" data-empty="true" data-minimap-visible="true" data-lightweight-mode="false" data-line-wrap="false" data-render-loading="false">
  <div id="line-number-stack" class="line-number-stack" aria-hidden="true">
    <pre id="line-numbers" class="line-numbers-view" data-active="true"></pre>
  </div>
  <div class="editor-pane">
    <div id="line-highlight-layer" class="line-highlight-layer" aria-hidden="true"></div>
    <pre id="highlight-layer" class="highlight-layer-view" data-active="true" aria-hidden="true"></pre>
    <pre id="editing-line-layer" class="editing-line-layer" aria-hidden="true"></pre>
    <div id="input-line-selection-surface" class="input-line-selection-surface" aria-hidden="true"></div>
    <textarea id="input-line-editor" class="input-line-editor" aria-label="Current line editor" spellcheck="false" wrap="off" rows="1" hidden></textarea>
    <pre id="input-line-whitespace-layer" class="input-line-whitespace-layer" aria-hidden="true"></pre>
    <textarea id="editor" class="editor" aria-label="Editor" spellcheck="false" wrap="off" autofocus></textarea>
    <div id="editor-horizontal-scrollbar" class="editor-horizontal-scrollbar"><div id="editor-horizontal-sizing-sentinel" class="editor-horizontal-sizing-sentinel"></div></div>
  </div>
  <aside id="minimap" class="minimap" aria-label="Minimap">
    <div class="minimap-header">
      <button type="button" id="refresh-minimap" class="icon-button panel-refresh-button" data-tooltip-key="refreshMinimap" aria-label="Refresh minimap">${icon("refresh-cw")}</button>
      <button type="button" id="minimap-close" class="icon-button" data-tooltip-key="minimapClose" aria-label="Close minimap">${icon("x")}</button>
    </div>
    <div id="minimap-track" class="minimap-track">
      <div id="minimap-scroll-content" class="minimap-scroll-content">
        <div id="minimap-content" class="minimap-content"></div>
      </div>
      <div id="minimap-viewport" class="minimap-viewport"></div>
    </div>
  </aside>
  <button type="button" id="minimap-open" class="icon-button minimap-open" data-tooltip-key="minimapOpen" aria-label="Open minimap" hidden>${icon("map")}</button>
  <div id="editor-render-loader" class="editor-render-loader" role="status" data-visible="false" aria-hidden="true">
    <span id="editor-render-loader-text" class="editor-render-loader-text">Loading...</span>
  </div>
</section>`;

const diffPane = (side: "left" | "right", label: string, paneLabel: string) => `
  <section class="diff-pane" aria-label="${paneLabel}">
    <div class="diff-pane-header">
      <span id="diff-${side}-label" class="diff-pane-label">${label}</span>
      <span id="diff-${side}-title" class="diff-pane-title"></span>
      <button type="button" id="diff-accept-${side}" class="diff-accept-button">Use this content</button>
    </div>
    <div id="diff-${side}-scroll" class="diff-scroll"><div id="diff-${side}-code" class="diff-code"></div></div>
  </section>`;

const workspace = `
<div class="workspace-shell" data-sidebar-visible="false" data-diff-active="false">
  ${sidebar}
  <div class="editor-workspace" data-diff-active="false">
    <section class="tabbar" aria-label="Open documents" data-empty="true" data-scrollable="false">
      <div id="tab-list" class="tab-list" role="tablist"></div>
    </section>
    ${editorArea}
    <section id="markdown-preview" class="markdown-preview" aria-label="Markdown preview" hidden>
      <nav id="markdown-outline" class="markdown-outline" aria-labelledby="markdown-outline-title" hidden>
        <h2 id="markdown-outline-title" class="markdown-outline-title">Contents</h2>
        <div id="markdown-outline-items" class="markdown-outline-items"></div>
      </nav>
      <div id="markdown-outline-resizer" class="markdown-outline-resizer" role="separator" aria-orientation="vertical" aria-label="Contents" tabindex="0" hidden></div>
      <article id="markdown-document" class="markdown-document" tabindex="-1"></article>
    </section>
    <section id="diff-area" class="diff-area" hidden>
      <div class="diff-header">
        <strong id="diff-title" class="diff-title">File comparison</strong>
        <span id="diff-summary" class="diff-summary"></span>
        <button type="button" id="diff-exit" class="diff-exit">End file comparison</button>
      </div>
      <div class="diff-panes">
        ${diffPane("left", "Active file", "Left file")}
        ${diffPane("right", "Compared file", "Right file")}
      </div>
    </section>
  </div>
</div>`;

const statusbar = `
<footer class="statusbar">
  <span id="file-path" class="file-path">Open or drop a file</span>
  <div class="syntax-check-status">
    <button type="button" id="syntax-check-button" class="syntax-check-button" aria-disabled="true" data-action="unavailable">Syntax check</button>
    <span id="syntax-error-count" class="syntax-error-count" hidden></span>
  </div>
  <div class="status-actions">
    <button type="button" id="format-status-button" class="format-status-button" aria-controls="format-panel" aria-expanded="false">
      <span id="document-count">0 rows / 0 chars</span><span class="status-separator" aria-hidden="true">|</span><span id="document-encoding">UTF-8</span><span id="document-line-ending">LF</span>
    </button>
    <div id="format-panel" class="format-panel" hidden>
      <strong id="format-title" class="format-title">File format</strong>
      <label class="format-field"><span id="encoding-label">Encoding</span>
        <select id="encoding-select">
          <option value="utf-8">UTF-8</option>
          <option value="utf-8-bom">UTF-8 BOM</option>
        </select>
      </label>
      <label class="format-field"><span id="line-ending-label">Line ending</span>
        <select id="line-ending-select">
          <option value="lf">LF</option>
          <option value="crlf">CRLF</option>
        </select>
      </label>
    </div>
  </div>
</footer>`;

const replacePanel = `
<div id="replace-panel" class="replace-panel" data-mode="replace" role="dialog" aria-labelledby="replace-title" hidden>
  <div class="replace-header">
    <strong id="replace-title" class="replace-title">Replace</strong>
    <button type="button" id="replace-close" class="icon-button replace-close" aria-label="Close">${icon("x")}</button>
  </div>
  <label class="replace-field"><span id="replace-find-label">Find</span><input id="replace-find" type="text" spellcheck="false" autocomplete="off" /></label>
  <label class="replace-field replace-only"><span id="replace-with-label">Replace with</span><input id="replace-with" class="replace-only" type="text" spellcheck="false" autocomplete="off" /></label>
  <div class="replace-actions">
    <button type="button" id="replace-next">Replace</button>
    <button type="button" id="replace-all" class="replace-only">Replace all</button>
  </div>
</div>`;

const spinner = `<span class="lsp-install-spinner" aria-hidden="true"></span>`;

const modals = `
<div id="large-file-modal" class="large-file-modal" role="dialog" aria-modal="true" aria-labelledby="large-file-title" hidden>
  <div class="large-file-dialog modal-dialog">
    <div id="large-file-title" class="modal-title">Large file</div>
    <p id="large-file-message">This file is large. Choose how to open it.</p>
    <p id="large-file-details" class="large-file-details"></p>
    <p id="large-file-note" class="large-file-note">Quick mode hides the minimap, colors, diagnostics, and symbol scan for this file.</p>
    <div class="modal-actions">
      <button type="button" id="large-file-full" data-large-file-action="normal">Wait and open normally</button>
      <button type="button" id="large-file-light" class="primary" data-large-file-action="lightweight">Open quickly</button>
      <button type="button" id="large-file-cancel" data-large-file-action="cancel">Cancel</button>
    </div>
  </div>
</div>
<div id="lsp-install-modal" class="lsp-install-modal" role="dialog" aria-modal="true" aria-labelledby="lsp-install-title" hidden>
  <div class="lsp-install-dialog modal-dialog">
    <div id="lsp-install-title" class="modal-title">Add language support?</div>
    <div id="lsp-install-progress" class="lsp-install-progress" hidden>${spinner}</div>
    <p id="lsp-install-message" class="lsp-install-message"></p>
    <div class="modal-actions">
      <button type="button" id="lsp-install-cancel">Cancel</button>
      <button type="button" id="lsp-install-confirm" class="primary">Install</button>
    </div>
  </div>
</div>
<div id="non-monospace-font-modal" class="non-monospace-font-modal" role="dialog" aria-modal="true" aria-labelledby="non-monospace-font-title" hidden>
  <div class="non-monospace-font-dialog modal-dialog">
    <div id="non-monospace-font-title" class="modal-title">Proportional font selected</div>
    <p id="non-monospace-font-message" class="non-monospace-font-message">Character widths will no longer be uniform.
Do you want to apply it?
(* All indentation will look misaligned.)</p>
    <div class="modal-actions">
      <button type="button" id="non-monospace-font-cancel">Cancel</button>
      <button type="button" id="non-monospace-font-apply" class="primary">Apply</button>
    </div>
  </div>
</div>
<div id="contact-modal" class="contact-modal" role="dialog" aria-modal="true" aria-labelledby="contact-title" hidden>
  <form id="contact-dialog" class="contact-dialog modal-dialog" novalidate>
    <div id="contact-title" class="contact-title modal-title">Report / Contact</div>
    <div id="contact-form-fields" class="contact-form-fields">
      <label class="contact-field"><span id="contact-message-label">Message</span><textarea id="contact-message" spellcheck="true"></textarea></label>
      <label class="contact-field"><span id="contact-email-label">Reply email</span><input id="contact-email" type="email" autocomplete="email" /></label>
    </div>
    <p id="contact-email-fallback" class="contact-email-fallback" hidden></p>
    <p id="contact-status" class="contact-status" aria-live="polite"></p>
    <div id="contact-progress" class="contact-progress" hidden>${spinner}</div>
    <div id="contact-actions" class="contact-actions modal-actions">
      <button type="button" id="contact-cancel">Cancel</button>
      <button type="submit" id="contact-send" class="primary">Send</button>
    </div>
  </form>
</div>
<div id="app-update-modal" class="app-update-modal" role="dialog" aria-modal="true" aria-labelledby="app-update-title" hidden>
  <div class="app-update-dialog modal-dialog">
    <div id="app-update-title" class="modal-title">A new version is available</div>
    <p id="app-update-message"></p>
    <p id="app-update-date"></p>
    <p id="app-update-status" aria-live="polite"></p>
    <div class="app-update-actions modal-actions">
      <button type="button" id="app-update-later">Later</button>
      <button type="button" id="app-update-open" class="primary">Open download page</button>
    </div>
  </div>
</div>
<div id="distribution-migration-modal" class="distribution-migration-modal" role="dialog" aria-modal="true" aria-labelledby="distribution-migration-title" hidden>
  <div class="distribution-migration-dialog modal-dialog">
    <div id="distribution-migration-title" class="modal-title"></div>
    <p id="distribution-migration-message"></p>
    <p id="distribution-migration-status" aria-live="polite"></p>
    <div class="distribution-migration-actions modal-actions">
      <button type="button" id="distribution-migration-later"></button>
      <button type="button" id="distribution-migration-primary" class="primary"></button>
    </div>
  </div>
</div>
<div id="external-change-modal" class="external-change-modal" role="dialog" aria-modal="true" aria-labelledby="external-change-title" hidden>
  <div class="external-change-dialog modal-dialog">
    <div id="external-change-title" class="modal-title">File changed outside Pavix</div>
    <p id="external-change-message"></p>
    <p id="external-change-path" class="external-change-path"></p>
    <div class="modal-actions">
      <button type="button" id="external-change-diff"></button>
      <button type="button" id="external-change-reload"></button>
      <button type="button" id="external-change-keep"></button>
    </div>
  </div>
</div>
<div id="diff-no-difference-modal" class="diff-no-difference-modal" role="dialog" aria-modal="true" aria-labelledby="diff-no-difference-message" hidden>
  <div class="diff-no-difference-dialog modal-dialog">
    <p id="diff-no-difference-message">No differences</p>
    <div class="modal-actions">
      <button type="button" id="diff-no-difference-ok" class="primary">OK</button>
    </div>
  </div>
</div>
<div id="path-entry-modal" class="path-entry-modal" role="dialog" aria-modal="true" aria-labelledby="path-entry-title" hidden>
  <form id="path-entry-dialog" class="path-entry-dialog modal-dialog" novalidate>
    <div id="path-entry-title" class="modal-title">New file</div>
    <label class="path-entry-field"><span id="path-entry-label">New file name</span><input id="path-entry-input" type="text" spellcheck="false" autocomplete="off" /></label>
    <div class="modal-actions">
      <button type="button" id="path-entry-cancel">Cancel</button>
      <button type="submit" id="path-entry-confirm" class="primary">OK</button>
    </div>
  </form>
</div>`;

const contextMenus = `
<div id="folder-context-menu" class="context-menu folder-context-menu" role="menu" hidden>
  <button type="button" role="menuitem" data-action="new-file">New file</button>
  <button type="button" role="menuitem" data-action="new-folder">New folder</button>
  <div class="context-menu-divider" role="separator"></div>
  <button type="button" role="menuitem" data-action="rename">Rename</button>
  <button type="button" role="menuitem" data-action="delete">Delete</button>
  <div class="context-menu-divider" role="separator"></div>
  <button type="button" role="menuitem" data-action="reveal">Open in Explorer</button>
  <button type="button" role="menuitem" data-action="copy-path">Copy path</button>
</div>
<div id="tab-context-menu" class="context-menu tab-context-menu" role="menu" hidden>
  <button type="button" role="menuitem" data-action="save">Save</button>
  <button type="button" role="menuitem" data-action="save-as">Save as</button>
  <div class="context-menu-divider" role="separator"></div>
  <button type="button" role="menuitem" data-action="open-new-window">Open in new window</button>
  <button type="button" role="menuitem" data-action="close">Close</button>
</div>`;

export const pageTemplate = `
<main class="editor-shell">
  ${topbar}
  ${workspace}
  <div id="drop-overlay" class="drop-overlay" data-visible="false" aria-hidden="true">Drop files to open</div>
  <dialog id="markdown-image-dialog" class="markdown-image-dialog" aria-labelledby="markdown-image-title" aria-describedby="markdown-image-question">
    <h2 id="markdown-image-title">This file contains image URLs.</h2>
    <p id="markdown-image-question">Access the URLs to retrieve the images?</p>
    <div class="markdown-image-actions">
      <button type="button" id="markdown-image-no" autofocus>No</button>
      <button type="button" id="markdown-image-yes">Yes</button>
    </div>
  </dialog>
  ${statusbar}
  ${replacePanel}
  ${modals}
  ${contextMenus}
  <div id="app-tooltip" class="app-tooltip" role="tooltip" hidden></div>
  <div id="tab-drag-preview" class="tab-drag-preview" data-outside="false" hidden></div>
</main>`;
