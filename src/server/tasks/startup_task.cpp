#include "server/tasks/startup_task.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/project_config.h"
#include "catalog/discovery.h"
#include "config/config.h"
#include "config/project_root.h"
#include "features/diagnostics/diagnostic_filter.h"
#include "server/catalog_paths.h"
#include "server/catalog_watch_plan.h"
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
    // Editors report a folder deleted or moved as one event for the folder
    // alone, and only when a pattern matches the folder itself: this one
    // matches every folder (and file) of the workspace, for creation and
    // deletion only (1 + 4), so that catalogs arriving or leaving with their
    // folder are seen.
    watchers.push_back({{"globPattern", "**/*"}, {"kind", 5}});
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

    // The own watcher starts before the scan, so that nothing written
    // meanwhile in the places it knows of already is missed; its events wait
    // until the list they apply to is in place.
    const bool own_watcher = !state.watched_files_registration;
    const auto start_own_watcher = [&]() -> std::optional<UnboundedReceiver<WatchResult>> {
        if (!own_watcher) return std::nullopt;
        std::vector<std::filesystem::path> expected;
        {
            auto config = state.config.read();
            expected = expected_locale_dirs(root, *config);
        }
        return start_catalog_watcher(server, plan_catalog_watches(root, expected, {}));
    };
    std::optional<UnboundedReceiver<WatchResult>> watcher_events = start_own_watcher();
    if (!own_watcher) {
        lsp::ClientResult answer =
            server.client.request("client/registerCapability", watched_files_registration_params());
        if (!answer) {
            log_event(LogLevel::Warn, kServerLogTarget, "failed to register file watcher: " + answer.error().message);
        }
    }
    const auto watch_on = [&] {
        if (watcher_events) spawn_catalog_watcher_task(server, root, std::move(*watcher_events));
    };

    std::vector<std::string> markers(GETTEXT_MARKERS.begin(), GETTEXT_MARKERS.end());
    std::vector<std::string> template_extensions;
    bool unknown_id_reported = true;
    {
        auto config = state.config.read();
        markers.insert(markers.end(), config->extra_keywords.begin(), config->extra_keywords.end());
        unknown_id_reported = reports_code(config->diagnostics, "msg/unknown-id");
    }
    std::vector<std::filesystem::path> locale_dirs;
    {
        auto config = state.config.read();
        template_extensions = config->jinja_extensions;
        locale_dirs = resolve_locale_dirs(root, *config);
    }
    const std::vector<std::string_view> marker_views(markers.begin(), markers.end());

    WorkspaceCatalogScan scan;
    try {
        scan = scan_workspace_catalogs(root, marker_views, template_extensions);
    } catch (const std::exception& error) {
        log_event(LogLevel::Error, kServerLogTarget, std::string("workspace scan panicked: ") + error.what());
        mark_catalogs_indexed(server);  // no rebuild follows
        watch_on();
        return;
    }
    log_event(LogLevel::Info, kServerLogTarget, "workspace scan complete",
              {{"source_files", scan.source_files}, {"catalog_files", scan.catalog_paths.size()}});
    report_unread_catalogs(server, scan, locale_dirs);
    report_missing_catalogs(server, root, scan, unknown_id_reported);

    // Every catalog the server reads is watched, wherever the scan found it,
    // before the list is stored and the rebuild reads the files: a change
    // after this is seen, one before it is read.
    std::vector<std::filesystem::path> catalogs = std::move(scan.catalog_paths);
    if (own_watcher) catalogs = watch_for_catalogs(server, root, std::move(catalogs));
    state.catalog_files.replace(distinct_catalog_paths(catalogs));
    watch_on();
    fire_rebuild_trigger(state);
}

}  // namespace vorlane
