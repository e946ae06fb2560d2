#pragma once
// The "proj/" rules: the project as a whole, across every loaded catalog and
// every extracted call.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "extract/extracted_call.h"
#include "features/diagnostics/diagnostic.h"

namespace vorlane {

class CatalogIndex;
class WorkPool;

// Findings by document URI (catalog and template files); a document appears
// only with at least one finding. Within a document: proj/inconsistent-
// translation first, then proj/unused-id, then proj/missing-locale-file,
// each group in line order. `calls` are the calls of every source file.
// The result does not depend on the order in which entries were loaded.
std::map<std::string, std::vector<Diagnostic>> project_diagnostics(const CatalogIndex& index,
                                                                   const std::vector<ExtractedCall>& calls);

// The same in two steps, for a caller that has the index before the calls:
// the rules that need only the index run on construction, the rest in
// `finish`. The result equals project_diagnostics(index, calls); `index`
// must outlive the object. With `pool`, the work is spread over its threads
// (and the calling one) instead of threads of its own.
class ProjectRulesRun {
public:
    explicit ProjectRulesRun(const CatalogIndex& index, WorkPool* pool = nullptr);
    ~ProjectRulesRun();
    ProjectRulesRun(ProjectRulesRun&&) noexcept;
    ProjectRulesRun& operator=(ProjectRulesRun&&) noexcept;

    std::map<std::string, std::vector<Diagnostic>> finish(const std::vector<ExtractedCall>& calls) &&;

private:
    struct Gathered;
    const CatalogIndex* index_;
    std::unique_ptr<Gathered> gathered_;
};

}  // namespace vorlane
