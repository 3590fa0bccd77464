/*
 * These tests check how the SKF token library treats the lengths a caller states: that oversized
 * inputs are refused unread, and that outputs do not run past their result. Both work through
 * tables of lambdas that reduce differently shaped exports to one pointer-and-length signature, so
 * a single loop drives them. Every buffer handed over by those loops ends at a protected page, so
 * an overrun kills the process instead of failing an assertion. The containers, keys and files
 * created at the start of each test must exist before its table is run, since the lambdas capture
 * their handles by reference.
 */
#include <gmock/gmock.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "token_fixture.h"

using namespace token_test;

namespace {

/// A caller's buffer that ends where an unreadable, unwritable page begins: a byte read or written beyond it is a
/// crash.
class Guarded {
public:
    explicit Guarded(size_t size, uint8_t fill = 0x5A) : m_size(size) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        // Rounds the size up to whole pages and adds one more for the guard. With 4096-byte pages,
        // 300 bytes give 4096 + 4096 = 8192, and the data then starts at offset 8192 - 4096 - 300
        // = 3796.
        m_mapped = (size + page - 1) / page * page + page;
        m_memory =
            static_cast<uint8_t*>(mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(m_memory, MAP_FAILED);
        // Protection works on whole pages, so the buffer is pushed up against the last page rather
        // than placed at the start of the mapping. Bytes before the data stay accessible when the
        // size is no multiple of the page, so an underrun can go unnoticed.
        EXPECT_EQ(mprotect(m_memory + m_mapped - page, page, PROT_NONE), 0);
        std::fill(data(), data() + size, fill);
    }
    // The destructor unmaps the memory, so a copy would unmap the same range a second time.
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;
    ~Guarded() { munmap(m_memory, m_mapped); }

    uint8_t* data() const { return m_memory + m_mapped - static_cast<size_t>(sysconf(_SC_PAGESIZE)) - m_size; }
    char* text() const { return reinterpret_cast<char*>(data()); }

private:
    size_t m_size;
    size_t m_mapped;
    uint8_t* m_memory;
};

// The largest 32-bit length. Adding even 1 to it wraps to 0, so a limit check done after such a
// sum would let it pass.
constexpr uint32_t kAll = 0xFFFFFFFF;

}  // namespace

class Lengths : public TokenTest {};

/// Each export that takes a length of the caller's bytes, with 0, 1, its limit, one more and all ones. A caller that
/// states more than the limit has a buffer only as long as the limit; the library refuses such a length before it
/// reads a byte. A length of the limit or less is the buffer's own, and whatever the result, nothing beyond is read.
TEST_F(Lengths, StatedBeyondTheLibrarysLimitsAreRefusedBeforeAnyByteIsRead) {
    HCONTAINER sm2 = nullptr;
    ASSERT_EQ(SKF_CreateContainer(app, "signer", &sm2), SAR_OK);
    ECCPUBLICKEYBLOB public_key{};
    ASSERT_EQ(SKF_GenECCKeyPair(sm2, SGD_SM2_1, &public_key), SAR_OK);
    HCONTAINER rsa = nullptr;
    ASSERT_EQ(SKF_CreateContainer(app, "rsa", &rsa), SAR_OK);
    RSAPUBLICKEYBLOB rsa_key{};
    ASSERT_EQ(SKF_GenRSAKeyPair(rsa, 1024, &rsa_key), SAR_OK);
    ASSERT_EQ(SKF_CreateFile(app, "small", 16, SECURE_ANYONE_ACCOUNT, SECURE_ANYONE_ACCOUNT), SAR_OK);
    const ECCSIGNATUREBLOB signature{};
    const Bytes key_bytes = from_hex(kMessagingKey).value();

    struct Case {
        const char* name;
        // The largest length not expected to be refused, and also the size of the real buffer when
        // more is stated.
        uint32_t limit;
        uint32_t refused;  ///< the answer beyond the limit
        // Receives the buffer and the stated length, which may be larger than the buffer.
        std::function<uint32_t(uint8_t*, uint32_t)> call;
        // Leaves out the run at exactly the limit; 0, 1 and both oversized lengths are still
        // tried.
        bool slow_at_limit = false;
    };
    const Case cases[] = {
        {"SKF_ECCVerify", 64, SAR_INVALIDPARAMERR,
         [&](uint8_t* data, uint32_t size) { return SKF_ECCVerify(device, &public_key, data, size, &signature); }},
        {"SKF_ExtECCVerify", 64, SAR_INVALIDPARAMERR,
         [&](uint8_t* data, uint32_t size) { return SKF_ExtECCVerify(device, &public_key, data, size, &signature); }},
        {"SKF_DigestInit", 0xFFFF / 8, SAR_INVALIDPARAMERR,
         [&](uint8_t* id, uint32_t size) {
             // Starts null so that a call which fails without setting it leaves nothing to close.
             HANDLE hash = nullptr;
             const uint32_t result = SKF_DigestInit(device, SGD_SM3, &public_key, id, size, &hash);
             if (hash)
                 SKF_CloseHandle(hash);
             return result;
         }},
        {"SKF_ImportSessionKey, RSA", 512, SAR_INVALIDPARAMERR,
         [&](uint8_t* data, uint32_t size) {
             HANDLE key = nullptr;
             const uint32_t result = SKF_ImportSessionKey(rsa, SGD_SM1_ECB, data, size, &key);
             if (key)
                 SKF_CloseHandle(key);
             return result;
         }},
        {"SKF_ImportSessionKey, SM2", sizeof(ECCCIPHERBLOB) - 1 + 416, SAR_INVALIDPARAMERR,
         [&](uint8_t* data, uint32_t size) {
             HANDLE key = nullptr;
             const uint32_t result = SKF_ImportSessionKey(sm2, SGD_SM1_ECB, data, size, &key);
             if (key)
                 SKF_CloseHandle(key);
             return result;
         }},
        {"SKF_WriteFile", 16, SAR_WRITEFILEERR,
         [&](uint8_t* data, uint32_t size) { return SKF_WriteFile(app, "small", 0, data, size); }},
        {"SKF_ImportCertificate", 65335, SAR_INDATALENERR,
         [&](uint8_t* data, uint32_t size) { return SKF_ImportCertificate(sm2, 1, data, size); }, true},
        {"SKF_RSASignData", 512, SAR_INVALIDPARAMERR,
         [&](uint8_t* data, uint32_t size) {
             uint8_t out[256];
             uint32_t out_size = sizeof out;
             return SKF_RSASignData(rsa, data, size, out, &out_size);
         }},
        {"SKF_RSAVerify", 512, SAR_INVALIDPARAMERR,
         [&](uint8_t* data, uint32_t size) { return SKF_RSAVerify(device, &rsa_key, data, 16, data, size); }},
        {"SKF_ExtECCEncrypt", 16383, SAR_INVALIDPARAMERR,
         [&](uint8_t* data, uint32_t size) {
             // The ciphertext follows the fixed fields of the blob, so the allocation adds room
             // for the longest permitted one.
             std::vector<uint8_t> room(sizeof(ECCCIPHERBLOB) + 16383);
             auto* out = reinterpret_cast<ECCCIPHERBLOB*>(room.data());
             out->CipherLen = 16383;
             return SKF_ExtECCEncrypt(device, &public_key, data, size, out);
         },
         true},
        {"SKF_Digest", 64u << 20, SAR_INVALIDPARAMERR,
         [&](uint8_t* data, uint32_t size) {
             // A new hash for each length keeps the state left by one call from affecting the
             // next.
             HANDLE hash = nullptr;
             EXPECT_EQ(SKF_DigestInit(device, SGD_SM3, nullptr, nullptr, 0, &hash), SAR_OK);
             uint8_t out[32];
             uint32_t out_size = sizeof out;
             const uint32_t result = SKF_Digest(hash, data, size, out, &out_size);
             SKF_CloseHandle(hash);
             return result;
         },
         true},
        {"SKF_DigestUpdate", 64u << 20, SAR_INVALIDPARAMERR,
         [&](uint8_t* data, uint32_t size) {
             HANDLE hash = nullptr;
             EXPECT_EQ(SKF_DigestInit(device, SGD_SM3, nullptr, nullptr, 0, &hash), SAR_OK);
             const uint32_t result = SKF_DigestUpdate(hash, data, size);
             SKF_CloseHandle(hash);
             return result;
         },
         true},
        {"SKF_Encrypt", 64u << 20, SAR_INVALIDPARAMERR,
         [&](uint8_t* data, uint32_t size) {
             HANDLE key = nullptr;
             EXPECT_EQ(SKF_SetSymmKey(device, key_bytes.data(), SGD_SM1_ECB, &key), SAR_OK);
             BLOCKCIPHERPARAM padded{};
             // Padding lets lengths that do not fill a block, such as 1, be valid input.
             padded.PaddingType = 1;
             EXPECT_EQ(SKF_EncryptInit(key, padded), SAR_OK);
             uint32_t out_size = 0;
             // The null output asks only for the size of the result, so no ciphertext buffer is
             // needed.
             const uint32_t result = SKF_Encrypt(key, data, size, nullptr, &out_size);
             SKF_CloseHandle(key);
             return result;
         },
         true},
        {"SKF_GenRandom", 64u << 10, SAR_INVALIDPARAMERR,
         [&](uint8_t* data, uint32_t size) { return SKF_GenRandom(device, data, size); }, true},
    };
    for (const Case& c : cases) {
        for (const uint64_t stated :
             {uint64_t{0}, uint64_t{1}, uint64_t{c.limit}, uint64_t{c.limit} + 1, uint64_t{kAll}}) {
            if (stated == c.limit && c.slow_at_limit)
                continue;
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(stated));
            // For a limit of 64, the stated lengths 0, 1, 64, 65 and all ones get buffers of 1, 1,
            // 64, 64 and 64 bytes. The minimum of 1 keeps the pointer on an accessible byte when 0
            // is stated.
            const Guarded buffer(std::max<uint64_t>(1, std::min<uint64_t>(stated, c.limit)));
            const uint32_t result = c.call(buffer.data(), static_cast<uint32_t>(stated));
            if (stated > c.limit) {
                // An export with its own error code may still answer with the general one, for
                // instance if an earlier parameter check catches the length. Up to the limit the
                // result is not checked: there the guard page is the test.
                EXPECT_THAT(result, testing::AnyOf(c.refused, SAR_INVALIDPARAMERR));
            }
        }
    }
}

/// An output whose caller states room for more than the result gets the result and nothing more.
TEST_F(Lengths, NoByteIsWrittenBeyondTheResult) {
    HCONTAINER sm2 = nullptr;
    ASSERT_EQ(SKF_CreateContainer(app, "signer", &sm2), SAR_OK);
    ECCPUBLICKEYBLOB public_key{};
    ASSERT_EQ(SKF_GenECCKeyPair(sm2, SGD_SM2_1, &public_key), SAR_OK);
    // The import has to accept these 300 equal bytes although they form no parsable certificate.
    const Bytes certificate(300, 0xC3);
    ASSERT_EQ(SKF_ImportCertificate(sm2, 1, certificate.data(), 300), SAR_OK);
    ASSERT_EQ(SKF_CreateFile(app, "small", 16, SECURE_ANYONE_ACCOUNT, SECURE_ANYONE_ACCOUNT), SAR_OK);

    using Export = std::function<uint32_t(uint8_t*, uint32_t*)>;
    // The size pointer works both ways: it carries the stated room in and the length of the result
    // out.
    const std::pair<const char*, Export> outputs[] = {
        {"SKF_EnumDev",
         [](uint8_t* out, uint32_t* size) { return SKF_EnumDev(1, reinterpret_cast<char*>(out), size); }},
        {"SKF_EnumApplication",
         [&](uint8_t* out, uint32_t* size) { return SKF_EnumApplication(device, reinterpret_cast<char*>(out), size); }},
        {"SKF_EnumContainer",
         [&](uint8_t* out, uint32_t* size) { return SKF_EnumContainer(app, reinterpret_cast<char*>(out), size); }},
        {"SKF_EnumFiles",
         [&](uint8_t* out, uint32_t* size) { return SKF_EnumFiles(app, reinterpret_cast<char*>(out), size); }},
        {"SKF_ExportCertificate",
         [&](uint8_t* out, uint32_t* size) { return SKF_ExportCertificate(sm2, 1, out, size); }},
        {"SKF_ExportPublicKey", [&](uint8_t* out, uint32_t* size) { return SKF_ExportPublicKey(sm2, 1, out, size); }},
        {"SKF_ReadFile", [&](uint8_t* out, uint32_t* size) { return SKF_ReadFile(app, "small", 0, 16, out, size); }},
    };
    for (const auto& [name, call] : outputs) {
        SCOPED_TRACE(name);
        // A file is read only into a buffer; its length is known.
        uint32_t needed = name == std::string_view("SKF_ReadFile") ? 16 : 0;
        if (needed == 0) {
            ASSERT_EQ(call(nullptr, &needed), SAR_OK);
        }
        // An empty result would prove nothing, which is why the setup creates a container, a key
        // pair, a certificate and a file first.
        ASSERT_GT(needed, 0u);
        const Guarded buffer(needed);
        // The call is told it has almost 4 GiB while the buffer holds exactly the result. Filling
        // or clearing the stated room, or writing one terminator too many, would hit the guard
        // page.
        uint32_t stated = kAll;
        EXPECT_EQ(call(buffer.data(), &stated), SAR_OK);
        // The reported length must replace the stated one and agree with the size query, or with
        // the 16 bytes requested from the file.
        EXPECT_EQ(stated, needed);
    }
}
