/*
 * Answers three platform queries from JSON files, reading the file again on each call and keeping
 * nothing between calls. Each query goes through emulation_file and turns a missing file into its
 * own empty answer: no run, a zero count, or NO_MORE_ITEMS. No error text reaches the caller, so a
 * malformed file looks the same as a missing one.
 */
#include "PlatformEmulation.h"

#include <base/Json.h>
#include <host/Settings.h>
#include <state/StateFolders.h>

#include <filesystem>

namespace pavix::online {

namespace {

// The emulation file's object; none when the folder is unset or the file is
// missing, not a regular file or not a JSON object.
std::optional<Json> emulation_file(host::Settings const& settings, char const* name)
{
    auto folder = settings.get(EMULATION_FOLDER_SETTING);
    if (!folder || folder->empty())
        return std::nullopt;
    // The read has two ways to give nothing, an error or a success without bytes, so both are
    // tested before the inner value is used.
    auto bytes = read_state_file(std::filesystem::path(*folder) / name);
    if (bytes.is_error() || !bytes.value())
        return std::nullopt;
    auto parsed = json_parse(*bytes.value());
    if (parsed.is_error() || !parsed.value().is_object())
        return std::nullopt;
    return parsed.release_value();
}

std::optional<int64_t> integer_member(Json const& object, char const* key)
{
    Json const* value = object.get(key);
    if (!value || !value->is_integer())
        return std::nullopt;
    return value->kind() == Json::Kind::NegInt ? value->as_i64() : static_cast<int64_t>(value->as_u64());
}

}

std::optional<RegistryQueryRun> run_registry_query(host::Settings const& settings)
{
    auto file = emulation_file(settings, "registry.json");
    if (!file)
        return std::nullopt;
    RegistryQueryRun run;
    // A missing or non-integer exitCode counts as 0, so a file holding just {} is a run that
    // succeeded without output.
    run.exit_code = static_cast<int>(integer_member(*file, "exitCode").value_or(0));
    if (Json const* output = file->get("output"); output && output->is_string())
        run.output = output->as_string();
    return run;
}

PackageQueryAnswer query_packages_by_family(host::Settings const& settings, std::string const& family)
{
    auto file = emulation_file(settings, "packages.json");
    if (!file)
        return {};
    Json const* entry = file->get(family);
    if (!entry || !entry->is_object())
        return {};
    PackageQueryAnswer answer;
    answer.count = static_cast<uint32_t>(integer_member(*entry, "count").value_or(0));
    answer.result = static_cast<long>(integer_member(*entry, "result").value_or(0));
    return answer;
}

long query_related_product(host::Settings const& settings, std::string const& installer_code)
{
    auto file = emulation_file(settings, "installer.json");
    // An empty code is turned away before the list is searched, so an empty string in
    // relatedProducts cannot match it.
    if (!file || installer_code.empty())
        return NO_MORE_ITEMS;
    Json const* products = file->get("relatedProducts");
    if (!products || !products->is_array())
        return NO_MORE_ITEMS;
    for (auto const& product : products->as_array()) {
        if (product.is_string() && product.as_string() == installer_code)
            return 0;
    }
    return NO_MORE_ITEMS;
}

}
