/// The text an input event puts in place of the selection; null for input
/// left to the engine (history, formatting).
export function insertedText(event: InputEvent): string | null {
  const type = event.inputType;
  if (type.startsWith("delete")) return "";
  if (type === "insertLineBreak" || type === "insertParagraph") return "\n";
  if (type === "insertFromPaste" || type === "insertFromDrop" || type === "insertReplacementText") {
    const data = event.dataTransfer?.getData("text/plain") || event.data || "";
    // Without the text at hand the engine's own handling is left to run.
    return data ? data.replace(/\r\n?/g, "\n") : null;
  }
  if (type.startsWith("insert")) return event.data ?? "";
  return null;
}
