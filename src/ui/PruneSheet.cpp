#include "ui/PruneSheet.h"

#include <QSettings>

#include "platform/QuantityText.h"

namespace tarnwick {

namespace {

const QString kDaysKey = QStringLiteral("prune/days");
const QString kBudgetKey = QStringLiteral("prune/budget");
const QString kStoresKey = QStringLiteral("prune/stores");
constexpr int kMaximumDays = 36500;

}  // namespace

PruneSheet::PruneSheet() {
    QSettings settings;
    days_ = std::clamp(settings.value(kDaysKey, 0).toInt(), 0, kMaximumDays);
    budget_ = settings.value(kBudgetKey).toString();
    // Only codes of stores there are: the settings are input too.
    const QStringList known = storeCodes();
    for (const auto& code : settings.value(kStoresKey).toStringList()) {
        if (known.contains(code) && !stores_.contains(code)) stores_.push_back(code);
    }
}

QStringList PruneSheet::storeCodes() {
    QStringList codes;
    for (const auto& code : tarnwick::storeCodes()) codes.push_back(QString::fromStdString(code));
    return codes;
}

void PruneSheet::setDays(int days) {
    days_ = std::clamp(days, 0, kMaximumDays);
    notice_.clear();
    QSettings().setValue(kDaysKey, days_);
}

void PruneSheet::setBudget(const QString& budget) {
    budget_ = budget.trimmed();
    notice_.clear();
    QSettings().setValue(kBudgetKey, budget_);
}

void PruneSheet::setStore(const QString& code, bool included) {
    if (!storeCodes().contains(code)) return;
    stores_.removeAll(code);
    if (included) stores_.push_back(code);
    notice_.clear();
    QSettings().setValue(kStoresKey, stores_);
}

QString PruneSheet::fault() const {
    if (days_ <= 0 && budget_.isEmpty()) return QStringLiteral("Set a number of days, a budget or both.");
    if (!budget_.isEmpty() && !parseByteSize(budget_.toStdString()))
        return QStringLiteral("The budget is a size such as 100GB or 500MiB.");
    return {};
}

QString PruneSheet::problem() const {
    QString found = fault();
    return found.isEmpty() ? notice_ : found;
}

std::optional<PrunePolicy> PruneSheet::policy(const std::vector<std::string>& pins) const {
    if (!fault().isEmpty()) return std::nullopt;
    PrunePolicy policy;
    if (days_ > 0) policy.unusedForSeconds = static_cast<int64_t>(days_) * 86400;
    if (!budget_.isEmpty()) policy.keepUnderBytes = parseByteSize(budget_.toStdString());
    for (const auto& code : stores_) policy.stores.push_back(code.toStdString());
    policy.pins = pins;
    return policy;
}

}  // namespace tarnwick
