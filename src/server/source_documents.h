#pragma once
// The source documents a workspace-wide request searches (references,
// rename): first every open document that is not a catalog, extracted from
// the editor's text and named by the URI the client sent, in URI order; then,
// when the workspace root is known, every other source file of the
// workspace, read and extracted once on the blocking pool. Each document
// carries the text its call ranges were measured in.
//
// Open documents are left out of the scan by path, not by URI text, so a
// file the client spells differently (percent escapes, a drive letter's
// case) is searched once, from the editor's text. That holds for an open
// document without any call too: its calls are what the editor shows, none.
#include <vector>

#include "features/source_document.h"
#include "server/server.h"

namespace vorlane {

// Takes `config` for reading while it extracts the open documents and copies
// the scan's inputs, and releases it before the scan.
std::vector<SourceDocument> gather_source_documents(const Server& server);

}  // namespace vorlane
