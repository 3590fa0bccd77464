#include "sign/sig_engine.h"

#include <cmath>

#include "error.h"
#include "sign/list_writer.h"

namespace pdfseal {
namespace {

constexpr size_t kUsualRoom = 10'240;
constexpr size_t kRoomBesideCertificate = 20'480;
constexpr size_t kLargestRoom = 65'535;
constexpr unsigned kLockedFlag = 128;
constexpr std::string_view kRangePlaceholder = "0000000000";

size_t checked_page_index(const Document& source, const SigSettings& settings) {
    const auto count = static_cast<int64_t>(source.pages().size());
    if (std::abs(int64_t{settings.page}) > count) {
        refused("sig page error:", "m_sigPage", settings.page);
        refused("sig page error", "m_pInputStream->m_Pages.size()", count);
        throw PDFError{kPageOutOfRange};
    }
    if (settings.page == 0 || is_empty(settings.rect)) {
        const auto position = [](std::string_view name, float value) {
            writeValue(LogTag::kInfo, "sig pos", name, std::isfinite(value) ? static_cast<int64_t>(value) : 0);
        };
        position("pos.left", settings.rect.l);
        position("pos.right", settings.rect.r);
        position("pos.bottom", settings.rect.b);
        position("pos.top", settings.rect.t);
        writeValue(LogTag::kInfo, "sig pos", "sig page", settings.page);
        refused("Setting up the wrong sig pos or wrong sig page!");
        throw PDFError{kEmptySigRect};
    }
    return static_cast<size_t>(settings.page < 0 ? settings.page + count : settings.page - 1);
}

/// Saving replaces a file even if it was marked read-only.
void make_writable(const platform::Path& path) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    if (fs::is_regular_file(path, ignored))
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ignored);
}

}  // namespace

bool is_empty(const PDFRect& rect) {
    return !(rect.l < rect.r && rect.b < rect.t && std::isfinite(rect.r - rect.l) && std::isfinite(rect.t - rect.b));
}

PDFSigEngine::PDFSigEngine(const Document& source, SigSettings settings)
    : m_source(source),
      m_settings(std::move(settings)),
      m_sigPage(checked_page_index(source, m_settings)),
      m_update(source) {}

void PDFSigEngine::generateOutputDoc() {
    write_objects();
    try {
        m_update.writeXRef();
    } catch (const PDFError&) {
        refused("writeXRef failed!");
        throw;
    }
    writeMessage(LogTag::kSuccess, "writeXRef");
    writeRealByteRange();
    writeMessage(LogTag::kSuccess, "writeRealByteRange");
    require_unchanged_source();
}

void PDFSigEngine::write_room(size_t size) {
    m_sigRange1 = m_update.position();
    m_update.append("<", std::string(2 * size, '0'), ">");
    m_sigRange2 = m_update.position();
}

void PDFSigEngine::write_range(std::string_view opening) {
    m_update.append(opening, m_sigRange1, " ", m_sigRange2, " ");
    m_range_placeholder = m_update.position();
    m_update.append(kRangePlaceholder, "]");
}

void PDFSigEngine::writeRealByteRange() {
    writeMessage(LogTag::kSuccess, "start enter writeRealByteRange function...");
    std::string length = std::to_string(ranges().after.size());
    length.resize(kRangePlaceholder.size(), ' ');
    m_update.overwrite(m_range_placeholder, length);
    writeMessage(LogTag::kSuccess, "before leaving writeRealByteRange..");
}

size_t PDFSigEngine::pkcs7_room(bool has_event_certificate, size_t extra) const {
    size_t size = kUsualRoom;
    if (has_event_certificate)
        writeValue(LogTag::kInfo, "m_eventCertLength is: ", "m_eventCertLength", m_settings.event_cert_size);
    if (has_event_certificate && m_settings.event_cert_size > 0)
        size = static_cast<size_t>(m_settings.event_cert_size) + kRoomBesideCertificate;
    else if (has_event_certificate)
        size += m_settings.stamp->gif_size * 4 / 3;  // the certificate will hold the picture in Base64
    size += extra;
    writeValue(LogTag::kInfo, "Reserved space bytes for p7 signature is ", "reservedSpace", static_cast<int64_t>(size));
    return std::min(size, kLargestRoom);
}

std::string PDFSigEngine::extends_entry() const {
    std::string entry = "/Extends[";
    for (const char byte : m_settings.extend_note)
        entry.append(std::to_string(static_cast<uint8_t>(byte))).push_back(' ');
    return entry + "]";
}

std::string PDFSigEngine::file_length_entry() const {
    return joined("/FileLength ", m_source.input().size());
}

std::string PDFSigEngine::flag_entry() const {
    return joined("/F ", m_settings.flag + kLockedFlag);
}

void PDFSigEngine::give_pages_own_annots(const std::function<bool(size_t)>& is_left_out) {
    for (size_t index = 0; index < m_source.pages().size(); ++index) {
        const CPages& other = m_source.pages()[index];
        if (!is_left_out(index) && !other.object->value["Annots"].is_reference())
            open_annots(m_update, m_source.current(), other).write("");
    }
}

void PDFSigEngine::require_unchanged_source() const {
    if (!m_source.input().is_unchanged()) {
        refused("copySourcePDF failed!");
        throw PDFError{kCannotCopySource};
    }
}

std::pair<std::string_view, std::string_view> PDFSigEngine::signed_parts_of_update() const {
    const int64_t start = m_source.input().size();
    return {m_update.text().substr(0, static_cast<size_t>(m_sigRange1 - start)),
            m_update.text().substr(static_cast<size_t>(m_sigRange2 - start))};
}

void PDFSigEngine::getDocContent(char* into) const {
    const CInputStream& input = m_source.input();
    const auto [before, after] = signed_parts_of_update();
    input.copy({0, input.size()}, into);
    std::copy(after.begin(), after.end(), std::copy(before.begin(), before.end(), into + input.size()));
    require_unchanged_source();
}

Bytes PDFSigEngine::computeDocHash() const {
    const CInputStream& input = m_source.input();
    const auto [before, after] = signed_parts_of_update();
    crypto::Digest digest = start_digest(m_settings.dig_alg, m_settings.certificate);
    input.for_each_piece({0, input.size()}, [&](std::string_view piece) { digest.update(piece); });
    require_unchanged_source();
    return digest.update(before).update(after).value();
}

unsigned PDFSigEngine::addSignature(std::string_view value) {
    const auto room = static_cast<size_t>(m_sigRange2 - m_sigRange1 - 2);
    std::string digits = to_hex(stored_form(value));
    if (digits.size() > room) {
        refused("sig value length", "m_sigValue.length ()", static_cast<int64_t>(digits.size()));
        refused("sig value length exceeds max limit", "reserved length", static_cast<int64_t>(room));
        return kBadSigRange;
    }
    digits.resize(room, '0');
    m_update.overwrite(m_sigRange1 + 1, digits);
    return kOk;
}

int64_t PDFSigEngine::output_size() const {
    return m_settings.save_full ? m_update.position() : static_cast<int64_t>(m_update.text().size());
}

void PDFSigEngine::saveToMemory(char* into) const {
    if (m_settings.save_full) {
        m_source.input().copy({0, m_source.input().size()}, into);
        require_unchanged_source();
        into += m_source.input().size();
    }
    m_update.text().copy(into, m_update.text().size());
}

unsigned PDFSigEngine::saveToDiskFile(const platform::Path& path) const {
    make_writable(path);
    platform::AtomicWriter file(path, platform::Access::kUsual);
    if (m_settings.save_full) {
        m_source.input().write_to(file, {0, m_source.input().size()});
        require_unchanged_source();
    }
    file.write(m_update.text());
    if (file.commit())
        return kOk;
    refused("Cannot open the output file!", "sPDFName", path.native());
    return kCannotCreateFile;
}

}  // namespace pdfseal
