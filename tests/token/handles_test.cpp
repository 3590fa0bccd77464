/*
 * Closes a handle of each kind, opens another of the same kind straight away, and then makes calls
 * with the old value. Each test checks two things: that the old handle is refused with
 * SAR_INVALIDHANDLEERR, and that the new object still works and shows no trace of those calls. The
 * new object is opened before the old handle is tried, since that is the moment at which a reused
 * address would make the two equal.
 */
#include <gmock/gmock.h>

#include "token_fixture.h"

using namespace token_test;

namespace {

// The value() call throws if the digits do not parse, so a typing error here stops the program
// before a test runs.
const Bytes kKey = from_hex("0123456789ABCDEFFEDCBA9876543210").value();

/// Each handle kind closed, then one of its kind made again: the new handle is another value, and the old one is
/// dead for every call, whatever the memory of its object now holds.
class Handles : public TokenTest {};

TEST_F(Handles, OfAClosedApplicationNeverNameAnother) {
    // Made through a connection of its own: this one has an application open.
    DEVHANDLE maker = nullptr;
    ASSERT_EQ(SKF_ConnectDev(bench.name().c_str(), &maker), SAR_OK);
    ASSERT_EQ(authenticate(maker), SAR_OK);
    HAPPLICATION other = nullptr;
    ASSERT_EQ(SKF_CreateApplication(maker, "other", kAdminPin, kTries, kUserPin, kTries, SECURE_ANYONE_ACCOUNT, &other),
              SAR_OK);
    // This file marks the application: a list that shows "theirs" came from "other" and not from
    // "app".
    ASSERT_EQ(SKF_CreateFile(other, "theirs", 8, SECURE_ANYONE_ACCOUNT, SECURE_ANYONE_ACCOUNT), SAR_OK);
    ASSERT_EQ(SKF_CloseApplication(other), SAR_OK);
    ASSERT_EQ(SKF_DisConnectDev(maker), SAR_OK);

    const HAPPLICATION stale = open_app();
    ASSERT_EQ(SKF_CloseApplication(stale), SAR_OK);
    HAPPLICATION fresh = nullptr;
    // Opens a different application from the stale one, so a call that slipped through would act
    // on the wrong application and not merely on a reopened one.
    ASSERT_EQ(SKF_OpenApplication(device, "other", &fresh), SAR_OK);
    EXPECT_NE(fresh, stale);
    char names[64] = {};
    uint32_t size = sizeof names;
    EXPECT_EQ(SKF_EnumFiles(stale, names, &size), SAR_INVALIDHANDLEERR);
    EXPECT_EQ(SKF_VerifyPIN(stale, USER_TYPE, kUserPin, nullptr), SAR_INVALIDHANDLEERR);
    HCONTAINER container = nullptr;
    // A container needs no file, so the file list below would not reveal it; the refusal here is
    // the check.
    EXPECT_EQ(SKF_CreateContainer(stale, "planted", &container), SAR_INVALIDHANDLEERR);
    EXPECT_EQ(SKF_CloseApplication(stale), SAR_INVALIDHANDLEERR);
    EXPECT_EQ(SKF_CloseHandle(stale), SAR_INVALIDHANDLEERR);
    EXPECT_THAT(files(fresh), testing::ElementsAre("theirs"));
    EXPECT_EQ(SKF_CloseApplication(fresh), SAR_OK);
}

TEST_F(Handles, OfAClosedDigestOrSessionKeyNeverNameAnother) {
    HANDLE stale_hash = nullptr, hash = nullptr;
    ASSERT_EQ(SKF_DigestInit(device, SGD_SM3, nullptr, nullptr, 0, &stale_hash), SAR_OK);
    ASSERT_EQ(SKF_CloseHandle(stale_hash), SAR_OK);
    ASSERT_EQ(SKF_DigestInit(device, SGD_SM3, nullptr, nullptr, 0, &hash), SAR_OK);
    EXPECT_NE(hash, stale_hash);
    const uint8_t data[3] = {'a', 'b', 'c'};
    EXPECT_EQ(SKF_DigestUpdate(stale_hash, data, 3), SAR_INVALIDHANDLEERR);
    uint8_t digest[32];
    uint32_t length = sizeof digest;
    EXPECT_EQ(SKF_DigestFinal(stale_hash, digest, &length), SAR_INVALIDHANDLEERR);
    EXPECT_EQ(SKF_CloseHandle(stale_hash), SAR_INVALIDHANDLEERR);
    // The digest that the engine serves now is untouched by the calls on the old handle.
    ASSERT_EQ(SKF_DigestUpdate(hash, data, 3), SAR_OK);
    // The length is both room and result, so it is set anew after the refused call that was given
    // the same variable.
    length = sizeof digest;
    ASSERT_EQ(SKF_DigestFinal(hash, digest, &length), SAR_OK);
    // The published SM3 value of "abc". Had the stale update reached the engine, this would be the
    // digest of "abcabc".
    EXPECT_EQ(to_hex(ByteView(digest, length)), "66C7F0F462EEEDD9D1F2D46BDC10E4E24167C4875CF2F7A2297DA02B8F4BA8E0");
    EXPECT_EQ(SKF_CloseHandle(hash), SAR_OK);

    HANDLE stale_key = nullptr, key = nullptr;
    ASSERT_EQ(SKF_SetSymmKey(device, kKey.data(), SGD_SM1_ECB, &stale_key), SAR_OK);
    ASSERT_EQ(SKF_CloseHandle(stale_key), SAR_OK);
    ASSERT_EQ(SKF_SetSymmKey(device, kKey.data(), SGD_SM1_ECB, &key), SAR_OK);
    EXPECT_NE(key, stale_key);
    // All zero: no IV and no padding, so the 16 bytes below come out as 16.
    const BLOCKCIPHERPARAM plain{};
    EXPECT_EQ(SKF_EncryptInit(stale_key, plain), SAR_INVALIDHANDLEERR);
    EXPECT_EQ(SKF_DecryptInit(stale_key, plain), SAR_INVALIDHANDLEERR);
    EXPECT_EQ(SKF_CloseHandle(stale_key), SAR_INVALIDHANDLEERR);
    // The new key must still start after the refused calls, which include closing the old handle a
    // second time.
    EXPECT_EQ(SKF_EncryptInit(key, plain), SAR_OK);
    uint8_t out[16];
    length = sizeof out;
    EXPECT_EQ(SKF_Encrypt(key, kKey.data(), 16, out, &length), SAR_OK);
    EXPECT_EQ(SKF_CloseHandle(key), SAR_OK);
}

TEST_F(Handles, OfADisconnectedDeviceNeverNameAnother) {
    DEVHANDLE stale = nullptr, fresh = nullptr;
    ASSERT_EQ(SKF_ConnectDev(bench.name().c_str(), &stale), SAR_OK);
    ASSERT_EQ(SKF_DisConnectDev(stale), SAR_OK);
    ASSERT_EQ(SKF_ConnectDev(bench.name().c_str(), &fresh), SAR_OK);
    EXPECT_NE(fresh, stale);
    DEVINFO info{};
    EXPECT_EQ(SKF_GetDevInfo(stale, &info), SAR_INVALIDHANDLEERR);
    HAPPLICATION application = nullptr;
    // The fixture's own application, which exists, so the refusal can come only from the device
    // handle.
    EXPECT_EQ(SKF_OpenApplication(stale, "app", &application), SAR_INVALIDHANDLEERR);
    HANDLE hash = nullptr;
    EXPECT_EQ(SKF_DigestInit(stale, SGD_SM3, nullptr, nullptr, 0, &hash), SAR_INVALIDHANDLEERR);
    EXPECT_EQ(SKF_DisConnectDev(stale), SAR_INVALIDHANDLEERR);
    // The second disconnect of the old handle must not have cut this connection.
    EXPECT_EQ(SKF_GetDevInfo(fresh, &info), SAR_OK);
    EXPECT_EQ(SKF_DisConnectDev(fresh), SAR_OK);
}

}  // namespace
