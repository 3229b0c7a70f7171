#pragma once

#include <memory>
#include <string>

#include "process/CommandExecuting.h"

namespace tarnwick {

/// Shows `path` selected in the desktop's file manager through the standard
/// org.freedesktop.FileManager1 ShowItems call on the session bus; where no file manager answers
/// it, opens the folder that holds `path` with `xdg-open` through `runner` (on a thread of its
/// own: the window does not wait). Returns at once.
void showInFileManager(const std::string& path, std::shared_ptr<const CommandExecuting> runner);

}  // namespace tarnwick
