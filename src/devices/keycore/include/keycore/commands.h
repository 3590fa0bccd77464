#pragma once

#include "keycore/key_device.h"

/// The commands that both libraries send. Names are the caller's bytes, without a terminator.
namespace keycore {

constexpr uint8_t kSoPin = 0;
constexpr uint8_t kUserPin = 1;
constexpr uint8_t kSm2Container = 2;
constexpr size_t kSm2Bits = 256;
/// x then y, or r then s.
constexpr size_t kSm2PairSize = 64;
constexpr size_t kSm2PublicKeyReply = 132;

struct ApplicationRecord {
    std::string_view name;
    std::string_view so_pin;
    uint32_t so_retries;
    std::string_view user_pin;
    uint32_t user_retries;
    uint32_t create_file_rights;
    uint8_t device_trait;  ///< 16 for the OTG key and 0 for the pad
};

struct ContainerId {
    uint16_t application = 0;
    uint16_t container = 0;

    /// A command whose data start with the two ids.
    Command command(Ins instruction, uint8_t p1 = 0, uint8_t p2 = 0) const {
        return Command(instruction, p1, p2).u16(application).u16(container);
    }
};

Bytes device_info(KeyDevice& device);

void APDU_DevAuth(KeyDevice& device, ByteView proof);
/// Fetches a challenge and answers it.
void authenticate(KeyDevice& device, ByteView key);

void create_application(KeyDevice& device, const ApplicationRecord& record);
uint16_t open_application(KeyDevice& device, std::string_view name);
void delete_application(KeyDevice& device, std::string_view name);

/// When the device refuses the PIN, the tries that remain are taken out of its status and given in `retries`.
void verify_pin(KeyDevice& device, uint16_t application, uint8_t type, const SecretBytes& pin_key,
                uint32_t* retries = nullptr);
void change_pin(KeyDevice& device, uint16_t application, uint8_t type, const SecretBytes& old_pin_key,
                std::string_view new_pin, uint32_t* retries = nullptr);
void unblock_user_pin(KeyDevice& device, uint16_t application, const SecretBytes& so_pin_key, std::string_view new_pin,
                      uint32_t* retries = nullptr);

ContainerId create_container(KeyDevice& device, uint16_t application, std::string_view name);
ContainerId open_container(KeyDevice& device, uint16_t application, std::string_view name);
void delete_container(KeyDevice& device, uint16_t application, std::string_view name);
uint8_t container_type(KeyDevice& device, ContainerId container);

/// Gives x and y.
Bytes generate_sm2_key(KeyDevice& device, ContainerId container);

}  // namespace keycore
