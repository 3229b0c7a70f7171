#include "confirmation/ConfirmationCopy.h"

#include "platform/Text.h"

namespace tarnwick {

std::string ConfirmationCopy::applications(const std::vector<std::string>& names, bool preserveCredentials) {
    std::string joined = joinStrings(names, ", ");
    if (preserveCredentials) {
        return "Selected: " + joined +
               ". Known app runtimes will be removed. Recognized credentials and uncertain files in selected "
               "data "
               "trees will be left for review; residual data may remain.";
    }
    return "Selected: " + joined +
           ". Files inside the selected uninstall targets, including recognized nested credentials, will be "
           "permanently removed.";
}

}  // namespace tarnwick
