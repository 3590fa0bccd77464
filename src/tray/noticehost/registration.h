#pragma once

#include <optional>

/// The switches RegServer, UnregServer, RegServerPerUser and UnregServerPerUser, after "-" or "/" and in any case;
/// the first one that is recognised counts. Registering writes the file by which the session bus starts NoticeHost
/// on demand, for all users or for this one; unregistering removes it. Gives the exit code, or nothing when the
/// command line asks to serve.
std::optional<int> registration_command(int argc, char** argv);
