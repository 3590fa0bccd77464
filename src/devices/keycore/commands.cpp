/*
 * Wraps single device commands as functions, with the field layouts that the device expects.
 * Proving a PIN or device key takes two exchanges: a random challenge is fetched, then an answer
 * computed from the key is sent. Changing or unblocking a PIN first verifies the authorising PIN,
 * then sends the new one in a command secured with that PIN's key. Refusals travel as failures out
 * of the device call, so functions without a result return normally only on success.
 */
#include "keycore/commands.h"

#include "keycore/secure_channel.h"

namespace keycore {
namespace {

constexpr size_t kApplicationNameField = 48;
constexpr uint8_t kSm4Authentication = 2;
constexpr uint32_t kStatusWithoutRetries = 0x0A0000FF;

// The device returns only the container's id; the application id is the caller's own, paired with
// it here.
ContainerId reach_container(KeyDevice& device, Ins instruction, uint16_t application, std::string_view name) {
    return {application, device.APDUInterface(Command(instruction).u16(application).bytes(name).expect(2)).u16()};
}

}  // namespace

Bytes device_info(KeyDevice& device) {
    // The view from `take` dies with the temporary Reply, so the bytes are copied out.
    return to_bytes(device.APDUInterface(Command(Ins::kDeviceInfo).expect(kDeviceInfoSize)).take(kDeviceInfoSize));
}

void APDU_DevAuth(KeyDevice& device, ByteView proof) {
    device.APDUInterface(Command(Ins::kAuthenticateDevice, 0, kSm4Authentication).bytes(proof));
}

void authenticate(KeyDevice& device, ByteView key) {
    APDU_DevAuth(device, proof(key, device.APDU_GenRandom(kChallengeSize)));
}

void create_application(KeyDevice& device, const ApplicationRecord& record) {
    // Stricter than `field`, which would accept 48 bytes: a name has at most 47, so at least one
    // zero always follows it.
    require(record.name.size() < kApplicationNameField);
    device.APDUInterface(Command(Ins::kCreateApplication)
                             .field(record.name, kApplicationNameField)
                             .field(record.so_pin, kBlockSize)
                             .u32(record.so_retries)
                             .field(record.user_pin, kBlockSize)
                             .u32(record.user_retries)
                             .u32(record.create_file_rights)
                             .u8(record.device_trait)
                             .u8(16)
                             .u16(16));
}

uint16_t open_application(KeyDevice& device, std::string_view name) {
    Reply reply = device.APDUInterface(Command(Ins::kOpenApplication).bytes(name).expect(10));
    // The id is in the last two of the ten bytes; the first eight are skipped.
    reply.take(8);
    return reply.u16();
}

void delete_application(KeyDevice& device, std::string_view name) {
    device.APDUInterface(Command(Ins::kDeleteApplication).bytes(name));
}

void verify_pin(KeyDevice& device, uint16_t application, uint8_t type, const SecretBytes& pin_key, uint32_t* retries) {
    const Bytes answer = proof(pin_key.view(), device.APDU_GenRandom(kChallengeSize));
    const uint32_t result =
        result_of([&] { device.APDUInterface(Command(Ins::kVerifyPin, 0, type).u16(application).bytes(answer)); });
    // A refusal carries the remaining tries in bits 8 to 11. A result of 0x0A000324 gives 3 tries
    // and is reported as 0x0A000024. After success or a transport failure there is no count, and
    // `retries` keeps its value.
    if (retries && result != SAR_OK && result != kTransportFailure)
        *retries = result >> 8 & 0xF;
    require(result == SAR_OK, result & kStatusWithoutRetries);
}

// The new PIN's length is checked before the old PIN is shown, so a bad length costs no try.
// `retries` speaks of the old PIN only; a failed check of the new one ends as SAR_FAIL.
void change_pin(KeyDevice& device, uint16_t application, uint8_t type, const SecretBytes& old_pin_key,
                std::string_view new_pin, uint32_t* retries) {
    check_pin_length(new_pin);
    verify_pin(device, application, type, old_pin_key, retries);
    device.APDUInterfaceEx(Command(Ins::kChangePin, 0, type).u16(application).field(new_pin, kBlockSize), old_pin_key);
    // A device may acknowledge a change that it did not make: the new PIN is shown to it before anyone counts on it.
    require(result_of([&] { verify_pin(device, application, type, pin_derived_key(new_pin)); }) == SAR_OK, SAR_FAIL);
}

// The SO PIN is what gets verified, so `retries` counts its tries and not those of the user PIN
// being replaced.
void unblock_user_pin(KeyDevice& device, uint16_t application, const SecretBytes& so_pin_key, std::string_view new_pin,
                      uint32_t* retries) {
    check_pin_length(new_pin);
    verify_pin(device, application, kSoPin, so_pin_key, retries);
    device.APDUInterfaceEx(Command(Ins::kUnblockPin).u16(application).field(new_pin, kBlockSize), so_pin_key);
}

ContainerId create_container(KeyDevice& device, uint16_t application, std::string_view name) {
    return reach_container(device, Ins::kCreateContainer, application, name);
}

ContainerId open_container(KeyDevice& device, uint16_t application, std::string_view name) {
    return reach_container(device, Ins::kOpenContainer, application, name);
}

void delete_container(KeyDevice& device, uint16_t application, std::string_view name) {
    device.APDUInterface(Command(Ins::kDeleteContainer).u16(application).bytes(name));
}

uint8_t container_type(KeyDevice& device, ContainerId container) {
    // Sends the container id alone, unlike `ContainerId::command`, which puts the application id
    // in front.
    return device.APDUInterface(Command(Ins::kContainerType).u16(container.container).expect(1)).u8();
}

Bytes generate_sm2_key(KeyDevice& device, ContainerId container) {
    const Command command = container.command(Ins::kGenerateSm2Key).u32(kSm2Bits).expect(kSm2PairSize);
    return to_bytes(device.APDUInterface(command).take(kSm2PairSize));
}

}  // namespace keycore
