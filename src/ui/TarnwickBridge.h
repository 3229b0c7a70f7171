#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <qqmlintegration.h>

#include "confirmation/ConfirmationFlow.h"
#include "controller/UninstallerViewModel.h"
#include "ui/VariantListModel.h"

namespace tarnwick {

/// What QML sees of the controller: its published state as properties (one change signal), the
/// four lists and the console as list models, the confirmation flow, and every user action. All
/// texts, counts and enabled rules are decided here, not in QML.
class TarnwickBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application creates the bridge")

    Q_PROPERTY(QString selectedTab READ selectedTab NOTIFY changed)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY changed)
    Q_PROPERTY(QString headerSubtitle READ headerSubtitle NOTIFY changed)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY changed)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY changed)
    Q_PROPERTY(bool showsCancel READ showsCancel NOTIFY changed)
    Q_PROPERTY(bool showsBusyPanel READ showsBusyPanel NOTIFY changed)
    Q_PROPERTY(QString operationDescription READ operationDescription NOTIFY changed)
    Q_PROPERTY(bool modalOpen READ modalOpen NOTIFY changed)
    Q_PROPERTY(bool confirmationOpen READ confirmationOpen NOTIFY changed)
    Q_PROPERTY(bool preserveCredentials READ preserveCredentials NOTIFY changed)
    Q_PROPERTY(QString shieldStateText READ shieldStateText NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(bool canUninstallSelected READ canUninstallSelected NOTIFY changed)
    Q_PROPERTY(bool isDockerInstalled READ isDockerInstalled NOTIFY changed)
    Q_PROPERTY(bool dockerDaemonRunning READ dockerDaemonRunning NOTIFY changed)
    Q_PROPERTY(QString dockerStatusMessage READ dockerStatusMessage NOTIFY changed)
    Q_PROPERTY(QString dockerImageWarning READ dockerImageWarning NOTIFY changed)
    Q_PROPERTY(QString modalTitle READ modalTitle NOTIFY changed)
    Q_PROPERTY(QString modalMessage READ modalMessage NOTIFY changed)
    Q_PROPERTY(QString actionTitle READ actionTitle NOTIFY changed)
    Q_PROPERTY(QString confirmationCode READ confirmationCode NOTIFY changed)
    Q_PROPERTY(QString confirmationCodeAccessibleName READ confirmationCodeAccessibleName NOTIFY changed)
    Q_PROPERTY(QString confirmationInput READ confirmationInput NOTIFY changed)
    Q_PROPERTY(int confirmationCursor READ confirmationCursor NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
    Q_PROPERTY(QString resultStatusLabel READ resultStatusLabel NOTIFY changed)
    Q_PROPERTY(QString resultOutcome READ resultOutcome NOTIFY changed)
    Q_PROPERTY(QString resultSymbol READ resultSymbol NOTIFY changed)
    Q_PROPERTY(QString resultRetainedSummary READ resultRetainedSummary NOTIFY changed)
    Q_PROPERTY(QString resultErrorText READ resultErrorText NOTIFY changed)
    Q_PROPERTY(QString resultSummary READ resultSummary NOTIFY changed)
    Q_PROPERTY(bool resultScrolls READ resultScrolls NOTIFY changed)
    Q_PROPERTY(tarnwick::VariantListModel* apps READ apps CONSTANT)
    Q_PROPERTY(tarnwick::VariantListModel* models READ models CONSTANT)
    Q_PROPERTY(tarnwick::VariantListModel* containers READ containers CONSTANT)
    Q_PROPERTY(tarnwick::VariantListModel* images READ images CONSTANT)
    Q_PROPERTY(tarnwick::VariantListModel* logs READ logs CONSTANT)

public:
    TarnwickBridge(std::shared_ptr<UninstallerViewModel> controller, QObject* parent = nullptr,
                   ConfirmationFlow::CodeSource codes = ConfirmationFlow::defaultCodes());

    [[nodiscard]] UninstallerViewModel& controller() { return *controller_; }

    QString selectedTab() const { return selectedTab_; }
    QString headerTitle() const;
    QString headerSubtitle() const;
    bool isBusy() const { return controller_->isBusy(); }
    bool isScanning() const { return controller_->isScanning(); }
    bool showsCancel() const { return controller_->isBusy() && controller_->canCancelOperation(); }
    bool showsBusyPanel() const { return controller_->isBusy() && !controller_->isScanning(); }
    QString operationDescription() const { return text(controller_->operationDescription()); }
    bool modalOpen() const { return flow_.pending().has_value() || controller_->showResultAlert(); }
    bool confirmationOpen() const { return flow_.pending().has_value(); }
    bool preserveCredentials() const { return controller_->preserveCredentials(); }
    QString shieldStateText() const;
    int selectedCount() const;
    bool canUninstallSelected() const { return selectedCount() > 0 && !isBusy(); }
    bool isDockerInstalled() const { return controller_->isDockerInstalled(); }
    bool dockerDaemonRunning() const { return controller_->dockerDaemonRunning(); }
    QString dockerStatusMessage() const { return text(controller_->dockerStatusMessage()); }
    QString dockerImageWarning() const { return text(controller_->dockerImageWarning().value_or("")); }
    QString modalTitle() const;
    QString modalMessage() const;
    QString actionTitle() const;
    QString confirmationCode() const { return text(flow_.code()); }
    QString confirmationCodeAccessibleName() const;
    QString confirmationInput() const { return text(flow_.input().text()); }
    int confirmationCursor() const { return static_cast<int>(flow_.input().cursor()); }
    bool canConfirm() const { return flow_.canConfirm(); }
    QString resultStatusLabel() const;
    QString resultOutcome() const;
    QString resultSymbol() const;
    QString resultRetainedSummary() const;
    QString resultErrorText() const;
    QString resultSummary() const;
    bool resultScrolls() const { return controller_->resultAlertRetainedPathCount() >= 1; }
    VariantListModel* apps() { return &apps_; }
    VariantListModel* models() { return &models_; }
    VariantListModel* containers() { return &containers_; }
    VariantListModel* images() { return &images_; }
    VariantListModel* logs() { return &logs_; }

    /// The Material Icons glyph for an interface symbol name.
    Q_INVOKABLE QString glyph(const QString& symbolName) const;

    // Actions; each does nothing where the window would not offer it.
    Q_INVOKABLE void selectTab(const QString& tab);
    Q_INVOKABLE void scan();
    Q_INVOKABLE void cancelOperation();
    Q_INVOKABLE void toggleApp(int row);
    Q_INVOKABLE void setPreserveCredentials(bool preserve);
    Q_INVOKABLE void requestUninstallSelected();
    Q_INVOKABLE void requestDeleteModel(int row);
    Q_INVOKABLE void requestDeleteContainer(int row);
    Q_INVOKABLE void stopContainer(int row);
    Q_INVOKABLE void requestRemoveImage(int row);
    Q_INVOKABLE void requestSelfUninstall();
    Q_INVOKABLE void clearConsole();
    Q_INVOKABLE void dismissModal();
    Q_INVOKABLE void confirm();
    // The code field: one typed character at a time, never bulk text.
    Q_INVOKABLE void typeCode(const QString& typed);
    Q_INVOKABLE void deleteCodeBackward();
    Q_INVOKABLE void deleteCodeForward();
    Q_INVOKABLE void moveCodeCursor(int step, bool extendSelection);

signals:
    void changed();

private:
    static QString text(const std::string& bytes) { return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); }
    void present(PendingConfirmation pending);
    void refreshList(Published which);

    std::shared_ptr<UninstallerViewModel> controller_;
    ConfirmationFlow flow_;
    QString selectedTab_ = QStringLiteral("apps");
    VariantListModel apps_, models_, containers_, images_, logs_;
};

}  // namespace tarnwick
