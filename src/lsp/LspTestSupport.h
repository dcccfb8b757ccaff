#pragma once

// Arguments and reply texts shared by the language-server IPC tests.

#include <IpcClient.h>
#include <base/Json.h>

#include <string>

namespace pavix::lsp::testing {

inline Json diagnostics_args(std::string const& path, std::string const& text)
{
    Json args = Json::object();
    args.set("path", path);
    args.set("text", text);
    return args;
}

inline Json tool_args(std::string const& tool)
{
    Json args = Json::object();
    args.set("toolId", tool);
    return args;
}

// The reply's JSON, or "error: " and its text.
inline std::string reply_text(pavix::testing::IpcClient::Reply const& reply)
{
    return reply.ok ? reply.value.dump() : "error: " + reply.error();
}

}
