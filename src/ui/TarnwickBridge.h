#pragma once

#include <qqmlintegration.h>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "confirmation/ConfirmationFlow.h"
#include "controller/UninstallerViewModel.h"
#include "ui/AppListModel.h"
#include "ui/ConsoleListModel.h"
#include "ui/ContainerListModel.h"
#include "ui/DockerImageListModel.h"
#include "ui/LocalModelListModel.h"
#include "ui/PlanListModel.h"
#include "ui/PruneSheet.h"
#include "ui/ReclaimListModel.h"
#include "ui/ShownOrder.h"
#include "ui/SpaceBreakdown.h"
#include "ui/TabListModel.h"
#include "ui/TrashListModel.h"

namespace tarnwick {

/// What QML sees of the controller: its published state as properties, the tabs, the four lists
/// and the console as list models, the confirmation flow, and every user action. All texts,
/// counts and enabled rules are decided here, not in QML. Each group of properties has its own
/// change signal, so a change re-evaluates only the bindings that read its group; the list
/// models tell their own changes. Names, paths and messages are shown escaped.
class TarnwickBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application creates the bridge")

    Q_PROPERTY(tarnwick::TabListModel* tabs READ tabs CONSTANT)
    Q_PROPERTY(QString selectedTab READ selectedTab NOTIFY tabChanged)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY tabChanged)
    Q_PROPERTY(QString headerSubtitle READ headerSubtitle NOTIFY tabChanged)

    Q_PROPERTY(bool isBusy READ isBusy NOTIFY busyChanged)
    Q_PROPERTY(bool canSelfUninstall READ canSelfUninstall CONSTANT)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY busyChanged)
    Q_PROPERTY(bool showsCancel READ showsCancel NOTIFY busyChanged)
    Q_PROPERTY(bool cancelEnabled READ cancelEnabled NOTIFY busyChanged)
    Q_PROPERTY(QString cancelText READ cancelText NOTIFY busyChanged)
    Q_PROPERTY(bool showsBusyPanel READ showsBusyPanel NOTIFY busyChanged)
    Q_PROPERTY(QString operationDescription READ operationDescription NOTIFY busyChanged)

    Q_PROPERTY(bool modalOpen READ modalOpen NOTIFY modalChanged)
    Q_PROPERTY(QString modalTitle READ modalTitle NOTIFY modalChanged)
    Q_PROPERTY(QString modalMessage READ modalMessage NOTIFY modalChanged)

    Q_PROPERTY(bool confirmationOpen READ confirmationOpen NOTIFY confirmationChanged)
    Q_PROPERTY(QString actionTitle READ actionTitle NOTIFY confirmationChanged)
    Q_PROPERTY(QString confirmationCode READ confirmationCode NOTIFY confirmationChanged)
    Q_PROPERTY(
        QString confirmationCodeAccessibleName READ confirmationCodeAccessibleName NOTIFY confirmationChanged)
    Q_PROPERTY(QString confirmationInput READ confirmationInput NOTIFY confirmationChanged)
    Q_PROPERTY(int confirmationCursor READ confirmationCursor NOTIFY confirmationChanged)
    Q_PROPERTY(int confirmationSelectionStart READ confirmationSelectionStart NOTIFY confirmationChanged)
    Q_PROPERTY(int confirmationSelectionEnd READ confirmationSelectionEnd NOTIFY confirmationChanged)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY confirmationChanged)
    Q_PROPERTY(QString codeMismatch READ codeMismatch NOTIFY confirmationChanged)

    Q_PROPERTY(bool preserveCredentials READ preserveCredentials NOTIFY shieldChanged)
    Q_PROPERTY(QString shieldStateText READ shieldStateText NOTIFY shieldChanged)
    Q_PROPERTY(bool moveToTrash READ moveToTrash NOTIFY trashChanged)
    Q_PROPERTY(QString trashStateText READ trashStateText NOTIFY trashChanged)
    Q_PROPERTY(bool canRestore READ canRestore NOTIFY resultChanged)

    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY appsChanged)
    Q_PROPERTY(QString selectionText READ selectionText NOTIFY appsChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY listsChanged)
    Q_PROPERTY(QString sortOrder READ sortOrder NOTIFY listsChanged)
    Q_PROPERTY(QString tabTotal READ tabTotal NOTIFY listsChanged)
    Q_PROPERTY(QVariantList spaceParts READ spaceParts NOTIFY spaceChanged)
    Q_PROPERTY(QString spaceTotal READ spaceTotal NOTIFY spaceChanged)
    Q_PROPERTY(bool searchable READ searchable NOTIFY tabChanged)
    Q_PROPERTY(tarnwick::TrashListModel* trash READ trash CONSTANT)
    Q_PROPERTY(QString trashProblems READ trashProblems NOTIFY trashListChanged)
    Q_PROPERTY(bool canUninstallSelected READ canUninstallSelected NOTIFY appsChanged)

    Q_PROPERTY(bool isDockerInstalled READ isDockerInstalled NOTIFY dockerChanged)
    Q_PROPERTY(bool dockerDaemonRunning READ dockerDaemonRunning NOTIFY dockerChanged)
    Q_PROPERTY(QString dockerStatusMessage READ dockerStatusMessage NOTIFY dockerChanged)
    Q_PROPERTY(QString dockerImageWarning READ dockerImageWarning NOTIFY dockerChanged)

    Q_PROPERTY(QString resultStatusLabel READ resultStatusLabel NOTIFY resultChanged)
    Q_PROPERTY(QString resultOutcome READ resultOutcome NOTIFY resultChanged)
    Q_PROPERTY(QString resultSymbol READ resultSymbol NOTIFY resultChanged)
    Q_PROPERTY(QString resultRetainedSummary READ resultRetainedSummary NOTIFY resultChanged)
    Q_PROPERTY(QString resultErrorText READ resultErrorText NOTIFY resultChanged)
    Q_PROPERTY(QString resultSummary READ resultSummary NOTIFY resultChanged)
    Q_PROPERTY(bool resultScrolls READ resultScrolls NOTIFY resultChanged)

    Q_PROPERTY(bool modelsShareBlobs READ modelsShareBlobs NOTIFY modelsChanged)
    Q_PROPERTY(tarnwick::AppListModel* apps READ apps CONSTANT)
    Q_PROPERTY(tarnwick::LocalModelListModel* models READ models CONSTANT)
    Q_PROPERTY(tarnwick::ContainerListModel* containers READ containers CONSTANT)
    Q_PROPERTY(tarnwick::DockerImageListModel* images READ images CONSTANT)
    Q_PROPERTY(tarnwick::ConsoleListModel* logs READ logs CONSTANT)
    Q_PROPERTY(tarnwick::PlanListModel* plan READ plan CONSTANT)
    Q_PROPERTY(QString planTotal READ planTotal NOTIFY confirmationChanged)
    Q_PROPERTY(QString planNotes READ planNotes NOTIFY confirmationChanged)
    Q_PROPERTY(tarnwick::ReclaimListModel* reclaim READ reclaim CONSTANT)
    Q_PROPERTY(QString reclaimTotal READ reclaimTotal NOTIFY reclaimChanged)
    Q_PROPERTY(int pruneDays READ pruneDays NOTIFY pruneChanged)
    Q_PROPERTY(QString pruneBudget READ pruneBudget NOTIFY pruneChanged)
    Q_PROPERTY(QStringList pruneStoreCodes READ pruneStoreCodes CONSTANT)
    Q_PROPERTY(QStringList pruneStores READ pruneStores NOTIFY pruneChanged)
    Q_PROPERTY(QString pruneProblem READ pruneProblem NOTIFY pruneChanged)

public:
    TarnwickBridge(std::shared_ptr<UninstallerViewModel> controller, QObject* parent = nullptr,
                   ConfirmationFlow::CodeSource codes = ConfirmationFlow::defaultCodes());

    [[nodiscard]] UninstallerViewModel& controller() { return *controller_; }

    [[nodiscard]] TabListModel* tabs() { return &tabs_; }
    [[nodiscard]] QString selectedTab() const { return tabs_.selected(); }
    [[nodiscard]] QString headerTitle() const { return tabs_.headerTitle(); }
    [[nodiscard]] QString headerSubtitle() const { return tabs_.headerSubtitle(); }

    [[nodiscard]] bool isBusy() const { return controller_->isBusy(); }

    [[nodiscard]] bool canSelfUninstall() const { return controller_->canSelfUninstall(); }
    [[nodiscard]] bool isScanning() const { return controller_->isScanning(); }
    [[nodiscard]] bool showsCancel() const {
        return controller_->isBusy() && (controller_->canCancelOperation() || controller_->isCancelling());
    }
    /// Cancel is asked once: it turns into "Cancelling…" until the operation stops.
    [[nodiscard]] bool cancelEnabled() const { return showsCancel() && !controller_->isCancelling(); }
    [[nodiscard]] QString cancelText() const;
    [[nodiscard]] bool showsBusyPanel() const { return controller_->isBusy() && !controller_->isScanning(); }
    [[nodiscard]] QString operationDescription() const;

    /// A confirmation is pending or a result is shown: the rest of the window is inert.
    [[nodiscard]] bool modalOpen() const {
        return flow_.pending().has_value() || controller_->resultAlert().has_value();
    }
    /// The open modal's texts: the pending confirmation's, else the result's.
    [[nodiscard]] QString modalTitle() const;
    [[nodiscard]] QString modalMessage() const;

    [[nodiscard]] bool confirmationOpen() const { return flow_.pending().has_value(); }
    [[nodiscard]] QString actionTitle() const;
    [[nodiscard]] QString confirmationCode() const;
    [[nodiscard]] QString confirmationCodeAccessibleName() const;
    [[nodiscard]] QString confirmationInput() const;
    [[nodiscard]] int confirmationCursor() const { return static_cast<int>(flow_.input().cursor()); }
    [[nodiscard]] int confirmationSelectionStart() const {
        return static_cast<int>(flow_.input().selectionStart());
    }
    [[nodiscard]] int confirmationSelectionEnd() const {
        return static_cast<int>(flow_.input().selectionEnd());
    }
    [[nodiscard]] bool canConfirm() const { return flow_.canConfirm(); }
    /// "The code does not match" once a code of full length is typed that is not the one shown.
    [[nodiscard]] QString codeMismatch() const;

    [[nodiscard]] bool preserveCredentials() const { return controller_->preserveCredentials(); }
    [[nodiscard]] QString shieldStateText() const;
    /// The "Move to Trash" switch, remembered in the settings.
    [[nodiscard]] bool moveToTrash() const { return controller_->moveToTrash(); }
    [[nodiscard]] QString trashStateText() const;
    /// The shown result is of a Trash operation that Restore can undo.
    [[nodiscard]] bool canRestore() const {
        return controller_->resultAlert().has_value() && controller_->restorableOperation() > 0 && !isBusy();
    }

    /// How many applications are detected and selected.
    [[nodiscard]] int selectedCount() const;
    /// "2 selected · 1.4 GB": the count and what the selected applications take.
    [[nodiscard]] QString selectionText() const;
    /// What the visible tab's lists are narrowed to (by name) and ordered by ("listed", "size", "used",
    /// "name").
    [[nodiscard]] QString searchText() const { return search_; }
    [[nodiscard]] QString sortOrder() const;
    /// The visible tab's rows shown and what they take together.
    [[nodiscard]] QString tabTotal() const;
    /// The space the scan found, split by kind (whole lists, not narrowed by the search).
    [[nodiscard]] SpaceBreakdown spaceBreakdown() const;
    /// The bar's parts, in order: title, tab, sizeText, share (of the total, 0 to 1), accessibleName.
    [[nodiscard]] QVariantList spaceParts() const;
    /// "12.3 GB found".
    [[nodiscard]] QString spaceTotal() const;
    /// The visible tab has lists a search narrows.
    [[nodiscard]] bool searchable() const;
    /// Tarnwick's operations in the Trash, newest first, and why any record could not be read.
    [[nodiscard]] TrashListModel* trash() { return &trash_; }
    [[nodiscard]] QString trashProblems() const { return trashProblems_; }
    [[nodiscard]] bool canUninstallSelected() const { return selectedCount() > 0 && !isBusy(); }

    /// Some listed model shares blobs with another, so part of its size is not its own.
    [[nodiscard]] bool modelsShareBlobs() const;

    [[nodiscard]] bool isDockerInstalled() const { return controller_->isDockerInstalled(); }
    [[nodiscard]] bool dockerDaemonRunning() const { return controller_->dockerDaemonRunning(); }
    [[nodiscard]] QString dockerStatusMessage() const;
    [[nodiscard]] QString dockerImageWarning() const;

    [[nodiscard]] QString resultStatusLabel() const;
    [[nodiscard]] QString resultOutcome() const;
    [[nodiscard]] QString resultSymbol() const;
    [[nodiscard]] QString resultRetainedSummary() const;
    [[nodiscard]] QString resultErrorText() const;
    [[nodiscard]] QString resultSummary() const;
    [[nodiscard]] bool resultScrolls() const { return !result().retainedPaths.empty(); }

    [[nodiscard]] AppListModel* apps() { return &apps_; }
    [[nodiscard]] LocalModelListModel* models() { return &models_; }
    [[nodiscard]] ContainerListModel* containers() { return &containers_; }
    [[nodiscard]] DockerImageListModel* images() { return &images_; }
    [[nodiscard]] ConsoleListModel* logs() { return &logs_; }
    /// The pending confirmation's plan, its totals and its notes (one a line).
    [[nodiscard]] PlanListModel* plan() { return &plan_; }
    [[nodiscard]] QString planTotal() const;
    [[nodiscard]] QString planNotes() const;
    [[nodiscard]] ReclaimListModel* reclaim() { return &reclaim_; }
    /// "1.2 GB in all": every kind's findings together, beside the section's heading.
    [[nodiscard]] QString reclaimTotal() const;
    [[nodiscard]] int pruneDays() const { return prune_.days(); }
    [[nodiscard]] QString pruneBudget() const { return prune_.budget(); }
    [[nodiscard]] static QStringList pruneStoreCodes() { return PruneSheet::storeCodes(); }
    [[nodiscard]] QStringList pruneStores() const { return prune_.stores(); }
    [[nodiscard]] QString pruneProblem() const { return prune_.problem(); }

    // Actions; each does nothing where the window would not offer it.
    Q_INVOKABLE void selectTab(const QString& tab);
    Q_INVOKABLE void scan();
    Q_INVOKABLE void cancelOperation();
    Q_INVOKABLE void toggleApp(int row);
    /// Selects every application shown that can be.
    Q_INVOKABLE void selectAllApps();
    Q_INVOKABLE void setSearchText(const QString& text);
    Q_INVOKABLE void setSortOrder(const QString& order);
    /// Reads Tarnwick's Trash journal again.
    Q_INVOKABLE void refreshTrash();
    /// Moves back what the Trash operation `number` moved.
    Q_INVOKABLE void restoreTrashOperation(int number);
    /// Asks to delete Tarnwick's entries in the Trash for good, through the typed code.
    Q_INVOKABLE void requestEmptyTrash();
    /// Puts `text` on the clipboard ("Copy path").
    Q_INVOKABLE void copyText(const QString& text);
    /// Shows the model of `row` in the desktop's file manager.
    Q_INVOKABLE void showInFiles(int row);
    /// What "Show in Files" calls with a path (tests replace the desktop's file manager).
    void setFileManager(std::function<void(const std::string&)> show) { fileManager_ = std::move(show); }
    Q_INVOKABLE void setPreserveCredentials(bool preserve);
    Q_INVOKABLE void setMoveToTrash(bool moveToTrash);
    /// Closes the result and moves back what its Trash operation moved.
    Q_INVOKABLE void restoreFromTrash();
    Q_INVOKABLE void requestUninstallSelected();
    Q_INVOKABLE void requestDeleteModel(int row);
    Q_INVOKABLE void requestDeleteContainer(int row);
    Q_INVOKABLE void stopContainer(int row);
    Q_INVOKABLE void requestRemoveImage(int row);
    Q_INVOKABLE void requestSelfUninstall();
    /// Asks to clean the last scan's findings of `kind` (a row's kind word; every kind when empty).
    Q_INVOKABLE void requestReclaim(const QString& kind);
    // The "Free up space" sheet: its values are remembered; the request plans and shows the code.
    Q_INVOKABLE void setPruneDays(int days);
    Q_INVOKABLE void setPruneBudget(const QString& budget);
    Q_INVOKABLE void setPruneStore(const QString& code, bool included);
    Q_INVOKABLE void requestPrune();
    Q_INVOKABLE void clearConsole();
    Q_INVOKABLE void dismissModal();
    Q_INVOKABLE void confirm();
    // The code field: one typed character at a time, never bulk text.
    Q_INVOKABLE void typeCode(const QString& typed);
    Q_INVOKABLE void deleteCodeBackward();
    Q_INVOKABLE void deleteCodeForward();
    Q_INVOKABLE void moveCodeCursor(int step, bool extendSelection);
    /// Home (`toEnd` false) and End.
    Q_INVOKABLE void moveCodeCursorToEdge(bool toEnd, bool extendSelection);
    /// A click or drag at the gap `position` digits from the start.
    Q_INVOKABLE void placeCodeCursor(int position, bool extendSelection);
    Q_INVOKABLE void selectAllCode();

signals:
    /// The visible tab and its header.
    void tabChanged();
    /// Whether and what an operation runs.
    void busyChanged();
    /// Which modal is open, and its title and message.
    void modalChanged();
    /// The pending confirmation's code, input and action.
    void confirmationChanged();
    /// The Safety Shield switch.
    void shieldChanged();
    /// The Move to Trash switch.
    void trashChanged();
    /// What the model stores hold that nothing uses.
    void reclaimChanged();
    void pruneChanged();
    /// The selection of applications, and whether it can be uninstalled now.
    void appsChanged();
    /// The models list's note.
    void modelsChanged();
    /// The Docker client, daemon and status texts.
    void dockerChanged();
    /// The published result.
    void resultChanged();
    /// The search, the order and the totals of the visible tab.
    void listsChanged();
    /// Tarnwick's operations in the Trash.
    void trashListChanged();
    /// What the space bar shows.
    void spaceChanged();

private:
    /// The published result, or an empty one when there is none.
    [[nodiscard]] const ResultAlert& result() const;
    void published(Published which);
    /// Plans `pending`, then shows it with its plan.
    void present(PendingConfirmation pending);
    /// Opens the confirmation of a planned action, with a new code.
    void show(PendingConfirmation planned);
    /// Keeps `values` among the names shown escaped whole in texts of several lines; the console
    /// is shown again when that adds one.
    void quote(std::vector<std::string> values);
    /// Shows the lists narrowed by the search, in the chosen order.
    void showApps();
    void showModels();
    void showDocker();
    [[nodiscard]] std::vector<int> order(const std::vector<OrderedRow>& rows) const;

    std::shared_ptr<UninstallerViewModel> controller_;
    ConfirmationFlow flow_;
    PruneSheet prune_;
    /// Every name with a line feed the window has shown or acted on; a result may still quote one
    /// after its item left the lists.
    std::vector<std::string> quoted_;
    TabListModel tabs_;
    AppListModel apps_;
    LocalModelListModel models_;
    PlanListModel plan_;
    ContainerListModel containers_;
    DockerImageListModel images_;
    ConsoleListModel logs_;
    ReclaimListModel reclaim_;
    TrashListModel trash_;
    QString trashProblems_;
    std::int64_t trashBytes_ = 0;
    QString search_;
    RowSort sort_ = RowSort::listed;
    std::function<void(const std::string&)> fileManager_;
};

}  // namespace tarnwick
