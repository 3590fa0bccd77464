// The OTG key library before a hostile device. The first byte picks a call; the rest are the device's replies.

#include "hostile_device.h"
#include "kaveDll.h"

namespace {

// One set of open handles that serves each input, so a call can start at once on an application,
// container, key, digest or MAC.
struct Bench {
    // No script is set yet, so the device answers each command here with zeros and success. The
    // order matters: each handle is opened from one obtained before it, and || stops at the first
    // failure.
    Bench() {
        if (!KV_OpenDev(&dev) || SKF_OpenApplication(dev, "a", &app) != SAR_OK ||
            SKF_OpenContainer(app, "c", &con) != SAR_OK || SKF_SetSymmKey(dev, in, SGD_SMS4_CBC, &key) != SAR_OK ||
            SKF_DigestInit(dev, SGD_SHA1, nullptr, nullptr, 0, &hash) != SAR_OK ||
            SKF_MacInit(key, &padded, &mac) != SAR_OK)
            std::abort();
    }

    // Return codes are dropped, as a refusal is a fair answer to a bad reply. The byte wraps round
    // the 33 entries: 35 gives index 2, SKF_GetDevInfo. Reordering entries changes what a stored
    // input calls.
    void call(uint8_t which) {
        Buffer out(40);
        // Where a call takes its capacity through this, &(number = 1600) sets it and passes its
        // address in one expression.
        uint32_t number = 0;
        int32_t flag = 0;
        HANDLE made = nullptr;
        const std::function<void()> calls[] = {
            [&] { SKF_EnumDev(1, out, &out.length); },
            [&] { SKF_GetDevState("K1", &number); },
            [&] { SKF_GetDevInfo(dev, Buffer(sizeof(DEVINFO))); },
            [&] {
                // The temporary command bytes live until the full expression ends, so the pointer
                // holds for the whole call.
                SKF_Transmit(dev, Bytes{0x84, 0x99, 0, 0, 0, 0, 0, 0}.data(), 8, out, &out.length);
            },
            [&] { SKF_GenRandom(dev, Buffer(300), 300); },
            [&] { KAVE_GenPrime(dev, out, out.length); },
            [&] { KV_ReadChipSN(dev, Buffer(32)); },
            [&] { SKF_EnumApplication(dev, out, &out.length); },
            [&] { SKF_GetPINInfo(app, USER_TYPE, &number, &number, &flag); },
            [&] { SKF_ChangePIN(app, USER_TYPE, "old", "new", &number); },
            [&] { SKF_EnumFiles(app, out, &out.length); },
            [&] { SKF_ReadFile(app, "f", 7, 1100, Buffer(1100), &number); },
            [&] { SKF_EnumContainer(app, out, &out.length); },
            [&] { SKF_ExportCertificate(con, 1, Buffer(1600), &(number = 1600)); },
            [&] { SKF_ExportPublicKey(con, 1, Buffer(268), &(number = 268)); },
            [&] { SKF_GenExtRSAKey(dev, 1024, Buffer(sizeof(RSAPRIVATEKEYBLOB))); },
            [&] { GenExtRSAKey_Raw(dev, 1024, Buffer(sizeof(RSAPRIVATEKEYBLOB))); },
            [&] { SKF_GenRSAKeyPairTRNQ(con, 2048, 1, Buffer(520)); },
            [&] { SKF_RSASignData(con, in, 20, out, &out.length); },
            [&] { SKF_ExtRSAPubKeyOperation(dev, &rsa, in, 32, out, &out.length); },
            [&] { SKF_RSAExportSessionKey(con, SGD_SMS4_ECB, &rsa, out, &out.length, &made); },
            [&] { SKF_ExtKeyOperation(con, 0, 0, 0, in, 1, out, &out.length); },
            [&] { SKF_GenECCKeyPair(con, SGD_SM2_1, Buffer(sizeof ecc)); },
            [&] { SKF_ECCSignData(con, in, 32, Buffer(sizeof(ECCSIGNATUREBLOB))); },
            [&] { SKF_ECCExportSessionKey(con, SGD_SMS4_ECB, &ecc, Buffer(sizeof cipher + 31), &made); },
            [&] { SKF_ExtECCEncrypt(dev, &ecc, in, 5, Buffer(sizeof cipher + 4)); },
            [&] { SKF_ExtECCDecrypt(dev, &ecc_private, &cipher, Buffer(1), &(number = 1)); },
            [&] { SKF_GenerateAgreementDataWithECC(con, SGD_SMS4_ECB, Buffer(sizeof ecc), in, 1, &made); },
            [&] { SKF_DecryptInit(key, padded), SKF_Decrypt(key, in, 48, out, &out.length); },
            [&] {
                // The key is shared with the one-shot calls, so each run starts with its own Init.
                // 48 bytes go in while out offers 40, and Final is offered 4.
                SKF_DecryptInit(key, padded);
                SKF_DecryptUpdate(key, in, 48, out, &out.length);
                SKF_DecryptFinal(key, Buffer(4), &(number = 4));
            },
            [&] { SKF_EncryptInit(key, padded), SKF_Encrypt(key, in, 20, out, &out.length); },
            [&] { SKF_DigestFinal(hash, Buffer(20), &(number = 20)); },
            [&] { SKF_MacFinal(mac, Buffer(16), &(number = 16)); },
        };
        calls[which % std::size(calls)]();
        // Only the two session key exports and the agreement call can set this; after the others
        // it is still null.
        SKF_CloseHandle(made);
    }

    // Declared first, so the device is on the bus before the constructor's body looks for it.
    HostileDevice device;
    HANDLE dev, app, con, key, hash, mac;
    // The longest read from it is 48 bytes, by the decrypt calls.
    const uint8_t in[64] = {};
    const BLOCKCIPHERPARAM padded{.PaddingType = 1};
    // Only the length is set, the rest being zero. 256 bits are 32 bytes, the input size given to
    // SKF_ExtRSAPubKeyOperation.
    const RSAPUBLICKEYBLOB rsa{.BitLen = 256};
    const ECCPUBLICKEYBLOB ecc{.BitLen = 256};
    const ECCPRIVATEKEYBLOB ecc_private{.BitLen = 256};
    // One byte of cipher text, matching the one-byte buffer given to SKF_ExtECCDecrypt.
    const ECCCIPHERBLOB cipher{.CipherLen = 1};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Bench bench;
    if (size > 0) {
        // The script must be in place before the call. Input 02 02 00 AA BB picks SKF_GetDevInfo
        // and makes AA BB the first reply; later ones are zeros.
        bench.device.will_reply({data + 1, size - 1});
        bench.call(data[0]);
    }
    return 0;
}
