// Applications and their PINs.

#include "frame.h"
#include "keycore/secure_channel.h"

using namespace otg;

namespace {

constexpr size_t kMaxOpenApplications = 16;
constexpr size_t kListSize = 1024;
constexpr uint8_t kOtgKeyTrait = 16;

void require_free_slot() {
    require(count_handles(Kind::kApplication) < kMaxOpenApplications, SAR_MEMORYERR);
}

HAPPLICATION open_by_name(const Object& device, std::string_view name) {
    Object application = device.child(Kind::kApplication);
    application.ids.application = open_application(*device.device(), name);
    application.login = std::make_shared<Login>();
    // A new handle starts logged out, whatever an earlier one, or another process, left behind.
    log_out(application);
    return add_handle(std::move(application));
}

uint8_t pin_type(uint32_t type) {
    require(std::in_range<uint8_t>(type), SAR_USER_TYPE_INVALID);
    return static_cast<uint8_t>(type);
}

/// The names up to the first two zeros in a row, and those.
std::string ended_list(ByteView reply) {
    const std::string two_zeros(2, '\0');
    const std::string list = (reply.size() > 2 ? to_text(reply) : "") + two_zeros;
    return list.substr(0, list.find(two_zeros) + two_zeros.size());
}

}  // namespace

uint32_t SKF_CreateApplication(DEVHANDLE hDev, const char* szAppName, const char* szAdminPin,
                               uint32_t dwAdminPinRetryCount, const char* szUserPin, uint32_t dwUserPinRetryCount,
                               uint32_t dwCreateFileRights, HAPPLICATION* phApplication) {
    return call({hDev, szAppName, szAdminPin, szUserPin, phApplication}, [&] {
        const auto device = object_of(hDev, Kind::kDevice);
        const ApplicationRecord record{szAppName,           szAdminPin,         dwAdminPinRetryCount, szUserPin,
                                       dwUserPinRetryCount, dwCreateFileRights, kOtgKeyTrait};
        require(record.so_pin.size() < kBlockSize && record.user_pin.size() < kBlockSize, SAR_PIN_LEN_RANGE);
        require_free_slot();
        create_application(*device->device(), record);
        *phApplication = open_by_name(*device, szAppName);
    });
}

uint32_t SKF_OpenApplication(DEVHANDLE hDev, const char* szAppName, HAPPLICATION* phApplication) {
    return call({hDev, szAppName, phApplication}, [&] {
        require(*szAppName != '\0');
        require_free_slot();
        *phApplication = open_by_name(*object_of(hDev, Kind::kDevice), szAppName);
    });
}

uint32_t SKF_DeleteApplication(DEVHANDLE hDev, const char* szAppName) {
    return call({hDev, szAppName}, [&] {
        require(*szAppName != '\0');
        delete_application(*object_of(hDev, Kind::kDevice)->device(), szAppName);
    });
}

uint32_t SKF_EnumApplication(DEVHANDLE hDev, char* szAppName, uint32_t* pulSize) {
    return call({hDev, pulSize}, [&] {
        Reply reply = send_to_device(hDev, Command(Ins::kListApplications).expect(kListSize));
        Output(szAppName, pulSize).put(ended_list(reply.rest()));
    });
}

uint32_t SKF_CloseApplication(HAPPLICATION hApplication) {
    return call({hApplication}, [&] {
        object_of(hApplication, Kind::kApplication);
        close_application(hApplication);
    });
}

uint32_t SKF_ChangePIN(HAPPLICATION hApplication, uint32_t ulPINType, const char* szOldPin, const char* szNewPin,
                       uint32_t* pulRetryCount) {
    return call({hApplication, szOldPin, szNewPin}, [&] {
        const auto app = object_of(hApplication, Kind::kApplication);
        change_pin(*app->device(), app->ids.application, pin_type(ulPINType), pin_derived_key(szOldPin), szNewPin,
                   pulRetryCount);
        logged_in(*app);
    });
}

uint32_t SKF_GetPINInfo(HAPPLICATION hApplication, uint32_t ulPINType, uint32_t* pulMaxRetryCount,
                        uint32_t* pulRemainRetryCount, int32_t* pbDefaultPin) {
    return call({hApplication, pulMaxRetryCount, pulRemainRetryCount, pbDefaultPin}, [&] {
        const auto app = object_of(hApplication, Kind::kApplication);
        Reply reply = app->send(Command(Ins::kPinInfo, 0, pin_type(ulPINType)).u16(app->ids.application).expect(3));
        *pulMaxRetryCount = reply.u8();
        *pulRemainRetryCount = reply.u8();
        *pbDefaultPin = reply.u8();
    });
}

uint32_t SKF_VerifyPIN(HAPPLICATION hApplication, uint32_t ulPINType, const char* szPIN, uint32_t* pulRetryCount) {
    return call({hApplication, szPIN}, [&] {
        const auto app = object_of(hApplication, Kind::kApplication);
        app->login->verified = false;
        verify_pin(*app->device(), app->ids.application, pin_type(ulPINType), pin_derived_key(szPIN), pulRetryCount);
        logged_in(*app);
    });
}

uint32_t SKF_UnblockPIN(HAPPLICATION hApplication, const char* szAdminPIN, const char* szNewUserPIN,
                        uint32_t* pulRetryCount) {
    return call({hApplication, szAdminPIN, szNewUserPIN}, [&] {
        const auto app = object_of(hApplication, Kind::kApplication);
        unblock_user_pin(*app->device(), app->ids.application, pin_derived_key(szAdminPIN), szNewUserPIN,
                         pulRetryCount);
        logged_in(*app);
    });
}

uint32_t SKF_ClearSecureState(HAPPLICATION hApplication) {
    return call({hApplication}, [&] {
        const auto app = object_of(hApplication, Kind::kApplication);
        log_out(*app);
        close_application(hApplication);
    });
}
