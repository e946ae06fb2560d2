#pragma once
// The `extract`, `update` and `compile` commands: run pybabel on the project
// found from a path and report the outcome with an exit code.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "config/pybabel.h"
#include "util/stop_request.h"

namespace vorlane {

// The project's root from the optional path (canonical when possible; the
// current directory without one), its configuration and locale directories,
// then one pybabel run. Nothing on success (0), but for a warning line on
// `err` naming each catalog a compile left out for its fuzzy header; one
// message on `err` for a missing tool or a failed run (1). A path that does
// not exist, or a file outside any project, is one "error: " line on `err`
// and 1, before anything runs. Update and compile warn first about the
// ".po" files of the locale directory that are outside the catalog layout
// (pybabel does not read them either). When the run
// cannot lock the locale directory it goes on without the lock after one
// warning line on `err`. A compile names on `err`, in one warning line before
// pybabel starts, the MO files it may empty of which no copy could be kept,
// and after a run that did not finish (stopped, failed or killed), in a line
// each, the MO files that may be cut off and were left as they are (also
// when the process then ends by a signal). Paths in these lines have their
// control characters escaped, and so has the tool's error output but for its
// line breaks and tabs (util/control_escape.h).
//
// `interrupt`, when given, is the end of the process by a termination
// signal (util/termination_signals.h): the run counts as its work in flight
// and, once it is asked for, stops (its child stopped, its files removed)
// and writes nothing; then 1. Asked before the run, nothing runs.
int run_pybabel_command(PybabelCommand command, const std::optional<std::filesystem::path>& path,
                        const std::optional<std::string>& locale, std::FILE* err = stderr,
                        StopRequest* interrupt = nullptr);

// The start path of a command-line run: the path made canonical (as given
// when that fails), or the current directory ("." when it cannot be read).
std::filesystem::path command_start_path(const std::optional<std::filesystem::path>& path);

}  // namespace vorlane
