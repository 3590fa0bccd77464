// What the library leaves of PINs and keys in memory that it gives back. This program takes the place of the C
// library's allocator, whose functions it passes every call on to; while it watches, each block that is freed is
// searched for the secrets of the test first. A secret that reaches freed memory unwiped is found whenever it
// happens, whatever the allocator later does with the block.

#include <malloc.h>

#include <atomic>
#include <cstring>

#include "crypto/cipher.h"
#include "crypto/digest.h"
#include "crypto/openssl.h"
#include "crypto/rsa.h"
#include "crypto/sm2.h"
#include "token_fixture.h"

extern "C" {
// The C library's own entry points. The replacements below must call these and not the plain
// names, which would lead back into themselves.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
}

namespace {

// The test registers 15 secrets: two for each of three PINs, three proofs and six keys. Raise this
// before adding more than one.
constexpr size_t kMostSecrets = 16;

/// The secrets searched for, written before the watch starts and only read while it runs.
struct Secret {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    // Counts freed blocks that held the secret, not its occurrences within a block. It is atomic
    // because any thread of the process may free memory during the watch.
    std::atomic<int> found{0};
};
// A plain array, because inspect runs inside free: a container that allocated or freed here would
// call back into the functions being replaced.
Secret g_secrets[kMostSecrets];
size_t g_secret_count = 0;
std::atomic<bool> g_watching{false};

// Searches one block that is still allocated. It must neither allocate nor free, or it would
// re-enter free while the watch is on. A block shorter than a secret cannot hold it and is
// skipped.
void inspect(const void* block, size_t size) {
    for (size_t i = 0; i < g_secret_count; ++i) {
        Secret& secret = g_secrets[i];
        if (size >= secret.size && memmem(block, size, secret.bytes, secret.size))
            secret.found.fetch_add(1);
    }
}

}  // namespace

extern "C" {

// Default visibility keeps the symbol exported even where a build hides symbols, so that calls
// from shared libraries can bind to it too.
__attribute__((visibility("default"))) void* malloc(size_t size) {
    return __libc_malloc(size);
}

__attribute__((visibility("default"))) void* calloc(size_t count, size_t size) {
    return __libc_calloc(count, size);
}

__attribute__((visibility("default"))) void free(void* block) {
    // The usable size may exceed what was asked for, and the search covers that slack as well. It
    // has to happen before the block is released, since the allocator may then overwrite its start
    // with its own links.
    if (block && g_watching.load())
        inspect(block, malloc_usable_size(block));
    __libc_free(block);
}

/// A block that grows may move, and the C library frees the old one without this program seeing it: while watching,
/// it moves here, through free.
__attribute__((visibility("default"))) void* realloc(void* block, size_t size) {
    // A null block makes this a plain allocation, with no old contents to search.
    if (!block || !g_watching.load())
        return __libc_realloc(block, size);
    const size_t old_size = malloc_usable_size(block);
    // The block already has room for this size, so there is no growth that would need a new one.
    if (size <= old_size)
        return __libc_realloc(block, size);
    void* moved = __libc_malloc(size);
    // As realloc promises, a failure leaves the old block valid and in the caller's hands, so it
    // is not freed here.
    if (!moved)
        return nullptr;
    // Copying the whole usable size fits, since size is larger. A block with 24 usable bytes that
    // grows to 40 has 24 copied, and is then searched and freed.
    std::memcpy(moved, block, old_size);
    free(block);
    return moved;
}

}  // extern "C"

using namespace token_test;

namespace {

// The 16 bytes that stand for a PIN towards the token: its MD5 digest with each 0xFF turned into
// 0xFE and other bytes unchanged. The expected secrets must be derived exactly so, or the search
// would look for bytes that never occur.
Bytes pin_form(std::string_view pin) {
    Bytes form = crypto::digest(crypto::Hash::kMd5, pin);
    for (uint8_t& byte : form)
        if (byte == 0xFF)
            byte = 0xFE;
    return form;
}

/// The proof of PIN forms under the challenge that the bench fixes: worth as much as the forms themselves.
Bytes proof_of(ByteView forms) {
    // The challenge is the key and the forms are the data, so whoever knows the challenge can
    // decrypt the proof back into the forms.
    return crypto::encrypt({crypto::Cipher::kDes, from_hex(kChallenge).value(), {}}, forms).value();
}

// Right-aligns a big-endian number in a field and fills the front with zeros: 32 bytes in a field
// of 64 start at offset 32. The number must not be longer than the field, or the copy would start
// before it.
void put(uint8_t* field, size_t size, ByteView number) {
    std::memset(field, 0, size);
    std::memcpy(field + size - number.size(), number.data(), number.size());
}

/// Over PC/SC and over the SCSI pass-through, whose buffers are the library's and the platform's own.
class Secrets : public TokenTest, public testing::WithParamInterface<Bench::Way> {
protected:
    Secrets() : TokenTest(GetParam()) {}

    // Keeps a copy of the secret in m_kept and points the next entry of g_secrets at that copy, so
    // a temporary may be passed. It must not be called while the watch is on.
    void watch_for(const std::string& name, ByteView bytes) {
        ASSERT_LT(g_secret_count, kMostSecrets);
        m_names.push_back(name);
        m_kept.push_back(to_bytes(bytes));
        g_secrets[g_secret_count].bytes = m_kept.back().data();
        g_secrets[g_secret_count].size = m_kept.back().size();
        ++g_secret_count;
    }

    void TearDown() override {
        // A failed ASSERT can leave the test with the watch still on. It has to be off before
        // m_kept is destroyed, since those buffers hold the secrets themselves and g_secrets
        // points into them.
        g_watching = false;
        TokenTest::TearDown();
    }

    std::vector<std::string> m_names;
    std::vector<Bytes> m_kept;
};

}  // namespace

TEST_P(Secrets, LeaveNothingInFreedMemory) {
    const std::string user_pin = "user-pin-3A7F19C2", admin_pin = "admin-pin-5B8E04D1",
                      changed_pin = "changed-pin-77E2C9A0";
    const Bytes symmetric = from_hex("9F3B5D7E1A2C4E6F8091A2B3C4D5E6F7").value();
    const crypto::Key sm2 = crypto::sm2::generate();
    const SecretBytes d = crypto::sm2::private_number(sm2.get());
    const crypto::Key rsa = crypto::rsa::generate(1024);
    const crypto::BigNumber private_exponent = crypto::key_number(rsa.get(), "d");
    // The width is fixed at 1024 / 8 = 128 bytes, with leading zeros if the number is shorter, to
    // match the bytes that go into the blob.
    const Bytes rsa_d = crypto::bytes_of(private_exponent.get(), 128);

    m_kept.reserve(kMostSecrets);  // the secrets must not move while they are searched for
    // Each PIN is watched for twice, as its text without the closing zero and as the form derived
    // from it.
    for (const std::string* pin : {&user_pin, &admin_pin, &changed_pin}) {
        watch_for("PIN " + *pin, ByteView(reinterpret_cast<const uint8_t*>(pin->data()), pin->size()));
        watch_for("form of " + *pin, pin_form(*pin));
    }
    watch_for("proof of the user PIN", proof_of(pin_form(user_pin)));
    // The order of the forms matters, because the proof covers both together: old then new for a
    // change, administrator then user for an unblocking, 32 bytes each time.
    watch_for("proof of a change", proof_of(concat({pin_form(user_pin), pin_form(changed_pin)})));
    watch_for("proof of an unblocking", proof_of(concat({pin_form(admin_pin), pin_form(user_pin)})));
    watch_for("session key", symmetric);
    watch_for("SM2 private key", d.view());
    watch_for("RSA private exponent", rsa_d);
    watch_for("secure-messaging key", from_hex(kMessagingKey).value());
    // The bench fixes every challenge, so a session key that the token makes is known: two of them.
    watch_for("session key from the token", concat({from_hex(kChallenge).value(), from_hex(kChallenge).value()}));
    const Bytes device_key = from_hex("5E6F708192A3B4C5D6E7F8091A2B3C4D").value();
    watch_for("device key", device_key);

    ECCPRIVATEKEYBLOB sm2_blob{};
    sm2_blob.BitLen = 256;
    put(sm2_blob.PrivateKey, sizeof sm2_blob.PrivateKey, d.view());
    ECCPUBLICKEYBLOB sm2_public{};
    sm2_public.BitLen = 256;
    // The x coordinate is the first 32 bytes and y the last 32; each goes right-aligned into its
    // field.
    const Bytes point = crypto::sm2::public_point(sm2.get());
    put(sm2_public.XCoordinate, sizeof sm2_public.XCoordinate, ByteView(point).first(32));
    put(sm2_public.YCoordinate, sizeof sm2_public.YCoordinate, ByteView(point).last(32));
    RSAPRIVATEKEYBLOB rsa_blob{};
    rsa_blob.AlgID = SGD_RSA;
    rsa_blob.BitLen = 1024;
    // Fetches a number of the key by its OpenSSL name, writes it out at a fixed length and aligns
    // it to the end of the blob's field. The modulus and private exponent take 128 bytes, the
    // primes and what derives from them half of that.
    const auto field = [&](uint8_t* to, size_t size, const char* name, size_t length) {
        const crypto::BigNumber number = crypto::key_number(rsa.get(), name);
        put(to, size, crypto::bytes_of(number.get(), length));
    };
    field(rsa_blob.Modulus, sizeof rsa_blob.Modulus, "n", 128);
    field(rsa_blob.PublicExponent, sizeof rsa_blob.PublicExponent, "e", 4);
    field(rsa_blob.PrivateExponent, sizeof rsa_blob.PrivateExponent, "d", 128);
    field(rsa_blob.Prime1, sizeof rsa_blob.Prime1, "rsa-factor1", 64);
    field(rsa_blob.Prime2, sizeof rsa_blob.Prime2, "rsa-factor2", 64);
    field(rsa_blob.Prime1Exponent, sizeof rsa_blob.Prime1Exponent, "rsa-exponent1", 64);
    field(rsa_blob.Prime2Exponent, sizeof rsa_blob.Prime2Exponent, "rsa-exponent2", 64);
    field(rsa_blob.Coefficient, sizeof rsa_blob.Coefficient, "rsa-coefficient1", 64);
    // The leading zero keeps the input, read as a number, below the 1024-bit modulus, as a raw RSA
    // operation requires.
    uint8_t rsa_input[128] = {0x00, 0x02, 0x11};

    // Switched on only now, because the preparation above frees temporary copies of the very
    // secrets that are searched for.
    g_watching = true;
    uint32_t size = 0;
    ASSERT_EQ(SKF_EnumApplication(device, nullptr, &size), SAR_OK);  // the master file is selected again
    HAPPLICATION vault = nullptr;
    ASSERT_EQ(SKF_CreateApplication(device, "vault", admin_pin.c_str(), kTries, user_pin.c_str(), kTries,
                                    SECURE_ANYONE_ACCOUNT, &vault),
              SAR_OK);
    EXPECT_EQ(SKF_VerifyPIN(vault, USER_TYPE, user_pin.c_str(), nullptr), SAR_OK);
    EXPECT_EQ(SKF_EnumFiles(vault, nullptr, &size), SAR_OK) << "the PIN is presented again";
    EXPECT_EQ(SKF_VerifyPIN(vault, ADMIN_TYPE, admin_pin.c_str(), nullptr), SAR_OK);
    EXPECT_EQ(SKF_ChangePIN(vault, USER_TYPE, user_pin.c_str(), changed_pin.c_str(), nullptr), SAR_OK);
    // Sets the user PIN back from the changed one, so the verification that follows uses user_pin
    // again.
    EXPECT_EQ(SKF_UnblockPIN(vault, admin_pin.c_str(), user_pin.c_str(), nullptr), SAR_OK);
    EXPECT_EQ(SKF_VerifyPIN(vault, USER_TYPE, user_pin.c_str(), nullptr), SAR_OK);
    HCONTAINER container = nullptr;
    ASSERT_EQ(SKF_CreateContainer(vault, "keys", &container), SAR_OK);
    ECCPUBLICKEYBLOB signing{};
    ASSERT_EQ(SKF_GenECCKeyPair(container, SGD_SM2_1, &signing), SAR_OK);
    // The cipher text follows the blob's fixed part, so the buffer has room for 16 bytes more, and
    // CipherLen states that length before the call.
    std::vector<uint8_t> wrapped_bytes(sizeof(ECCCIPHERBLOB) + 16);
    auto* wrapped = reinterpret_cast<ECCCIPHERBLOB*>(wrapped_bytes.data());
    wrapped->CipherLen = 16;
    HANDLE made = nullptr;
    EXPECT_EQ(SKF_ECCExportSessionKey(container, SGD_SM1_ECB, &signing, wrapped, &made), SAR_OK);
    EXPECT_EQ(SKF_CloseHandle(made), SAR_OK);
    HCONTAINER rsa_container = nullptr;
    ASSERT_EQ(SKF_CreateContainer(vault, "rsa", &rsa_container), SAR_OK);
    RSAPUBLICKEYBLOB rsa_public{};
    ASSERT_EQ(SKF_GenRSAKeyPair(rsa_container, 1024, &rsa_public), SAR_OK);
    uint8_t rsa_wrapped[128];
    uint32_t wrapped_size = sizeof rsa_wrapped;
    EXPECT_EQ(SKF_RSAExportSessionKey(rsa_container, SGD_SM1_ECB, &rsa_public, rsa_wrapped, &wrapped_size, &made),
              SAR_OK);
    EXPECT_EQ(SKF_CloseHandle(made), SAR_OK);
    EXPECT_EQ(SKF_CloseApplication(vault), SAR_OK);

    HANDLE key = nullptr;
    ASSERT_EQ(SKF_SetSymmKey(device, symmetric.data(), SGD_SM1_CBC, &key), SAR_OK);
    BLOCKCIPHERPARAM param{};
    param.IVLen = 16;
    param.PaddingType = 1;
    ASSERT_EQ(SKF_EncryptInit(key, param), SAR_OK);
    uint8_t out[64];
    uint32_t length = sizeof out;
    const uint8_t plain[16] = {'p', 'l', 'a', 'i', 'n'};
    EXPECT_EQ(SKF_Encrypt(key, plain, 16, out, &length), SAR_OK);
    EXPECT_EQ(SKF_CloseHandle(key), SAR_OK);

    const uint8_t digest[32] = {1, 2, 3};
    ECCSIGNATUREBLOB signature{};
    EXPECT_EQ(SKF_ExtECCSign(device, &sm2_blob, digest, 32, &signature), SAR_OK);
    std::vector<uint8_t> cipher_bytes(sizeof(ECCCIPHERBLOB) + 32);
    auto* cipher = reinterpret_cast<ECCCIPHERBLOB*>(cipher_bytes.data());
    cipher->CipherLen = 32;
    EXPECT_EQ(SKF_ExtECCEncrypt(device, &sm2_public, digest, 32, cipher), SAR_OK);
    length = sizeof out;
    // Undoes the encryption just made with the matching public key, so that the private key passes
    // through the library a second time after signing.
    EXPECT_EQ(SKF_ExtECCDecrypt(device, &sm2_blob, cipher, out, &length), SAR_OK);
    length = sizeof out;
    uint8_t rsa_output[128];
    length = sizeof rsa_output;
    EXPECT_EQ(SKF_ExtRSAPriKeyOperation(device, &rsa_blob, rsa_input, 128, rsa_output, &length), SAR_OK);
    EXPECT_EQ(SKF_ChangeDevAuthKey(device, device_key.data(), 16), SAR_OK);
    // Must come before the report: m_names contains the PINs in clear, and a failure message built
    // from it would free further copies of them.
    g_watching = false;

    for (size_t i = 0; i < g_secret_count; ++i)
        EXPECT_EQ(g_secrets[i].found.load(), 0) << m_names[i] << " was found in freed memory";
}

INSTANTIATE_TEST_SUITE_P(Ways, Secrets, testing::Values(Bench::Way::kPcsc, Bench::Way::kScsi),
                         [](const testing::TestParamInfo<Bench::Way>& way) {
                             // The name becomes part of the test's name, where only letters,
                             // digits and underscores are allowed.
                             return way.param == Bench::Way::kPcsc ? "Pcsc" : "Scsi";
                         });
