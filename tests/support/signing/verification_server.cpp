/*
 * Starts the local verification server as a child process and reports what reached it. The
 * commands come from the server's output, and the submitted documents from files in the
 * authority's folder.
 */
#include "support/verification_server.h"

#include "platform/folders.h"
#include "platform/text.h"
#include "support/files.h"

namespace support {
namespace {

std::vector<std::string> command_line(std::vector<std::string> options, const platform::Path& issuer) {
    // The fixed arguments go in front of the caller's options. Only an empty issuer calls
    // authority(), which then makes the test's authority if need be.
    options.insert(options.begin(), {sim_folder() / "verification_server", issuer.empty() ? authority() : issuer,
                                     "--client-ini", VerificationServer::client_ini()});
    return options;
}

}  // namespace

// The port is read from the process, so m_process must stay declared before m_port.
VerificationServer::VerificationServer(const std::vector<std::string>& options, const platform::Path& authority)
    : m_process(command_line(options, authority)), m_port(m_process.wait_for_line("listening on port ")) {}

platform::Path VerificationServer::client_ini() {
    return platform::config_folder() / "QuillorClient.ini";
}

void VerificationServer::set_client_timeout(int seconds) {
    // Keeps the file's text and adds a line at its end, so the setting falls into whichever
    // section comes last.
    write_file(client_ini(), to_text(read_bytes(client_ini())) + "ServerTimeout=" + std::to_string(seconds) + '\n');
}

std::vector<int> VerificationServer::requests() const {
    constexpr std::string_view kPrefix = "request ";
    std::vector<int> commands;
    for (const std::string& line : platform::split(m_process.output(), "\n")) {
        // A line "request 3202" gives 3202; lines that start otherwise are skipped.
        if (line.starts_with(kPrefix))
            commands.push_back(std::stoi(line.substr(kPrefix.size())));
    }
    return commands;
}

std::vector<VerificationServer::Submission> VerificationServer::submissions() {
    std::vector<Submission> found;
    for (;;) {
        // Submissions are numbered from 1, and the first number without a PDF ends the list. The
        // folder is that of authority(), whichever issuer the server was given.
        const std::string stem = authority() / "submissions" / std::to_string(found.size() + 1);
        if (!platform::file_exists(stem + ".pdf"))
            return found;
        found.push_back({to_text(read_bytes(stem + ".json")), read_bytes(stem + ".pdf")});
    }
}

}  // namespace support
