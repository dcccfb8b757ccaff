// What the editor's page tests do on the test page in any engine: `session`
// has the engine's `page` (pointer and waits) and `run` (a call of the page's
// test api).
export function pageDriver({ page, run }, settle) {
  return {
    /// Opens a document in a new tab and waits until the editor has entered
    /// it and the frame after, which makes the minimap's strips.
    async open(path, text, options) {
      await run((api, p, t, o) => api.open(p, t, o), path, text, options ?? {});
      await page.waitForFunction(() => !window.pavixEditorTest.editor.parts.views.entering);
      await run(() => new Promise((resolve) => requestAnimationFrame(() => resolve(true))));
      await settle(page, 30);
    },
    /// The active tab's text and selection, the focus, and the layers' rows.
    state: () =>
      run((api) => ({
        text: api.active().text,
        start: api.active().selectionStart,
        end: api.active().selectionEnd,
        focus: document.activeElement?.id ?? "",
        inputLineHidden: document.getElementById("input-line-editor").hidden,
        rows: api.layerRows(),
        undo: api.undoDepth(),
      })),
    /// A click of the pointer at a row and column of the text.
    async clickAt(row, column, options) {
      const { x, y } = await run((api, r, c) => api.point(r, c), row, column);
      await page.mouse.click(x, y, options);
      await settle(page, 60);
    },
  };
}
