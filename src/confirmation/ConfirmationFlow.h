#pragma once

#include <functional>
#include <optional>
#include <string>

#include "confirmation/CodeEntry.h"
#include "confirmation/PendingConfirmation.h"

namespace tarnwick {

/// The view-side state of a destructive action's confirmation: what is pending, the code on
/// display (never the same twice in a row), and what has been typed.
class ConfirmationFlow {
public:
    using CodeSource = std::function<std::string()>;

    explicit ConfirmationFlow(CodeSource codes = defaultCodes());

    [[nodiscard]] static CodeSource defaultCodes();

    /// Opens the confirmation unless one is open, a result is shown or an operation runs.
    bool present(PendingConfirmation pending, bool resultShown, bool busy);
    /// Closes the confirmation; `lastCode` stays.
    void dismiss();
    /// The typed code matches the code on display.
    [[nodiscard]] bool canConfirm() const;
    /// With a matching code: closes and hands back the action to run; otherwise nothing.
    [[nodiscard]] std::optional<PendingConfirmation> confirm();

    [[nodiscard]] const std::optional<PendingConfirmation>& pending() const { return pending_; }
    [[nodiscard]] const std::string& code() const { return code_; }
    [[nodiscard]] const std::string& lastCode() const { return lastCode_; }
    [[nodiscard]] CodeEntry& input() { return input_; }
    [[nodiscard]] const CodeEntry& input() const { return input_; }

private:
    CodeSource codes_;
    std::optional<PendingConfirmation> pending_;
    std::string code_;
    std::string lastCode_;
    CodeEntry input_;
};

}  // namespace tarnwick
