// Applications and their PINs.

#include "card.h"

namespace sim::key {
namespace {

// Gives a reference, so that callers change the stored PIN itself. A type other than these two is
// refused here, while account_of takes it for the user.
Pin& pin_of(Application& app, uint8_t type) {
    demand(type == ADMIN_TYPE || type == USER_TYPE, SAR_USER_TYPE_INVALID);
    return type == ADMIN_TYPE ? app.so_pin : app.user_pin;
}

uint32_t account_of(uint8_t type) {
    return type == ADMIN_TYPE ? SECURE_ADM_ACCOUNT : SECURE_USER_ACCOUNT;
}

// Reads the PIN's text and then its number of tries, so the calls in create have to follow the
// order of the fields.
Pin read_pin(Request& request) {
    const std::string text = request.text(kBlock);
    const uint32_t tries = request.u32();
    demand(tries >= 1 && tries <= 15, SAR_INVALIDPARAMERR);
    return new_pin(text, tries);
}

Bytes create(Card& card, Request& request) {
    demand(card.session.authenticated, SAR_USER_NOT_LOGGED_IN);
    demand(request.left() == 96, SAR_INDATALENERR);
    const std::string name = request.text(48);
    demand(!name.empty(), SAR_APPLICATION_NAME_INVALID);
    demand(!card.store.applications.contains(name), SAR_APPLICATION_EXISTS);
    // Braced values are evaluated from left to right, which keeps the fields in order. They are
    // complete before the map makes its entry, so a refused number of tries leaves no application
    // behind. The id counter is shared with containers.
    card.store.applications[name] = {++card.store.last_id, read_pin(request), read_pin(request), request.u32()};
    return {};
}

Bytes list(Card& card, Request&) {
    return name_list(card.store.applications);
}

Bytes remove(Card& card, Request& request) {
    demand(card.session.authenticated, SAR_USER_NOT_LOGGED_IN);
    // erase gives the number of entries removed, so 0 means that no application has this name.
    demand(card.store.applications.erase(to_text(request.rest())) != 0, SAR_APPLICATION_NOT_EXISTS);
    return {};
}

Bytes open(Card& card, Request& request) {
    const auto found = card.store.applications.find(to_text(request.rest()));
    demand(found != card.store.applications.end(), SAR_APPLICATION_NOT_EXISTS);
    const Application& app = found->second;
    // The rights are filled up to 8 bytes and the id follows: id 3 ends the reply with 03 00.
    return concat({zero_filled(little<uint32_t>(app.create_file_rights), 8), little<uint16_t>(app.id)});
}

Bytes log_out(Card& card, Request& request) {
    // Looking the application up first refuses an unknown id; logging out when nobody is logged in
    // succeeds.
    card.session.rights.erase(card.application(request.u16()).id);
    return {};
}

Bytes pin_information(Card& card, Request& request) {
    const Pin& pin = pin_of(card.application(request.u16()), request.p2);
    return concat({little<uint8_t>(pin.max_tries), little<uint8_t>(pin.tries_left), little<uint8_t>(pin.is_default)});
}

Bytes verify_pin(Card& card, Request& request) {
    Application& app = card.application(request.u16());
    Pin& pin = pin_of(app, request.p2);
    // Dropped before the check, so a failed attempt also ends an earlier login. A locked PIN is
    // then refused before the proof is looked at, which leaves the challenge unused.
    card.session.rights.erase(app.id);
    demand(pin.tries_left > 0, SAR_PIN_LOCKED);
    if (!card.is_proof(request.take(kBlock), pin.key)) {
        --pin.tries_left;
        // Always throws, so the lines below run only for a right PIN. The tries left go into the
        // second byte of the status: with 2 left, 0x0200 is added. The last wrong try reports the
        // lock at once.
        demand(false, pin.tries_left > 0 ? SAR_PIN_INCORRECT | pin.tries_left << 8 : SAR_PIN_LOCKED);
    }
    pin.tries_left = pin.max_tries;
    card.session.rights[app.id] = account_of(request.p2);
    return {};
}

/// The holder of one PIN, who has just shown it, sets that PIN or the other.
Bytes set_pin(Card& card, Request& request, uint8_t holder, uint8_t target) {
    Application& app = card.application(request.u16());
    // The holder must be logged in and must also have made the MAC with the holder's key, which
    // unwrap checks.
    card.demand_rights(app, account_of(holder));
    const Bytes data = card.unwrap(request, pin_of(app, holder).key);
    Pin& pin = pin_of(app, target);
    // The text starts behind the two leading bytes that unwrap passes through. new_pin also
    // restores the full number of tries, so an administrator who sets the user's PIN unlocks it as
    // well.
    pin = new_pin(Fields(ByteView(data).subspan(2)).text(kBlock), pin.max_tries);
    // Cleared after the assignment, since that replaces the whole Pin, this flag included.
    // pin_information reports it.
    pin.is_default = 0;
    return {};
}

}  // namespace

// The key is the SHA-1 digest of the text padded to 16 bytes, fitted from 20 bytes to the 16 that
// SM4 needs. The text itself is not kept. `tries` is both the limit and the number left.
Pin new_pin(std::string_view text, uint32_t tries) {
    return {zero_filled(crypto::digest(crypto::Hash::kSha1, zero_filled(text, kBlock)), kBlock), tries, tries};
}

// Two codes lead to log_out. For 0x8416 the holder and the target are the same PIN, chosen by p2;
// for 0x841A the administrator sets the user's.
Handlers application_commands() {
    return {
        {0x8014, pin_information},
        {0x8018, verify_pin},
        {0x801C, log_out},
        {0x8020, create},
        {0x8022, list},
        {0x8024, remove},
        {0x8026, open},
        {0x8028, log_out},
        {0x8416, [](Card& card, Request& request) { return set_pin(card, request, request.p2, request.p2); }},
        {0x841A, [](Card& card, Request& request) { return set_pin(card, request, ADMIN_TYPE, USER_TYPE); }},
    };
}

}  // namespace sim::key
