// Page tests in Debian's Chromium through playwright-core (never a downloaded browser).
import { chromium } from "playwright-core";

export const chromiumPath = process.env.PAVIX_CHROMIUM ?? "/usr/bin/chromium";

export function launchChromium() {
  return chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
    ],
  });
}
