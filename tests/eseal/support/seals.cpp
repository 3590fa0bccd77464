#include "support/seals.h"

#include <csignal>

#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"

namespace support {
namespace {

platform::Path new_server_folder() {
    for (int number = 1;; ++number) {
        platform::Path folder = home() / ("seal server " + std::to_string(number));
        if (std::filesystem::create_directory(folder))
            return folder;
    }
}

}  // namespace

UsbKey with_seal(UsbKey key, const std::vector<std::string>& options) {
    std::vector<std::string> command = {sim_folder() / "provision", "seal", authority(), key.folder};
    command.insert(command.end(), options.begin(), options.end());
    if (const Finished result = run(command); result.status != 0)
        throw std::runtime_error(result.errors);
    return key;
}

SealServer::SealServer()
    : m_folder(new_server_folder()),
      m_process(std::vector<std::string>{sim_folder() / "seal_server", m_folder}),
      m_url(m_process.wait_for_line("listening on ")) {}

void SealServer::set_state(int seal_id, int state, const std::string& since) const {
    write_file(m_folder / "seals" / std::to_string(seal_id), std::to_string(state) + '\n' + since);
}

void SealServer::set_time(const std::string& time) const {
    write_file(m_folder / "time", time);
}

void SealServer::set_fault(const std::string& fault) const {
    write_file(m_folder / "fault", fault);
}

std::vector<std::string> SealServer::take_calls() {
    std::vector<std::string> lines = platform::split(m_process.output(), "\n");
    lines.pop_back();
    const size_t taken = std::exchange(m_lines_taken, lines.size());
    return {lines.begin() + static_cast<std::ptrdiff_t>(taken), lines.end()};
}

void SealServer::vanish() {
    m_process.process().send_signal(SIGKILL);
    m_process.wait();
}

}  // namespace support
