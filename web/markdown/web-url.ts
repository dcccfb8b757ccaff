/// The preview's test for a web address: "http://" or "https://" in any case
/// and a text that the URL parser takes.
export function webUrl(text: string): URL | null {
  if (!/^https?:\/\//i.test(text)) return null;
  try {
    return new URL(text);
  } catch {
    return null;
  }
}
