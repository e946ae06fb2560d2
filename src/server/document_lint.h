#pragma once
// Linting of open documents under bursts of edits. The dispatcher applies
// every change to the text as it arrives; linting follows behind, one lint at
// a time per document in the document's queue, on the CPU pool. A lint reads
// the document's snapshot when it starts, so the changes that came while an earlier lint ran
// fold into one: a document edited 2,000 times in a row is linted a handful
// of times, and the last lint sees the final text.
//
// A lint publishes only while the document still holds the generation of the
// snapshot it read (checked under the document's map entry, the same place edits go
// through), so a list never overwrites one computed from newer text, and the
// last publish matches the final text.
#include <string>

#include "server/server.h"

namespace vorlane {

// Queues a lint of the open document `uri` unless one is queued and not
// started yet. Nothing happens for a document that is not open. Never waits.
//
// A source document's lint publishes nothing until the index holds the
// catalogs (ServerState::catalogs_indexed); catalogs publish at once, since
// before the first index their rules see no entries and find nothing. Whoever
// sets the flag reads the open documents afterwards and lints them all, so a
// lint that saw the flag unset is always followed by one that sees it set.
void schedule_lint(const Server& server, const std::string& uri);

// Marks the index as the one source documents are checked against, as it
// stands, when no rebuild is coming to fill it, and lints every open document
// if it was not marked before.
void mark_catalogs_indexed(const Server& server);

}  // namespace vorlane
