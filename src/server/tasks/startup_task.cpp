#include "server/tasks/startup_task.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/project_config.h"
#include "catalog/discovery.h"
#include "config/config.h"
#include "config/project_root.h"
#include "features/diagnostics/diagnostic_filter.h"
#include "server/catalog_paths.h"
#include "server/document_lint.h"
#include "server/project_warnings.h"
#include "server/tasks/catalog_watcher.h"
#include "util/logging.h"

namespace vorlane {

nlohmann::json watched_files_registration_params() {
    nlohmann::json watchers = nlohmann::json::array();
    for (const char* pattern : {"**/*.po", "**/*.pot", "**/pyproject.toml", "**/vorlane.toml", "**/babel.cfg"}) {
        watchers.push_back({{"globPattern", pattern}});
    }
    return {{"registrations", nlohmann::json::array({{{"id", "vorlane-catalog-watcher"},
                                                      {"method", "workspace/didChangeWatchedFiles"},
                                                      {"registerOptions", {{"watchers", std::move(watchers)}}}}})}};
}

void initialized_task(const Server& server) {
    ServerState& state = *server.state;
    const std::filesystem::path* root_cell = state.workspace_root.get();
    if (root_cell == nullptr) {
        report_missing_root(server, state.unusable_root.get());
        // No scan, so no rebuild fills the index: the empty one is what source
        // documents are checked against.
        mark_catalogs_indexed(server);
        return;
    }
    const std::filesystem::path root = *root_cell;

    LoadedConfig loaded;
    try {
        loaded = load_project_config(root);
    } catch (const std::exception&) {
        loaded = LoadedConfig{};  // a failed load falls back to the defaults, silently
    }
    state.config.replace(std::move(loaded.config));
    report_config_problems(server, loaded.problems);

    std::vector<std::filesystem::path> locale_dirs;
    {
        auto config = state.config.read();
        locale_dirs = resolve_locale_dirs(root, *config);
    }

    // The own watcher starts before the scan, so that nothing written
    // meanwhile in the directories it knows of already is missed.
    const bool own_watcher = !state.watched_files_registration;
    const std::vector<DirectoryWatch> watches = initial_watches(root, locale_dirs);
    if (own_watcher) {
        start_catalog_watcher(server, root, watches);
    } else {
        lsp::ClientResult answer =
            server.client.request("client/registerCapability", watched_files_registration_params());
        if (!answer) {
            log_event(LogLevel::Warn, kServerLogTarget, "failed to register file watcher: " + answer.error().message);
        }
    }

    std::vector<std::string> markers(GETTEXT_MARKERS.begin(), GETTEXT_MARKERS.end());
    std::vector<std::string> template_extensions;
    bool unknown_id_reported = true;
    {
        auto config = state.config.read();
        markers.insert(markers.end(), config->extra_keywords.begin(), config->extra_keywords.end());
        unknown_id_reported = reports_code(config->diagnostics, "msg/unknown-id");
    }
    {
        auto config = state.config.read();
        template_extensions = config->jinja_extensions;
    }
    const std::vector<std::string_view> marker_views(markers.begin(), markers.end());

    WorkspaceCatalogScan scan;
    try {
        scan = scan_workspace_catalogs(root, marker_views, template_extensions);
    } catch (const std::exception& error) {
        log_event(LogLevel::Error, kServerLogTarget, std::string("workspace scan panicked: ") + error.what());
        mark_catalogs_indexed(server);  // no rebuild follows
        return;
    }
    log_event(LogLevel::Info, kServerLogTarget, "workspace scan complete",
              {{"source_files", scan.source_files}, {"catalog_files", scan.catalog_paths.size()}});
    report_unread_catalogs(server, scan, locale_dirs);
    report_missing_catalogs(server, root, scan, unknown_id_reported);

    // Every catalog the server reads is watched, wherever the scan found it.
    // Watched before the list is stored and the rebuild reads the files: a
    // change after this is seen, one before it is read.
    if (own_watcher) watch_catalog_directories(server, catalog_directories_to_watch(watches, scan.catalog_paths));
    state.catalog_files.replace(distinct_catalog_paths(scan.catalog_paths));
    fire_rebuild_trigger(state);
}

}  // namespace vorlane
