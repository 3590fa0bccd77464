#include "simulator.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <sstream>

#include "crypto/random.h"
#include "platform/secrets.h"
#include "platform/text.h"

namespace sim::key {
namespace {

constexpr uint16_t kVendorId = 0x200E;
constexpr uint16_t kPadProductId = 0x7638;
constexpr uint8_t kReportSize = 9;
constexpr uint8_t kPenSample = 0x12;
constexpr uint8_t kButtonEvent = 0x13;
constexpr size_t kCdbSize = 10;

bool is_vendor_command(ByteView cdb, uint8_t step) {
    return cdb.size() == kCdbSize && cdb[0] == 0xEF && cdb[1] == step;
}

/// Stands in for the access rights of a device node, which would not hold for root.
bool is_relay_service(const platform::Peer& peer) {
    std::error_code error;
    return std::filesystem::read_symlink(platform::formatted("/proc/%d/exe", peer.pid), error).filename() ==
           "PadService";
}

std::string configured_pin(std::string_view name) {
    return to_text(platform::secrets::text_or_generate(name, 8).value().view());
}

Bytes hex_word(std::istream& words) {
    std::string word;
    words >> word;
    return from_hex(word).value();
}

}  // namespace

Simulator::Simulator(Options options) : m_options(std::move(options)), m_card{m_options.model} {
    load_or_make_store();
    const bool is_pad = m_card.model.is_pad;
    if (is_pad)
        m_pen.emplace(m_options.name, HidFunction{kVendorId, kPadProductId, {{0xFF00, 2, 0, kReportSize}}});
    m_unit.emplace(m_options.name,
                   ScsiUnit{.vendor = "Kave",
                            .product = is_pad ? "Signing pad" : "OTG key",
                            .cd_rom = m_options.cd_rom,
                            .on_data_out = [this](ByteView cdb, ByteView data) { return take_command(cdb, data); },
                            .on_data_in = [this](ByteView cdb, size_t room) { return give_reply(cdb, room); },
                            .admits = m_options.service_only ? is_relay_service : nullptr});
    if (is_pad)
        m_plug.emplace(m_options.name, kVendorId, kPadProductId);
}

void Simulator::load_or_make_store() {
    Store& store = m_card.store;
    if (const auto saved = platform::read_file(m_options.state_file)) {
        store = deserialise(m_saved = *saved);
        return;
    }
    const Model& model = m_card.model;
    store.label = to_bytes(m_options.label);
    store.serial = to_bytes("SIM" + to_hex(crypto::random_bytes(6)));
    store.auth_key = model.is_pad ? model.initial_channel_key : model.default_auth_key;
    if (model.is_pad && !m_options.blank)
        personalise_pad(store, configured_pin("PadSoPin"), configured_pin("PadUserPin"));
    save_store();
}

void Simulator::save_store() {
    Bytes state = serialise(m_card.store);
    if (state == m_saved || m_options.state_file.empty())
        return;
    if (!platform::replace_file(m_options.state_file, state, platform::Access::kOwnerOnly))
        throw std::runtime_error("cannot write " + m_options.state_file.string());
    m_saved = std::move(state);
}

bool Simulator::take_command(ByteView cdb, ByteView data) {
    if (!is_vendor_command(cdb, 1) || load_le<uint16_t>(cdb.subspan(6)) != data.size())
        return false;
    const std::scoped_lock lock(m_mutex);
    if (m_options.trace)
        std::cout << "> " + to_hex(cdb) + " " + to_hex(data) + "\n" << std::flush;
    m_reply = answer(cdb.subspan(2), data);
    save_store();
    return true;
}

std::optional<Bytes> Simulator::give_reply(ByteView cdb, size_t capacity) {
    const std::scoped_lock lock(m_mutex);
    if (m_options.trace)
        std::cout << "< " + std::to_string(capacity) + "\n" << std::flush;
    return is_vendor_command(cdb, 2) ? std::exchange(m_reply, std::nullopt) : std::nullopt;
}

std::optional<Bytes> Simulator::answer(ByteView header, ByteView data) {
    const auto pending = m_faults.extract(header[1]);
    const Fault fault = pending ? pending.mapped() : Fault();
    if (fault.kind == "vanish")
        _exit(0);
    while (fault.kind == "stall")
        pause();
    if (fault.kind == "fail")
        return std::nullopt;
    if (fault.kind == "reply")
        return from_hex(fault.argument);
    Bytes reply = m_card.execute(header, data);
    if (fault.kind == "truncate")
        reply.resize(std::min<size_t>(reply.size(), std::strtoul(fault.argument.c_str(), nullptr, 10)));
    return reply;
}

/// The screen takes no input outside signing mode.
void Simulator::report(ByteView body) {
    if (m_card.session.signing)
        m_pen.value().send_input(zero_filled(body, kReportSize));
}

std::string Simulator::control(const std::string& line) {
    const std::scoped_lock lock(m_mutex);
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "pen") {
        for (uint16_t x = 0, y = 0, pressure = 0; words >> x >> y >> pressure;)
            report(concat({Bytes{kPenSample}, little<uint16_t>(x), little<uint16_t>(y), little<uint16_t>(pressure)}));
    } else if (verb == "button") {
        const std::map<std::string, uint8_t> buttons = {{"ok", 1}, {"cancel", 2}, {"clear", 3}};
        words >> verb;
        report(Bytes{kButtonEvent, buttons.at(verb)});
    } else if (verb == "report") {
        m_pen.value().send_input(hex_word(words));
    } else if (verb == "capturing") {
        return m_card.session.signing && m_pen.value().readers() > 0 ? "yes" : "no";
    } else if (verb == "device-key") {
        return to_hex(pad_device_key(m_card.store));
    } else if (verb == "challenge") {
        m_card.fixed_challenge = hex_word(words);
    } else if (verb == "fail" || verb == "stall" || verb == "vanish" || verb == "truncate" || verb == "reply") {
        Fault& fault = m_faults[hex_word(words).at(0)];
        fault = {verb};
        std::getline(words, fault.argument);
    } else {
        throw std::invalid_argument(verb);
    }
    return "done";
}

}  // namespace sim::key
