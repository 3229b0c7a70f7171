#include "cli/ReclaimCommand.h"

#include "cli/JsonDocument.h"
#include "cli/TextTable.h"
#include "controller/PublishedCodes.h"
#include "platform/ByteCount.h"
#include "platform/DisplayText.h"
#include "platform/Text.h"

namespace tarnwick {

namespace {

using json = JsonDocument;

// The kind's code, and the word `reclaim clean` takes for it.
json kindFields(ReclaimKind kind) { return {{"kind", code(kind)}, {"kindName", reclaimKindName(kind)}}; }

// The store a kind's findings lie in; none for copies found across stores.
json kindStore(ReclaimKind kind) {
    switch (kind) {
        case ReclaimKind::ollamaOrphans:
        case ReclaimKind::ollamaPartials: return code(ModelStoreKind::ollama);
        case ReclaimKind::huggingFaceRevisions:
        case ReclaimKind::huggingFaceIncomplete:
        case ReclaimKind::huggingFaceLocks:
        case ReclaimKind::huggingFaceEmpty: return code(ModelStoreKind::huggingFace);
        case ReclaimKind::lmStudioPartials:
        case ReclaimKind::lmStudioEmpty: return code(ModelStoreKind::lmStudio);
        case ReclaimKind::huggingFaceXetCache: return code(ModelStoreKind::xetCache);
        case ReclaimKind::llamaCppPartials: return code(ModelStoreKind::llamaCpp);
        case ReclaimKind::gpt4AllPartials: return code(ModelStoreKind::gpt4All);
        case ReclaimKind::torchHubPartials: return code(ModelStoreKind::torchHub);
        case ReclaimKind::duplicates: break;
    }
    return nullptr;
}

// A copy names its store by the short name the duplicate search writes.
json storeCode(const std::string& name) {
    for (ModelStoreKind store : kModelStoreKinds) {
        if (name == modelStoreName(store)) return code(store);
    }
    return nullptr;
}

json finding(const ReclaimFinding& found) {
    json out = kindFields(found.kind);
    out.update({{"store", kindStore(found.kind)},
                {"storePath", found.store},
                {"description", found.description},
                {"sizeBytes", found.sizeBytes},
                {"paths", found.paths}});
    bool duplicates = found.kind == ReclaimKind::duplicates;
    out["digest"] = duplicates ? json(found.digest) : json(nullptr);
    out["duplicateBytes"] = duplicates ? json(found.duplicateBytes) : json(nullptr);
    json copies = json::array();
    for (const auto& copy : found.copies) {
        copies.push_back({{"store", storeCode(copy.store)},
                          {"storeLabel", copy.store},
                          {"path", copy.path},
                          {"models", copy.models},
                          {"kept", copy.kept}});
    }
    out["copies"] = copies;
    return out;
}

}  // namespace

std::string reclaimJson(const ReclaimReport& report) {
    json out = jsonDocument("reclaim");
    out["totalBytes"] = report.totalBytes();
    json kinds = json::array();
    for (ReclaimKind kind : kReclaimKinds) {
        json one = kindFields(kind);
        one.update({{"title", reclaimKindTitle(kind)},
                    {"count", report.ofKinds({kind}).size()},
                    {"sizeBytes", report.totalBytes(kind)}});
        kinds.push_back(std::move(one));
    }
    out["kinds"] = kinds;
    json findings = json::array();
    for (const auto& found : report.findings) findings.push_back(finding(found));
    out["findings"] = findings;
    out["warnings"] = report.warnings;
    return dumpedJson(out);
}

void printReclaim(const ReclaimReport& report, std::ostream& out) {
    if (report.findings.empty()) {
        out << "Nothing to reclaim.\n";
        out.flush();
        return;
    }
    std::vector<std::vector<std::string>> kinds;
    for (ReclaimKind kind : kReclaimKinds) {
        size_t count = report.ofKinds({kind}).size();
        if (count == 0) continue;
        kinds.push_back({reclaimKindName(kind), reclaimKindTitle(kind), std::to_string(count),
                         formatByteCount(report.totalBytes(kind))});
    }
    out << textTable({"KIND", "WHAT", "ITEMS", "SIZE"}, kinds) << "\n";
    std::vector<std::vector<std::string>> rows;
    for (const auto& found : report.findings) {
        rows.push_back({reclaimKindName(found.kind), formatByteCount(found.sizeBytes),
                        displayEscaped(found.description)});
        for (const auto& copy : found.copies) {
            std::string models = joinStrings(copy.models, ", ");
            rows.push_back({"", "",
                            std::string(copy.kept ? "  keeps " : "  removes ")
                                .append(displayEscaped(copy.path))
                                .append(" (")
                                .append(displayEscaped(models))
                                .append(")")});
        }
    }
    out << textTable({"KIND", "SIZE", "FINDING"}, rows) << "\n";
    out << "Total: " << formatByteCount(report.totalBytes()) << " (" << report.totalBytes() << " bytes)\n";
    out.flush();
}

}  // namespace tarnwick
