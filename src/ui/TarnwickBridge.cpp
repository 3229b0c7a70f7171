#include "ui/TarnwickBridge.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSettings>

#include <algorithm>

#include <QPointer>

#include "confirmation/PlanRows.h"
#include "controller/PublishedCodes.h"
#include "controller/QuotedValues.h"
#include "controller/TrashOperations.h"
#include "platform/ByteCount.h"
#include "platform/QuantityText.h"
#include "platform/Text.h"
#include "process/ShellCommandRunner.h"
#include "prune/PrunePins.h"
#include "ui/FileManagerLink.h"
#include "ui/ShownText.h"

namespace tarnwick {

namespace {
const QString kMoveToTrashKey = QStringLiteral("moveToTrash");
}  // namespace

TarnwickBridge::TarnwickBridge(std::shared_ptr<UninstallerViewModel> controller, QObject* parent,
                               ConfirmationFlow::CodeSource codes)
    : QObject(parent), controller_(std::move(controller)), flow_(std::move(codes)) {
    for (auto which : {Published::apps, Published::localModels, Published::containers,
                       Published::dockerImages, Published::logs}) {
        published(which);
    }
    controller_->addObserver([this](Published which) { published(which); });
    controller_->setMoveToTrash(QSettings().value(kMoveToTrashKey, false).toBool());
    refreshTrash();
}

// Each published value reaches its list or its group's signal, and nothing else.
void TarnwickBridge::published(Published which) {
    switch (which) {
        case Published::apps:
            quote(quotedValues(*controller_));
            showApps();
            emit appsChanged();
            emit spaceChanged();
            return;
        case Published::localModels:
            quote(quotedValues(*controller_));
            showModels();
            emit modelsChanged();
            emit spaceChanged();
            return;
        case Published::containers:
            quote(quotedValues(*controller_));
            showDocker();
            emit dockerChanged();
            return;
        case Published::dockerImages:
            quote(quotedValues(*controller_));
            showDocker();
            emit dockerChanged();
            emit spaceChanged();
            return;
        case Published::logs: logs_.update(controller_->logs(), quoted_); return;
        case Published::isBusy:
            emit busyChanged();
            emit appsChanged();  // the selection cannot be uninstalled while busy
            return;
        case Published::isScanning:
        case Published::operationDescription:
        case Published::canCancelOperation: emit busyChanged(); return;
        case Published::preserveCredentials: emit shieldChanged(); return;
        case Published::moveToTrash: emit trashChanged(); return;
        case Published::restorableOperation: emit resultChanged(); return;
        case Published::resultAlert:
            // A routine success was told in the console and the lists; it opens no modal.
            if (controller_->resultAlert() && controller_->resultAlert()->routine) {
                controller_->dismissResultAlert();
                return;
            }
            // An operation's end may have put something in the Trash or brought it back.
            if (controller_->resultAlert()) refreshTrash();
            emit modalChanged();
            emit resultChanged();
            return;
        case Published::isDockerInstalled:
        case Published::dockerDaemonRunning:
        case Published::dockerStatusMessage:
        case Published::dockerImageWarning: emit dockerChanged(); return;
        case Published::replannedConfirmation:
            if (auto replanned = controller_->takeReplannedConfirmation()) show(std::move(*replanned));
            return;
        case Published::reclaimable:
            reclaim_.update(controller_->reclaimable());
            emit reclaimChanged();
            emit spaceChanged();
            return;
    }
}

void TarnwickBridge::quote(std::vector<std::string> values) {
    bool added = false;
    for (auto& value : values) {
        if (std::find(quoted_.begin(), quoted_.end(), value) != quoted_.end()) continue;
        quoted_.push_back(std::move(value));
        added = true;
    }
    if (added) logs_.update(controller_->logs(), quoted_);
}

std::vector<int> TarnwickBridge::order(const std::vector<OrderedRow>& rows) const {
    return shownOrder(rows, search_, sort_);
}

void TarnwickBridge::showApps() {
    std::vector<OrderedRow> rows;
    for (const auto& app : controller_->apps()) {
        std::optional<std::uint64_t> bytes;
        if (app.isDetected && app.sizeBytes) bytes = static_cast<std::uint64_t>(*app.sizeBytes);
        rows.push_back({plainText(app.displayName), bytes, app.lastUsed});
    }
    apps_.update(controller_->apps(), order(rows));
    emit listsChanged();
}

void TarnwickBridge::showModels() {
    std::vector<OrderedRow> rows;
    for (const auto& model : controller_->localModels()) {
        std::optional<std::uint64_t> bytes;
        if (model.sizeBytes > 0) bytes = static_cast<std::uint64_t>(model.sizeBytes);
        rows.push_back({plainText(model.name), bytes, model.lastUsed});
    }
    models_.update(controller_->localModels(), order(rows));
    emit listsChanged();
}

void TarnwickBridge::showDocker() {
    std::vector<OrderedRow> containers, images;
    for (const auto& container : controller_->containers())
        containers.push_back({plainText(container.name + " " + container.image), std::nullopt, std::nullopt});
    for (const auto& image : controller_->dockerImages()) {
        std::optional<std::uint64_t> bytes;
        if (image.sizeBytes || parseByteSize(image.size))
            bytes = static_cast<std::uint64_t>(imageBytes(image));
        images.push_back({plainText(image.displayName() + " " + image.shortID()), bytes, image.created});
    }
    containers_.update(controller_->containers(), order(containers));
    images_.update(controller_->dockerImages(), order(images));
    emit listsChanged();
}

QString TarnwickBridge::sortOrder() const {
    switch (sort_) {
        case RowSort::size: return QStringLiteral("size");
        case RowSort::lastUsed: return QStringLiteral("used");
        case RowSort::name: return QStringLiteral("name");
        case RowSort::listed: break;
    }
    return QStringLiteral("listed");
}

bool TarnwickBridge::searchable() const {
    QString tab = tabs_.selected();
    return tab == QLatin1String("apps") || tab == QLatin1String("models") ||
           tab == QLatin1String("containers");
}

QString TarnwickBridge::tabTotal() const {
    QString tab = tabs_.selected();
    auto sized = [](int count, const char* one, const char* many, std::int64_t bytes) {
        return QString::number(count) + " " + (count == 1 ? one : many) + " \u00b7 " +
               plainText(formatByteCount(bytes));
    };
    if (tab == QLatin1String("apps")) {
        int count = 0;
        std::int64_t bytes = 0;
        for (int i = 0; i < apps_.count(); ++i) {
            const auto& app = controller_->apps()[static_cast<size_t>(apps_.row(i).source)];
            if (!app.isDetected) continue;
            ++count;
            bytes += app.sizeBytes.value_or(0);
        }
        return sized(count, "application found", "applications found", bytes);
    }
    if (tab == QLatin1String("models")) {
        std::int64_t bytes = 0;
        for (int i = 0; i < models_.count(); ++i)
            bytes += controller_->localModels()[static_cast<size_t>(models_.row(i).sourceRow)].sizeBytes;
        // Tags that share blobs each count them: the sum is the most deleting them all frees.
        QString total = sized(models_.count(), "model", "models", bytes);
        return modelsShareBlobs() ? total.replace(QStringLiteral("\u00b7 "), QStringLiteral("\u00b7 up to "))
                                  : total;
    }
    if (tab == QLatin1String("containers")) {
        std::int64_t bytes = 0;
        for (int i = 0; i < images_.count(); ++i) {
            const auto& image = controller_->dockerImages()[static_cast<size_t>(images_.row(i).source)];
            bytes += imageBytes(image);
        }
        return QString::number(containers_.count()) +
               (containers_.count() == 1 ? " container, " : " containers, ") +
               sized(images_.count(), "image", "images", bytes);
    }
    if (tab == QLatin1String("trash")) {
        return sized(trash_.count(), "operation", "operations", trashBytes_);
    }
    return {};
}

SpaceBreakdown TarnwickBridge::spaceBreakdown() const {
    return {controller_->apps(), controller_->localModels(), controller_->dockerImages(),
            controller_->reclaimable()};
}

QVariantList TarnwickBridge::spaceParts() const {
    SpaceBreakdown breakdown = spaceBreakdown();
    QVariantList parts;
    for (const auto& part : breakdown.parts()) {
        QString title = plainText(part.title), size = plainText(formatByteCount(part.bytes));
        parts.push_back(QVariantMap{
            {"title", title},
            {"tab", plainText(part.tab)},
            {"sizeText", size},
            {"share", static_cast<double>(part.bytes) / static_cast<double>(breakdown.totalBytes())},
            {"accessibleName", title + ", " + size + ", show its tab"},
        });
    }
    return parts;
}

QString TarnwickBridge::spaceTotal() const {
    return plainText(formatByteCount(spaceBreakdown().totalBytes()) + " found");
}

void TarnwickBridge::setSearchText(const QString& text) {
    if (text == search_) return;
    search_ = text;
    showApps();
    showModels();
    showDocker();
}

void TarnwickBridge::setSortOrder(const QString& order) {
    RowSort sort = rowSortNamed(order);
    if (sort == sort_) return;
    sort_ = sort;
    showApps();
    showModels();
    showDocker();
}

void TarnwickBridge::refreshTrash() {
    TrashListing listing = tarnwickTrashListing();
    trash_.update(listing.operations);
    trashBytes_ = 0;
    for (const auto& operation : listing.operations) trashBytes_ += operation.sizeInTrash();
    trashProblems_ = shownLines(joinStrings(listing.problems, "\n"), {});
    emit trashListChanged();
    emit listsChanged();
}

void TarnwickBridge::restoreTrashOperation(int number) {
    if (modalOpen() || isBusy() || number < 1) return;
    controller_->restoreFromTrash(std::to_string(number));
}

void TarnwickBridge::requestEmptyTrash() {
    if (trash_.count() == 0) return;
    present(UninstallerViewModel::trashEmptyConfirmation(std::nullopt));
}

void TarnwickBridge::copyText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

void TarnwickBridge::showInFiles(int row) {
    const auto& list = controller_->localModels();
    if (row < 0 || row >= static_cast<int>(list.size())) return;
    const std::string& path = list[static_cast<size_t>(row)].path;
    if (fileManager_) return fileManager_(path);
    showInFileManager(path, std::make_shared<ShellCommandRunner>());
}

QString TarnwickBridge::cancelText() const {
    return controller_->isCancelling() ? QStringLiteral("Cancelling\u2026") : QStringLiteral("Cancel");
}

QString TarnwickBridge::codeMismatch() const {
    if (!flow_.pending() || flow_.canConfirm()) return {};
    if (flow_.input().text().size() < flow_.code().size()) return {};
    return QStringLiteral("The code does not match");
}

QString TarnwickBridge::selectionText() const {
    std::int64_t bytes = 0;
    for (const auto& app : controller_->apps()) {
        if (app.isDetected && app.isSelected) bytes += app.sizeBytes.value_or(0);
    }
    QString text = QString::number(selectedCount()) + " selected";
    if (bytes > 0) text += " \u00b7 " + plainText(formatByteCount(bytes));
    return text;
}

void TarnwickBridge::selectAllApps() {
    if (modalOpen() || isBusy()) return;
    for (int i = 0; i < apps_.count(); ++i) {
        const auto& app = controller_->apps()[static_cast<size_t>(apps_.row(i).source)];
        if (app.isDetected && !app.isSelected) controller_->setAppSelected(app.name, true);
    }
}

QString TarnwickBridge::operationDescription() const {
    return shownText(controller_->operationDescription());
}

QString TarnwickBridge::modalTitle() const {
    if (!flow_.pending()) return shownText(result().title);
    return shownText(tarnwick::modalTitle(*flow_.pending()));
}

QString TarnwickBridge::modalMessage() const {
    if (!flow_.pending()) return shownHomeLines(result().message(), quoted_);
    return sizesKeptWhole(
        shownLines(tarnwick::modalMessage(*flow_.pending()), quotedValues(*flow_.pending())));
}

QString TarnwickBridge::actionTitle() const {
    return flow_.pending() ? plainText(tarnwick::actionTitle(*flow_.pending())) : QString();
}

QString TarnwickBridge::confirmationCode() const { return plainText(flow_.code()); }

QString TarnwickBridge::confirmationCodeAccessibleName() const {
    return plainText(confirmationCodeAccessibilityLabel(flow_.code()));
}

QString TarnwickBridge::confirmationInput() const { return plainText(flow_.input().text()); }

QString TarnwickBridge::shieldStateText() const {
    return preserveCredentials()
               ? QString::fromUtf8("ON \u00B7 retains recognized credentials and uncertain data for review.")
               : QString::fromUtf8(
                     "OFF \u00B7 selected targets, including nested credentials, may be removed.");
}

int TarnwickBridge::selectedCount() const {
    const auto& apps = controller_->apps();
    auto selected = [](const AppInfo& app) { return app.isDetected && app.isSelected; };
    return static_cast<int>(std::count_if(apps.begin(), apps.end(), selected));
}

QString TarnwickBridge::dockerStatusMessage() const { return shownText(controller_->dockerStatusMessage()); }

bool TarnwickBridge::modelsShareBlobs() const {
    const auto& models = controller_->localModels();
    return std::any_of(models.begin(), models.end(),
                       [](const LocalModel& model) { return model.ownSizeBytes.has_value(); });
}

QString TarnwickBridge::dockerImageWarning() const {
    return shownText(controller_->dockerImageWarning().value_or(""));
}

QString TarnwickBridge::resultStatusLabel() const { return plainText(statusLabel(result().outcome)); }

QString TarnwickBridge::resultOutcome() const { return plainText(std::string(code(result().outcome))); }

QString TarnwickBridge::resultSymbol() const {
    switch (result().outcome) {
        case ResultOutcome::complete: return "checkmark.circle.fill";
        case ResultOutcome::dataRemaining: return "exclamationmark.circle";
        case ResultOutcome::errors: return "xmark.circle";
        case ResultOutcome::cancelled: return "stop.fill";
        case ResultOutcome::unknown: break;
    }
    return "questionmark.circle";
}

QString TarnwickBridge::resultRetainedSummary() const {
    auto summary = remainingSummary(result().outcome, static_cast<int>(result().retainedPaths.size()));
    return plainText(summary.value_or(""));
}

QString TarnwickBridge::resultErrorText() const {
    const auto& errors = result().errors;
    return errors.empty() ? QString() : shownHomeLines(joinStrings(errors, "\n"), quoted_);
}

QString TarnwickBridge::resultSummary() const { return shownHomeLines(result().summaryWithTrash(), quoted_); }

const ResultAlert& TarnwickBridge::result() const {
    static const ResultAlert none;
    return controller_->resultAlert() ? *controller_->resultAlert() : none;
}

void TarnwickBridge::selectTab(const QString& tab) {
    if (modalOpen() || tab == tabs_.selected()) return;
    tabs_.select(tab);
    // A search narrows the tab it was typed on.
    search_.clear();
    showApps();
    showModels();
    showDocker();
    if (tab == QLatin1String("trash")) refreshTrash();
    emit tabChanged();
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

QString TarnwickBridge::planTotal() const {
    const auto& pending = flow_.pending();
    if (!pending || !pending->plan) return {};
    return QString::fromStdString(planTotalText(*pending->plan));
}

QString TarnwickBridge::planNotes() const {
    const auto& pending = flow_.pending();
    if (!pending || !pending->plan) return {};
    // What the run refuses comes first: it decides whether anything happens at all.
    std::vector<std::string> lines;
    for (const auto& refusal : pending->plan->refusals) lines.push_back("Refused: " + refusal);
    // A note the message above already says ("Docker removal is permanent") is not said twice.
    const std::string message = tarnwick::modalMessage(*pending);
    for (const auto& note : pending->plan->notes) {
        if (message.find(note.text) == std::string::npos) lines.push_back(note.text);
    }
    return shownLines(joinStrings(lines, "\n"), quoted_);
}

QString TarnwickBridge::trashStateText() const {
    return moveToTrash() ? QStringLiteral("ON \u00b7 Restore can undo")
                         : QStringLiteral("OFF \u00b7 deleted for good");
}

void TarnwickBridge::setMoveToTrash(bool moveToTrash) {
    if (isBusy() || modalOpen()) return;
    QSettings().setValue(kMoveToTrashKey, moveToTrash);
    controller_->setMoveToTrash(moveToTrash);
}

void TarnwickBridge::restoreFromTrash() {
    if (!canRestore()) return;
    int operation = controller_->restorableOperation();
    controller_->dismissResultAlert();
    controller_->restoreFromTrash(std::to_string(operation));
}

void TarnwickBridge::present(PendingConfirmation pending) {
    if (modalOpen() || controller_->isBusy()) return;
    // Planned on the worker; the code is shown for that plan once it is there.
    controller_->planConfirmation(std::move(pending),
                                  [self = QPointer<TarnwickBridge>(this)](PendingConfirmation planned) {
                                      if (self) self->show(std::move(planned));
                                  });
}

void TarnwickBridge::show(PendingConfirmation planned) {
    if (!flow_.present(std::move(planned), controller_->resultAlert().has_value(), controller_->isBusy()))
        return;
    plan_.update(flow_.pending()->plan, quoted_);
    emit modalChanged();
    emit confirmationChanged();
}

void TarnwickBridge::requestUninstallSelected() {
    std::vector<AppInfo> selected;
    for (const auto& app : controller_->apps()) {
        if (app.isDetected && app.isSelected) selected.push_back(app);
    }
    if (selected.empty()) return;
    present(controller_->uninstallConfirmation(selected, controller_->preserveCredentials(),
                                               controller_->moveToTrash()));
}

void TarnwickBridge::requestDeleteModel(int row) {
    const auto& list = controller_->localModels();
    // No code is asked for a model that cannot go from here.
    if (row >= 0 && row < static_cast<int>(list.size()) && list[static_cast<size_t>(row)].canDelete)
        present(controller_->modelConfirmation(list[static_cast<size_t>(row)], controller_->moveToTrash()));
}

QString TarnwickBridge::reclaimTotal() const {
    return plainText(formatByteCount(controller_->reclaimable().totalBytes()) + " in all");
}

void TarnwickBridge::requestReclaim(const QString& kind) {
    std::vector<ReclaimKind> kinds;
    if (!kind.isEmpty()) {
        auto named = reclaimKindNamed(kind.toStdString());
        if (!named) return;
        kinds.push_back(*named);
    }
    PendingConfirmation pending = controller_->reclaimConfirmation(kinds, controller_->moveToTrash());
    // No code is asked for nothing.
    if (!std::get<PendingConfirmation::Reclaim>(pending.action).findings.empty()) present(std::move(pending));
}

void TarnwickBridge::setPruneDays(int days) {
    prune_.setDays(days);
    emit pruneChanged();
}

void TarnwickBridge::setPruneBudget(const QString& budget) {
    prune_.setBudget(budget);
    emit pruneChanged();
}

void TarnwickBridge::setPruneStore(const QString& code, bool included) {
    prune_.setStore(code, included);
    emit pruneChanged();
}

void TarnwickBridge::requestPrune() {
    if (modalOpen() || controller_->isBusy()) return;
    // A pins file that cannot be read removes nothing, as on the command line.
    auto pins = readPins(pinsFilePath());
    if (auto* error = std::get_if<std::string>(&pins)) {
        prune_.setNotice(shownText(*error + "; nothing was removed."));
        emit pruneChanged();
        return;
    }
    auto policy = prune_.policy(std::get<PinsFile>(pins).patterns);
    if (!policy) return;
    PendingConfirmation pending = controller_->pruneConfirmation(*policy, controller_->moveToTrash());
    // No code is asked for nothing.
    if (std::get<PendingConfirmation::Prune>(pending.action).selection.empty()) {
        prune_.setNotice(QStringLiteral("Nothing to free: the policy chooses nothing."));
        emit pruneChanged();
        return;
    }
    present(std::move(pending));
}

void TarnwickBridge::requestDeleteContainer(int row) {
    const auto& list = controller_->containers();
    if (row >= 0 && row < static_cast<int>(list.size())) {
        present({PendingConfirmation::Container{list[static_cast<size_t>(row)], controller_->moveToTrash()}});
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
    present({PendingConfirmation::Image{list[static_cast<size_t>(row)], controller_->moveToTrash()}});
}

void TarnwickBridge::requestSelfUninstall() { present({PendingConfirmation::SelfUninstall{}}); }

void TarnwickBridge::clearConsole() {
    if (modalOpen()) return;
    controller_->clearLogs();
}

void TarnwickBridge::dismissModal() {
    bool wasPending = flow_.pending().has_value();
    flow_.dismiss();
    plan_.update(std::nullopt, quoted_);
    // Dismissing the result publishes its own change.
    if (controller_->resultAlert().has_value()) controller_->dismissResultAlert();
    if (!wasPending) return;
    emit modalChanged();
    emit confirmationChanged();
}

void TarnwickBridge::confirm() {
    auto action = flow_.confirm();
    if (!action) return;
    plan_.update(std::nullopt, quoted_);
    quote(quotedValues(*action));
    if (controller_->resultAlert().has_value()) controller_->dismissResultAlert();
    emit modalChanged();
    emit confirmationChanged();
    controller_->perform(*action);
}

void TarnwickBridge::typeCode(const QString& typed) {
    if (!flow_.pending()) return;
    QByteArray bytes = typed.toUtf8();
    if (flow_.input().type(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))) {
        emit confirmationChanged();
    }
}

void TarnwickBridge::deleteCodeBackward() {
    if (flow_.pending() && flow_.input().deleteBackward()) emit confirmationChanged();
}

void TarnwickBridge::deleteCodeForward() {
    if (flow_.pending() && flow_.input().deleteForward()) emit confirmationChanged();
}

void TarnwickBridge::moveCodeCursor(int step, bool extendSelection) {
    if (!flow_.pending()) return;
    step < 0 ? flow_.input().moveLeft(extendSelection) : flow_.input().moveRight(extendSelection);
    emit confirmationChanged();
}

void TarnwickBridge::moveCodeCursorToEdge(bool toEnd, bool extendSelection) {
    if (!flow_.pending()) return;
    toEnd ? flow_.input().moveToEnd(extendSelection) : flow_.input().moveToStart(extendSelection);
    emit confirmationChanged();
}

void TarnwickBridge::placeCodeCursor(int position, bool extendSelection) {
    if (!flow_.pending()) return;
    flow_.input().placeCaret(static_cast<size_t>(std::max(position, 0)), extendSelection);
    emit confirmationChanged();
}

void TarnwickBridge::selectAllCode() {
    if (!flow_.pending()) return;
    flow_.input().selectAll();
    emit confirmationChanged();
}

}  // namespace tarnwick
