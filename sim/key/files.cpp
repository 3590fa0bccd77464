#include <algorithm>

#include "card.h"

namespace sim::key {
namespace {

constexpr size_t kMaxPiece = 1024;
constexpr size_t kMaxFile = 128 * 1024;

File& file_named(Application& app, ByteView name) {
    const auto found = app.files.find(to_text(name));
    demand(found != app.files.end(), SAR_FILE_NOT_EXIST);
    return found->second;
}

Bytes create(Card& card, Request& request) {
    Application& app = card.application(request.p1_p2());
    card.demand_rights(app, app.create_file_rights);
    const std::string name = request.text(32);
    const uint32_t size = request.u32();
    demand(!name.empty(), SAR_NAMELENERR);
    demand(!app.files.contains(name), SAR_FILE_ALREADY_EXIST);
    demand(size <= kMaxFile, SAR_NO_ROOM);
    app.files[name] = {Bytes(size), request.u32(), request.u32()};
    return {};
}

Bytes remove(Card& card, Request& request) {
    Application& app = card.application(request.p1_p2());
    card.demand_rights(app, app.create_file_rights);
    demand(app.files.erase(to_text(request.rest())) != 0, SAR_FILE_NOT_EXIST);
    return {};
}

Bytes list(Card& card, Request& request) {
    return name_list(card.application(request.p1_p2()).files);
}

Bytes information(Card& card, Request& request) {
    const File& file = file_named(card.application(request.p1_p2()), request.rest());
    return concat({little<uint32_t>(file.content.size()), little<uint32_t>(file.read_rights),
                   little<uint32_t>(file.write_rights)});
}

Bytes read(Card& card, Request& request) {
    Application& app = card.application(request.u16());
    const size_t offset = request.u16();
    const File& file = file_named(app, request.counted16());
    card.demand_rights(app, file.read_rights);
    demand(request.le() <= kMaxPiece && offset + request.le() <= file.content.size(), SAR_READFILEERR);
    return to_bytes(ByteView(file.content).subspan(offset, request.le()));
}

Bytes write(Card& card, Request& request) {
    Application& app = card.application(request.u16());
    const size_t offset = request.u16();
    File& file = file_named(app, request.counted16());
    const Bytes piece = request.counted16();
    card.demand_rights(app, file.write_rights);
    demand(piece.size() <= kMaxPiece && offset + piece.size() <= file.content.size(), SAR_WRITEFILEERR);
    std::ranges::copy(piece, file.content.data() + offset);
    return {};
}

}  // namespace

Handlers file_commands() {
    return {{0x8030, create}, {0x8032, remove}, {0x8034, list}, {0x8036, information}, {0x8038, read}, {0x803A, write}};
}

}  // namespace sim::key
