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
// notes every MO file it is to write (which file the path names, and its
// status) and keeps a copy of each one there is (config/kept_copies.h; in
// unnamed files that go with the process, whatever ends it), and an update
// notes which of those temporary names are free. After a run that did not
// finish, a path is touched only while it names the file the tool worked on:
//
// - The file that was there before the run (the same device and inode): when
//   the tool emptied it or cut it off, its copy is written back into that same
//   file (util/in_place_write.h), as the tool itself writes it, so its other
//   names (hard links), mode, owner and ACLs stay; one the tool finished
//   stays. It is never removed: without a copy, or when the copy cannot be
//   written back, it stays as the tool left it and is named as maybe cut off.
// - Where there was none, a file the tool made: removed when it is cut off (a
//   cut-off MO file is worse than none, as gettext refuses it). A file that
//   appeared there is taken as the tool's only when all of its status says
//   so: a regular file of the running user with this one name, written (and,
//   where the file system tells, born) no earlier than the second before the
//   run began (a file moved there keeps its older times; the second allows
//   for file systems that keep coarse times), and beginning as an MO file
//   does. Any other cut-off one is left and named.
// - A file another program put at the path while the tool ran (a checkout,
//   a Git LFS pointer, a copy renamed over it): a new inode, which the tool's
//   writing never makes of a file that was there. Left as it is; named only
//   when it looks like a cut-off MO file.
//
// Each temporary catalog the run made is removed; one that was there before
// the run is not touched. The catalogs themselves the tool only ever replaces
// by a rename, whole.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <time.h>

#include "config/kept_copies.h"
#include "config/pybabel.h"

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

    // The MO files the tool may empty of which no copy could be kept, with
    // the reason, sorted by path; the caller tells the user before the run.
    // Not those the tool cannot write either.
    const std::vector<PybabelMoFileNote>& uncopied() const { return uncopied_; }

    // Once the tool and its processes have ended, when the run did not end
    // with status 0. Does its best: what cannot be put back or removed stays
    // as the tool left it. Returns the MO files that may be cut off and were
    // left so, with the reason, sorted by path.
    std::vector<PybabelMoFileNote> after_unfinished_run() const;

private:
    // An MO file as it was before the run.
    struct MoBefore {
        std::filesystem::path path;
        bool existed = false;
        // Its status then, to tell the same file and an untouched one
        // without reading it.
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        timespec changed{};
        timespec modified{};
        std::optional<KeptCopies::Place> copy;
    };
    // A temporary catalog name of update, and whether something had it before the run.
    struct TemporaryBefore {
        std::filesystem::path path;
        bool existed = false;
    };

    explicit PybabelRepair(const std::filesystem::path& locale_dir) : copies_(locale_dir) {}

    std::vector<MoBefore> mo_files_;
    std::vector<TemporaryBefore> temporaries_;
    KeptCopies copies_;
    std::vector<PybabelMoFileNote> uncopied_;
    timespec run_start_{};
};

}  // namespace vorlane
