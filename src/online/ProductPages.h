#pragma once

// The product's web pages on the update host, opened in the browser.

#include <base/Result.h>

#include <string>
#include <string_view>

namespace pavix::host {
class App;
}

namespace pavix::online {

// The site's code for an interface language: ja, de, fr, es, ko and hi as
// they are, ptBr "pt", zhHans "zh", everything else "en" (exact case).
std::string_view site_language_code(std::string_view language);

// Starts the opener on `address` and does not wait.
Result<void> open_url_in_browser(host::App& app, std::string const& address);

Result<void> open_app_update_page(host::App& app, std::string_view language);
Result<void> open_latest_version_page(host::App& app, std::string_view language);

}
