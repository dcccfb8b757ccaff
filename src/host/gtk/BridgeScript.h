#pragma once

#include <host/Bridge.h>

#include <string>

namespace pavix::host::gtk {

// The script world that alone sees the command channel. Page scripts run in
// the page's own world, so neither they nor any frame but the top one can
// reach the channel except through the relay below.
inline constexpr char const* BRIDGE_WORLD = "pavix-bridge";
inline constexpr char const* BRIDGE_HANDLER = "pavix";

// Defines window.__PAVIX__ in the page's world of the top frame; calls
// travel as DOM events to the relay.
std::string page_bridge_script(std::string const& window_label);

// Runs in the bridge world of the top frame: relays calls of the app's own
// pages to the host and hands the answers back.
std::string relay_script();

// Every answer reaches the relay as the text of the reply's error message,
// after this mark: "<mark>1<json>" resolves, "<mark>0<json text>" rejects.
// A rejection without the mark is the engine's own (the call was lost).
// Answers never travel as script values: a string value made in the host's
// process was freed twice by the engine once it was large (a few hundred
// kilobytes), which ended the application.
inline constexpr char const* REPLY_MARK = "pavix-reply:";

// JavaScript that hands one event to the page's listeners.
std::string event_delivery_script(std::string const& event, std::string const& payload_json);

}
