// Containers, their public keys and their certificates.

#include <algorithm>

#include "card.h"

namespace sim::key {
namespace {

Bytes create(Card& card, Request& request) {
    Application& app = card.application(request.u16());
    card.demand_rights(app, SECURE_USER_ACCOUNT);
    const std::string name = to_text(request.rest());
    demand(!name.empty(), SAR_NAMELENERR);
    demand(!app.containers.contains(name), SAR_FILE_ALREADY_EXIST);
    // Indexing makes the container, which is why the name is checked first. The id comes from the
    // counter that applications use too, so a container's id is not also given to one of them.
    return little<uint16_t>(app.containers[name].id = ++card.store.last_id);
}

Bytes open(Card& card, Request& request) {
    const auto& containers = card.application(request.u16()).containers;
    // Needs no login, unlike create and remove. The rest of the request is the name.
    const auto found = containers.find(to_text(request.rest()));
    demand(found != containers.end(), SAR_FILE_NOT_EXIST);
    return little<uint16_t>(found->second.id);
}

Bytes list(Card& card, Request& request) {
    return name_list(card.application(request.u16()).containers);
}

Bytes remove(Card& card, Request& request) {
    Application& app = card.application(request.u16());
    card.demand_rights(app, SECURE_USER_ACCOUNT);
    // The container goes with its keys and certificates. An erase count of 0 means that there was
    // none of this name.
    demand(app.containers.erase(to_text(request.rest())) != 0, SAR_FILE_NOT_EXIST);
    return {};
}

Bytes type(Card& card, Request& request) {
    // The request names only the container, not its application, so the containers of all
    // applications are searched. This relies on ids being unique across applications.
    const uint16_t id = request.u16();
    for (const auto& app : card.store.applications)
        for (const auto& [name, container] : app.second.containers)
            if (container.id == id)
                return little<uint8_t>(container.type);
    // Only the low byte of the status is sent here, whereas Card::container refuses an unknown id
    // with the full constant.
    throw Refusal{SAR_INVALIDHANDLEERR & 0xFF};
}

// p1 selects the signing key when it is not 0. A container that holds no key yet is refused by
// private_key_in in either branch.
Bytes public_key(Card& card, Request& request) {
    Container& container = card.container(request);
    if (container.type == kRsa)
        return rsa_public_fields(private_key_in(container, kRsa, request.p1));
    // The bit length of 256 takes four bytes, the point follows, and zeros fill the reply up to
    // 132 bytes.
    return zero_filled(concat({little<uint32_t>(256), sm2_point_of(private_key_in(container, kSm2, request.p1))}), 132);
}

Bytes begin_certificate(Card& card, Request& request) {
    Container& container = card.users_container(request);
    Bytes& certificate = container.slot(request.u8()).certificate;
    const uint32_t size = request.u32();
    // Keeps the size within the two bytes in which certificate_length reports it.
    demand(size <= 0xFFFF, SAR_NO_ROOM);
    // Drops the old certificate at once and sets the full size of the new one, which
    // write_certificate then fills. A size of 0 leaves the slot without a certificate.
    certificate.assign(size, 0);
    return {};
}

Bytes write_certificate(Card& card, Request& request) {
    Container& container = card.users_container(request);
    Bytes& certificate = container.slot(request.u8()).certificate;
    const size_t offset = request.u16();
    const Bytes piece = request.counted16();
    // Pieces may come in any order but cannot make the certificate grow. One of 1500 bytes can be
    // written as 1024 at offset 0 and 476 at offset 1024; 477 there would end at 1501 and be
    // refused.
    demand(piece.size() <= 1024 && offset + piece.size() <= certificate.size(), SAR_INDATALENERR);
    std::ranges::copy(piece, certificate.data() + offset);
    return {};
}

// Gives a view of the stored bytes, not a copy, so it holds only until the certificate is changed.
// It takes both ids from the request, which leaves the offset as the next field for
// read_certificate.
ByteView certificate_in(Card& card, Request& request) {
    const Bytes& certificate = card.container(request).slot(request.p1).certificate;
    demand(!certificate.empty(), SAR_CERTNOTFOUNTERR);
    return certificate;
}

Bytes certificate_length(Card& card, Request& request) {
    return little<uint16_t>(certificate_in(card, request).size());
}

Bytes read_certificate(Card& card, Request& request) {
    Fields certificate(certificate_in(card, request));
    // This first take only skips the bytes before the requested offset.
    certificate.take(request.u16());
    // The stated length includes the two status bytes that execute puts in front: 1026 asks for
    // 1024 bytes of certificate.
    return certificate.take(request.le() - size_t{2});
}

}  // namespace

// create, open, list and remove are this file's own, kept in the unnamed namespace, so they do not
// clash with the application commands of the same names.
Handlers container_commands() {
    return {
        {0x803C, begin_certificate},
        {0x803E, certificate_length},
        {0x8040, create},
        {0x8042, open},
        {0x8046, list},
        {0x8048, remove},
        {0x804C, write_certificate},
        {0x804E, read_certificate},
        {0x8088, public_key},
        {0x80E6, type},
    };
}

}  // namespace sim::key
