/*
 * Loads one catalog path. It first asks catalog_locale_domain for the path's locale and domain,
 * and stops with an empty load when there is none. Otherwise it tries the editor's text and falls
 * back to reading the file.
 */
#include "analysis/catalog_load.h"

#include <string>
#include <utility>

#include "catalog/discovery.h"

namespace vorlane {

CatalogLoad load_one_catalog(const std::filesystem::path& path, const CatalogTextLookup& editor_text,
                             bool keep_as_read) {
    CatalogLoad load;
    const std::optional<LocaleDomain> locale_domain = catalog_locale_domain(path);
    // A path outside the layout leaves both `loaded` and `failure` unset, which callers count as
    // skipped rather than failed.
    if (!locale_domain) return load;
    if (editor_text) {
        if (std::optional<std::string> text = editor_text(path)) {
            auto from_text = load_catalog_text(*text, path, locale_domain->locale, locale_domain->domain);
            if (from_text) {
                load.loaded = std::move(from_text);
                return load;
            }
            // The editor shows this text: its fault is the one to report,
            // while the index takes the file's entries meanwhile.
            load.failure = from_text.error();
        }
    }
    load.from_file = true;
    load.loaded = keep_as_read ? load_catalog_file(path, locale_domain->locale, locale_domain->domain, load.as_read)
                               : load_catalog_file(path, locale_domain->locale, locale_domain->domain);
    // A failure from the editor's text is already set and is not replaced by the file's error;
    // `keep_as_read` only chooses the overload that also takes `as_read`.
    if (!*load.loaded && !load.failure) load.failure = load.loaded->error();
    return load;
}

}  // namespace vorlane
