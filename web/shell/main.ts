/// The editor page: inserts the template, looks up the elements, attaches every
/// listener, then starts the page.
import "./styles.css";
import { pageTemplate } from "./template.ts";
import { replaceIcons } from "./icons.ts";

const app = document.getElementById("app") as HTMLElement;
app.innerHTML = pageTemplate;
replaceIcons(app);
