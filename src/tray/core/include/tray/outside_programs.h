#pragma once

#include <string_view>

#include "platform/file.h"

/// The programs that the tray starts and ends but does not own.

/// The certificate assistant, which lies beside the tray and is no part of it.
platform::Path key_mate_program();
/// Starts it when it is there. Whether it starts is not reported.
void StartKeyMate();
/// Ends each process of this user whose program is the assistant beside the tray, and no other.
/// Gives how many were told to end.
int EndKeyMate();
/// Ends each process of this user that runs this program file, by its process id.
int end_processes_of(const platform::Path& program);

/// Hands a web address to the user's browser, as one argument of xdg-open. Refuses any other address.
bool open_in_browser(std::string_view address);
