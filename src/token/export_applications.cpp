// Applications and their PINs.

#include <unistd.h>

#include <cstring>

#include "frame.h"
#include "keys.h"
#include "pins.h"
#include "torvex.h"

using namespace token;

namespace {

// Serves twice: as the limit that app_name enforces and as the fixed width of the name field sent
// with CreateDF. Raising it changes what goes to the token.
constexpr size_t kLongestAppName = 16;
constexpr size_t kShortestPin = 6;
/// Far above any PIN that a person types; a longer one is refused, never cut.
constexpr size_t kLongestPin = 4096;
// The index file is created with this size and then zeroed over the same length, so both uses must
// stay equal.
constexpr size_t kIndexSize = 1024;
constexpr uint8_t kIndexRights = 0x10;
constexpr uint8_t kAdminKeyRights = 0x12;
constexpr uint8_t kUserKeyRights = 0x11;

// The limit handed to caller_text is one more than the longest name, so that a name of 17 bytes
// can be told from one of 16 and refused instead of being shortened. An empty name is refused with
// the same code.
std::string app_name(const char* name) {
    std::string text = caller_text(name, kLongestAppName + 1);
    require(!text.empty() && text.size() <= kLongestAppName, SAR_NAMELENERR);
    return text;
}

/// The caller's PIN, whole, in memory that is wiped when it goes. SAR_PIN_LEN_RANGE when it is too short or longer
/// than any PIN can be.
SecretBytes pin_text(const char* pin) {
    // The scan stops at 4097 bytes. That value means "too long" and never a real length, and a
    // text without a terminator is not read further. Lengths 6 and 4096 are both still accepted.
    const size_t length = strnlen(pin, kLongestPin + 1);
    require(length >= kShortestPin && length <= kLongestPin, SAR_PIN_LEN_RANGE);
    return SecretBytes(ByteView(reinterpret_cast<const uint8_t*>(pin), length));
}

/// What the trace shows of a PIN: its length, as far as a PIN can go.
size_t pin_length(const char* pin) {
    // Null must be handled here because the trace text is built before the body of the call checks
    // its arguments.
    return pin ? strnlen(pin, kLongestPin + 1) : 0;
}

/// The retry byte holds the most tries in its high nibble and those left in its low one.
uint8_t retry_byte(uint32_t count) {
    // Multiplying by 0x11 copies the low nibble into the high one. A count of 10 gives 0x0A * 0x11
    // = 0xAA: ten tries at most, ten left. SKF_GetPINInfo splits such a byte again.
    return static_cast<uint8_t>((count & 0x0F) * 0x11);
}

// The token receives the form that pinForm makes, not the PIN text. Every later proof is computed
// from the same form, so a change in pinForm would shut out the PINs that are already stored. The
// application that the PIN belongs to must be the selected one.
bool createPinKey(AbstractDev& device, uint8_t reference, uint8_t rights, const SecretBytes& pin, uint32_t retries) {
    const SecretBytes form = pins::pinForm(pin.view());
    return send_with_mac(device, torvex::AddKey(reference, rights, retry_byte(retries), form.view())).ok();
}

/// 0x9000 OK; 0x63Cx a wrong PIN with x tries left; anything else a locked PIN.
uint32_t pin_answer(uint32_t status, uint32_t* retries) {
    // Success returns before the count is touched, so *retries keeps whatever the caller had put
    // there.
    if (status == kSuccess)
        return SAR_OK;
    // The mask drops the low nibble, which is the count. 0x63C2 matches and leaves 2 tries; 0x63C0
    // matches too and is reported as a wrong PIN with 0 left. A status outside this group gives
    // SAR_PIN_LOCKED and a count of 0.
    const bool wrong = (status & 0xFFF0) == 0x63C0;
    if (retries)
        *retries = wrong ? (status & 0x0F) : 0;
    return wrong ? SAR_PIN_INCORRECT : SAR_PIN_LOCKED;
}

/// The default-PIN flags, bytes 0 (user) and 1 (administrator) of the file index: 00 until the PIN is first changed
/// through this library, 01 after.
class GMDefaultPin {
public:
    // Keeps only a reference, so the device must outlive the object. The file is addressed by its
    // id alone and each application has one of its own, so the right application has to be
    // selected first; both users call reselect() before they build this.
    explicit GMDefaultPin(AbstractDev& device) : m_device(device) {}

    bool isUserPinDefault() const { return is_default(kUserFlag); }
    bool isAdminPinDefault() const { return is_default(kAdminFlag); }
    void markUserPinChanged() const { mark(kUserFlag); }
    void markAdminPinChanged() const { mark(kAdminFlag); }

private:
    static constexpr uint32_t kUserFlag = 0, kAdminFlag = 1;

    // A failed or empty read counts as "not default". Only a byte that was really read and is 0
    // makes this true.
    bool is_default(uint32_t offset) const {
        const auto flag = readFile(m_device, FileIndex::kFileId, offset, 1);
        return flag && flag->size() == 1 && (*flag)[0] == 0;
    }
    void mark(uint32_t offset) const { writeFile(m_device, FileIndex::kFileId, offset, Bytes{1}); }

    AbstractDev& m_device;
};

// Declared ahead because SKF_CreateApplication uses it to undo a half-made application.
uint32_t delete_application(DEVHANDLE device, const std::string& name);

/// Drops what open handles of any connection kept of an application that is gone.
void forget_deleted_application(const std::string& device_name, uint16_t id) {
    // SKF_CreateApplication gives out the lowest free id, so the id of a deleted application soon
    // names another one. PIN forms or open handles that still counted on the old id would then act
    // on the newcomer. That is why the walk covers every connection to the device and not just the
    // calling one.
    pins::forget_application(device_name, id);
    for (const auto& gm : devices_on(device_name))
        for (const auto& app : gm->handles().apps())
            if (app->appId() == id)
                app->mark_deleted();
}

/// Sends the user or administrator PIN's proof: 0 when no challenge came.
uint32_t present_pin(AbstractDev& device, uint8_t reference, ByteView form) {
    // The proof depends on a challenge from the token, so it is made afresh for each showing and
    // cannot be kept. With an empty proof nothing is sent, and no try is used up.
    const SecretBytes proof = pins::proof(device, form);
    if (proof.empty())
        return kNoAnswer;
    // The two PINs go by different commands: the user PIN by VerifyPin, any other reference by
    // UnblockPin. Callers pass only the two references that torvex defines for PINs.
    return send(device, reference == torvex::kUserPinReference ? torvex::VerifyPin(proof.view())
                                                               : torvex::UnblockPin(proof.view()))
        .status;
}

}  // namespace

// Checks everything that can be checked first, then creates the directory, both PINs and the index
// file in that order. A failure after the directory exists deletes it again, so a caller finds
// either a complete application or none that it could open by mistake. The new application is
// returned already open.
uint32_t SKF_CreateApplication(DEVHANDLE hDev, const char* szAppName, const char* szAdminPin,
                               uint32_t dwAdminPinRetryCount, const char* szUserPin, uint32_t dwUserPinRetryCount,
                               uint32_t dwCreateFileRights, HAPPLICATION* phApplication) {
    return exported(
        LogString("_SKF_CreateApplication(0x%zx, %s, 0x%zx, %d, 0x%zx, %d, %d, 0x%zx", address(hDev),
                  szAppName ? szAppName : "(null)", address(szAdminPin), dwAdminPinRetryCount, address(szUserPin),
                  dwUserPinRetryCount, dwCreateFileRights, address(phApplication)),
        SAR_WRITEFILEERR, [&](const LogFunc& scope) {
            require_arguments({hDev, szAppName, szAdminPin, szUserPin, phApplication});
            // Held until the call ends. The cleanup below enters delete_application, which makes a
            // DeviceCall of its own on the same thread, so DeviceCall has to allow nesting.
            const DeviceCall call(hDev);
            const std::string name = app_name(szAppName);
            const SecretBytes admin_pin = pin_text(szAdminPin);
            const SecretBytes user_pin = pin_text(szUserPin);
            // Creation is allowed only from the root; while an application is the current
            // directory the answer is SAR_OBJERR.
            require(call.gm().currentDir() == torvex::kMasterFile, SAR_OBJERR);
            // Another process may have made or deleted applications since the index was last read.
            select_file(call.device(), torvex::kMasterFile);
            call.gm().refresh();
            require(!call.gm().app_id(name), SAR_APPLICATION_EXISTS);
            // Two free places are needed. With a capacity of 10, 8 used places pass and 9 are
            // refused.
            const auto [capacity, used] = fileNumber(call.device());
            require(capacity >= used + 2, SAR_REACH_MAX_CONTAINER_COUNT);
            // rightsToToken answers 0xFF for rights that it cannot translate.
            const uint8_t rights = torvex::rightsToToken(dwCreateFileRights);
            require(rights != 0xFF, SAR_INVALIDPARAMERR);

            AbstractDev& device = call.device();
            select_file(device, torvex::kMasterFile);
            // A name of 5 bytes is followed by 11 zeros. The copy cannot run past the end, because
            // app_name has already limited the name to this width.
            Bytes padded(kLongestAppName, 0);
            std::ranges::copy(name, padded.begin());
            std::optional<uint16_t> id;
            // Tries up to 15 ids, 0x0100 to 0x010E. Ids that the index knows are skipped, and a
            // refusal by the token just moves on to the next one, so an id that is taken without
            // being in the index does no harm. The loop ends at the first success.
            for (uint16_t candidate = 0x0100; candidate <= 0x010E && !id; ++candidate)
                if (!call.gm().knows_app_id(candidate) &&
                    send_with_mac(device, torvex::CreateDF(candidate, rights, padded, messaging_key().view())).ok())
                    id = candidate;
            require(id.has_value(), SAR_OBJERR);
            call.gm().add_app(*id, name);
            scope.message("Create application success.\n");

            uint32_t result = SAR_OK;
            // Each branch condition performs one step, and the comma operator first traces the
            // success of the step before it. The first failure sets the result and skips all later
            // steps, so the order of the branches is the order of the commands.
            if (!createPinKey(device, torvex::kAdminPinReference, kAdminKeyRights, admin_pin, dwAdminPinRetryCount)) {
                scope.message("Error: Create SO PIN failed!.\n");
                result = SAR_WRITEFILEERR;
            } else if (scope.message("Create SO PIN success.\n"),
                       !createPinKey(device, torvex::kUserPinReference, kUserKeyRights, user_pin,
                                     dwUserPinRetryCount)) {
                scope.message("Error: Create USER PIN failed!.\n");
                result = SAR_WRITEFILEERR;
            } else if (scope.message("Create USER PIN success.\n"),
                       createEf(device, FileIndex::kFileId, kIndexSize, kIndexRights, kIndexRights) != kSuccess) {
                result = SAR_FAIL;
            } else {
                scope.message("Create file name ef success.\n");
                // Zeros are meaningful here: bytes 0 and 1 are the default-PIN flags, so a fresh
                // application reports both PINs as default.
                const bool zeroed = writeFile(device, FileIndex::kFileId, 0, Bytes(kIndexSize, 0));
                scope.message("EF_FILE_NAME, initialize %zu bytes.\n", zeroed ? kIndexSize : size_t{0});
                if (!zeroed)
                    result = SAR_WRITEFILEERR;
            }
            // Done on success and on failure alike, since both the deletion and app->open() below
            // start from the root.
            call.gm().selectRoot();
            if (result != SAR_OK) {
                // What the deletion returns is dropped on purpose of the result: the caller gets
                // the code of the step that failed first.
                delete_application(hDev, name);
                return result;
            }
            // The handle table shares ownership of the object and records the calling thread with
            // it.
            const auto app = std::make_shared<GMApp>(call.gm(), *id, name);
            *phApplication = call.gm().handles().add({gettid(), Handle::kApplication, app, nullptr, nullptr});
            app->open();
            return SAR_OK;
        });
}

// Goes to the root first, because applications are listed there.
uint32_t SKF_EnumApplication(DEVHANDLE hDev, char* szAppName, uint32_t* pulSize) {
    return exported(
        LogString("_SKF_EnumApplication(0x%zx, 0x%zx, 0x%zx)", address(hDev), address(szAppName), address(pulSize)),
        SAR_MEMORYERR, [&](const LogFunc&) {
            require_arguments({hDev, pulSize});
            const DeviceCall call(hDev);
            call.gm().selectRoot();
            const std::vector<std::string> names = call.gm().listApplications();
            // No applications is a success with size 0; the caller's buffer is left untouched.
            if (names.empty()) {
                *pulSize = 0;
                return SAR_OK;
            }
            const Bytes list = name_list(names);
            return put_output(list, reinterpret_cast<uint8_t*>(szAppName), pulSize);
        });
}

namespace {

// Shared by the exported call and by the cleanup after a failed creation. The name must already
// have passed app_name, as it is not checked again here.
uint32_t delete_application(DEVHANDLE device, const std::string& name) {
    return exported(LogString("_SKF_DeleteApplication(0x%zx, %s)", address(device), name.c_str()), SAR_MEMORYERR,
                    [&](const LogFunc&) {
                        const DeviceCall call(device);
                        select_file(call.device(), torvex::kMasterFile);
                        // The id that the name has on the token now: by an index read before, it could be another
                        // application's, made elsewhere in its place.
                        call.gm().refresh();
                        const auto id = call.gm().app_id(name);
                        // An unknown name and a refusal by the token give the same answer. The
                        // index and the open handles are changed only after the token has
                        // confirmed, so a refused deletion leaves them as they were.
                        if (!id || !send_with_mac(call.device(), torvex::Delete(0x0100, *id)).ok())
                            return SAR_APPLICATION_NOT_EXISTS;
                        call.gm().remove_app(*id);
                        forget_deleted_application(call.device().deviceName(), *id);
                        return SAR_OK;
                    });
}

}  // namespace

uint32_t SKF_DeleteApplication(DEVHANDLE hDev, const char* szAppName) {
    return exported(LogString("_SKF_DeleteApplication(0x%zx, %s)", address(hDev), szAppName ? szAppName : "(null)"),
                    SAR_MEMORYERR, [&](const LogFunc&) {
                        require_arguments({hDev, szAppName});
                        // Checked before any device is entered, so a bad name costs no exchange
                        // with the token.
                        const std::string name = app_name(szAppName);
                        return delete_application(hDev, name);
                    });
}

uint32_t SKF_OpenApplication(DEVHANDLE hDev, const char* szAppName, HAPPLICATION* phApplication) {
    return exported(
        LogString("_SKF_OpenApplication(0x%zx, %s， 0x%zx)", address(hDev), szAppName ? szAppName : "(null)",
                  address(phApplication)),
        SAR_MEMORYERR, [&](const LogFunc&) {
            require_arguments({hDev, szAppName, phApplication});
            const std::string name = app_name(szAppName);
            const DeviceCall call(hDev);
            call.gm().selectRoot();
            const auto id = call.gm().app_id(name);
            require(id.has_value(), SAR_APPLICATION_NOT_EXISTS);
            const auto app = std::make_shared<GMApp>(call.gm(), *id, name);
            // Opened before it gets a handle, so a failure here leaves nothing in the handle
            // table.
            app->open();
            *phApplication = call.gm().handles().add({gettid(), Handle::kApplication, app, nullptr, nullptr});
            return SAR_OK;
        });
}

uint32_t SKF_CloseApplication(HAPPLICATION hApplication) {
    return exported(LogString("_SKF_CloseApplication(0x%zx)", address(hApplication)), SAR_MEMORYERR,
                    [&](const LogFunc&) {
                        require_arguments({hApplication});
                        const AppCall call(hApplication);
                        // The application is closed while its handle is still registered; the
                        // handle goes last and is invalid from then on.
                        call.app().close();
                        call.gm().handles().remove(hApplication);
                        return SAR_OK;
                    });
}

// Shows the PIN to the token and keeps local state in step with the answer: success records the
// form and the login state, failure drops what was kept. pulRetryCount may be null.
uint32_t SKF_VerifyPIN(HAPPLICATION hApplication, uint32_t ulPINType, const char* szPIN, uint32_t* pulRetryCount) {
    return exported(
        LogString("_SKF_VerifyPIN(0x%zx，0x%x, 0x%zx, 0x%zx)", address(hApplication), ulPINType, address(szPIN),
                  address(pulRetryCount)),
        SAR_OBJERR, [&](const LogFunc&) {
            require(hApplication && (ulPINType == ADMIN_TYPE || ulPINType == USER_TYPE) && szPIN, SAR_INVALIDPARAMERR);
            const SecretBytes pin = pin_text(szPIN);
            const AppCall call(hApplication);
            GMApp& app = call.app();
            // Both PIN references are the same numbers in every application, so the selected
            // application decides whose PIN is tried. Without this step a try could be spent on
            // another application's PIN.
            app.reselect();
            const uint8_t reference = ulPINType == USER_TYPE ? torvex::kUserPinReference : torvex::kAdminPinReference;
            // Not const, because a successful login moves it into the store. It is empty after
            // that.
            SecretBytes form = pins::pinForm(pin.view());
            const uint32_t status = present_pin(call.device(), reference, form.view());
            if (status == kSuccess) {
                pins::remember(call.device().deviceName(), app.appId(), reference, std::move(form));
                app.retryPendingDeletions();
                // 1 stands for a user login, 2 for an administrator login.
                app.setLoginState(ulPINType == USER_TYPE ? 1 : 2);
            } else {
                // Drops the kept forms of the whole application, not only that of the PIN just
                // tried.
                pins::forget_application(call.device().deviceName(), app.appId());
            }
            return pin_answer(status, pulRetryCount);
        });
}

// Proves the old PIN and hands over the new one in a single command, then checks that the new one
// really works before any local state changes. The trace gets the lengths of the PINs, never their
// text.
uint32_t SKF_ChangePIN(HAPPLICATION hApplication, uint32_t ulPINType, const char* szOldPin, const char* szNewPin,
                       uint32_t* pulRetryCount) {
    return exported(
        LogString("_SKF_ChangePIN(0x%zx，0x%x, %zu, %zu, 0x%zx)", address(hApplication), ulPINType,
                  pin_length(szOldPin), pin_length(szNewPin), address(pulRetryCount)),
        SAR_OBJERR, [&](const LogFunc& scope) {
            require_arguments({szOldPin, szNewPin});
            // The PIN lengths are checked before the handle and the PIN type, so a short PIN with
            // a null handle gives SAR_PIN_LEN_RANGE.
            const SecretBytes old_pin = pin_text(szOldPin);
            const SecretBytes new_pin = pin_text(szNewPin);
            require_arguments({hApplication});
            const AppCall call(hApplication);
            require(ulPINType == ADMIN_TYPE || ulPINType == USER_TYPE, SAR_INVALIDPARAMERR);
            const uint8_t reference = ulPINType == USER_TYPE ? torvex::kUserPinReference : torvex::kAdminPinReference;
            call.app().reselect();
            const SecretBytes old_form = pins::pinForm(old_pin.view()), new_form = pins::pinForm(new_pin.view());
            // The order is fixed: old form, then new form. One proof covers both.
            SecretBytes forms(concat({old_form.view(), new_form.view()}));
            const SecretBytes proof = pins::proof(call.device(), forms.view());
            const uint32_t status =
                proof.empty() ? kNoAnswer : send(call.device(), torvex::ChangePin(reference, proof.view())).status;
            // Worked out from the answer to the change itself, so the count speaks of the old PIN
            // and not of the check that follows.
            uint32_t result = pin_answer(status, pulRetryCount);
            // A token may acknowledge a change that it did not make: the new PIN is shown to it before anything
            // counts on it, as a kept old form would otherwise be replaced and each showing would use up a try.
            if (status == kSuccess && present_pin(call.device(), reference, new_form.view()) != kSuccess)
                return SAR_FAIL;
            if (status == kSuccess) {
                // Only a form that was already kept is replaced. A PIN change alone does not start
                // keeping a PIN that no login had stored.
                if (pins::recall(call.device().deviceName(), call.app().appId(), reference))
                    pins::remember(call.device().deviceName(), call.app().appId(), reference, new_form);
                // Reached only once the new PIN has been accepted. The flag goes to the index of
                // the application that reselect() chose above.
                const GMDefaultPin flags(call.device());
                ulPINType == USER_TYPE ? flags.markUserPinChanged() : flags.markAdminPinChanged();
            }
            if (pulRetryCount)
                scope.message("*pulRetryCount=%d\n", *pulRetryCount);
            return result;
        });
}

uint32_t SKF_UnblockPIN(HAPPLICATION hApplication, const char* szAdminPIN, const char* szNewUserPIN,
                        uint32_t* pulRetryCount) {
    return exported(LogString("_SKF_UnblockPIN(0x%zx，%zu, %zu, 0x%zx)", address(hApplication), pin_length(szAdminPIN),
                              pin_length(szNewUserPIN), address(pulRetryCount)),
                    SAR_PIN_INCORRECT, [&](const LogFunc&) {
                        require_arguments({hApplication, szAdminPIN, szNewUserPIN});
                        const SecretBytes admin_pin = pin_text(szAdminPIN);
                        const SecretBytes user_pin = pin_text(szNewUserPIN);
                        const AppCall call(hApplication);
                        call.app().reselect();
                        const SecretBytes admin_form = pins::pinForm(admin_pin.view()),
                                          user_form = pins::pinForm(user_pin.view());
                        // Administrator form first, then the new user form; ReloadPin takes the
                        // proof over both together.
                        SecretBytes forms(concat({admin_form.view(), user_form.view()}));
                        const SecretBytes proof = pins::proof(call.device(), forms.view());
                        const uint32_t status =
                            proof.empty() ? kNoAnswer : send(call.device(), torvex::ReloadPin(proof.view())).status;
                        // The count comes from the answer to ReloadPin and is written only when
                        // that fails.
                        return pin_answer(status, pulRetryCount);
                    });
}

// Reads the counter without showing a PIN, so no try is used up. Each of the three outputs may be
// null and is then skipped.
uint32_t SKF_GetPINInfo(HAPPLICATION hApplication, uint32_t ulPINType, uint32_t* pulMaxRetryCount,
                        uint32_t* pulRemainRetryCount, int32_t* pbDefaultPin) {
    return exported(
        LogString("_SKF_GetPINInfo(0x%zx，0x%x, 0x%zx, 0x%zx, 0x%zx)", address(hApplication), ulPINType,
                  address(pulMaxRetryCount), address(pulRemainRetryCount), address(pbDefaultPin)),
        SAR_MEMORYERR, [&](const LogFunc&) {
            require(hApplication && (ulPINType == ADMIN_TYPE || ulPINType == USER_TYPE), SAR_INVALIDPARAMERR);
            const AppCall call(hApplication);
            call.app().reselect();
            const uint8_t reference = ulPINType == USER_TYPE ? torvex::kUserPinReference : torvex::kAdminPinReference;
            const Answer counter = send(call.device(), torvex::PinEC(reference));
            require(counter.ok() && !counter.data.empty(), SAR_FAIL);
            // The same layout that retry_byte writes: 0xA3 means ten tries at most and three left.
            const uint8_t b = counter.data[0];
            if (pulMaxRetryCount)
                *pulMaxRetryCount = b >> 4;
            if (pulRemainRetryCount)
                *pulRemainRetryCount = b & 0x0F;
            // The index file is read only when the caller asks for the flag. If the read fails,
            // the answer is 0, not default.
            if (pbDefaultPin) {
                const GMDefaultPin flags(call.device());
                *pbDefaultPin = (ulPINType == USER_TYPE ? flags.isUserPinDefault() : flags.isAdminPinDefault()) ? 1 : 0;
            }
            return SAR_OK;
        });
}

uint32_t SKF_ClearSecureState(HAPPLICATION hApplication) {
    return exported(LogString("_SKF_ClearSecureState(0x%zx)", address(hApplication)), SAR_MEMORYERR,
                    [&](const LogFunc&) {
                        require_arguments({hApplication});
                        const AppCall call(hApplication);
                        // Closing and opening again drops the login while the handle stays valid,
                        // so the caller goes on with the same handle and has to show the PIN
                        // again.
                        call.app().close();
                        call.app().open();
                        return SAR_OK;
                    });
}
