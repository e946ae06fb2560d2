#pragma once
// What a pybabel run that did not finish (stopped by a signal, killed, or
// failed) must not leave behind, and putting it right.
//
// compile opens each MO file for writing, which empties it, and only then
// writes the new contents: cut off in between, it leaves an empty or partial
// MO file where a whole one was (and gettext refuses such a file). update
// writes each catalog to "tmp{domain}.po" beside it and renames that over the
// catalog: cut off in between, it leaves that file, which reads as a catalog
// of a domain "tmp{domain}".
//
// So, with the run's lock held and right before the tool starts, a compile
// keeps a copy of every MO file it is to write (in an unnamed file that goes
// with the process, whatever ends it) and an update notes which of those
// temporary names are free. After a run that did not finish, every MO file
// the tool changed but did not finish is put back as it was, or removed when
// it did not exist before (or no copy could be kept); an MO file the tool
// finished stays. Each temporary catalog the run made is removed; one that
// was there before the run is not touched. The catalogs themselves the tool
// only ever replaces by a rename, whole.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/pybabel.h"
#include "util/unnamed_file.h"

namespace vorlane {

// The catalogs of `domain` that compile and update work on in `locale_dir`,
// found as the tool finds them: with a locale, "{locale_dir}/{locale}/
// LC_MESSAGES/{domain}.po" whether it exists or not; without one, that path
// for every entry of `locale_dir` where it exists (links followed). In the
// directory's order.
std::vector<std::filesystem::path> pybabel_catalog_paths(const std::filesystem::path& locale_dir,
                                                         std::string_view domain,
                                                         const std::optional<std::string>& locale);

// The domains compile works on, given the domain option: the tool splits it
// at white space ("messages" without one).
std::vector<std::string> pybabel_compile_domains(const std::optional<std::string>& domain);

class PybabelRepair {
public:
    // Notes what the run may leave: `locale_dir` is the tool's -d made
    // absolute, `domain` and `locale` its -D and -l options. Extract writes
    // only vorlane's own files: nothing to note.
    static PybabelRepair before_run(PybabelCommand command, const std::filesystem::path& locale_dir,
                                    const std::optional<std::string>& domain, const std::optional<std::string>& locale);

    // Once the tool and its processes have ended, when the run did not end
    // with status 0. Does its best: what cannot be put back or removed stays
    // as the tool left it.
    void after_unfinished_run() const;

private:
    // An MO file as it was before the run.
    struct MoBefore {
        std::filesystem::path path;
        bool existed = false;
        // Its status then, to tell an untouched file without reading it.
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t changed_seconds = 0;
        std::int64_t changed_nanoseconds = 0;
        std::optional<UnnamedFile::Span> copy;
    };
    // A temporary catalog name of update, and whether something had it before the run.
    struct TemporaryBefore {
        std::filesystem::path path;
        bool existed = false;
    };

    std::vector<MoBefore> mo_files_;
    std::vector<TemporaryBefore> temporaries_;
    std::optional<UnnamedFile> copies_;
};

}  // namespace vorlane
