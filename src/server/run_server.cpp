#include "server/run_server.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "concurrency/cpu_count.h"
#include "concurrency/task_executor.h"
#include "lsp/connection.h"
#include "server/method_table.h"
#include "server/server.h"
#include "util/logging.h"
#include "util/memory.h"

namespace vorlane {

namespace {
constexpr std::size_t kMaxInFlight = 32;
}

int run_lsp_server() {
    // Installing fails only when a logger exists already; that one stays.
    install_logger(std::make_unique<Logger>(LogFilter::from_variable(std::getenv(kLogFilterVariable)),
                                            fd_log_sink(STDERR_FILENO)));
    log_event(LogLevel::Info, kLogTarget, "vorlane v" VORLANE_VERSION " (built " VORLANE_BUILD_TIME ") starting");

    // Repeated rebuilds must not grow the heap (see bench/README.md, server
    // memory). One arena per core: the pools use about as many threads.
    configure_allocator_for_long_run(usable_cpu_count());

    // Background tasks hold the executor (through their Server copies) for as
    // long as they run; they are never joined and end with the process.
    auto tasks = std::make_shared<TaskExecutor>();
    lsp::ServeOptions options;
    options.max_in_flight = kMaxInFlight;
    options.executor = tasks;  // requests and background work share the pools
    std::shared_ptr<ServerState> state;
    lsp::serve(
        STDIN_FILENO, STDOUT_FILENO,
        [&tasks, &state](const lsp::ClientHandle& client, lsp::Router& router) {
            Server server = new_server(client, tasks);
            state = server.state;
            register_methods(router, server);
        },
        options);

    // The connection gave up every pybabel command still waiting for its turn
    // (none starts now); one that runs finishes, so that no catalog is left
    // half written and its lock on the locale directory is let go only when
    // the child is done.
    if (state) state->pybabel_turns.wait_until_idle();

    // Background tasks are never joined and may still be running: end the
    // process here rather than run static destructors under them. Every
    // message is written already (the serve loop drains its output).
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace vorlane
