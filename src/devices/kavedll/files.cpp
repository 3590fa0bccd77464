#include "frame.h"

using namespace otg;

namespace {

constexpr size_t kNameField = sizeof(FILEATTRIBUTE::FileName);
constexpr size_t kMaxNameAsked = 48;
constexpr size_t kPiece = 1024;
/// Offsets travel in 16 bits.
constexpr size_t kReachableSize = 0x10000;

Command file_command(const Object& app, Ins instruction) {
    return Command::numbered(instruction, app.ids.application);
}

FILEATTRIBUTE file_attribute(const Object& app, std::string_view name) {
    require(name.size() <= kMaxNameAsked);
    Reply reply = app.send(file_command(app, Ins::kFileInfo).bytes(name).expect(3 * sizeof(uint32_t)));
    FILEATTRIBUTE attribute{{}, reply.u32(), reply.u32(), reply.u32()};
    name.copy(attribute.FileName, kNameField - 1);
    return attribute;
}

Command piece_command(const Object& app, Ins instruction, size_t offset, std::string_view name) {
    return Command(instruction).u16(app.ids.application).u16(offset).len2(name);
}

}  // namespace

uint32_t SKF_CreateFile(HAPPLICATION hApplication, const char* szFileName, uint32_t ulFileSize, uint32_t ulReadRights,
                        uint32_t ulWriteRights) {
    return call({hApplication, szFileName}, [&] {
        const std::string_view name = szFileName;
        require(name.size() < kNameField);
        const auto app = object_of(hApplication, Kind::kApplication);
        app->send(file_command(*app, Ins::kCreateFile)
                      .field(name, kNameField)
                      .u32(ulFileSize)
                      .u32(ulReadRights)
                      .u32(ulWriteRights));
    });
}

uint32_t SKF_DeleteFile(HAPPLICATION hApplication, const char* szFileName) {
    return call({hApplication, szFileName}, [&] {
        const std::string_view name = szFileName;
        require(name.size() <= kMaxNameAsked);
        const auto app = object_of(hApplication, Kind::kApplication);
        app->send(file_command(*app, Ins::kDeleteFile).bytes(name));
    });
}

uint32_t SKF_EnumFiles(HAPPLICATION hApplication, char* szFileList, uint32_t* pulSize) {
    return call({hApplication, pulSize}, [&] {
        const auto app = object_of(hApplication, Kind::kApplication);
        Output(szFileList, pulSize).put(app->send(file_command(*app, Ins::kListFiles)).rest());
    });
}

uint32_t SKF_GetFileInfo(HAPPLICATION hApplication, const char* szFileName, FILEATTRIBUTE* pFileInfo) {
    return call({hApplication, szFileName, pFileInfo},
                [&] { *pFileInfo = file_attribute(*object_of(hApplication, Kind::kApplication), szFileName); });
}

uint32_t SKF_ReadFile(HAPPLICATION hApplication, const char* szFileName, uint32_t ulOffset, uint32_t ulSize,
                      uint8_t* pbOutData, uint32_t* pulOutLen) {
    return call({hApplication, szFileName, pulOutLen}, [&] {
        const auto app = object_of(hApplication, Kind::kApplication);
        if (!pbOutData) {
            *pulOutLen = kPiece;
            return;
        }
        const uint32_t file_size = file_attribute(*app, szFileName).FileSize;
        require(ulOffset <= file_size);
        const uint32_t count = std::min(ulSize, file_size - ulOffset);
        require(ulOffset + count <= kReachableSize);
        in_pieces(count, kPiece, [&](size_t offset, size_t size) {
            Reply reply = app->send(piece_command(*app, Ins::kReadFile, ulOffset + offset, szFileName).expect(size));
            std::ranges::copy(reply.take(size), pbOutData + offset);
        });
        *pulOutLen = count;
    });
}

uint32_t SKF_WriteFile(HAPPLICATION hApplication, const char* szFileName, uint32_t ulOffset, const uint8_t* pbData,
                       uint32_t ulSize) {
    return call({hApplication, szFileName, pbData}, [&] {
        const auto app = object_of(hApplication, Kind::kApplication);
        require(uint64_t{ulOffset} + ulSize <= kReachableSize);
        in_pieces(ulSize, kPiece, [&](size_t offset, size_t size) {
            const ByteView piece{pbData + offset, size};
            app->send(piece_command(*app, Ins::kWriteFile, ulOffset + offset, szFileName).len2(piece));
            // A key may acknowledge a write that it did not make: the piece is read back, unless the user may write
            // the file and not read it.
            Bytes held;
            const uint32_t read = result_of([&] {
                Reply reply =
                    app->send(piece_command(*app, Ins::kReadFile, ulOffset + offset, szFileName).expect(size));
                held = to_bytes(reply.take(size));
            });
            require(read == SAR_USER_NOT_LOGGED_IN || (read == SAR_OK && std::ranges::equal(held, piece)), SAR_FAIL);
        });
    });
}
