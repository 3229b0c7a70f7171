#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "prune/PrunePolicy.h"

namespace tarnwick {

/// The "Free up space" sheet of the Local Models tab: the days, the budget and the stores it was
/// left with (kept in the settings between runs), what keeps it from starting, and its policy.
class PruneSheet {
public:
    /// Starts from the settings.
    PruneSheet();

    [[nodiscard]] int days() const { return days_; }
    [[nodiscard]] const QString& budget() const { return budget_; }
    /// The stores looked at; empty means every store.
    [[nodiscard]] const QStringList& stores() const { return stores_; }
    /// Every store's code, in the scan's order.
    [[nodiscard]] static QStringList storeCodes();

    /// Each setter keeps the value in the settings and forgets the last notice.
    void setDays(int days);
    void setBudget(const QString& budget);
    void setStore(const QString& code, bool included);

    /// Why the sheet cannot start ("Set a number of days, a budget or both."), or the notice the last
    /// request left (a pins file that cannot be read, nothing to free); empty when it can.
    [[nodiscard]] QString problem() const;
    void setNotice(const QString& notice) { notice_ = notice; }

    /// The policy the sheet gives, with `pins`; none while `problem` names a fault of the sheet.
    [[nodiscard]] std::optional<PrunePolicy> policy(const std::vector<std::string>& pins) const;

private:
    [[nodiscard]] QString fault() const;

    int days_ = 0;
    QString budget_;
    QStringList stores_;
    QString notice_;
};

}  // namespace tarnwick
