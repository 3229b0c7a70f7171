#include "ui/TarnwickBridge.h"

#include "controller/ResultPresentation.h"
#include "platform/Text.h"
#include "ui/SymbolGlyphs.h"

namespace tarnwick {

namespace {

struct TabHeader {
    const char* id;
    const char* title;
    const char* subtitle;
};
constexpr TabHeader kHeaders[] = {
    {"apps", "Applications", "Select tools for removal. Review before confirming."},
    {"models", "Clean Large Local Models", "Free up gigabytes by deleting local LLM weights."},
    {"containers", "Manage Docker", "Inspect containers and remove individual Docker images safely."},
    {"console", "Execution Console Logs", "View a real-time log of background processes."},
};

const TabHeader& headerFor(const QString& tab) {
    for (const auto& header : kHeaders) {
        if (tab == QLatin1String(header.id)) return header;
    }
    return kHeaders[3];
}

QString q(const std::string& bytes) { return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); }

QVariantMap appRow(const AppInfo& app) {
    QString status = q(statusText(app));
    QString category = q(rawValue(app.category));
    return {
        {"name", q(app.name)},
        {"displayName", q(app.displayName)},
        {"description", q(app.description)},
        {"category", category},
        {"installedVia", q(app.installedVia.value_or(""))},
        {"status", status},
        {"isDetected", app.isDetected},
        {"hasResidualData", app.hasResidualData},
        {"isSelected", app.isSelected},
        {"checkSymbol", app.isSelected ? "checkmark.square.fill" : app.isDetected ? "square" : "minus.square"},
        {"accessibleName", q(app.displayName) + ", " + category + ", " + status},
        {"accessibleValue", app.isSelected ? "Selected" : "Not selected"},
    };
}

QString usageBadge(DockerImageUsage usage) {
    switch (usage) {
        case DockerImageUsage::unused: return "Not used by a container";
        case DockerImageUsage::inUse: return "In use";
        case DockerImageUsage::unknown: break;
    }
    return "Usage unknown";
}

}  // namespace

TarnwickBridge::TarnwickBridge(std::shared_ptr<UninstallerViewModel> controller, QObject* parent,
                               ConfirmationFlow::CodeSource codes)
    : QObject(parent),
      controller_(std::move(controller)),
      flow_(std::move(codes)),
      apps_({"name", "displayName", "description", "category", "installedVia", "status", "isDetected",
             "hasResidualData", "isSelected", "checkSymbol", "accessibleName", "accessibleValue"}),
      models_({"name", "source", "sizeText", "path"}),
      containers_({"id", "name", "image", "status", "isRunning"}),
      images_({"name", "title", "shortID", "size", "usage", "usageBadge", "canRemove", "removeTooltip"}),
      logs_({"name", "line"}) {
    for (auto which : {Published::apps, Published::localModels, Published::containers, Published::dockerImages,
                       Published::logs}) {
        refreshList(which);
    }
    controller_->addObserver([this](Published which) {
        refreshList(which);
        emit changed();
    });
}

void TarnwickBridge::refreshList(Published which) {
    QList<QVariantMap> rows;
    switch (which) {
        case Published::apps:
            for (const auto& app : controller_->apps()) rows.push_back(appRow(app));
            return apps_.replace(std::move(rows));
        case Published::localModels:
            for (const auto& m : controller_->localModels()) {
                rows.push_back({{"name", q(m.name)}, {"source", q(m.source)}, {"sizeText", q(m.sizeFormatted())},
                                {"path", q(m.path)}});
            }
            return models_.replace(std::move(rows));
        case Published::containers:
            for (const auto& c : controller_->containers()) {
                rows.push_back({{"id", q(c.id)}, {"name", q(c.name)}, {"image", q(c.image)}, {"status", q(c.status)},
                                {"isRunning", c.isRunning()}});
            }
            return containers_.replace(std::move(rows));
        case Published::dockerImages:
            for (const auto& i : controller_->dockerImages()) {
                bool unused = i.usage == DockerImageUsage::unused;
                rows.push_back({{"name", q(i.imageID)},
                                {"title", q(i.displayName())},
                                {"shortID", q(i.shortID())},
                                {"size", q(i.size)},
                                {"usage", q(rawValue(i.usage))},
                                {"usageBadge", usageBadge(i.usage)},
                                {"canRemove", unused},
                                {"removeTooltip",
                                 unused ? QStringLiteral("Remove this exact image ID without force.") : usageBadge(i.usage)}});
            }
            return images_.replace(std::move(rows));
        case Published::logs:
            for (const auto& line : controller_->logs()) rows.push_back({{"name", q(line)}, {"line", q(line)}});
            return logs_.replace(std::move(rows));
        default: return;
    }
}

QString TarnwickBridge::headerTitle() const { return headerFor(selectedTab_).title; }
QString TarnwickBridge::headerSubtitle() const { return headerFor(selectedTab_).subtitle; }

QString TarnwickBridge::shieldStateText() const {
    return preserveCredentials() ? QString::fromUtf8("ON \u00B7 retains recognized credentials and uncertain data for review.")
                                 : QString::fromUtf8("OFF \u00B7 selected targets, including nested credentials, may be removed.");
}

int TarnwickBridge::selectedCount() const {
    int count = 0;
    for (const auto& app : controller_->apps()) count += app.isDetected && app.isSelected;
    return count;
}

QString TarnwickBridge::modalTitle() const {
    return flow_.pending() ? q(tarnwick::modalTitle(*flow_.pending())) : q(controller_->resultAlertTitle());
}

QString TarnwickBridge::modalMessage() const {
    return flow_.pending() ? q(tarnwick::modalMessage(*flow_.pending())) : q(controller_->resultAlertMessage());
}

QString TarnwickBridge::actionTitle() const { return flow_.pending() ? q(tarnwick::actionTitle(*flow_.pending())) : QString(); }

QString TarnwickBridge::confirmationCodeAccessibleName() const {
    return q(confirmationCodeAccessibilityLabel(flow_.code()));
}

QString TarnwickBridge::resultStatusLabel() const { return q(statusLabel(controller_->resultAlertOutcome())); }

QString TarnwickBridge::resultOutcome() const {
    switch (controller_->resultAlertOutcome()) {
        case ResultOutcome::complete: return "complete";
        case ResultOutcome::dataRemaining: return "dataRemaining";
        case ResultOutcome::errors: return "errors";
        case ResultOutcome::unknown: break;
    }
    return "unknown";
}

QString TarnwickBridge::resultSymbol() const {
    switch (controller_->resultAlertOutcome()) {
        case ResultOutcome::complete: return "checkmark.circle.fill";
        case ResultOutcome::dataRemaining: return "exclamationmark.circle";
        case ResultOutcome::errors: return "xmark.circle";
        case ResultOutcome::unknown: break;
    }
    return "questionmark.circle";
}

QString TarnwickBridge::resultRetainedSummary() const {
    return q(remainingSummary(controller_->resultAlertOutcome(), controller_->resultAlertRetainedPathCount()).value_or(""));
}

QString TarnwickBridge::resultErrorText() const {
    auto lines = parsedErrorLines(controller_->resultAlertMessage());
    return lines ? q(joinStrings(*lines, "\n")) : QString();
}

QString TarnwickBridge::resultSummary() const { return q(resultSummaryText(controller_->resultAlertMessage())); }

QString TarnwickBridge::glyph(const QString& symbolName) const { return materialGlyph(symbolName); }

void TarnwickBridge::selectTab(const QString& tab) {
    if (modalOpen()) return;
    selectedTab_ = tab;
    emit changed();
}

void TarnwickBridge::scan() {
    if (modalOpen()) return;
    controller_->scanSystem();
}

void TarnwickBridge::cancelOperation() { controller_->cancelOperation(); }

void TarnwickBridge::toggleApp(int row) {
    const auto& apps = controller_->apps();
    if (modalOpen() || isBusy() || row < 0 || row >= static_cast<int>(apps.size())) return;
    const auto& app = apps[static_cast<size_t>(row)];
    if (!app.isDetected) return;
    controller_->setAppSelected(app.name, !app.isSelected);
}

void TarnwickBridge::setPreserveCredentials(bool preserve) {
    if (isBusy() || modalOpen()) return;
    controller_->setPreserveCredentials(preserve);
}

void TarnwickBridge::present(PendingConfirmation pending) {
    if (flow_.present(std::move(pending), controller_->showResultAlert(), controller_->isBusy())) emit changed();
}

void TarnwickBridge::requestUninstallSelected() {
    std::vector<AppInfo> selected;
    for (const auto& app : controller_->apps()) {
        if (app.isDetected && app.isSelected) selected.push_back(app);
    }
    if (selected.empty()) return;
    present({PendingConfirmation::Apps{selected, controller_->preserveCredentials()}});
}

void TarnwickBridge::requestDeleteModel(int row) {
    const auto& list = controller_->localModels();
    if (row >= 0 && row < static_cast<int>(list.size())) present({PendingConfirmation::Model{list[static_cast<size_t>(row)]}});
}

void TarnwickBridge::requestDeleteContainer(int row) {
    const auto& list = controller_->containers();
    if (row >= 0 && row < static_cast<int>(list.size())) {
        present({PendingConfirmation::Container{list[static_cast<size_t>(row)]}});
    }
}

void TarnwickBridge::stopContainer(int row) {
    const auto& list = controller_->containers();
    if (modalOpen() || row < 0 || row >= static_cast<int>(list.size())) return;
    controller_->stopContainer(list[static_cast<size_t>(row)]);
}

void TarnwickBridge::requestRemoveImage(int row) {
    const auto& list = controller_->dockerImages();
    if (row < 0 || row >= static_cast<int>(list.size())) return;
    if (list[static_cast<size_t>(row)].usage != DockerImageUsage::unused) return;
    present({PendingConfirmation::Image{list[static_cast<size_t>(row)]}});
}

void TarnwickBridge::requestSelfUninstall() { present({PendingConfirmation::SelfUninstall{}}); }

void TarnwickBridge::clearConsole() {
    if (modalOpen()) return;
    controller_->clearLogs();
}

void TarnwickBridge::dismissModal() {
    flow_.dismiss();
    if (controller_->showResultAlert()) controller_->dismissResultAlert();
    emit changed();
}

void TarnwickBridge::confirm() {
    auto action = flow_.confirm();
    if (!action) return;
    if (controller_->showResultAlert()) controller_->dismissResultAlert();
    emit changed();
    struct Run {
        UninstallerViewModel& c;
        void operator()(const PendingConfirmation::Apps& a) { c.uninstallAppsFromConfirmation(a.apps, a.preserveCredentials); }
        void operator()(const PendingConfirmation::Model& m) { c.deleteModel(m.model); }
        void operator()(const PendingConfirmation::Container& k) { c.removeContainer(k.container); }
        void operator()(const PendingConfirmation::Image& i) { c.removeDockerImage(i.image); }
        void operator()(const PendingConfirmation::SelfUninstall&) { c.performSelfUninstall(); }
    };
    std::visit(Run{*controller_}, action->action);
}

void TarnwickBridge::typeCode(const QString& typed) {
    if (!flow_.pending()) return;
    QByteArray bytes = typed.toUtf8();
    if (flow_.input().type(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))) emit changed();
}

void TarnwickBridge::deleteCodeBackward() {
    if (flow_.pending() && flow_.input().deleteBackward()) emit changed();
}

void TarnwickBridge::deleteCodeForward() {
    if (flow_.pending() && flow_.input().deleteForward()) emit changed();
}

void TarnwickBridge::moveCodeCursor(int step, bool extendSelection) {
    if (!flow_.pending()) return;
    step < 0 ? flow_.input().moveLeft(extendSelection) : flow_.input().moveRight(extendSelection);
    emit changed();
}

}  // namespace tarnwick
