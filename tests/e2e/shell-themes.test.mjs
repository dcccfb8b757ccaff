// Controls in every theme, as the real application draws them: the select boxes,
// fields and buttons take the theme's colours, and the engine's own parts follow
// a colour scheme that matches the background.
import assert from "node:assert/strict";
import { test } from "node:test";
import { startApp, waitFor } from "./harness.mjs";
import { boxColours, contrast, cssColour, decodePng } from "./png.mjs";

const themes = [
  ["midnight", { preset: "midnight" }, "dark"],
  ["mocha", { preset: "mocha" }, "dark"],
  ["dark", { preset: "dark" }, "dark"],
  ["ash", { preset: "ash" }, "light"],
  ["forest", { preset: "forest" }, "dark"],
  ["custom light", { colours: { editorBackground: "#F4ECD8", editorText: "#3B3024" } }, "light"],
  ["custom dark", { colours: { editorBackground: "#1A1026", editorText: "#D8C8F0" } }, "dark"],
];

// Controls whose computed text and ground must stay readable (some are in closed panels).
const controls = [
  "#indent-style-select",
  "#indent-style-select option",
  "#encoding-select",
  "#syntax-theme-preset-select",
  "#font-weight-select",
  "#replace-find",
  "#folder-search-input",
  "#contact-message",
  "#syntax-theme-reset",
  "#snippet-register",
];

async function applyTheme(app, { preset, colours }) {
  await app.exec(`const [preset, colours] = arguments;
    const panel = document.getElementById("syntax-theme-panel");
    if (panel.hidden) document.getElementById("syntax-theme-button").click();
    if (preset) {
      const select = document.getElementById("syntax-theme-preset-select");
      select.value = preset;
      select.dispatchEvent(new Event("change", { bubbles: true }));
    }
    for (const [role, value] of Object.entries(colours ?? {})) {
      const field = document.querySelector('[data-theme-key="' + role + '"] input[type="text"]');
      field.value = value;
      field.dispatchEvent(new Event("change", { bubbles: true }));
    }
    document.body.click();`, preset ?? null, colours ?? null);
}

/// Text and ground of each control as computed: a transparent ground is the first
/// painted one of an ancestor.
function computedControls(app) {
  return app.exec(`return arguments[0].map((selector) => {
    const element = document.querySelector(selector);
    let ground = element;
    const transparent = (value) => value === "transparent" || /^rgba\\(.*,\\s*0\\)$/.test(value) || /\\/\\s*0\\)$/.test(value);
    while (ground && transparent(getComputedStyle(ground).backgroundColor)) ground = ground.parentElement;
    return { selector, color: getComputedStyle(element).color, background: getComputedStyle(ground ?? document.body).backgroundColor };
  })`, controls);
}

test("controls are readable and follow the theme in every preset and with custom colours", async (t) => {
  const app = await startApp();
  await waitFor(() => app.exec("return document.documentElement.dataset.pageStarted === 'true'"), { what: "the page start" });
  for (const [name, theme, scheme] of themes) {
    await applyTheme(app, theme);
    assert.equal(await app.exec("return getComputedStyle(document.documentElement).colorScheme"), scheme, `${name}: colour scheme`);
    assert.equal(await app.exec("return getComputedStyle(document.getElementById('indent-style-select')).colorScheme"), scheme, `${name}: a select's scheme`);

    for (const { selector, color, background } of await computedControls(app)) {
      const ratio = contrast(cssColour(color), cssColour(background));
      assert.ok(ratio >= 4.5, `${name}: ${selector} draws ${color} on ${background} (contrast ${ratio.toFixed(2)})`);
    }

    // What the engine really drew: the select box in the settings menu.
    await app.exec("document.getElementById('app-settings-button').click()");
    await app.execAsync("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));");
    const box = await app.exec("return document.getElementById('indent-style-select').getBoundingClientRect().toJSON()");
    const expectedGround = cssColour(await app.exec("return getComputedStyle(document.getElementById('indent-style-select')).backgroundColor"));
    const image = decodePng(await app.session.takeScreenshot());
    // The focus ring is in the theme's accent; the presets keep it visible on their panels.
    const ring = await app.exec(`const select = document.getElementById("indent-style-select");
      select.focus();
      const style = getComputedStyle(select);
      return { shown: select.matches(":focus-visible") && style.outlineStyle === "solid", colour: style.outlineColor,
        ground: getComputedStyle(document.getElementById("app-settings-menu")).backgroundColor };`);
    await app.exec("document.body.click()");
    assert.equal(ring.shown, true, `${name}: focus ring`);
    if (theme.preset) {
      const ringContrast = contrast(cssColour(ring.colour), cssColour(ring.ground));
      assert.ok(ringContrast >= 3, `${name}: the focus ring ${ring.colour} on ${ring.ground} contrasts ${ringContrast.toFixed(2)}`);
    }
    const drawn = boxColours(image, box);
    const off = Math.max(...["r", "g", "b"].map((channel) => Math.abs(drawn.ground[channel] - expectedGround[channel])));
    assert.ok(off <= 4, `${name}: the select box is drawn in ${JSON.stringify(drawn.ground)}, the theme's control colour is ${JSON.stringify(expectedGround)}`);
    const ratio = contrast(drawn.ground, drawn.text);
    assert.ok(ratio >= 4, `${name}: the select's text contrasts ${ratio.toFixed(2)} with its box (${JSON.stringify(drawn)})`);
  }
});
