#include "confirmation/ConfirmationFlow.h"

#include "confirmation/DestructiveConfirmationCode.h"

namespace tarnwick {

ConfirmationFlow::ConfirmationFlow(CodeSource codes) : codes_(std::move(codes)) {}

ConfirmationFlow::CodeSource ConfirmationFlow::defaultCodes() {
    return [] { return DestructiveConfirmationCode::generate(); };
}

bool ConfirmationFlow::present(PendingConfirmation pending, bool resultShown, bool busy) {
    if (pending_ || resultShown || busy) return false;
    input_.setText("");
    do {
        code_ = codes_();
    } while (code_ == lastCode_);
    lastCode_ = code_;
    pending_ = std::move(pending);
    return true;
}

void ConfirmationFlow::dismiss() {
    pending_.reset();
    code_.clear();
    input_.setText("");
}

bool ConfirmationFlow::canConfirm() const {
    return pending_ && DestructiveConfirmationCode::matches(input_.text(), code_);
}

std::optional<PendingConfirmation> ConfirmationFlow::confirm() {
    if (!canConfirm()) return std::nullopt;
    auto action = pending_;
    dismiss();
    return action;
}

}  // namespace tarnwick
