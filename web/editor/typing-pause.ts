/// How long edits must pause before the work put off from each key is done
/// (the text area catching up):
/// long enough to fall between words typed in one go.
export const TYPING_PAUSE_MS = 800;
