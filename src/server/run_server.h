#pragma once
// The server path of the program.

namespace vorlane {

// Installs the log output (filtered by VORLANE_LOG), writes the start-up
// line, and serves the language server over standard input and output until
// the input ends, `exit` arrives or the output closes. Then the process ends
// with exit code 0 (background tasks end with it), so the call does not
// return; the result type lets a dispatcher treat it like other commands.
// The termination signals (util/termination_signals.h) end it by that
// signal, as they would any process, once a pybabel command that runs has
// been stopped and its files put right (server/pybabel_turns.h).
int run_lsp_server();

}  // namespace vorlane
