#pragma once
// Which catalogs of the workspace cannot be loaded as things stand now, for
// the requests that must not work around them (a rename would leave such a
// catalog with the old msgid).
#include <optional>

#include "catalog/loader.h"
#include "server/server_state.h"

namespace vorlane {

// The first listed catalog (in `catalog_files` order; paths outside the
// catalog layout are never loaded and never count) that cannot be loaded: an
// open catalog by its editor text as it is now (parsed once per version),
// which an edit within the rebuild's quiet period has already changed; any
// other by the last rebuild's record. None when every one loads.
//
// Takes `catalog_files`, then `unloadable_catalogs`, each for reading and
// only while copying; call it holding none of the state's locks.
std::optional<CatalogLoadError> first_unloadable_catalog(const ServerState& state);

}  // namespace vorlane
