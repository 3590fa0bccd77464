// The files of an application. Names and rights live in the application's file index; the token knows ids only.

#include <cstring>

#include "frame.h"
#include "stated_lengths.h"
#include "torvex.h"

using namespace token;

namespace {

// Counted in bytes, not characters, so a name in a multi-byte encoding reaches the limit with
// fewer than 32 characters.
constexpr size_t kLongestFileName = 32;
// Compared with the low four bits of a stored read right, so 0x10 also counts as readable by
// anyone, while 0x01 does not.
constexpr uint8_t kAnyoneReads = 0x00;

// Reads one byte more than the limit, so that a name that is too long is refused and not cut: 40
// bytes arrive as 33 and fail with SAR_NAMELENERR, while 32 bytes pass. A null or empty name fails
// the same way.
std::string file_name(const char* name) {
    std::string text = caller_text(name, kLongestFileName + 1);
    require(!text.empty() && text.size() <= kLongestFileName, SAR_NAMELENERR);
    return text;
}

/// The file index as the token has it now; SAR_READFILEERR when it could not be read, as an index read before may
/// name files that have gone, or whose ids now hold others.
FileIndex& index_of(GMApp& app) {
    FileIndex* files = app.files();
    require(files != nullptr, SAR_READFILEERR);
    return *files;
}

/// Makes the file, clears it and lists it in the index; the answer of SKF_CreateFile.
uint32_t createFile(GMApp& app, AbstractDev& device, const std::string& name, uint32_t size, uint8_t read,
                    uint8_t write) {
    const auto id = app.freeFileId();
    require(id.has_value(), SAR_NO_ROOM);
    // The size is cut to 16 bits here, where 65536 would go out as 0, so its range has to be
    // checked before; SKF_CreateFile holds it against limits::kFile.
    const uint32_t status = createEf(device, *id, static_cast<uint16_t>(size), read, write);
    if (status == 0x6982)
        return SAR_USER_NOT_LOGGED_IN;
    if (status == 0x6583)
        return SAR_NO_ROOM;
    if (status != kSuccess)
        return SAR_READFILEERR;
    // A token may acknowledge a file that it did not make: the file is looked for before it is listed.
    const Selected made = select_file(device, *id);
    // Compared with the full 32-bit size. A file that does not match is taken away again, as it
    // will get no index entry and no name would lead to it.
    if (!made.ok() || made.size() != size) {
        deleteEf(device, *id);
        return SAR_WRITEFILEERR;
    }
    // Not checked: the user may have no right to write the file.
    if (size > 0)
        writeFile(device, *id, 0, Bytes(size, 0));
    // Listing comes last, so the index does not name a file before it has been seen on the token.
    // If the entry cannot be added, the file goes too, and the two stay in step.
    if (!index_of(app).add(device, *id, name, read, write)) {
        deleteEf(device, *id);
        return SAR_WRITEFILEERR;
    }
    return SAR_OK;
}

/// Deletes the file on the token and then from the index; the answer of SKF_DeleteFile.
uint32_t deleteFile(GMApp& app, AbstractDev& device, uint16_t id) {
    // The token goes first: if it refuses, the entry stays and the file can still be found by its
    // name. The reverse order could leave a file that no name leads to.
    const uint32_t status = deleteEf(device, id);
    if (status == kSuccess) {
        index_of(app).removeById(device, id);
        return SAR_OK;
    }
    return status == 0x6985 ? SAR_FILE_ALREADY_EXIST : status == 0x6982 ? SAR_USER_NOT_LOGGED_IN : SAR_OBJERR;
}

}  // namespace

uint32_t SKF_CreateFile(HAPPLICATION hApplication, const char* szFileName, uint32_t ulFileSize, uint32_t ulReadRights,
                        uint32_t ulWriteRights) {
    return exported(LogString("_SKF_CreateFile(0x%zx, %s, %d, 0x%x, 0x%x)", address(hApplication),
                              szFileName ? szFileName : "(null)", ulFileSize, ulReadRights, ulWriteRights),
                    SAR_READFILEERR, [&](const LogFunc&) {
                        require_arguments({hApplication, szFileName});
                        const std::string name = file_name(szFileName);
                        // Name and size are checked before AppCall, so a bad argument is refused
                        // without waiting for the device lock.
                        limits::require_within(ulFileSize, limits::kFile);
                        const AppCall call(hApplication);
                        GMApp& app = call.app();
                        // AppCall takes the lock and checks the handle but, unlike ContainerCall,
                        // does not reselect the application. The functions here do so themselves
                        // before they use the index or a file.
                        app.reselect();
                        FileIndex& files = index_of(app);
                        require(!files.find(name), SAR_FILE_ALREADY_EXIST);
                        require(files.count() < FileIndex::kMostFiles, SAR_NO_ROOM);
                        const auto [capacity, used] = fileNumber(call.device());
                        // Two files must still be free, although one is asked for: with a capacity
                        // of 10, 8 used passes and 9 used is refused.
                        require(capacity >= used + 2, SAR_REACH_MAX_CONTAINER_COUNT);
                        return createFile(app, call.device(), name, ulFileSize, torvex::rightsToToken(ulReadRights),
                                          torvex::rightsToToken(ulWriteRights));
                    });
}

uint32_t SKF_DeleteFile(HAPPLICATION hApplication, const char* szFileName) {
    return exported(LogString("_SKF_DeleteFile(0x%zx, %s)", address(hApplication), szFileName ? szFileName : "(null)"),
                    SAR_OBJERR, [&](const LogFunc&) {
                        require_arguments({hApplication, szFileName});
                        // Without the length check of file_name, an empty or overlong name is
                        // looked up like any other and ends as SAR_FILE_NOT_EXIST when no entry
                        // matches.
                        const std::string name = caller_text(szFileName, kLongestFileName + 1);
                        const AppCall call(hApplication);
                        call.app().reselect();
                        FileIndex& files = index_of(call.app());
                        const FileEntry* entry = files.find(name);
                        require(entry != nullptr, SAR_FILE_NOT_EXIST);
                        // The id is passed by value, so deleteFile does not depend on the entry
                        // while it removes that entry from the index.
                        return deleteFile(call.app(), call.device(), entry->id);
                    });
}

uint32_t SKF_EnumFiles(HAPPLICATION hApplication, char* szFileList, uint32_t* pulSize) {
    return exported(
        LogString("_SKF_EnumFiles(0x%zx, 0x%zx, 0x%zx)", address(hApplication), address(szFileList), address(pulSize)),
        SAR_MEMORYERR, [&](const LogFunc& scope) {
            require_arguments({hApplication, pulSize});
            const AppCall call(hApplication);
            call.app().reselect();
            // An application without files still gives one zero byte, so the size reported is then
            // 1 and not 0.
            const Bytes list = name_list(index_of(call.app()).names());
            // A null szFileList asks for the size alone, which is why it is missing from the
            // required arguments.
            const uint32_t result = put_output(list, reinterpret_cast<uint8_t*>(szFileList), pulSize);
            if (result == SAR_BUFFER_TOO_SMALL)
                scope.message("Error: Buffer too small.");
            return result;
        });
}

uint32_t SKF_GetFileInfo(HAPPLICATION hApplication, const char* szFileName, FILEATTRIBUTE* pFileInfo) {
    return exported(LogString("_SKF_GetFileInfo(0x%zx, 0x%zx, 0x%zx)", address(hApplication), address(szFileName),
                              address(pFileInfo)),
                    SAR_MEMORYERR, [&](const LogFunc&) {
                        require_arguments({hApplication, pFileInfo, szFileName});
                        const std::string name = caller_text(szFileName, kLongestFileName + 1);
                        const AppCall call(hApplication);
                        call.app().reselect();
                        const FileEntry* entry = index_of(call.app()).find(name);
                        require(entry != nullptr, SAR_FILE_NOT_EXIST);
                        // Filled aside and copied at the end, so a call that fails on the way
                        // leaves the caller's structure as it was. The zeros pad a short name.
                        FILEATTRIBUTE info{};
                        // A name as long as the field fills it and leaves no terminating zero.
                        std::memcpy(info.FileName, name.data(), std::min(name.size(), sizeof info.FileName));
                        // The size is asked of the token, while name and rights come from the
                        // index.
                        info.FileSize = select_file(call.device(), entry->id).size();
                        info.ReadRights = torvex::rightsFromToken(entry->read);
                        info.WriteRights = torvex::rightsFromToken(entry->write);
                        *pFileInfo = info;
                        return SAR_OK;
                    });
}

uint32_t SKF_ReadFile(HAPPLICATION hApplication, const char* szFileName, uint32_t ulOffset, uint32_t ulSize,
                      uint8_t* pbOutData, uint32_t* pulOutLen) {
    return exported(LogString("_SKF_ReadFile(0x%zx, 0x%zx, %d, %d, 0x%zx, 0x%zx)", address(hApplication),
                              address(szFileName), ulOffset, ulSize, address(pbOutData), address(pulOutLen)),
                    SAR_READFILEERR, [&](const LogFunc& scope) {
                        require_arguments({hApplication, szFileName, pulOutLen, pbOutData});
                        // Returns before the name is looked at or the device lock is taken;
                        // *pulOutLen keeps its value.
                        if (ulSize == 0)
                            return SAR_OK;
                        const std::string name = file_name(szFileName);
                        const AppCall call(hApplication);
                        call.app().reselect();
                        const FileEntry* entry = index_of(call.app()).find(name);
                        require(entry != nullptr, SAR_FILE_NOT_EXIST);
                        const auto bytes = readFile(call.device(), entry->id, ulOffset, ulSize);
                        require(bytes && !bytes->empty(), SAR_READFILEERR);
                        // Measured against what was read, not against ulSize: if 20 of 50
                        // requested bytes come back, a buffer of 20 is enough.
                        require(*pulOutLen >= bytes->size(), SAR_BUFFER_TOO_SMALL);
                        std::memcpy(pbOutData, bytes->data(), bytes->size());
                        *pulOutLen = static_cast<uint32_t>(bytes->size());
                        // Only what anyone may read goes to the trace.
                        if ((entry->read & 0x0F) == kAnyoneReads)
                            scope.message(LogBinary("Read Data:", *bytes));
                        else
                            scope.message("Read Data: %zu bytes\n", bytes->size());
                        return SAR_OK;
                    });
}

uint32_t SKF_WriteFile(HAPPLICATION hApplication, const char* szFileName, uint32_t ulOffset, const uint8_t* pbData,
                       uint32_t ulSize) {
    return exported(LogString("_SKF_WriteFile(0x%zx, 0x%zx, %d, %d, 0x%zx)", address(hApplication), address(szFileName),
                              ulOffset, ulSize, address(pbData)),
                    SAR_WRITEFILEERR, [&](const LogFunc& scope) {
                        // Comes before the argument check because the data pointer may be null
                        // here: no data and no length is a write of nothing, while a pointer with
                        // length 0 is an error.
                        if (ulSize == 0)
                            return pbData ? SAR_INDATALENERR : SAR_OK;
                        require_arguments({hApplication, szFileName, pbData});
                        // The sum is made in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap
                        // to 0x10 in 32 bits and pass, but gives 0x100000010 here.
                        limits::require_within(uint64_t{ulOffset} + ulSize, limits::kFile);
                        const std::string name = file_name(szFileName);
                        const AppCall call(hApplication);
                        call.app().reselect();
                        const FileEntry* entry = index_of(call.app()).find(name);
                        require(entry != nullptr, SAR_FILE_NOT_EXIST);
                        // Nothing of the caller's bytes is read before they are known to fit the file.
                        const Selected file = select_file(call.device(), entry->id);
                        // A write does not enlarge the file: with 100 bytes in it, 10 bytes at
                        // offset 90 pass and 11 are refused.
                        require(file.ok() && uint64_t{ulOffset} + ulSize <= file.size(), SAR_WRITEFILEERR);
                        const ByteView data(pbData, ulSize);
                        // The read right decides, not the write right, as the trace would
                        // otherwise show what the file itself withholds from readers. The message
                        // is made before the write, so it appears even when the write fails.
                        if ((entry->read & 0x0F) == kAnyoneReads)
                            scope.message(LogBinary("Write Data:", data));
                        else
                            scope.message("Write Data: %u bytes\n", ulSize);
                        return writeFile(call.device(), entry->id, ulOffset, data) ? SAR_OK : SAR_WRITEFILEERR;
                    });
}
