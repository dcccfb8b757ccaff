/*
 * Works out which editions are installed by asking several sources in turn and treating a failed
 * lookup as "not found", so the status report has no error path. The store edition counts once the
 * family named in its marker file is confirmed by the package query. The website edition is
 * located through the registry output and then the program-files folder, with the installer query
 * as separate evidence. The launch command repeats that same location search, so it starts the
 * program the report would name.
 */
#include "Editions.h"

#include "PlatformEmulation.h"

#include <base/Utf8.h>
#include <files/Unicode.h>
#include <host/App.h>
#include <host/Settings.h>
#include <state/StateFolders.h>
#include <state/StateRecords.h>

#include <cstdlib>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pavix::online {

namespace {

// The package query's "buffer too small": packages exist, no buffer was given.
constexpr long INSUFFICIENT_BUFFER = 122;

JsonRead<StoreEditionMarker> read_marker_record(Json const& value, JsonSource source)
{
    // The case numbers below are positions in this list, so reordering the names means reordering
    // the cases.
    static JsonRecordSpec const spec { "struct StoreEditionMarker", { { "packageFamilyName" }, { "version" }, { "updatedAtMs" } } };
    return read_json_record_as<StoreEditionMarker>(value, source, spec, [&](StoreEditionMarker& out, size_t field, Json const& item) -> Result<void, JsonError> {
        switch (field) {
        case 0:
            return json_assign(out.package_family_name, read_json_optional<std::string>(item, source, read_json_text));
        case 1:
            return json_assign(out.version, read_json_text(item, source));
        default:
            return json_assign(out.updated_at_ms, read_json_u64(item, source));
        }
    });
}

bool is_folder(fs::path const& path)
{
    // Passing an error code selects the overload that reports failure through it instead of
    // throwing, so an unreachable path simply counts as no folder.
    std::error_code ignored;
    return !path.empty() && fs::is_directory(path, ignored);
}

bool is_file(fs::path const& path)
{
    std::error_code ignored;
    return fs::is_regular_file(path, ignored);
}

// The marker's family when the store edition is installed; a marker naming
// no installed family is deleted, an unreadable one left alone.
std::optional<std::string> installed_store_family(host::App& app)
{
    auto folder = shared_folder_path(app);
    if (folder.is_error())
        return std::nullopt;
    fs::path marker_path = folder.value() / STORE_EDITION_MARKER_FILE;
    auto bytes = read_state_file(marker_path);
    // These early returns come before the unlink below, which is what leaves a marker on disk when
    // it could not be read or parsed.
    if (bytes.is_error() || !bytes.value())
        return std::nullopt;
    auto marker = read_store_edition_marker_json(*bytes.value());
    if (marker.is_error())
        return std::nullopt;
    // A marker without a family skips the query and is deleted. With one, count 2 and result 122
    // confirms it, while count 1 and result 87 does not and the marker goes too.
    if (auto const& family = marker.value().package_family_name) {
        auto answer = query_packages_by_family(app.settings(), *family);
        if (answer.count != 0 && (answer.result == 0 || answer.result == INSUFFICIENT_BUFFER))
            return *family;
    }
    ::unlink(marker_path.c_str());
    return std::nullopt;
}

}

JsonRead<StoreEditionMarker> read_store_edition_marker_json(std::string_view text)
{
    return read_stored_record(text, read_marker_record);
}

Json distribution_status_to_json(DistributionStatus const& status)
{
    Json out = Json::object();
    out.set("channel", "web");
    out.set("msiInstalled", status.msi_installed);
    out.set("storeInstalled", status.store_installed);
    out.set("msiExecutable", status.msi_executable ? Json(*status.msi_executable) : Json());
    out.set("storePackageFamilyName", status.store_package_family_name ? Json(*status.store_package_family_name) : Json());
    return out;
}

std::optional<fs::path> install_folder_from_registry_output(std::string_view output)
{
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        std::string_view line = output.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A last line without a newline moves start to the end of the output, which ends the loop.
        start = end == std::string_view::npos ? output.size() : end + 1;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // REG_EXPAND_SZ does not contain this text, so values of that type are passed over.
        size_t marker = line.find("REG_SZ");
        if (marker == std::string_view::npos)
            continue;
        // The 6 is the length of "REG_SZ". Only the ends are trimmed, so a folder such as
        // "/opt/Installed Pavix" keeps its inner space.
        fs::path folder = files::trim_white_space(line.substr(marker + 6));
        if (is_folder(folder))
            return folder;
    }
    return std::nullopt;
}

std::optional<fs::path> find_web_edition_exe(host::Settings const& settings)
{
    if (auto run = run_registry_query(settings); run && run->exit_code == 0) {
        // A registry folder that lacks the program is no final answer: control falls through to
        // the program-files folder.
        if (auto folder = install_folder_from_registry_output(utf8_lossy(run->output))) {
            fs::path program = *folder / WEB_EDITION_PROGRAM;
            if (is_file(program))
                return program;
        }
    }
    if (char const* program_files = std::getenv("ProgramFiles")) {
        fs::path program = fs::path(program_files) / "Pavix" / WEB_EDITION_PROGRAM;
        if (is_file(program))
            return program;
    }
    return std::nullopt;
}

DistributionStatus distribution_status(host::App& app)
{
    DistributionStatus status;
    status.store_package_family_name = installed_store_family(app);
    status.store_installed = status.store_package_family_name.has_value();
    if (auto program = find_web_edition_exe(app.settings()))
        status.msi_executable = utf8_lossy(program->string());
    // The query can succeed when no program was found, so msiInstalled may be true beside a null
    // msiExecutable, and launching then still fails.
    bool related = query_related_product(app.settings(), app.settings().get_or(INSTALLER_CODE_SETTING, "")) == 0;
    status.msi_installed = status.msi_executable.has_value() || related;
    return status;
}

Result<void> launch_web_edition(host::App& app)
{
    auto program = find_web_edition_exe(app.settings());
    if (!program)
        return Error { "The website edition is not installed." };
    return app.spawn_detached({ program->string() });
}

Result<void> open_installed_apps_settings(host::App& app)
{
    return app.spawn_detached({ app.settings().get_or("opener", "xdg-open"), "ms-settings:appsfeatures" });
}

}
