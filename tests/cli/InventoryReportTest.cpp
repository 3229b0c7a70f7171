// The report the default scan prints, the filters and orders of scan and the lists, CSV and the
// names -q prints: made from a hand-built inventory with fixed times, so every figure is known.
#include "cli/InventoryReport.h"

#include <gtest/gtest.h>

#include "cli/TextTable.h"

namespace tarnwick {
namespace {

// Builds one small inventory of apps, models, images and a container in memory and passes it to
// the report, table, filter, order, CSV and name functions, comparing their text with literal
// expectations. The tests share the same builders, so changing a size, a date or a name there
// shifts the expected figures in several of them. The current time is handed in and never read
// from the clock, which keeps ages such as "3 months ago" and the CSV dates stable. This value is
// 2027-01-15T08:00:00Z.
constexpr int64_t kNow = 1'800'000'000;
constexpr int64_t kDay = 86'400;

// Every app counts as detected; `dataOnly` marks one whose program is gone, which the report shows
// as "Data remains" and counts as reclaimable. An empty `lastUsed` stands for an unknown last use.
AppInfo app(const std::string& name, int64_t bytes, std::optional<int64_t> lastUsed, bool dataOnly = false) {
    AppInfo info;
    info.name = name;
    info.displayName = name;
    info.isDetected = true;
    info.hasResidualData = dataOnly;
    info.sizeBytes = bytes;
    info.lastUsed = lastUsed;
    return info;
}

// `own` is the part of `bytes` that no other model shares. Left empty, the model has no separate
// figure and counts in full.
LocalModel model(const std::string& name, const std::string& source, int64_t bytes, const std::string& path,
                 std::optional<int64_t> own = std::nullopt) {
    LocalModel found{name, source, bytes, path};
    found.ownSizeBytes = own;
    return found;
}

// The figures are picked so that the sums can be checked by hand. The apps make 212,000,000 +
// 20,000 + 5,500,000,000 = 5,712,020,000 bytes, shown as 5.71 GB, and only the 20 KB of Ollama's
// leftover data is reclaimable. The images make 72.8 MB + 4.92 GB = 4.99 GB, of which the unused
// 4.92 GB is reclaimable. The second image has no tag, so it is listed by the first twelve digits
// of its id.
InventoryInput plantedInventory() {
    InventoryInput input;
    input.apps = {app("Claude Code", 212'000'000, kNow - 100 * kDay),
                  app("Ollama", 20'000, kNow - 2 * kDay, true), app("Aider", 5'500'000'000, std::nullopt)};
    // Two tags sharing one 4.66 GB blob: the total counts it once.
    input.models = {
        model("llama3:latest", "Ollama", 4'660'000'100,
              "/home/u/.ollama/models/manifests/r/library/llama3/latest", 100),
        model("llama3:8b", "Ollama", 4'660'000'434, "/home/u/.ollama/models/manifests/r/library/llama3/8b",
              434),
        model("Qwen/Qwen2.5-0.5B-Instruct-with-a-rather-long-name", "HuggingFace / vLLM", 988'000'000,
              "/home/u/.cache/huggingface/hub/models--Qwen--Qwen2.5-0.5B-Instruct-with-a-rather-long-name"),
    };
    input.dockerRunning = true;
    input.images = {
        DockerImage{"sha256:aaaaaaaaaaaa1111", {"app:1.0"}, "72.8MB", DockerImageUsage::inUse, {}},
        DockerImage{"sha256:cccccccccccc2222", {}, "4.92GB", DockerImageUsage::unused, {}}};
    input.containers = {DockerContainer{"0123456789abcdef", "web", "app:1.0", "Up 2 hours", {}}};
    return input;
}

// No width means the output is not a terminal and nothing may be cut. The home matches the planted
// paths, so they are shown with ~.
ReportStyle style(std::optional<size_t> width = std::nullopt) {
    ReportStyle chosen;
    chosen.width = width;
    chosen.now = kNow;
    chosen.home = "/home/u";
    return chosen;
}

TEST(InventoryReport, WithoutATerminalNothingIsShortened) {
    const std::string report = inventoryReport(plantedInventory(), style());
    // The summary ends at the first blank line; the + 1 keeps the newline that closes its last
    // row.
    EXPECT_EQ(report.substr(0, report.find("\n\n") + 1),
              "KIND               COUNT     SIZE  RECLAIMABLE\n"
              "Applications           3  5.71 GB        20 KB\n"
              "Local models           3  5.65 GB          0 B\n"
              "Docker images          2  4.99 GB      4.92 GB\n"
              "Docker containers      1\n")
        << report;
    EXPECT_NE(report.find("Applications (3 applications):\n"
                          "NAME         STATUS           SIZE  LAST USED\n"
                          "Aider        Installed      5.5 GB  unknown\n"
                          "Claude Code  Installed      212 MB  3 months ago\n"
                          "Ollama       Data remains    20 KB  2 days ago\n"
                          "Total                      5.71 GB\n"),
              std::string::npos)
        << "largest first, sizes right-aligned in one style, \"20 KB\" never \"0 MB\":\n"
        << report;
    EXPECT_NE(report.find("Local models (3 models):\n"), std::string::npos);
    EXPECT_NE(
        report.find("~/.cache/huggingface/hub/models--Qwen--Qwen2.5-0.5B-Instruct-with-a-rather-long-name\n"),
        std::string::npos)
        << "the home as ~, the whole path:\n"
        << report;
    EXPECT_NE(report.find("llama3:8b"), std::string::npos);
    EXPECT_NE(report.find("cccccccccccc  cccccccccccc  4.92 GB  unused  unknown\n"), std::string::npos)
        << "Docker's \"4.92GB\" in the one style:\n"
        << report;
    EXPECT_NE(report.find("Docker containers (1 container):\n"), std::string::npos) << "singular for one";
    // The ellipsis is the sign of a shortened cell, so none may occur anywhere in the report.
    EXPECT_EQ(report.find("\u2026"), std::string::npos);
}

TEST(InventoryReport, AtATerminalEveryLineFitsItsWidth) {
    // The hub model's path takes 84 columns even with ~, so it cannot fit in 80, while at 200 the
    // whole row has room.
    for (size_t width : {80u, 200u}) {
        SCOPED_TRACE(width);
        const std::string report = inventoryReport(plantedInventory(), style(width));
        size_t longest = 0;
        // Walks the report line by line and relies on a newline after the last line too, since
        // npos + 1 wraps round to 0.
        for (size_t start = 0, end; start < report.size(); start = end + 1) {
            end = report.find('\n', start);
            // Measured in columns, not bytes: the ellipsis is three bytes in UTF-8 but one column
            // wide.
            longest = std::max(longest, shownWidth(report.substr(start, end - start)));
        }
        EXPECT_LE(longest, width) << report;
        bool elided = report.find("\u2026") != std::string::npos;
        EXPECT_EQ(elided, width == 80) << report;
        // The figures are never shortened.
        EXPECT_NE(report.find("4.66 GB"), std::string::npos) << report;
    }
}

TEST(InventoryReport, SharedBlobsCountOnceInTheTotal) {
    // Adding the full sizes would give 10.31 GB. Counted once, it is 534 + 4,660,000,000 +
    // 988,000,000 = 5,648,000,534 bytes, shown as 5.65 GB.
    const std::string table = listTable(RowKind::model, modelRows(plantedInventory().models), style());
    // 100 + 434 of their own, the 4.66 GB blob once, and the hub model.
    EXPECT_NE(table.find("\nTotal  "), std::string::npos) << table;
    EXPECT_NE(table.find("  5.65 GB\n"), std::string::npos) << table;
    EXPECT_NE(table.find("  100 B"), std::string::npos) << "what is each tag's own:\n" << table;
}

TEST(InventoryReport, MiddleElisionKeepsBothEnds) {
    // The ellipsis takes one of the five columns and the other four are split two and two. A text
    // that already fits comes back unchanged.
    EXPECT_EQ(elidedInTheMiddle("abcdefghij", 5), "ab\u2026ij");
    EXPECT_EQ(elidedInTheMiddle("abc", 5), "abc");
    EXPECT_EQ(elidedInTheMiddle("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 3), "\xc3\xa9\u2026\xc3\xa9")
        << "a UTF-8 sequence is never cut";
}

TEST(RowSelection, FilterExpressions) {
    // Rows of three kinds go into one list, so a filter also has to leave out rows it does not
    // apply to: store=ollama keeps the two models but not the app named Ollama. Case does not
    // matter, and 14w is 98 days, just under the 100 days since Claude Code was used.
    std::vector<InventoryRow> rows = applicationRows(plantedInventory().apps, false);
    auto more = modelRows(plantedInventory().models);
    rows.insert(rows.end(), more.begin(), more.end());
    auto images = imageRows(plantedInventory().images);
    rows.insert(rows.end(), images.begin(), images.end());
    const struct {
        std::vector<std::string> filters;
        std::string kept;
    } cases[] = {
        {{"size>1GB"}, "Aider,llama3:8b,llama3:latest,cccccccccccc"},
        {{"size<1MB"}, "Ollama"},
        {{"SIZE>10gb"}, ""},
        {{"unused>90d"}, "Claude Code"},  // an unknown last use matches no unused filter
        {{"unused>14w"}, "Claude Code"},
        {{"unused>1y"}, ""},
        {{"unused<1w"}, "Ollama"},
        {{"store=ollama"}, "llama3:8b,llama3:latest"},
        {{"store=HuggingFace"}, "Qwen/Qwen2.5-0.5B-Instruct-with-a-rather-long-name"},
        {{"store=lmstudio"}, ""},
        {{"kind=app"}, "Aider,Claude Code,Ollama"},
        {{"kind=image"}, "app:1.0,cccccccccccc"},
        {{"kind=dataset"}, ""},
        {{"status=data-remains"}, "Ollama"},
        {{"status=installed"}, "Aider,Claude Code"},
        {{"kind=app", "size>100MB"}, "Aider,Claude Code"},  // every filter
    };
    for (const auto& c : cases) {
        std::vector<RowFilter> filters;
        for (const auto& text : c.filters) {
            auto parsed = parseRowFilter(text);
            // The message is built only when the assertion fails. That matters because std::get
            // for the string would throw on a filter that parsed.
            ASSERT_TRUE(std::holds_alternative<RowFilter>(parsed))
                << text << ": " << std::get<std::string>(parsed);
            filters.push_back(std::get<RowFilter>(parsed));
        }
        std::string kept;
        for (const auto& row : rows) {
            // A row has to pass every filter in the list; the names are joined with commas, so no
            // planted name may contain one.
            if (passesFilters(row, filters, kNow)) kept += (kept.empty() ? "" : ",") + row.name;
        }
        // Order aside: rows are listed in input order, sorted here for a stable comparison.
        auto sorted = [](std::string text) {
            std::vector<std::string> parts;
            // The guard makes an empty text give no parts, not one empty part, so a filter that
            // keeps nothing compares as an empty list.
            for (size_t start = 0, end; start <= text.size() && !text.empty(); start = end + 1) {
                end = text.find(',', start);
                if (end == std::string::npos) end = text.size();
                parts.push_back(text.substr(start, end - start));
            }
            std::sort(parts.begin(), parts.end());
            return parts;
        };
        EXPECT_EQ(sorted(kept), sorted(c.kept)) << c.filters.front();
    }
}

TEST(RowSelection, BadFiltersNameTheAcceptedForms) {
    // Covers an unreadable size, an operator the key does not take, a missing, negative or unknown
    // age, unknown values and keys, a key alone and an empty text.
    for (const char* text : {"size>lots", "size=10GB", "unused>90", "unused>-1d", "store=docker", "kind=apps",
                             "status=gone", "colour=red", "size", "", "unused>90x"}) {
        auto parsed = parseRowFilter(text);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << text;
        const auto& message = std::get<std::string>(parsed);
        // rfind from position 0 can match only at the start, so the message has to open with the
        // filter exactly as it was typed, even when that is empty.
        EXPECT_EQ(message.rfind("bad filter '" + std::string(text) + "': ", 0), 0u) << message;
        EXPECT_NE(message.find(kFilterForms), std::string::npos) << message;
    }
}

TEST(RowSelection, OrdersBySizeUseOrName) {
    auto rows = applicationRows(plantedInventory().apps, false);
    auto names = [](const std::vector<InventoryRow>& sorted) {
        std::string joined;
        for (const auto& row : sorted) joined += (joined.empty() ? "" : ",") + row.name;
        return joined;
    };
    // The empty filter list keeps every row, so only the order is tested: 5.5 GB, 212 MB, 20 KB.
    EXPECT_EQ(names(selectedRows(rows, {}, RowOrder::size, kNow)), "Aider,Claude Code,Ollama");
    EXPECT_EQ(names(selectedRows(rows, {}, RowOrder::used, kNow)), "Claude Code,Ollama,Aider")
        << "least recently used first, unknown last";
    EXPECT_EQ(names(selectedRows(rows, {}, RowOrder::name, kNow)), "Aider,Claude Code,Ollama");
}

TEST(InventoryRows, CsvAndNamesForScripts) {
    auto rows = applicationRows(plantedInventory().apps, false);
    // The rows are still in input order here, so this keeps Claude Code and Ollama and drops
    // Aider, which has no last use.
    rows.resize(2);
    // Lines end in CRLF, sizes are plain bytes, and a value that is not known stays an empty
    // field, so the columns never shift. The dates are the fixed time less 100 and 2 days.
    EXPECT_EQ(rowsCsv(rows),
              "kind,name,state,store,sizeBytes,ownSizeBytes,lastUsed,location\r\n"
              "app,Claude Code,Installed,,212000000,,2026-10-07T08:00:00Z,\r\n"
              "app,Ollama,Data remains,,20000,,2027-01-13T08:00:00Z,\r\n");
    InventoryRow odd;
    odd.name = "a \"quoted\", name";
    // A name with a comma or quotes is put in quotes and its inner quotes are doubled; the comma
    // searched for in front shows that the field starts there.
    EXPECT_NE(rowsCsv({odd}).find(",\"a \"\"quoted\"\", name\","), std::string::npos);
    // One name per line, with the space escaped by a backslash so that "Claude Code" stays a
    // single argument.
    EXPECT_EQ(rowNames(rows), "Claude\\ Code\nOllama\n") << "as xargs splits them";
    auto models = modelRows({model("same", "Ollama", 1, "/a"), model("same", "LM Studio (GGUF)", 1, "/b")});
    EXPECT_EQ(rowNames(models), "/a\n/b\n") << "a name two models share gives way to the path";
}

}  // namespace
}  // namespace tarnwick
