// Files on the token and the index that names them.

#include <unistd.h>

#include <algorithm>

#include "apdu.h"
#include "frame.h"
#include "objects.h"
#include "torvex.h"
#include "trace.h"

namespace token {
namespace {

constexpr size_t kReadPiece = 250;
constexpr size_t kWritePiece = 255;
constexpr size_t kCertificatePiece = 200;
constexpr size_t kRecordSize = 36;
constexpr size_t kRecordsStart = 2;
constexpr size_t kFileNameSize = 32;

using platform::NamedLock;

}  // namespace

bool Selected::ok() const {
    return status == kSuccess;
}

uint32_t Selected::size() const {
    return reply.size() >= 2 ? load_be<uint16_t>(ByteView(reply).last(2)) : 0;
}

Selected select_file(AbstractDev& device, uint16_t id) {
    Selected selected;
    selected.status = device.transmit(torvex::Select(id).bytes(), &selected.reply);
    return selected;
}

TokenEf::TokenEf(AbstractDev& device, uint16_t id) : m_device(device), m_lock(device_lock(device.deviceName())) {
    const Selected file = select_file(device, id);
    if (!file.ok())
        return;
    m_id = id;
    m_size = file.size();
}

bool TokenEf::seek(uint32_t offset) {
    if (offset > m_size)
        return false;
    m_offset = offset;
    return true;
}

std::optional<Bytes> TokenEf::readBytes(uint32_t count) {
    if (!ok())
        return std::nullopt;
    count = std::min(count, m_size - m_offset);
    Bytes bytes;
    while (bytes.size() < count) {
        const size_t piece = std::min(kReadPiece, count - bytes.size());
        const Answer answer = send(m_device, torvex::Read(static_cast<uint16_t>(m_offset + bytes.size()), piece));
        if (!answer.ok() || answer.data.size() != piece)
            return std::nullopt;
        append(bytes, answer.data);
    }
    m_offset += count;
    return bytes;
}

bool TokenEf::writeBytes(ByteView bytes) {
    if (!ok() || m_offset + bytes.size() > m_size || bytes.empty())
        return false;
    for (size_t done = 0; done < bytes.size();) {
        const size_t piece = std::min(kWritePiece, bytes.size() - done);
        if (!send(m_device, torvex::Write(static_cast<uint16_t>(m_offset + done), bytes.subspan(done, piece))).ok())
            return false;
        done += piece;
    }
    // A token may acknowledge a write that it did not make: what it gives back must be what was written. A file that
    // this user may write and not read cannot be checked.
    for (size_t done = 0; done < bytes.size();) {
        const size_t piece = std::min(kReadPiece, bytes.size() - done);
        const Answer answer = send(m_device, torvex::Read(static_cast<uint16_t>(m_offset + done), piece));
        if (answer.status == kStatusNoRight)
            break;
        if (!answer.ok() || !std::ranges::equal(answer.data, bytes.subspan(done, piece)))
            return false;
        done += piece;
    }
    m_offset += static_cast<uint32_t>(bytes.size());
    return true;
}

std::optional<Bytes> TokenCert::readBytes() {
    const std::optional<Bytes> header = TokenEf::readBytes(2);
    if (!header || header->size() != 2)
        return std::nullopt;
    // The certificate's own length, not the file's: the file has room to spare.
    const size_t length = load_be<uint16_t>(*header);
    Bytes certificate;
    while (certificate.size() < length) {
        const size_t piece = std::min(kReadPiece, length - certificate.size());
        const Answer answer = send(m_device, torvex::Read(static_cast<uint16_t>(m_offset), piece));
        if (!answer.ok() || answer.data.size() != piece)
            return std::nullopt;
        append(certificate, answer.data);
        m_offset += static_cast<uint32_t>(piece);
    }
    return certificate;
}

bool TokenCert::writeBytes(ByteView certificate) {
    if (!ok())
        return false;
    Bytes header;
    append_be<uint16_t>(header, static_cast<uint16_t>(certificate.size()));
    if (!send(m_device, torvex::ImportContainerCert(static_cast<uint16_t>(m_offset), m_container, m_kind, header)).ok())
        return false;
    m_offset += 2;
    for (size_t done = 0; done < certificate.size(); done += kCertificatePiece) {
        const ByteView piece = certificate.subspan(done, std::min(kCertificatePiece, certificate.size() - done));
        if (!send(m_device,
                  torvex::ImportContainerCert(static_cast<uint16_t>(m_offset + done), m_container, m_kind, piece))
                 .ok())
            return false;
    }
    m_offset += static_cast<uint32_t>(certificate.size());
    // A token may acknowledge a write that it did not make: only what it gives back counts as written.
    const std::optional<Bytes> stored = TokenCert(m_device, m_id, m_container, m_kind).readBytes();
    return stored && std::ranges::equal(*stored, certificate);
}

bool createCertFile(AbstractDev& device, uint16_t id, uint16_t size) {
    return send_with_mac(device, torvex::CreateCertification(id, size)).ok();
}

std::optional<Bytes> readFile(AbstractDev& device, uint16_t id, uint32_t offset, uint32_t count) {
    TokenEf file(device, id);
    if (!file.seek(offset))
        return std::nullopt;
    return file.readBytes(count);
}

bool writeFile(AbstractDev& device, uint16_t id, uint32_t offset, ByteView bytes) {
    TokenEf file(device, id);
    return file.seek(offset) && file.writeBytes(bytes);
}

uint32_t createEf(AbstractDev& device, uint16_t id, uint16_t size, uint8_t read, uint8_t write) {
    return send_with_mac(device, torvex::CreateEF(id, size, read, write)).status;
}

uint32_t deleteEf(AbstractDev& device, uint16_t id) {
    return send_with_mac(device, torvex::Delete(0x0200, id)).status;
}

std::pair<uint8_t, uint8_t> fileNumber(AbstractDev& device) {
    const Answer answer = send(device, torvex::GetFileNumber());
    if (!answer.ok() || answer.data.size() != 2)
        return {0, 0};
    return {answer.data[0], answer.data[1]};
}

std::optional<std::vector<ListedFile>> enum_files(AbstractDev& device) {
    const Answer answer = send(device, torvex::EnumFiles());
    if (!answer.ok() || answer.data.empty())
        return std::nullopt;
    std::vector<ListedFile> files;
    for (size_t at = 0; at + 4 <= answer.data.size(); at += 4)
        files.push_back({load_be<uint16_t>(ByteView(answer.data).subspan(at)), answer.data[at + 2]});
    return files;
}

// The file index.

bool FileIndex::load(AbstractDev& device) {
    const NamedLock::Guard held(device_lock(device.deviceName()));
    const Selected file = select_file(device, kFileId);
    if (!file.ok())
        return false;
    const size_t size = file.size();
    m_records = size < kRecordsStart ? 0 : (size - kRecordsStart) / kRecordSize;
    const auto bytes = readFile(device, kFileId, kRecordsStart, static_cast<uint32_t>(m_records * kRecordSize));
    if (!bytes)
        return false;
    m_records = bytes->size() / kRecordSize;  // the token may say another size when asked again
    std::vector<FileEntry> freed;
    for (const FileEntry& entry : m_entries)
        if (entry.id == kNoId)
            freed.push_back(entry);
    m_entries.clear();
    for (size_t k = 0; k < m_records; ++k) {
        const ByteView record = ByteView(*bytes).subspan(k * kRecordSize, kRecordSize);
        const auto id = load_be<uint16_t>(record);
        const std::string name = name_in(record.subspan(2, kFileNameSize));
        if (id == kNoId || name.empty())
            continue;
        m_entries.push_back({id, name, record[34], record[35], k});
        note("***Add file to Container: id=0x%x, name=%s\n", id, name.c_str());
    }
    // A deletion of this opening still counts against the limit, until the application is opened again.
    for (const FileEntry& entry : freed)
        if (std::ranges::none_of(m_entries, [&](const FileEntry& e) { return e.record == entry.record; }))
            m_entries.push_back(entry);
    return true;
}

const FileEntry* FileIndex::find(const std::string& name) const {
    const auto found =
        std::ranges::find_if(m_entries, [&](const FileEntry& e) { return e.id != kNoId && e.name == name; });
    return found != m_entries.end() ? &*found : nullptr;
}

const FileEntry* FileIndex::find(uint16_t id) const {
    const auto found = std::ranges::find_if(m_entries, [&](const FileEntry& e) { return e.id == id; });
    return found != m_entries.end() ? &*found : nullptr;
}

std::vector<std::string> FileIndex::names() const {
    std::vector<std::string> names;
    for (const FileEntry& entry : m_entries)
        if (entry.id != kNoId)
            names.push_back(entry.name);
    return names;
}

bool FileIndex::write_record(AbstractDev& device, const FileEntry& entry, bool freed) {
    Bytes record;
    append_be<uint16_t>(record, freed ? kNoId : entry.id);
    Bytes name(kFileNameSize, 0);
    std::copy_n(entry.name.begin(), std::min(entry.name.size(), kFileNameSize), name.begin());
    append(record, name);
    record.push_back(entry.read);
    record.push_back(entry.write);
    return writeFile(device, kFileId, static_cast<uint32_t>(kRecordsStart + entry.record * kRecordSize), record);
}

bool FileIndex::add(AbstractDev& device, uint16_t id, const std::string& name, uint8_t read, uint8_t write) {
    if (find(id))
        return false;
    FileEntry entry{id, name, read, write, 0};
    const auto freed = std::ranges::find_if(m_entries, [](const FileEntry& e) { return e.id == kNoId; });
    if (freed != m_entries.end()) {
        entry.record = freed->record;
    } else {
        while (std::ranges::any_of(m_entries, [&](const FileEntry& e) { return e.record == entry.record; }))
            ++entry.record;
        if (entry.record >= m_records)
            return false;
    }
    if (!write_record(device, entry, false))
        return false;
    if (freed != m_entries.end())
        *freed = entry;
    else
        m_entries.push_back(entry);
    return true;
}

bool FileIndex::removeById(AbstractDev& device, uint16_t id) {
    const auto found = std::ranges::find_if(m_entries, [&](const FileEntry& e) { return e.id == id; });
    if (found == m_entries.end())
        return false;
    found->id = kNoId;
    return write_record(device, *found, true);
}

}  // namespace token
