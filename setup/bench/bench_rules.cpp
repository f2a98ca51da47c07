// Rules export and import of 10,000 "did" rules with 5 members each,
// through in-memory databases and a rule file in the temp folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "bxsetuphlp/exports.h"
#include "memorydb.h"
#include "w32/text.h"

namespace {

using namespace setuptest;

// Times one export of rules to a file together with the import of that file into a fresh database.
// fill prepares the source database and the user directory once, before timing starts; the same
// directory then serves both directions.
void fill(memrules& db, memdir& dir) {
    for (int u = 0; u < 50; ++u) {
        std::u16string id = w32::text::toWide("uid-" + std::to_string(u));
        std::u16string name = w32::text::toWide("User Number " + std::to_string(u));
        dir.users.push_back({id, name, u"", {name}});
        db.add(u"faxusers", id, {id});
    }
    for (int r = 0; r < 10000; ++r) {
        std::vector<std::u16string> members;
        // Rule 0 gets uid-0, 7, 14, 21 and 28. The offsets stay below 50, so a rule's five members
        // differ, and the remainder keeps each within the 50 users.
        for (int m = 0; m < 5; ++m) members.push_back(w32::text::toWide("uid-" + std::to_string((r + m * 7) % 50)));
        db.add(u"did", w32::text::toWide(std::to_string(100000 + r)), members);
    }
}

void BM_ExportImport(benchmark::State& state) {
    memrules db;
    memdir dir;
    fill(db, dir);
    std::string path = "/tmp/ulv-bench-rules-" + std::to_string(getpid()) + ".txt";
    for (auto _ : state) {
        ruledb_i* r = &db;
        dirsearch_i* d = &dir;
        if (!bxsetuphlp_exportrules_a(&r, &d, 3, "did", path.c_str())) state.SkipWithError("export failed");
        memrules fresh;
        // Creating the fresh database with its 50 faxusers rules counts in the measured time.
        for (auto& u : dir.users) fresh.add(u"faxusers", u.id, {u.id});
        ruledb_i* f = &fresh;
        if (!bxsetuphlp_importrules_a(&f, &d, 3, "did", path.c_str())) state.SkipWithError("import failed");
    }
    // Removed only after the loop, since the import reads what the export wrote.
    unlink(path.c_str());
}
BENCHMARK(BM_ExportImport)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
