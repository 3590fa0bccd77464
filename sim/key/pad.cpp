// The commands that only a pad has.

#include "card.h"

namespace sim::key {
namespace {

constexpr const char* kApplication = "vemo_app";
constexpr const char* kDeviceKey = "DEVKEY_CON";
constexpr size_t kDigestSize = 32;

Container* device_key_container(Store& store) {
    const auto app = store.applications.find(kApplication);
    if (app == store.applications.end() || !app->second.containers.contains(kDeviceKey))
        return nullptr;
    Container& container = app->second.containers.at(kDeviceKey);
    return container.type == kSm2 ? &container : nullptr;
}

/// The pad's own key vouches for a fresh key, which signs one digest and is forgotten.
Bytes sign_with_event_key(Card& card, Request& request) {
    Container* device_key = device_key_container(card.store);
    demand(device_key, SAR_KEYNOTFOUNTERR);
    card.demand_rights(card.store.applications.at(kApplication), SECURE_USER_ACCOUNT);
    demand(request.left() > kDigestSize && request.left() <= 512 + kDigestSize, SAR_INDATALENERR);
    const Bytes data = request.take(request.left() - kDigestSize);

    const Bytes event_key = new_sm2_key();
    const Bytes event_point = sm2_point_of(event_key);
    const Bytes vouched = crypto::digest(crypto::Hash::kSm3, concat({data, event_point}));
    return concat(
        {sm2_sign(device_key->signing.private_key, vouched), sm2_sign(event_key, request.rest()), event_point});
}

Bytes prepare(Card& card, Request&) {
    demand(card.session.authenticated, SAR_USER_NOT_LOGGED_IN);
    return {};
}

Bytes start_signing(Card& card, Request&) {
    card.session.signing = true;
    return {};
}

Bytes end_signing(Card& card, Request& request) {
    constexpr uint8_t kClear = 2;
    demand(request.p2 <= kClear, SAR_INVALIDPARAMERR);
    card.session.signing = false;
    return {};
}

}  // namespace

void personalise_pad(Store& store, std::string_view so_pin, std::string_view user_pin) {
    Application& app = store.applications[kApplication];
    app = {++store.last_id, new_pin(so_pin, 3), new_pin(user_pin, 3), SECURE_ANYONE_ACCOUNT};
    app.containers[kDeviceKey] = {++store.last_id, kSm2, {new_sm2_key()}};
}

Bytes pad_device_key(Store& store) {
    const Container* container = device_key_container(store);
    return container ? sm2_point_of(container->signing.private_key) : Bytes();
}

Handlers pad_commands() {
    return {
        {0x8008, prepare},
        {0x80C6, start_signing},
        {0x80CA, sign_with_event_key},
        {0x80CB, [](Card&, Request&) { return Bytes(); }},
        {0x80CC, end_signing},
    };
}

}  // namespace sim::key
