#pragma once

#include <host/Bridge.h>

#include <string>

namespace pavix::host::gtk {

// The script world that alone sees the command channel. Page scripts run in
// the page's own world, so neither they nor any frame but the top one can
// reach the channel except through the relay below.
inline constexpr char const* BRIDGE_WORLD = "pavix-bridge";
inline constexpr char const* BRIDGE_HANDLER = "pavix";
/// Marks a rejection that carries the host's answer ("1" or "0", then JSON).
inline constexpr char const* REPLY_PREFIX = "pavix-reply:";

// Defines window.__PAVIX__ in the page's world of the top frame; calls
// travel as DOM events to the relay.
std::string page_bridge_script(std::string const& window_label);

// Runs in the bridge world of the top frame: relays calls of the app's own
// pages to the host and hands the answers back.
std::string relay_script();

// JavaScript that hands one event to the page's listeners.
std::string event_delivery_script(std::string const& event, std::string const& payload_json);

}
