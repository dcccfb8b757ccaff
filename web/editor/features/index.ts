/// The editing features of the page, each binding itself to the editor's
/// hooks and to its own panels and shortcuts.
export function bindEditorFeatures(): void {
}
