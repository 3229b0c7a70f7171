#include "confirmation/PendingConfirmation.h"

#include <map>

#include "confirmation/ConfirmationCopy.h"
#include "platform/ByteCount.h"
#include "platform/Overloaded.h"
#include "platform/Text.h"

namespace tarnwick {

namespace {

int64_t reclaimBytes(const PendingConfirmation::Reclaim& reclaim) {
    int64_t total = 0;
    for (const auto& finding : reclaim.findings) total += finding.sizeBytes;
    return total;
}

std::string reclaimMessage(const PendingConfirmation::Reclaim& reclaim) {
    std::map<ReclaimKind, size_t> counts;
    for (const auto& finding : reclaim.findings) ++counts[finding.kind];
    // Moved to the Trash, nothing is freed yet: only the size is said.
    std::string text =
        std::string(reclaim.moveToTrash ? "Move to the Trash " : "Permanently delete ")
            .append(std::to_string(reclaim.findings.size()))
            .append(reclaim.moveToTrash ? " item(s) no model needs (" : " item(s) no model needs, freeing ")
            .append(formatByteCount(reclaimBytes(reclaim)))
            .append(reclaim.moveToTrash ? ")" : "")
            .append("? Each is checked again before it goes; anything in use by then is kept.");
    for (const auto& [kind, count] : counts) {
        text.append("\n").append(reclaimKindTitle(kind)).append(": ").append(std::to_string(count));
    }
    for (const auto& finding : reclaim.findings) {
        std::string kept;
        for (const auto& copy : finding.copies) {
            if (copy.kept) kept = copy.path;
        }
        for (const auto& copy : finding.copies) {
            if (copy.kept || copy.models.empty()) continue;
            text.append("\nRemoves ")
                .append(copy.store)
                .append(" model(s) ")
                .append(joinStrings(copy.models, ", "))
                .append("; the same weights stay at ")
                .append(kept);
        }
    }
    return text;
}

int64_t pruneBytes(const PendingConfirmation::Prune& prune) {
    int64_t total = 0;
    for (const auto& decision : prune.selection.decisions) {
        if (decision.verdict == PruneVerdict::remove) total += decision.sizeBytes;
    }
    return total;
}

std::string pruneMessage(const PendingConfirmation::Prune& prune) {
    const auto& selection = prune.selection;
    size_t count = selection.findings.size() + selection.models.size() + selection.images.size();
    std::string text =
        std::string(prune.moveToTrash ? "Move to the Trash " : "Permanently delete ")
            .append(std::to_string(count))
            .append(" item(s) the policy chose (")
            .append(formatByteCount(pruneBytes(prune)))
            .append(")? Each model is checked again before it goes; one in use by then is kept.");
    for (const auto& decision : selection.decisions) {
        if (decision.verdict != PruneVerdict::remove) continue;
        text.append("\n").append(decision.name).append(": ").append(decision.reason);
    }
    for (const auto& note : selection.notes) text.append("\n").append(note);
    return text;
}

}  // namespace

std::string modalTitle(const PendingConfirmation& pending) {
    return std::visit(
        Overloaded{
            [](const PendingConfirmation::Apps& a) {
                return "Uninstall " + std::to_string(a.apps.size()) + " Application" +
                       (a.apps.size() == 1 ? "" : "s") + "?";
            },
            [](const PendingConfirmation::Model& m) { return "Delete " + m.model.name + "?"; },
            [](const PendingConfirmation::Container&) { return std::string("Delete Container?"); },
            [](const PendingConfirmation::Image&) { return std::string("Remove Docker Image?"); },
            [](const PendingConfirmation::SelfUninstall&) { return std::string("Self-Uninstall Tarnwick?"); },
            [](const PendingConfirmation::TrashEmpty&) {
                return std::string("Empty Tarnwick's Trash Entries?");
            },
            [](const PendingConfirmation::Reclaim& r) {
                if (r.moveToTrash) return "Move " + formatByteCount(reclaimBytes(r)) + " to the Trash?";
                return "Reclaim " + formatByteCount(reclaimBytes(r)) + "?";
            },
            [](const PendingConfirmation::Prune& p) {
                if (p.moveToTrash) return "Move " + formatByteCount(pruneBytes(p)) + " to the Trash?";
                return "Prune " + formatByteCount(pruneBytes(p)) + "?";
            },
        },
        pending.action);
}

std::string modalMessage(const PendingConfirmation& pending) {
    std::string changed = pending.selectionChanged ? "The selection changed since the code was shown. " : "";
    return changed +
           std::visit(Overloaded{
                          [](const PendingConfirmation::Apps& a) {
                              std::vector<std::string> names;
                              for (const auto& app : a.apps) names.push_back(app.displayName);
                              std::string text =
                                  ConfirmationCopy::applications(names, a.preserveCredentials, a.moveToTrash);
                              if (a.moveToTrash) text.append("\n").append(ConfirmationCopy::trash());
                              for (const auto& note : a.notes) text.append("\n").append(note);
                              return text;
                          },
                          [](const PendingConfirmation::Model& m) {
                              std::string text =
                                  m.moveToTrash
                                      ? "Move " + m.model.name + " (" + m.model.sizeFormatted() +
                                            ") to the Trash? Restore can bring it back."
                                      : "Permanently delete " + m.model.name + " (" +
                                            m.model.sizeFormatted() + ")? This operation cannot be undone.";
                              return text;
                          },
                          [](const PendingConfirmation::Container& c) {
                              return "Permanently delete container " + c.container.name +
                                     "? It will be stopped first if it is running." +
                                     (c.trashRequested
                                          ? std::string("\n").append(ConfirmationCopy::dockerIsPermanent())
                                          : "");
                          },
                          [](const PendingConfirmation::Image& i) {
                              return "Remove " + i.image.displayName() + " (" + i.image.shortID() + ", " +
                                     i.image.size + ") from Docker connection '" +
                                     i.image.connection.displayName +
                                     "'? Docker will receive the exact full image ID without force. Images "
                                     "can share layers, so "
                                     "the displayed virtual size is not guaranteed reclaimable space." +
                                     (i.trashRequested
                                          ? std::string("\n").append(ConfirmationCopy::dockerIsPermanent())
                                          : "");
                          },
                          [](const PendingConfirmation::SelfUninstall&) {
#ifdef __APPLE__
                              return std::string(
                                  "Permanently remove the installed Tarnwick app plus its preferences, "
                                  "cache, application support, "
                                  "logs, and saved window state? macOS backups and system logs are outside "
                                  "the app's control.");
#else
                              return std::string(
                                  "Permanently remove the installed Tarnwick program plus its settings, "
                                  "cache, data and saved window state? Backups and system logs are outside "
                                  "the program's control.");
#endif
                          },
                          [](const PendingConfirmation::Reclaim& r) { return reclaimMessage(r); },
                          [](const PendingConfirmation::Prune& p) { return pruneMessage(p); },
                          [](const PendingConfirmation::TrashEmpty& t) {
                              std::string which = t.olderThanDays
                                                      ? " moved there more than " +
                                                            std::to_string(*t.olderThanDays) + " day(s) ago"
                                                      : "";
                              return "Permanently delete the " + std::to_string(t.entries) + " Trash entr" +
                                     (t.entries == 1 ? "y" : "ies") + " (" + formatByteCount(t.bytes) +
                                     ") that Tarnwick moved to the Trash" + which +
                                     "? Other items in the Trash stay. This operation cannot be undone.";
                          },
                      },
                      pending.action);
}

bool movesToTrash(const PendingConfirmation& pending) {
    if (const auto* apps = std::get_if<PendingConfirmation::Apps>(&pending.action)) return apps->moveToTrash;
    if (const auto* model = std::get_if<PendingConfirmation::Model>(&pending.action))
        return model->moveToTrash;
    if (const auto* reclaim = std::get_if<PendingConfirmation::Reclaim>(&pending.action))
        return reclaim->moveToTrash;
    if (const auto* prune = std::get_if<PendingConfirmation::Prune>(&pending.action))
        return prune->moveToTrash;
    return false;
}

std::string actionTitle(const PendingConfirmation& pending) {
    static const char* const kTitles[] = {
        "Uninstall",          "Delete Permanently", "Delete", "Remove Image",
        "Uninstall Tarnwick", "Empty Trash",        "Clean",  "Prune"};
    if (const auto* model = std::get_if<PendingConfirmation::Model>(&pending.action);
        model && model->moveToTrash)
        return "Move to Trash";
    return kTitles[pending.action.index()];
}

std::string confirmationCodeAccessibilityLabel(const std::string& code) {
    std::string label = "Confirmation code";
    for (char c : code) {
        label += ' ';
        label += c;
    }
    return label;
}

}  // namespace tarnwick
