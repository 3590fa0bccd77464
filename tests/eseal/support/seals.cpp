#include "support/seals.h"

#include <csignal>

#include "common/base64.h"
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

std::string resigned_by_forger(const std::string& signature_text, const std::string& content) {
    const auto openssl = [](std::vector<std::string> arguments, ByteView input = {}) {
        arguments.insert(arguments.begin(), "openssl");
        const Finished result = run(arguments, input);
        if (result.status != 0)
            throw std::runtime_error("openssl " + arguments[1] + ": " + result.errors);
        return result.output;
    };
    const platform::Path key = home() / "forger.key";
    const std::string certificate = openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-utf8", "-subj",
                                             "/CN=张三", "-outform", "DER", "-keyout", key});
    const std::string public_key = openssl({"pkey", "-in", key, "-pubout", "-outform", "DER"});

    std::vector<std::string> fields = platform::split(signature_text, "````");
    const std::string separator = "[`~]";
    const size_t picture = fields.size() == 6 ? fields[5].find(separator, separator.size()) : std::string::npos;
    if (picture == std::string::npos)
        throw std::runtime_error("no seal in the signature text");
    const std::string block = separator + content + fields[5].substr(picture);
    fields[0] = base64_encode(openssl({"dgst", "-sha256", "-sign", key}, block));
    fields[1] = base64_encode(public_key);
    fields[2] = base64_encode(certificate);
    std::string text;
    for (const std::string& field : fields)
        text += (text.empty() ? "" : "````") + field;
    return text;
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
