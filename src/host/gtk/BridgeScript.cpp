#include "BridgeScript.h"

#include <base/Json.h>

namespace pavix::host::gtk {

namespace {

// The page's bridge and the relay (in its own script world) talk through a
// private node that no document holds: the bridge makes it at document
// start and hands it to the relay once, as the related target of a
// "pavix-bridge-port" event on the document, before any script of the page
// (or of a frame) exists. Whichever of the two scripts runs second completes
// that hand-over ("pavix-relay-ready" asks for it, "pavix-bridge-attached"
// on the node ends it). Calls then go to the node as "pavix-bridge-call"
// events whose detail is "<id>\n<cmd>\n<0 or 1>\n<args JSON>": the argument
// object's JSON text travels as it is, never encoded a second time (for a
// file's text that doubled the work), and "1" marks a byte body, without args;
// answers (which the host sends as the text of an error message, see
// REPLY_MARK) come back on the node as "pavix-bridge-reply" events:
// "<id>:1<json>" resolves, "<id>:0<json text>" rejects with the text. Code
// in a frame, even of the app's origin, cannot reach the node, so it cannot
// send calls or read their answers.
constexpr char const* PAGE_SCRIPT = R"JS(
(() => {
  if (window.__PAVIX__) return;
  const pending = new Map();
  const handlers = new Map();
  let nextCall = 1;
  const port = document.createElement("pavix-bridge");
  let attached = false;
  function offer() {
    if (!attached) document.dispatchEvent(new MouseEvent("pavix-bridge-port", { relatedTarget: port }));
  }
  port.addEventListener("pavix-bridge-attached", () => {
    attached = true;
    document.removeEventListener("pavix-relay-ready", offer);
  });
  document.addEventListener("pavix-relay-ready", offer);
  offer();
  function invoke(cmd, args) {
    return new Promise((resolve, reject) => {
      const id = nextCall++;
      const name = String(cmd);
      if (name.includes("\n")) {
        reject("Command " + name + " not found");
        return;
      }
      let detail;
      if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
        detail = id + "\n" + name + "\n1\n";
      } else {
        let text;
        try {
          text = JSON.stringify(args === undefined ? {} : args);
        } catch (error) {
          reject(String(error));
          return;
        }
        detail = id + "\n" + name + "\n0\n" + (text === undefined ? "null" : text);
      }
      pending.set(id, { resolve, reject });
      port.dispatchEvent(new CustomEvent("pavix-bridge-call", { detail }));
    });
  }
  port.addEventListener("pavix-bridge-reply", (event) => {
    const text = event.detail;
    if (typeof text !== "string") return;
    const colon = text.indexOf(":");
    const id = Number(text.slice(0, colon));
    const entry = pending.get(id);
    if (!entry) return;
    pending.delete(id);
    let value;
    try {
      value = JSON.parse(text.slice(colon + 2));
    } catch (error) {
      entry.reject(String(error));
      return;
    }
    if (text[colon + 1] === "1") entry.resolve(value);
    else entry.reject(value);
  });
  async function listen(event, handler) {
    let set = handlers.get(event);
    if (!set) {
      set = new Set();
      handlers.set(event, set);
    }
    const entry = { handler };
    set.add(entry);
    if (set.size === 1) await invoke("event|listen", { event });
    return () => {
      const current = handlers.get(event);
      if (!current || !current.delete(entry)) return;
      if (current.size === 0) {
        handlers.delete(event);
        invoke("event|unlisten", { event }).catch(() => {});
      }
    };
  }
  Object.defineProperty(window, "__PAVIX__", {
    value: Object.freeze({
      windowLabel: __LABEL__,
      invoke,
      listen,
      emit: (event, payload) => invoke("event|emit", { event, payload: payload === undefined ? null : payload }),
      emitTo: (target, event, payload) => invoke("event|emit_to", { target, event, payload: payload === undefined ? null : payload }),
      __deliver(event, payload) {
        const set = handlers.get(event);
        if (!set) return;
        for (const entry of [...set]) {
          try {
            entry.handler(payload);
          } catch (error) {
            console.error(error);
          }
        }
      },
    }),
  });
})();
)JS";

constexpr char const* RELAY_SCRIPT = R"JS(
(() => {
  if (window.top !== window || location.origin !== __ORIGIN__) return;
  const channel = window.webkit.messageHandlers.__HANDLER__;
  let port = null;
  function answer(id, reply) {
    port.dispatchEvent(new CustomEvent("pavix-bridge-reply", { detail: id + ":" + reply }));
  }
  function relay(event) {
    const detail = event.detail;
    if (typeof detail !== "string") return;
    const first = detail.indexOf("\n");
    const second = first < 0 ? -1 : detail.indexOf("\n", first + 1);
    const third = second < 0 ? -1 : detail.indexOf("\n", second + 1);
    if (third < 0) return;
    const id = Number(detail.slice(0, first));
    const raw = detail.slice(second + 1, third) === "1";
    channel.postMessage({ cmd: detail.slice(first + 1, second), args: raw ? "" : detail.slice(third + 1), raw }).then(
      () => answer(id, "0" + JSON.stringify("the host answered without a reply")),
      (error) => {
        const text = String((error && error.message) || error);
        answer(id, text.startsWith(__MARK__) ? text.slice(__MARK__.length) : "0" + JSON.stringify(text));
      },
    );
  }
  // Only the first node offered is taken: the bridge's, at document start.
  function attach(event) {
    const offered = event.relatedTarget;
    if (port || !(offered instanceof Element) || offered.isConnected) return;
    port = offered;
    document.removeEventListener("pavix-bridge-port", attach);
    port.addEventListener("pavix-bridge-call", relay);
    port.dispatchEvent(new CustomEvent("pavix-bridge-attached"));
  }
  document.addEventListener("pavix-bridge-port", attach);
  document.dispatchEvent(new CustomEvent("pavix-relay-ready"));
})();
)JS";

std::string replace_all(std::string text, std::string const& what, std::string const& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

}

std::string page_bridge_script(std::string const& window_label)
{
    return replace_all(PAGE_SCRIPT, "__LABEL__", json_quote(window_label));
}

std::string relay_script()
{
    auto script = replace_all(RELAY_SCRIPT, "__ORIGIN__", json_quote(APP_ORIGIN));
    return replace_all(replace_all(script, "__HANDLER__", BRIDGE_HANDLER), "__MARK__", json_quote(REPLY_MARK));
}

std::string event_delivery_script(std::string const& event, std::string const& payload_json)
{
    return "window.__PAVIX__&&window.__PAVIX__.__deliver(" + json_quote(event) + "," + payload_json + ");";
}

}
