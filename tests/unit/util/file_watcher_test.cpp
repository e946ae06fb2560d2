#include "util/file_watcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "test_support/temp_dir.h"

namespace vorlane {
namespace {

namespace fs = std::filesystem;

// Collects what the watcher delivers; waits (with a generous limit) until a
// wanted event has come.
class Recorder {
public:
    WatchHandler handler() {
        return [this](WatchResult result) {
            std::lock_guard lock(mutex_);
            if (result) {
                events_.push_back(std::move(result.value()));
            } else {
                errors_.push_back(result.error());
            }
            changed_.notify_all();
        };
    }

    bool wait_for(WatchEventKind kind, const fs::path& path) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return has(kind, path); });
    }

    // The first event (delivered or to come) that names `path`.
    std::optional<WatchEvent> event_naming(const fs::path& path) {
        std::unique_lock lock(mutex_);
        std::optional<WatchEvent> found;
        changed_.wait_for(lock, std::chrono::seconds(10), [&] {
            for (const WatchEvent& event : events_) {
                if (std::find(event.paths.begin(), event.paths.end(), path) != event.paths.end()) {
                    found = event;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    bool has(WatchEventKind kind, const fs::path& path) const {
        for (const WatchEvent& event : events_) {
            if (event.kind != kind) continue;
            for (const fs::path& p : event.paths) {
                if (p == path) return true;
            }
        }
        return false;
    }

    bool saw(WatchEventKind kind, const fs::path& path) {
        std::lock_guard lock(mutex_);
        return has(kind, path);
    }

    // How many events delivered so far name `path`.
    std::size_t count_naming(const fs::path& path) {
        std::lock_guard lock(mutex_);
        return std::count_if(events_.begin(), events_.end(), [&](const WatchEvent& event) {
            return std::find(event.paths.begin(), event.paths.end(), path) != event.paths.end();
        });
    }

    std::vector<std::string> errors() {
        std::lock_guard lock(mutex_);
        return errors_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<WatchEvent> events_;
    std::vector<std::string> errors_;
};

struct WatchedDir {
    TempDir dir;
    Recorder recorder;
    std::unique_ptr<FileWatcher> watcher;

    WatchedDir() {
        dir.mkdir("locales/de/LC_MESSAGES");
        auto created = FileWatcher::create(recorder.handler());
        EXPECT_TRUE(created) << (created ? "" : created.error());
        watcher = std::move(created.value());
        auto watched = watcher->watch_recursive(dir.path() / "locales");
        EXPECT_TRUE(watched);
    }
    fs::path path(const char* relative) const { return dir.path() / "locales" / relative; }
};

TEST(FileWatcher, ReportsCreateModifyAndRemoveInSubdirectories) {
    WatchedDir w;
    const fs::path po = w.path("de/LC_MESSAGES/messages.po");
    w.dir.write("locales/de/LC_MESSAGES/messages.po", "msgid \"\"\n");
    EXPECT_TRUE(w.recorder.wait_for(WatchEventKind::Create, po));
    EXPECT_TRUE(w.recorder.wait_for(WatchEventKind::Modify, po));
    fs::remove(po);
    EXPECT_TRUE(w.recorder.wait_for(WatchEventKind::Remove, po));
}

TEST(FileWatcher, ReportsBothSidesOfARenameAsModify) {
    WatchedDir w;
    const fs::path from = w.dir.write("locales/de/LC_MESSAGES/old.po", "x");
    const fs::path to = w.path("de/LC_MESSAGES/new.po");
    ASSERT_TRUE(w.recorder.wait_for(WatchEventKind::Create, from));
    fs::rename(from, to);
    EXPECT_TRUE(w.recorder.wait_for(WatchEventKind::Modify, from));
    EXPECT_TRUE(w.recorder.wait_for(WatchEventKind::Modify, to));
}

TEST(FileWatcher, WatchesAndScansNewDirectoriesAtOnce) {
    WatchedDir w;
    // Created in one go: the file lands before any watch on the new
    // directories can exist, so only the scan can find it.
    TempDir outside;
    outside.write("fr/LC_MESSAGES/messages.po", "x");
    fs::copy(outside.path() / "fr", w.path("fr"), fs::copy_options::recursive);
    EXPECT_TRUE(w.recorder.wait_for(WatchEventKind::Create, w.path("fr/LC_MESSAGES/messages.po")));

    // And the new directories are watched from now on.
    w.dir.write("locales/fr/LC_MESSAGES/admin.po", "x");
    EXPECT_TRUE(w.recorder.wait_for(WatchEventKind::Create, w.path("fr/LC_MESSAGES/admin.po")));
}

TEST(FileWatcher, DirectoryMovedInIsWatchedAndItsFilesReported) {
    WatchedDir w;
    TempDir outside;
    outside.write("pt/LC_MESSAGES/messages.po", "x");
    fs::rename(outside.path() / "pt", w.path("pt"));
    EXPECT_TRUE(w.recorder.wait_for(WatchEventKind::Create, w.path("pt/LC_MESSAGES/messages.po")));
    fs::remove(w.path("pt/LC_MESSAGES/messages.po"));
    EXPECT_TRUE(w.recorder.wait_for(WatchEventKind::Remove, w.path("pt/LC_MESSAGES/messages.po")));
}

// A directory watched for its own entries reports a new subdirectory but not
// what is written below it; asked for again, a recursive watch stays one.
TEST(FileWatcher, ADirectoryWatchedForItsOwnEntriesOnly) {
    TempDir dir;
    Recorder recorder;
    auto created = FileWatcher::create(recorder.handler());
    ASSERT_TRUE(created);
    FileWatcher& watcher = *created.value();
    dir.mkdir("deep");
    ASSERT_TRUE(watcher.watch_directory(dir.path()));
    ASSERT_TRUE(watcher.watch_recursive(dir.path() / "deep"));
    ASSERT_TRUE(watcher.watch_directory(dir.path() / "deep"));

    dir.write("sub/below.po", "x");
    EXPECT_TRUE(recorder.wait_for(WatchEventKind::Create, dir.path() / "sub"));
    dir.write("deep/new/inside.po", "x");
    EXPECT_TRUE(recorder.wait_for(WatchEventKind::Create, dir.path() / "deep/new/inside.po"));
    const fs::path own = dir.write("own.po", "x");
    EXPECT_TRUE(recorder.wait_for(WatchEventKind::Create, own));  // everything before it was delivered
    EXPECT_FALSE(recorder.saw(WatchEventKind::Create, dir.path() / "sub/below.po"));
    dir.write("sub/later.po", "x");
    dir.write("last.po", "x");
    EXPECT_TRUE(recorder.wait_for(WatchEventKind::Create, dir.path() / "last.po"));
    EXPECT_FALSE(recorder.saw(WatchEventKind::Create, dir.path() / "sub/later.po"));
}

TEST(FileWatcher, RefusesAMissingDirectory) {
    TempDir dir;
    Recorder recorder;
    auto watcher = FileWatcher::create(recorder.handler());
    ASSERT_TRUE(watcher);
    auto watched = watcher.value()->watch_recursive(dir.path() / "missing");
    ASSERT_FALSE(watched);
    EXPECT_EQ(watched.error(), "No such file or directory");
}

// Events about a directory say so, whatever the kind; a file's do not.
TEST(FileWatcher, DirectoryEventsSaySo) {
    WatchedDir w;
    w.dir.mkdir("locales/fr");
    const auto created = w.recorder.event_naming(w.path("fr"));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->kind, WatchEventKind::Create);
    EXPECT_TRUE(created->directory);
    fs::rename(w.path("fr"), w.path("pt"));
    const auto moved = w.recorder.event_naming(w.path("pt"));
    ASSERT_TRUE(moved);
    EXPECT_TRUE(moved->directory);
    fs::remove(w.path("pt"));
    ASSERT_TRUE(w.recorder.wait_for(WatchEventKind::Remove, w.path("pt")));
    const fs::path po = w.dir.write("locales/de/LC_MESSAGES/messages.po", "x");
    const auto file = w.recorder.event_naming(po);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->directory);
}

// A watched directory deleted or moved away, its parent not watched: its
// loss is reported, and a moved one is no longer watched (its files would
// be reported under the name it had).
TEST(FileWatcher, AWatchedDirectoryLostIsReportedAndNotFollowed) {
    TempDir dir;
    TempDir elsewhere;
    Recorder recorder;
    auto created = FileWatcher::create(recorder.handler());
    ASSERT_TRUE(created);
    FileWatcher& watcher = *created.value();
    for (const char* name : {"deleted", "moved", "marker"}) {
        dir.mkdir(name);
        ASSERT_TRUE(watcher.watch_directory(dir.path() / name));
    }
    fs::remove_all(dir.path() / "deleted");
    const auto deleted = recorder.event_naming(dir.path() / "deleted");
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->kind, WatchEventKind::Remove);
    EXPECT_TRUE(deleted->directory);

    fs::rename(dir.path() / "moved", elsewhere.path() / "moved");
    const auto moved = recorder.event_naming(dir.path() / "moved");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->kind, WatchEventKind::Modify);
    EXPECT_TRUE(moved->directory);
    elsewhere.write("moved/late.po", "x");
    const fs::path marker = dir.write("marker/last.po", "x");
    ASSERT_TRUE(recorder.wait_for(WatchEventKind::Create, marker));  // everything before it was delivered
    EXPECT_FALSE(recorder.saw(WatchEventKind::Create, dir.path() / "moved/late.po"));
    EXPECT_EQ(watcher.watch_count(), 1u);  // the marker's
}

// set_watches makes the watched set the plan's: recursive entries with what
// is below them, directories no longer planned dropped, and a path whose
// directory was replaced (before its events were read) watched anew.
TEST(FileWatcher, SetWatchesWatchesExactlyThePlan) {
    TempDir dir;
    TempDir elsewhere;
    Recorder recorder;
    auto created = FileWatcher::create(recorder.handler());
    ASSERT_TRUE(created);
    FileWatcher& watcher = *created.value();
    dir.mkdir("locales/de/LC_MESSAGES");
    dir.mkdir("babel");
    dir.mkdir("old");
    ASSERT_TRUE(watcher.watch_directory(dir.path() / "old"));
    const fs::path p = dir.path();
    const std::vector<DirectoryWatch> plan = {{p / "locales", true}, {p, false}, {p / "babel", false}};

    WatchUpdate update = watcher.set_watches(plan);
    std::sort(update.added.begin(), update.added.end());
    EXPECT_EQ(update.added,
              (std::vector<fs::path>{p, p / "babel", p / "locales", p / "locales/de", p / "locales/de/LC_MESSAGES"}));
    EXPECT_TRUE(update.failed.empty());
    EXPECT_EQ(watcher.watch_count(), 5u);  // "old" is no longer planned
    EXPECT_TRUE(watcher.set_watches(plan).added.empty());

    // `babel` replaced by another directory (its move read, as the marker
    // written after it shows): the new one is watched, the old one (which
    // went elsewhere) is not.
    fs::rename(p / "babel", elsewhere.path() / "babel");
    dir.mkdir("babel");
    ASSERT_TRUE(recorder.wait_for(WatchEventKind::Create, dir.write("marker", "")));
    EXPECT_EQ(watcher.set_watches(plan).added, std::vector<fs::path>{p / "babel"});
    EXPECT_EQ(watcher.watch_count(), 5u);
    elsewhere.write("babel/away.pot", "x");
    dir.write("old/ignored.pot", "x");
    const fs::path there = dir.write("babel/messages.pot", "x");
    ASSERT_TRUE(recorder.wait_for(WatchEventKind::Create, there));
    EXPECT_FALSE(recorder.saw(WatchEventKind::Create, p / "babel/away.pot"));
    EXPECT_FALSE(recorder.saw(WatchEventKind::Create, p / "old/ignored.pot"));

    // Planned but gone: left out without an error.
    EXPECT_TRUE(watcher.set_watches({{p / "missing", true}, {p, false}}).failed.empty());
    EXPECT_EQ(watcher.watch_count(), 1u);
}

// A watch kept to some entries of its directory (as the folder above a
// workspace that went is watched for the workspace's name alone) reports
// those alone, each as a directory event, and its own loss; nothing else
// that happens in the directory. An entry it is newly kept to that is a
// directory already is reported as created when the watch is set, once.
TEST(FileWatcher, AWatchKeptToSomeEntries) {
    TempDir dir;
    Recorder recorder;
    auto created = FileWatcher::create(recorder.handler());
    ASSERT_TRUE(created);
    FileWatcher& watcher = *created.value();
    const fs::path p = dir.path();
    dir.mkdir("above/way");
    dir.mkdir("marker");
    const std::vector<DirectoryWatch> plan = {{p / "above", false, std::vector<std::string>{"project", "x.po"}},
                                              {p / "above/way", false, std::vector<std::string>{}},
                                              {p / "marker", false}};
    WatchUpdate update = watcher.set_watches(plan);
    EXPECT_EQ(update.added, std::vector<fs::path>{p / "marker"});  // only what is watched whole
    EXPECT_EQ(watcher.watch_count(), 3u);

    dir.write("above/sibling/de/LC_MESSAGES/messages.po", "x");
    dir.write("above/stray.po", "x");
    fs::remove_all(p / "above/sibling");
    dir.write("above/way/inside.po", "x");
    dir.write("above/x.po", "x");  // a file of a kept name: on the way all the same
    dir.mkdir("above/project/src");
    const auto back = recorder.event_naming(p / "above/project");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, (WatchEvent{WatchEventKind::Create, {p / "above/project"}, true}));
    const auto file = recorder.event_naming(p / "above/x.po");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->directory);
    ASSERT_TRUE(recorder.wait_for(WatchEventKind::Create, dir.write("marker/last", "")));  // all before it delivered
    for (const char* other : {"above/sibling", "above/stray.po", "above/way/inside.po", "above/project/src"}) {
        EXPECT_EQ(recorder.count_naming(p / other), 0u) << other;
    }

    // The way's own loss is reported.
    fs::rename(p / "above/way", p / "above/gone");
    ASSERT_TRUE(recorder.wait_for(WatchEventKind::Modify, p / "above/way"));

    // Kept to one more entry that is a directory already: reported as
    // created by set_watches, once; a file of that kind is not.
    dir.mkdir("above/early");
    dir.write("above/plain", "");
    ASSERT_TRUE(recorder.wait_for(WatchEventKind::Create, dir.write("marker/later", "")));
    std::vector<DirectoryWatch> more = plan;
    more[0].only_entries = std::vector<std::string>{"early", "plain", "project", "x.po"};
    watcher.set_watches(more);
    watcher.set_watches(more);
    EXPECT_EQ(recorder.count_naming(p / "above/early"), 1u);
    EXPECT_TRUE(recorder.saw(WatchEventKind::Create, p / "above/early"));
    EXPECT_EQ(recorder.count_naming(p / "above/plain"), 0u);
    // Watched whole from now on: what it holds is looked at by the caller.
    more[0].only_entries.reset();
    EXPECT_EQ(watcher.set_watches(more).added, std::vector<fs::path>{p / "above"});
}

}  // namespace
}  // namespace vorlane
