/*
 * Tests CatalogIndex, which sorts catalog entries into lookup maps: by_key holds translated
 * entries per CatalogKey, templates holds entries with an empty locale, headers holds one header
 * per file path, and sets record the locales and domains. Queries such as get, template_entry,
 * untranslated_locales and entries_in_catalog_file read these maps. An index is built from one
 * list (build), from one list per file (build_from_files), or by feeding files to
 * CatalogIndexBuilder and finishing it on a WorkPool. The later tests check that every build path
 * and every input order give the same maps, and that copies and moves keep per-file queries
 * pointing into their own storage.
 */
#include "catalog/catalog_index.h"

#include <gtest/gtest.h>

#include "concurrency/work_pool.h"
#include "test_support/catalog_entries.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace vorlane {
namespace {

namespace fs = std::filesystem;

CatalogEntry make(std::string locale, std::string domain, std::string msgid, std::vector<std::string> msgstr,
                  fs::path path, std::optional<std::string> msgctxt = std::nullopt) {
    return make_catalog_entry(std::move(locale), std::move(domain), std::move(msgid), std::move(msgstr),
                              std::move(path), 0, std::move(msgctxt));
}

CatalogKey key(std::string msgid, std::optional<std::string> msgctxt = std::nullopt) {
    return CatalogKey{std::move(msgid), std::move(msgctxt)};
}

std::vector<std::string> strs(std::initializer_list<const char*> items) { return {items.begin(), items.end()}; }

TEST(CatalogIndex, EmptyIndexAnswersNothing) {
    CatalogIndex index = CatalogIndex::build({});
    EXPECT_TRUE(index.get(key("a")).empty());
    EXPECT_FALSE(index.has_template_entry(key("a")));
    EXPECT_EQ(index.template_entry(key("a")), nullptr);
    EXPECT_TRUE(index.untranslated_locales(key("a")).empty());
    EXPECT_TRUE(entries_in_catalog_file(index, "x.po").empty());
    EXPECT_TRUE(index.locales.empty());
    EXPECT_TRUE(index.domains.empty());
}

TEST(CatalogIndex, BuildSortsEntriesIntoTheirMaps) {
    const fs::path de = "l/de/LC_MESSAGES/m.po";
    const fs::path pot = "l/m.pot";
    // Headers (empty msgid) go only to headers, where the first one of a path is kept. Entries
    // with an empty locale go only to templates, where the last one of a key is kept. Every other
    // entry is appended under its key in by_key.
    std::vector<CatalogEntry> entries = {
        make("de", "m", "", strs({"Language: de"}), de),
        make("de", "m", "", strs({"second header"}), de),  // discarded
        make("de", "m", "a", strs({"A1"}), de),
        make("de", "m", "a", strs({"A2"}), de),
        make("de", "m", "a", strs({"A-ctx"}), de, "ctx"),
        make("", "m", "", strs({"template header"}), pot),
        make("", "m", "t", strs({""}), pot),
        make("", "m", "t", strs({"later"}), pot),  // replaces the earlier one
        make("fr", "other", "", strs({"only a header"}), "l/fr/LC_MESSAGES/other.po"),
    };
    CatalogIndex index = CatalogIndex::build(std::move(entries));

    auto a = index.get(key("a"));
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].msgstr[0], "A1");
    EXPECT_EQ(a[1].msgstr[0], "A2");
    ASSERT_EQ(index.get(key("a", "ctx")).size(), 1u);
    // An empty context is a key of its own, distinct from no context, so "a" with "" finds
    // nothing.
    EXPECT_TRUE(index.get(key("a", "")).empty());
    // "t" is only in the template, and by_key holds no template entries.
    EXPECT_TRUE(index.get(key("t")).empty());

    EXPECT_TRUE(index.has_template_entry(key("t")));
    ASSERT_NE(index.template_entry(key("t")), nullptr);
    EXPECT_EQ(index.template_entry(key("t"))->msgstr[0], "later");
    EXPECT_TRUE(index.untranslated_locales(key("t")).empty());

    // Three headers are kept: the first of de's two, the template's, and fr's. fr's file holds
    // nothing but its header, yet its locale and domain are still recorded.
    EXPECT_EQ(index.headers.size(), 3u);
    EXPECT_EQ(index.headers.at(PathKey(de)).msgstr[0], "Language: de");
    EXPECT_EQ(index.headers.at(PathKey(pot)).msgstr[0], "template header");
    EXPECT_EQ(index.templates.size(), 1u);

    EXPECT_EQ(index.locales, (std::set<std::string>{"de", "fr"}));
    EXPECT_EQ(index.domains, (std::set<std::string>{"m", "other"}));
    EXPECT_EQ(index.locales_by_domain.at("other"), (std::set<std::string>{"fr"}));
    EXPECT_EQ(index.locales_by_domain.at("m"), (std::set<std::string>{"de"}));
}

TEST(CatalogIndex, TemplateEntryChoosesTheLeastPathInAnyInputOrder) {
    std::vector<fs::path> paths = {"l/b.pot", "l/a.pot", "l/ab.pot", "k/z.pot"};
    // next_permutation visits every order only when it starts from the sorted one; four paths give
    // 24 builds.
    std::sort(paths.begin(), paths.end());
    do {
        std::vector<CatalogEntry> entries;
        // Each file gets its own domain (the path's stem), so the choice cannot depend on the
        // domain.
        for (const auto& p : paths) entries.push_back(make("", p.stem().string(), "hello", strs({""}), p));
        CatalogIndex index = CatalogIndex::build(std::move(entries));
        const CatalogEntry* chosen = index.template_entry(key("hello"));
        ASSERT_NE(chosen, nullptr);
        // "k/z.pot" is least because paths are compared from their first component, and "k" < "l";
        // the file name alone would pick "a.pot".
        EXPECT_EQ(chosen->path, fs::path("k/z.pot"));
    } while (std::next_permutation(paths.begin(), paths.end()));

    // Component-wise: "l/a/x.pot" < "l/a.pot" because "a" < "a.pot".
    CatalogIndex index =
        CatalogIndex::build({make("", "x", "k", strs({""}), "l/a.pot"), make("", "y", "k", strs({""}), "l/a/x.pot")});
    // As plain strings, "l/a.pot" < "l/a/x.pot", because '.' (0x2E) sorts before '/' (0x2F).
    // Comparing components instead sets "a" against "a.pot" first, which reverses the order.
    EXPECT_EQ(index.template_entry(key("k"))->path, fs::path("l/a/x.pot"));
}

// A project's own template and an example application's, both of the
// default domain, and a template of another domain: every template that
// holds a key is kept and listed by path, whatever the input order; each
// template file lists its own entries.
TEST(CatalogIndex, KeepsEveryTemplateOfOneDomain) {
    const fs::path own = "p/babel/messages.pot";
    const fs::path example = "p/examples/demo/babel/messages.pot";
    const fs::path admin = "p/babel/admin.pot";
    // A lambda, so each permutation gets fresh entries; build_from_files consumes them by move.
    auto make_files = [&] {
        std::vector<std::vector<CatalogEntry>> files = {
            {make("", "messages", "", strs({"own header"}), own), make("", "messages", "Next", strs({"own"}), own),
             make("", "messages", "Only own", strs({""}), own)},
            {make("", "messages", "", strs({"example header"}), example),
             make("", "messages", "Next", strs({"first"}), example),
             make("", "messages", "Next", strs({"ctx"}), example, "menu"),
             // A later duplicate in one file replaces the earlier one, also
             // under another spelling of the file's path.
             make("", "messages", "Next", strs({"example"}), "p/examples/./demo/babel//messages.pot")},
            {make("", "admin", "Next", strs({"admin"}), admin)},
        };
        return files;
    };
    std::vector<std::size_t> order = {0, 1, 2};
    do {
        std::vector<std::vector<CatalogEntry>> files = make_files();
        std::vector<std::vector<CatalogEntry>> ordered;
        for (std::size_t f : order) ordered.push_back(std::move(files[f]));
        const CatalogIndex index = CatalogIndex::build_from_files(std::move(ordered));

        // Five template entries are expected. own has "Next" and "Only own" (its header is not
        // counted). example has "Next" after its duplicates merge, plus "Next" with context
        // "menu". admin has "Next".
        EXPECT_EQ(index.templates.size(), 5u);
        const auto next = index.template_entries(key("Next"));
        std::vector<std::string> forms;
        for (const CatalogEntry* entry : next) forms.push_back(entry->msgstr[0]);
        // The entries are listed by path: p/babel/admin.pot < p/babel/messages.pot <
        // p/examples/..., so admin's entry comes first although it belongs to another domain. The
        // example's entry is its last duplicate, "example".
        EXPECT_EQ(forms, strs({"admin", "own", "example"}));
        // template_entry returns the first entry of this path-ordered list.
        EXPECT_EQ(index.template_entry(key("Next")), next.front());
        EXPECT_TRUE(index.has_template_entry(key("Only own")));
        EXPECT_EQ(index.template_entries(key("Next", "menu")).size(), 1u);
        EXPECT_TRUE(index.template_entries(key("Absent")).empty());

        std::vector<std::string> example_ids;
        for (const CatalogEntry* entry : entries_in_catalog_file(index, example)) {
            example_ids.push_back(entry->msgid + "=" + entry->msgstr[0]);
        }
        std::sort(example_ids.begin(), example_ids.end());
        // The duplicate written as "p/examples/./demo/babel//messages.pot" is merged into the same
        // file, so the file lists three entries: its header, "Next" with context and the surviving
        // "Next".
        EXPECT_EQ(example_ids, strs({"=example header", "Next=ctx", "Next=example"}));
        // own's file lists its header, "Next" and "Only own".
        EXPECT_EQ(entries_in_catalog_file(index, own).size(), 3u);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(CatalogIndex, UntranslatedLocalesAcrossTwoDomains) {
    std::vector<CatalogEntry> entries = {
        make("de", "app", "", strs({"h"}), "de/LC_MESSAGES/app.po"),
        make("fr", "app", "other", strs({"x"}), "fr/LC_MESSAGES/app.po"),
        make("it", "app", "k", strs({""}), "it/LC_MESSAGES/app.po"),
        make("es", "app", "k", strs({"", "uno"}), "es/LC_MESSAGES/app.po"),  // one plural form counts
        make("nl", "app", "k", strs({"fuzzy but translated"}), "nl/LC_MESSAGES/app.po"),
        make("pt", "app", "k", strs({""}), "pt/LC_MESSAGES/app.po"),
        make("ja", "web", "k", strs({"訳"}), "ja/LC_MESSAGES/web.po"),
        make("ko", "web", "z", strs({"z"}), "ko/LC_MESSAGES/web.po"),
        make("sv", "other", "z", strs({"z"}), "sv/LC_MESSAGES/other.po"),  // domain without the key
    };
    // The fuzzy nl entry still counts as a translation; the obsolete pt entry does not.
    entries[4].fuzzy = true;
    entries[5].obsolete = true;
    CatalogIndex index = CatalogIndex::build(std::move(entries));
    // A locale is listed when its domain holds the key somewhere and its own entry is missing or
    // has only empty forms. de and fr lack "k" in app, it and pt have no usable form, and ko lacks
    // it in web. es (one non-empty plural form), nl and ja are translated. sv is skipped because
    // domain "other" has no "k" at all. The result is sorted.
    EXPECT_EQ(index.untranslated_locales(key("k")), strs({"de", "fr", "it", "ko", "pt"}));
    EXPECT_TRUE(index.untranslated_locales(key("k", "ctx")).empty());
    // A key that no file holds gives an empty list.
    EXPECT_TRUE(index.untranslated_locales(key("absent")).empty());
}

TEST(CatalogIndex, EntriesInCatalogFileMatchPathsByComponents) {
    std::vector<CatalogEntry> entries = {
        make("de", "m", "", strs({"h"}), "l/de/LC_MESSAGES/m.po"),
        make("de", "m", "a", strs({"1"}), "l/de/LC_MESSAGES/m.po"),
        make("de", "m", "b", strs({"x"}), "l/de/LC_MESSAGES/m.po"),
        make("fr", "m", "a", strs({"2"}), "l/fr/LC_MESSAGES/m.po"),
        make("de", "m", "a", strs({"3"}), "l//de/./LC_MESSAGES/m.po"),  // same file, other spelling
        make("", "m", "a", strs({""}), "l/m.pot"),
        make("", "m", "a", strs({"last"}), "l/m.pot"),
    };
    CatalogIndex index = CatalogIndex::build(std::move(entries));

    // The query path also has "." and doubled separators; files are matched after normalizing
    // components. The de file therefore lists four entries: its header, a=1, b, and a=3 from the
    // other spelling.
    auto de = entries_in_catalog_file(index, "l/./de/LC_MESSAGES//m.po");
    ASSERT_EQ(de.size(), 4u);
    EXPECT_EQ(de.back()->msgid, "");  // header last
    // The entries of one key are adjacent and in input order.
    auto first_a = std::find_if(de.begin(), de.end(), [](const CatalogEntry* e) { return e->msgid == "a"; });
    ASSERT_NE(first_a, de.end());
    ASSERT_NE(first_a + 1, de.end());
    EXPECT_EQ((*first_a)->msgstr[0], "1");
    EXPECT_EQ((*(first_a + 1))->msgstr[0], "3");

    auto pot = entries_in_catalog_file(index, "l/m.pot");
    ASSERT_EQ(pot.size(), 1u);
    // Only the later of the template's two "a" entries is kept, so the file lists one entry.
    EXPECT_EQ(pot[0]->msgstr[0], "last");
    EXPECT_TRUE(entries_in_catalog_file(index, "l/xx.po").empty());
}

TEST(CatalogIndex, CopiesAndMovesKeepFileQueriesValid) {
    CatalogIndex original = CatalogIndex::build(
        {make("de", "m", "a", strs({"1"}), "de/LC_MESSAGES/m.po"), make("", "m", "a", strs({""}), "m.pot")});
    CatalogIndex copy = original;
    CatalogIndex moved = std::move(original);
    for (const CatalogIndex* index : {&copy, &moved}) {
        auto list = entries_in_catalog_file(*index, "de/LC_MESSAGES/m.po");
        ASSERT_EQ(list.size(), 1u);
        // The listed pointer must be the address of the entry in this index's own by_key storage,
        // so a copy cannot keep pointers into the original.
        EXPECT_EQ(list[0], &index->get(key("a"))[0]);
        EXPECT_EQ(index->template_entry(key("a"))->path, fs::path("m.pot"));
    }
}

// Every key's list keeps input order across files of different sizes, with
// contexts, repeated keys within a file, templates and headers mixed in.
TEST(CatalogIndex, LargeBuildKeepsEachKeysEntriesInInputOrder) {
    // Seven files: six locale files l0 to l5 and the template m.pot (f == 6). File f has 1500 +
    // 900*f entries besides its header, for example 1500 for l0 and 6900 for the template.
    auto make_files = [] {
        std::vector<std::vector<CatalogEntry>> files;
        for (int f = 0; f < 7; ++f) {
            const std::string locale = f == 6 ? "" : "l" + std::to_string(f);
            const std::string path = f == 6 ? "m.pot" : locale + "/LC_MESSAGES/m.po";
            std::vector<CatalogEntry> file;
            file.push_back(make(locale, "m", "", strs({"Content-Type: text/plain; charset=UTF-8\n"}), path));
            for (int i = 0; i < 1500 + 900 * f; ++i) {
                // Since 7 * 300 = 2100, i and i + 300 give the same id, so each file repeats its
                // keys: l0's 1500 entries hold each of its 300 ids five times. Ids in file f are
                // all congruent to f modulo 7.
                const int id = (i * 7 + f) % 2100;
                std::optional<std::string> context;
                // Ids divisible by 10 get an empty context, other multiples of 5 get "c", and the
                // rest get none, so all three context states appear among the keys.
                if (id % 5 == 0) context = id % 10 == 0 ? "" : "c";
                CatalogEntry entry =
                    make(locale, "m", "id " + std::to_string(id), strs({""}), path, std::move(context));
                // The form records the file and position ("f:i"), so the comparison checks order,
                // not just membership.
                entry.msgstr[0] = std::to_string(f) + ":" + std::to_string(i);
                entry.line = static_cast<std::uint32_t>(i + 1);
                file.push_back(std::move(entry));
            }
            files.push_back(std::move(file));
        }
        return files;
    };
    // The expected maps replay the files in input order: locale entries are appended under their
    // key, while template entries overwrite, so the last one of a key wins.
    std::map<CatalogKey, std::vector<std::string>> expected;
    std::map<CatalogKey, std::string> expected_templates;  // the last one of a key in the template wins
    for (const auto& file : make_files()) {
        for (const CatalogEntry& entry : file) {
            if (entry.msgid.empty()) continue;
            if (entry.locale.empty()) {
                expected_templates[entry.key()] = entry.msgstr[0];
            } else {
                expected[entry.key()].push_back(entry.msgstr[0]);
            }
        }
    }
    const CatalogIndex index = CatalogIndex::build_from_files(make_files());
    ASSERT_EQ(index.by_key.size(), expected.size());
    for (const auto& [key, forms] : expected) {
        std::vector<std::string> found;
        for (const CatalogEntry& entry : index.get(key)) found.push_back(entry.msgstr[0]);
        EXPECT_EQ(found, forms) << key.msgid;
    }
    // One header per file: seven.
    EXPECT_EQ(index.headers.size(), 7u);
    ASSERT_EQ(index.templates.size(), expected_templates.size());
    for (const auto& [key, form] : expected_templates) {
        EXPECT_EQ(index.template_entry(key)->msgstr[0], form) << key.msgid;
    }
    EXPECT_EQ(index.locales.size(), 6u);
    // l3's file lists its header and all 1500 + 900*3 = 4200 of its entries, repeated keys
    // included.
    EXPECT_EQ(entries_in_catalog_file(index, "l3/LC_MESSAGES/m.po").size(), 1u + 1500 + 900 * 3);
}

// Files handed to the builder one at a time, finished on a pool, give the
// index build_from_files gives: the same maps iterated in the same order (a
// file's entries are listed in that order), each key's entries in input
// order, the same templates (the last of a key wins) and headers (the first
// of a path wins).
TEST(CatalogIndexBuilder, FinishedOnAPoolEqualsBuildFromFiles) {
    // Nine files: f = 3 and f = 7 are templates (f % 4 == 3), files 0 to 4 use domain m and 5 to 8
    // use domain n, and template paths look like "m3.pot". Each file starts with two headers, so
    // the first-of-a-path rule applies. Ids (i*11 + f) % 700 start repeating once a file passes
    // 700 entries, which happens from f = 3 on (810 entries).
    auto make_files = [] {
        std::vector<std::vector<CatalogEntry>> files;
        for (int f = 0; f < 9; ++f) {
            const bool is_template = f % 4 == 3;
            const std::string locale = is_template ? "" : "l" + std::to_string(f);
            const std::string domain = f < 5 ? "m" : "n";
            const std::string path =
                is_template ? domain + std::to_string(f) + ".pot" : locale + "/LC_MESSAGES/" + domain + ".po";
            std::vector<CatalogEntry> file;
            file.push_back(make(locale, domain, "", strs({"first header"}), path));
            file.push_back(make(locale, domain, "", strs({"second header"}), path));
            for (int i = 0; i < 300 + 170 * f; ++i) {
                const int id = (i * 11 + f) % 700;
                std::optional<std::string> context;
                if (id % 6 == 0) context = id % 12 == 0 ? "" : "c";
                CatalogEntry entry = make(locale, domain, "id " + std::to_string(id), strs({""}), path, context);
                entry.msgstr[0] = std::to_string(f) + ":" + std::to_string(i);
                file.push_back(std::move(entry));
            }
            files.push_back(std::move(file));
        }
        // An empty file and one that only repeats keys already seen.
        files.emplace_back();
        // The path is the same as file l1's, so this entry must be added to that file's list and
        // to key "id 1" after everything earlier.
        files.push_back({make("l1", "m", "id 1", strs({"again"}), "l1/LC_MESSAGES/m.po")});
        return files;
    };
    const CatalogIndex expected = CatalogIndex::build_from_files(make_files());
    CatalogIndexBuilder builder;
    std::size_t entry_count = 0;
    for (auto& file : make_files()) {
        entry_count += file.size();
        builder.add_file(std::move(file));
    }
    // entry_count counts every entry added, headers, duplicates and the empty file included.
    EXPECT_EQ(builder.entry_count(), entry_count);
    WorkPool pool(4);
    // finish takes the builder as an rvalue, so the builder is used up here.
    const CatalogIndex built = std::move(builder).finish(&pool);

    ASSERT_EQ(built.by_key.size(), expected.by_key.size());
    // The two maps are walked side by side, which checks iteration order as well as content.
    for (auto a = built.by_key.begin(), b = expected.by_key.begin(); a != built.by_key.end(); ++a, ++b) {
        EXPECT_EQ(a->first, b->first);
        EXPECT_EQ(a->second, b->second) << a->first.msgid;
    }
    ASSERT_EQ(built.templates.size(), expected.templates.size());
    for (auto a = built.templates.begin(), b = expected.templates.begin(); a != built.templates.end(); ++a, ++b) {
        EXPECT_EQ(a->first, b->first);
        EXPECT_EQ(a->second, b->second);
    }
    EXPECT_EQ(built.headers, expected.headers);
    EXPECT_EQ(built.locales, expected.locales);
    EXPECT_EQ(built.locales_by_domain, expected.locales_by_domain);
    EXPECT_EQ(built.domains, expected.domains);
    for (const auto& [path, header] : expected.headers) {
        const std::vector<const CatalogEntry*> got = entries_in_catalog_file(built, path.path());
        const std::vector<const CatalogEntry*> want = entries_in_catalog_file(expected, path.path());
        ASSERT_EQ(got.size(), want.size()) << path.path();
        // Entries are compared by value, because the two indexes hold different addresses.
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(*got[i], *want[i]) << path.path() << " " << i;
    }
}

}  // namespace
}  // namespace vorlane
