#include "prune/PrunePolicy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace tarnwick {
namespace {

constexpr time_t kNow = 1'800'000'000;
constexpr int64_t kDay = 86400;

LocalModel lmStudio(const std::string& name, int64_t size) {
    return {name, kLMStudioSource, size, "/models/" + name + ".gguf"};
}

ReclaimFinding orphan(const std::string& description, int64_t size) {
    ReclaimFinding finding;
    finding.kind = ReclaimKind::ollamaOrphans;
    finding.store = "/ollama";
    finding.description = description;
    finding.paths = {"/ollama/blobs/" + description};
    finding.sizeBytes = size;
    return finding;
}

// Four models of 3, 2, 1 and 4 bytes: used 200, 100 and 2 days ago, and never known.
struct Shelf {
    std::vector<LocalModel> models{lmStudio("old", 3), lmStudio("mid", 2), lmStudio("new", 1),
                                   lmStudio("unknown", 4)};
    std::map<std::string, std::optional<time_t>> used{{"old", kNow - 200 * kDay},
                                                      {"mid", kNow - 100 * kDay},
                                                      {"new", kNow - 2 * kDay},
                                                      {"unknown", std::nullopt}};
    std::set<std::string> busy;
    std::set<std::string> unsure;
    std::vector<ReclaimFinding> findings;
    std::vector<DockerImage> images;
    std::vector<std::string> asked;

    PruneSelection select(const PrunePolicy& policy) {
        auto inUse = [this](const LocalModel& model) {
            asked.push_back(model.name);
            if (busy.contains(model.name)) return ModelUse{ModelUse::State::inUse, "loaded in Ollama"};
            if (unsure.contains(model.name)) return ModelUse{ModelUse::State::unknown, "no answer"};
            return ModelUse{ModelUse::State::free, ""};
        };
        auto lastUse = [this](const LocalModel& model) { return used.at(model.name); };
        return selectPrune({models, findings, images}, policy, inUse, lastUse, kNow);
    }
};

std::vector<std::string> chosen(const PruneSelection& selection) {
    std::vector<std::string> names;
    for (const auto& decision : selection.decisions) {
        if (decision.verdict == PruneVerdict::remove) names.push_back(decision.name);
    }
    return names;
}

const PruneDecision* decisionOf(const PruneSelection& selection, const std::string& name) {
    for (const auto& decision : selection.decisions) {
        if (decision.name == name) return &decision;
    }
    return nullptr;
}

PrunePolicy unusedFor(int64_t days) { return {.unusedForSeconds = days * kDay}; }
PrunePolicy keepUnder(int64_t bytes) { return {.keepUnderBytes = bytes}; }

TEST(PrunePolicyTest, EachPolicySelectsExactlyItsSetInItsOrder) {
    const struct {
        const char* name;
        PrunePolicy policy;
        std::set<std::string> busy, unsure;
        bool withFindings;
        std::vector<std::string> expected;
        int64_t remaining;
    } cases[] = {
        {"Unused for 90 days: the two older, oldest first; the unknown stays",
         unusedFor(90),
         {},
         {},
         false,
         {"old", "mid"},
         5},
        {"Unused for 300 days: none", unusedFor(300), {}, {}, false, {}, 10},
        {"Budget reached exactly by the oldest", keepUnder(7), {}, {}, false, {"old"}, 7},
        {"Budget one byte short takes the next", keepUnder(6), {}, {}, false, {"old", "mid"}, 5},
        {"Budget already met takes nothing", keepUnder(10), {}, {}, false, {}, 10},
        {"Budget of nothing takes every model, the unknown last",
         keepUnder(0),
         {},
         {},
         false,
         {"old", "mid", "new", "unknown"},
         0},
        {"In use is skipped and the next taken",
         keepUnder(5),
         {"old"},
         {},
         false,
         {"mid", "new", "unknown"},
         3},
        {"Use that cannot be told is kept", unusedFor(90), {}, {"mid"}, false, {"old"}, 7},
        {"Findings count first", keepUnder(10), {}, {}, true, {"orphan-a", "orphan-b"}, 10},
        {"Findings and then models", keepUnder(8), {}, {}, true, {"orphan-a", "orphan-b", "old"}, 7},
        {"Findings always go under an age policy",
         unusedFor(300),
         {},
         {},
         true,
         {"orphan-a", "orphan-b"},
         10},
        {"Both policies: whatever either takes",
         {.unusedForSeconds = 150 * kDay, .keepUnderBytes = 4},
         {},
         {},
         false,
         {"old", "mid", "new"},
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shelf shelf;
        shelf.busy = c.busy;
        shelf.unsure = c.unsure;
        if (c.withFindings) shelf.findings = {orphan("orphan-a", 3), orphan("orphan-b", 1)};
        auto selection = shelf.select(c.policy);
        EXPECT_EQ(chosen(selection), c.expected);
        EXPECT_EQ(selection.remainingBytes, c.remaining);
        std::vector<std::string> models;
        for (const auto& model : selection.models) models.push_back(model.name);
        std::vector<std::string> expectedModels;
        for (const auto& name : c.expected) {
            if (name.rfind("orphan", 0) != 0) expectedModels.push_back(name);
        }
        EXPECT_EQ(models, expectedModels);
    }
}

TEST(PrunePolicyTest, PinnedAndInUseStayWithTheirReasonAndTheUnreachedBudgetIsSaid) {
    Shelf shelf;
    shelf.busy = {"mid"};
    auto selection = shelf.select({.keepUnderBytes = 0, .pins = {"ol*"}});
    EXPECT_EQ(chosen(selection), (std::vector<std::string>{"new", "unknown"}));
    EXPECT_EQ(decisionOf(selection, "old")->verdict, PruneVerdict::pinned);
    EXPECT_EQ(decisionOf(selection, "old")->reason, "pinned");
    EXPECT_EQ(decisionOf(selection, "mid")->verdict, PruneVerdict::inUse);
    EXPECT_EQ(decisionOf(selection, "mid")->reason, "in use: loaded in Ollama");
    ASSERT_FALSE(selection.notes.empty());
    EXPECT_NE(selection.notes.front().find("is not reached"), std::string::npos) << selection.notes.front();
    EXPECT_NE(selection.notes.front().find("old (pinned)"), std::string::npos) << selection.notes.front();
    // The pinned model is never asked about.
    EXPECT_EQ(std::count(shelf.asked.begin(), shelf.asked.end(), "old"), 0);
}

TEST(PrunePolicyTest, TheReasonSaysWhyEachWasChosen) {
    Shelf shelf;
    auto aged = shelf.select(unusedFor(90));
    EXPECT_EQ(decisionOf(aged, "old")->reason, "unused for 200 days");
    EXPECT_EQ(decisionOf(aged, "unknown")->verdict, PruneVerdict::lastUseUnknown);
    EXPECT_EQ(decisionOf(aged, "new")->reason, "used 2 days ago");
    // Only the models old enough are looked at for use.
    EXPECT_EQ(shelf.asked, (std::vector<std::string>{"old", "mid"}));

    Shelf budget;
    budget.models = {lmStudio("a", 212'000'000'000), lmStudio("b", 100'000'000'000)};
    budget.used = {{"a", kNow - 143 * kDay}, {"b", kNow - kDay}};
    auto lru = budget.select(keepUnder(200'000'000'000));
    EXPECT_EQ(chosen(lru), std::vector<std::string>{"a"});
    EXPECT_EQ(decisionOf(lru, "a")->reason, "least recently used; 312 GB \u2192 100 GB");
}

TEST(PrunePolicyTest, StoresImagesAndFindingsOfPinnedModelsFollowThePolicy) {
    Shelf shelf;
    LocalModel hub{"org/model", kHuggingFaceSource, 5, "/hub/models--org--model"};
    shelf.models.push_back(hub);
    shelf.used["org/model"] = kNow - 400 * kDay;
    ReclaimFinding revision;
    revision.kind = ReclaimKind::huggingFaceRevisions;
    revision.description = "org/model revision 1a2b";
    revision.paths = {"/hub/models--org--model/snapshots/1a2b"};
    revision.sizeBytes = 2;
    shelf.findings = {revision};
    DockerImage unused{"sha256:aaaa", {"old:1"}, "1GB", DockerImageUsage::unused, {}};
    DockerImage used{"sha256:bbbb", {"web:2"}, "1GB", DockerImageUsage::inUse, {}};
    shelf.images = {unused, used};

    auto hubOnly = shelf.select({.unusedForSeconds = 90 * kDay, .stores = {"huggingface"}});
    EXPECT_EQ(chosen(hubOnly), (std::vector<std::string>{"org/model revision 1a2b", "org/model"}));
    // The revision lies inside the repository, whose size holds it already.
    EXPECT_EQ(hubOnly.heldBytes, 5);
    EXPECT_EQ(hubOnly.remainingBytes, 0);
    // So the repository frees what its revision did not: what the decisions free adds up.
    EXPECT_EQ(decisionOf(hubOnly, "org/model")->sizeBytes, 3);

    auto pinned = shelf.select({.unusedForSeconds = 90 * kDay, .stores = {"huggingface"}, .pins = {"org/*"}});
    EXPECT_TRUE(chosen(pinned).empty());
    EXPECT_EQ(decisionOf(pinned, "org/model revision 1a2b")->verdict, PruneVerdict::pinned);

    auto images = shelf.select({.unusedForSeconds = 90 * kDay, .stores = {"ollama"}, .includeImages = true});
    EXPECT_EQ(chosen(images), std::vector<std::string>{"old:1 (aaaa)"});
    EXPECT_EQ(decisionOf(images, "web:2 (bbbb)")->verdict, PruneVerdict::inUse);
    ASSERT_EQ(images.images.size(), 1u);
}

TEST(PrunePolicyTest, AModelTheScanCannotRemoveOrOfUnknownSizeStays) {
    Shelf shelf;
    shelf.models[0].canDelete = false;
    shelf.models[0].cannotDeleteReason = "the folder is read-only";
    shelf.models[1].sizeBytes = 0;
    auto selection = shelf.select(keepUnder(0));
    EXPECT_EQ(chosen(selection), (std::vector<std::string>{"new", "unknown"}));
    EXPECT_EQ(decisionOf(selection, "old")->reason, "the folder is read-only");
    EXPECT_EQ(decisionOf(selection, "mid")->reason, "size unknown");
}

TEST(PrunePolicyTest, PinsMatchNamesPatternsAndUntaggedOllamaNames) {
    EXPECT_TRUE(isPinned("llama3:latest", {"llama3"}));
    EXPECT_TRUE(isPinned("llama3:8b", {"llama3*"}));
    EXPECT_FALSE(isPinned("llama3:8b", {"llama3"}));
    EXPECT_TRUE(isPinned("org/model", {"org/*"}));
    EXPECT_FALSE(isPinned("other/model", {"org/*"}));
    EXPECT_TRUE(
        isPinned("hf.co/bartowski/Llama-3.2-1B-Instruct-GGUF:latest", {"hf.co/bartowski/llama-3.2-*"}));
    EXPECT_TRUE(isPinned("Llama3:latest", {"llama3"}));
    auto codes = storeCodes();
    for (const char* code : {"ollama", "huggingface", "lmstudio"})
        EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
}

}  // namespace
}  // namespace tarnwick
