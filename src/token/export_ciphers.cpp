// Session keys and the block ciphers that the token runs: SM1 and SSF33, in ECB or CBC, with or without padding.

#include <algorithm>
#include <cstring>

#include "session.h"
#include "stated_lengths.h"
#include "token_info.h"
#include "torvex.h"

using namespace token;

namespace {

// Runs block ciphers on the token and keeps on the host what the token does not: the direction,
// the padding choice and the bytes not yet sent. A key is made from plain bytes or unwrapped
// inside the token, then init sends mode, key and IV in one setup command and stores a BlockCipher
// in the key. Update sends whole blocks and keeps the rest in the cipher's carry, and finish pads
// or strips that rest. Init acquires the key's holder and a successful finish releases it, so the
// calls must come in that order; the exports are thin wrappers that differ by a Direction.
constexpr size_t kCoordinate = 32;
// This is 1023 blocks of 16 bytes, and the fallback below is 15. Both must stay whole multiples of
// the block, because run_blocks cuts its pieces by them.
constexpr size_t kLongestChunk = 16368;
constexpr size_t kFallbackChunk = 240;
constexpr size_t kPcscReplyPrefix = 6;
constexpr uint8_t kModeEcbEncrypt = 0x00, kModeEcbDecrypt = 0x02, kModeCbcEncrypt = 0x04, kModeCbcDecrypt = 0x06;
/// The family's tag in the command blocks of its SCSI bulk commands.
constexpr uint8_t kModelTag[] = {'T', 'O', 'K', 'N'};

BaseApdu setup_command(uint32_t algorithm, ByteView setup) {
    return is_ssf33(algorithm) ? torvex::SetBigSSF33(setup) : torvex::SetBigSM1(setup);
}
BaseApdu data_command(uint32_t algorithm, ByteView data) {
    return is_ssf33(algorithm) ? torvex::BigSSF33Cipher(data) : torvex::BigSM1Cipher(data);
}

/// The SCSI command block of a bulk command: ten bytes for SM1, seven for SSF33.
Bytes scsi_header(uint32_t algorithm, uint8_t sub) {
    // The bytes are 0xFD, the sub-command, the four tag bytes, three zeros for SM1 alone, and
    // 0x55, which gives 2 + 4 + 3 + 1 = 10 or 2 + 4 + 1 = 7.
    Bytes header{0xFD, sub};
    header.insert(header.end(), std::begin(kModelTag), std::end(kModelTag));
    if (!is_ssf33(algorithm))
        header.insert(header.end(), {0x00, 0x00, 0x00});
    header.push_back(0x55);
    return header;
}

/// Sends one bulk command; the result without the PC/SC prefix, or nothing when the token refused.
std::optional<Bytes> bulk(AbstractDev& device, uint32_t algorithm, const BaseApdu& command) {
    constexpr size_t kHeaderAndLength = 6;
    // The fourth command byte serves twice: it goes into the SCSI header, and its parity decides
    // below whether a PC/SC reply has a prefix to drop.
    const uint8_t sub = command.bytes()[3];
    Bytes reply;
    uint32_t status = kNoAnswer;
    if (device.kind() == DeviceKind::kPcsc) {
        status = device.transmit(command.bytes(), &reply);
        if (status == kSuccess && sub % 2 == 0) {
            // A successful reply too short to hold the prefix counts as a refusal; erasing six
            // bytes from it would run past its end.
            if (reply.size() < kPcscReplyPrefix)
                return std::nullopt;
            reply.erase(reply.begin(), reply.begin() + kPcscReplyPrefix);
        }
    } else {
        const Bytes header = scsi_header(algorithm, sub);
        // On this path the header travels separately, so the first six bytes of the command are
        // left out and the payload alone is sent.
        status = device.transmit(ByteView(command.bytes()).subspan(kHeaderAndLength), &reply, &header);
    }
    if (status != kSuccess)
        return std::nullopt;
    return reply;
}

size_t chunk_size(AbstractDev& device) {
    const size_t buffer = VemoTorvexTokenInfo(device).bufferSize();
    // Rounds the buffer down to whole blocks and caps it: a buffer of 1000 gives 992, one of 20000
    // gives 16368. One below 16 rounds to 0, which would keep the loop in run_blocks from
    // advancing, so the fallback of 240 takes over.
    const size_t chunk = std::min(kLongestChunk, buffer / kBlockSize * kBlockSize);
    return chunk == 0 ? kFallbackChunk : chunk;
}

/// Runs whole blocks through the token, in chunks as large as its buffer takes. SAR_FAIL when it refuses or answers
/// with another length.
Bytes run_blocks(AbstractDev& device, const SymmKey& key, bool encrypting, ByteView blocks) {
    Bytes output;
    const size_t chunk = chunk_size(device);
    int number = 0;
    // The pieces carry no IV, so a CBC chain across them rests on the state that the setup left in
    // the token; they must go out in order with no other setup between. Empty input sends nothing
    // and gives an empty result.
    for (size_t done = 0; done < blocks.size(); done += chunk) {
        const ByteView piece = blocks.subspan(done, std::min(chunk, blocks.size() - done));
        const auto result = bulk(device, key.algorithm, data_command(key.algorithm, piece));
        require(result && result->size() == piece.size(), SAR_FAIL);
        append(output, *result);
        if (encrypting)
            note("Encrypt[%d]: out_block.size() = %zu, _buf.size() = %zu\n", number++, result->size(), output.size());
        else
            note("Decrypt[%d]: in_block.size() = %zu, out_block.size() = %zu, _buf.size() = %zu\n", number++,
                 piece.size(), result->size(), output.size());
    }
    return output;
}

/// How many bytes an update holds back: encryption always keeps 1 to 16, decryption keeps all up to 16.
size_t held_back(const BlockCipher& cipher, size_t total) {
    if (!cipher.encrypting && total <= kBlockSize)
        return total;
    if (total < kBlockSize)
        return total;
    // A total that ends on a block boundary still holds back a full block, as it may be the last
    // one, which finish has to pad or strip. A total of 32 holds 16 and sends 16; a total of 33
    // holds 1 and sends 32.
    return total % kBlockSize == 0 ? kBlockSize : total % kBlockSize;
}

// Gives the running cipher of a key. It fails when init has not set one, and also when the device
// is not claimed for this handle, because data commands name no key and would run under another
// handle's setup.
BlockCipher& cipher_of(const HandleCall& call, HANDLE handle) {
    SymmKey& key = *call.entry().key;
    require(key.cipher.has_value(), SAR_INVALIDHANDLEERR);
    require(engine::owns(call.device().deviceName(), handle), SAR_FAIL);
    return *key.cipher;
}

uint32_t update(HANDLE handle, ByteView data, uint8_t* out, uint32_t* length, bool encrypting, const LogFunc& scope) {
    // Empty data is an error here, which is why whole skips this function when it has none.
    require(!data.empty() && data.data() && length, SAR_INVALIDPARAMERR);
    limits::require_within(data.size(), limits::kBulkData);
    const HandleCall call(handle, Handle::kSessionKey);
    BlockCipher& cipher = cipher_of(call, handle);
    require(cipher.encrypting == encrypting, SAR_KEYUSAGEERR);
    const size_t total = cipher.carry.size() + data.size();
    // The part that can go now is a multiple of 16, possibly 0: with 10 bytes held and 30 new
    // ones, the total is 40, 8 stay back and 32 are sent.
    const size_t ready = total - held_back(cipher, total);
    // A length of zero counts as a size query even when a buffer is given. The query leaves the
    // carry as it was, so the same data must be passed again.
    if (!out || *length == 0) {
        // An estimate that always has room: the next multiple of the block above the data.
        *length = static_cast<uint32_t>((data.size() / kBlockSize + 1) * kBlockSize);
        return SAR_OK;
    }
    // This test comes before the token sees anything, so a short buffer changes neither the carry
    // nor the token's chain.
    if (*length < ready) {
        *length = static_cast<uint32_t>(ready);
        return SAR_BUFFER_TOO_SMALL;
    }
    // Held bytes go first, then the new ones. Since the input is copied here and the output
    // written last, both may be the same buffer.
    Bytes all = concat({cipher.carry, data});
    const Bytes result = run_blocks(call.device(), *call.entry().key, encrypting, ByteView(all).first(ready));
    // The carry changes only after the token has answered for all ready blocks; a failure in
    // run_blocks throws before this line.
    cipher.carry.assign(all.begin() + static_cast<long>(ready), all.end());
    wipe(all.data(), all.size());
    std::ranges::copy(result, out);
    *length = static_cast<uint32_t>(result.size());
    scope.message("ulDataLen = %zu, *pulEncryptedLen = %u, data.size() = %zu\n", data.size(), *length, result.size());
    return SAR_OK;
}

/// The size of what Final gives for what is held: exactly, or as most for a decryption whose padding goes.
size_t final_size(const BlockCipher& cipher) {
    // Padding always adds 1 to 16 bytes, so 5 held bytes give 16 and 16 held bytes give 32.
    if (cipher.encrypting && !cipher.noPadding)
        return cipher.carry.size() / kBlockSize * kBlockSize + kBlockSize;
    return cipher.carry.size();
}

uint32_t finish(HANDLE handle, uint8_t* out, uint32_t* length, bool encrypting) {
    require(length != nullptr, SAR_INVALIDPARAMERR);
    const HandleCall call(handle, Handle::kSessionKey);
    SymmKey& key = *call.entry().key;
    BlockCipher& cipher = cipher_of(call, handle);
    require(cipher.encrypting == encrypting, SAR_KEYUSAGEERR);
    const size_t size = final_size(cipher);
    // A size query returns before the carry is cleared and the holder released, so the operation
    // stays open for the real call.
    if (!out) {
        *length = static_cast<uint32_t>(size);
        return SAR_OK;
    }
    require_room(length, size);
    Bytes last = cipher.carry;
    if (encrypting && !cipher.noPadding) {
        // The pad value is also its count: 5 held bytes get eleven bytes of 11, while 16 held
        // bytes, or none, get a further sixteen of 16.
        const auto pad = static_cast<uint8_t>(kBlockSize - last.size() % kBlockSize);
        last.insert(last.end(), pad, pad);
    }
    // Catches a leftover that is no whole block, which happens without padding or in decryption: 5
    // held bytes fail here. The upper bound is the largest padded case, a full held block plus a
    // block of padding.
    require(last.size() % kBlockSize == 0 && last.size() <= kBlockSize * 2, SAR_INDATALENERR);
    Bytes result = last.empty() ? Bytes() : run_blocks(call.device(), key, encrypting, last);
    cipher.carry.clear();
    if (!encrypting && !cipher.noPadding && !result.empty()) {
        // Lenient: a last block that does not end in valid padding is given whole.
        const uint8_t pad = result.back();
        // The result is a whole number of blocks and not empty, so it has at least 16 bytes and
        // the limit on pad keeps the range inside it. A pad of 16 leaves nothing.
        if (pad >= 1 && pad <= kBlockSize &&
            std::all_of(result.end() - pad, result.end(), [&](uint8_t b) { return b == pad; }))
            result.resize(result.size() - pad);
    }
    // Gives back what init acquired, since the hold spans the whole operation and not a single
    // call.
    engine::release(key.holder);
    std::ranges::copy(result, out);
    *length = static_cast<uint32_t>(result.size());
    return SAR_OK;
}

/// One-shot: update and final behind it, or the size of both.
uint32_t whole(HANDLE handle, ByteView data, uint8_t* out, uint32_t* length, bool encrypting, const LogFunc& scope) {
    require(handle && data.data() && length, SAR_INVALIDPARAMERR);
    limits::require_within(data.size(), limits::kBulkData);
    size_t size = 0;
    {
        // This call lives only in the inner block, so it has ended before update and finish open
        // their own on the same handle.
        const HandleCall call(handle, Handle::kSessionKey);
        const BlockCipher& cipher = cipher_of(call, handle);
        require(cipher.encrypting == encrypting, SAR_KEYUSAGEERR);
        // Input that gets no padding must come in whole blocks, and so must ciphertext. The test
        // looks at the new data alone; a carry from earlier updates that upsets the alignment is
        // caught in finish.
        if ((cipher.noPadding || !encrypting) && data.size() % kBlockSize != 0)
            fail(SAR_INDATAERR);
        const size_t total = cipher.carry.size() + data.size();
        // The carry counts too, as updates may have come before. With padding, 20 bytes give 32
        // and 32 give 48; otherwise the size is the total, which is an upper bound when decryption
        // strips padding.
        size = encrypting && !cipher.noPadding ? total / kBlockSize * kBlockSize + kBlockSize : total;
    }
    if (!out) {
        *length = static_cast<uint32_t>(size);
        return SAR_OK;
    }
    if (*length < size) {
        *length = static_cast<uint32_t>(size);
        return SAR_BUFFER_TOO_SMALL;
    }
    uint32_t first = *length;
    // With data present the size is above zero, and so is the length passed on; update therefore
    // cannot take this call for a size query.
    uint32_t result = data.empty() ? (first = 0, SAR_OK) : update(handle, data, out, &first, encrypting, scope);
    if (result != SAR_OK)
        return result;
    // Finish gets the room that update left. For 20 padded bytes and a buffer of 32, update writes
    // 16 and finish the other 16.
    uint32_t second = *length - first;
    result = finish(handle, out + first, &second, encrypting);
    if (result == SAR_OK)
        *length = first + second;
    return result;
}

uint32_t init(HANDLE hKey, const BLOCKCIPHERPARAM& param, bool encrypting) {
    // The copy of the handle entry shares ownership of the key, so the key and its holder outlive
    // the wait in acquire below, even if the handle is closed meanwhile.
    const Handle peeked = HandleCall::peek(hKey, Handle::kSessionKey);
    SymmKey& key = *peeked.key;
    require(param.IVLen <= sizeof param.IV, SAR_INVALIDPARAMERR);
    // CBC encryption must be given an IV. Decryption is let through without one, and its setup
    // then ends after the key.
    if (encrypting)
        require(!is_cbc(key.algorithm) || param.IVLen != 0, SAR_INVALIDPARAMERR);
    engine::acquire(key.holder);  // before the device lock, which the holder needs to finish
    // From here a failure must give the holder back, so everything up to the accepted setup is
    // inside the try. On success it stays held until the operation ends.
    try {
        const HandleCall call(hKey, Handle::kSessionKey);
        // A key that the token unwrapped is used from the token; a later import would stand in for it unseen.
        require(!key.keyBytes.empty() || engine::holds_session_key(call.device().deviceName(), hKey), SAR_FAIL);
        const bool cbc = is_cbc(key.algorithm);
        // The setup is three zero bytes, the mode, the key and, for CBC, the IV; a CBC decryption
        // starts 00 00 00 06. A key held in the token has no bytes here, so the IV follows the
        // mode directly.
        Bytes setup{
            0x00, 0x00, 0x00,
            cbc ? (encrypting ? kModeCbcEncrypt : kModeCbcDecrypt) : (encrypting ? kModeEcbEncrypt : kModeEcbDecrypt)};
        // Growing the vector after the key is in it would leave a copy of the key in freed memory,
        // which the wipe below could not reach.
        setup.reserve(setup.size() + key.keyBytes.size() + sizeof param.IV);  // the key must not be moved
        append(setup, key.keyBytes.view());
        if (cbc)
            append(setup, ByteView(param.IV, param.IVLen));
        engine::claim(call.device().deviceName(), hKey);
        const bool accepted = bulk(call.device(), key.algorithm, setup_command(key.algorithm, setup)).has_value();
        // Wiped before the result is tested, because require throws on a refusal and would skip
        // it.
        wipe(setup.data(), setup.size());
        require(accepted, SAR_FAIL);
        // Set only once the token has accepted the setup. It replaces any earlier cipher of this
        // key along with its carry. A PaddingType of 0 means no padding, any other value means
        // padding.
        key.cipher = BlockCipher{encrypting, param.PaddingType == 0, true, {}};
    } catch (...) {
        engine::release(key.holder);
        throw;
    }
    return SAR_OK;
}

}  // namespace

uint32_t SKF_SetSymmKey(DEVHANDLE hDev, const uint8_t* pbKey, uint32_t ulAlgID, HANDLE* phKey) {
    return exported(
        LogString("_SKF_SetSymmKey(0x%zx, 0x%zx, 0x%x, 0x%zx)", address(hDev), address(pbKey), ulAlgID, address(phKey)),
        SAR_OBJERR, [&](const LogFunc&) {
            require_arguments({hDev, pbKey, phKey});
            const DeviceCall call(hDev);
            require_block_algorithm(ulAlgID);
            auto key = std::make_shared<SymmKey>();
            key->device = call.gm().device();
            key->algorithm = ulAlgID;
            // There is no length argument, so the caller must supply at least kSessionKeySize
            // readable bytes. The key stays on the host until init sends it.
            key->keyBytes = SecretBytes(ByteView(pbKey, kSessionKeySize));
            *phKey = add_session_key(call.gm(), std::move(key));
            return SAR_OK;
        });
}

uint32_t SKF_ImportSessionKey(HCONTAINER hContainer, uint32_t ulAlgId, const uint8_t* pbWrapedData,
                              uint32_t ulWrapedLen, HANDLE* phKey) {
    return exported(LogString("_SKF_ImportSessionKey(0x%zx, %d, 0x%zx, %d, 0x%zx)", address(hContainer), ulAlgId,
                              address(pbWrapedData), ulWrapedLen, address(phKey)),
                    SAR_OBJERR, [&](const LogFunc&) {
                        require_arguments({hContainer, pbWrapedData, phKey});
                        // Taken before the container call, in the same order as in init, where the
                        // bulk lock comes before the device lock.
                        const engine::Hold engine;
                        const ContainerCall call(hContainer);
                        const Container& container = call.container();
                        require(container.type != 0, SAR_KEYUSAGEERR);
                        Bytes wrapped;
                        // Type 1 takes the wrapped key as one raw block; any other type except 0
                        // takes an ECCCIPHERBLOB.
                        if (container.type == 1) {
                            limits::require_within(ulWrapedLen, limits::kRsaBlock);
                            wrapped.assign(pbWrapedData, pbWrapedData + ulWrapedLen);
                        } else {
                            limits::require_within(ulWrapedLen, sizeof(ECCCIPHERBLOB) - 1 + limits::kSm2Cipher);
                            // The fixed part must be present before CipherLen is read from it. The
                            // size less one leaves out the one byte that the struct declares for
                            // its variable-length ciphertext.
                            require(ulWrapedLen >= sizeof(ECCCIPHERBLOB) - 1, SAR_INVALIDPARAMERR);
                            const auto* blob = reinterpret_cast<const ECCCIPHERBLOB*>(pbWrapedData);
                            require(blob->CipherLen <= limits::kSm2Cipher &&
                                        ulWrapedLen >= sizeof(ECCCIPHERBLOB) - 1 + blob->CipherLen,
                                    SAR_INVALIDPARAMERR);
                            // The token wants a flat layout: the low 32 bytes of each coordinate,
                            // which sit at the end of wider fields, then the ciphertext, then the
                            // hash.
                            wrapped = concat({ByteView(blob->XCoordinate).last(kCoordinate),
                                              ByteView(blob->YCoordinate).last(kCoordinate),
                                              ByteView(blob->Cipher, blob->CipherLen), ByteView(blob->HASH)});
                        }
                        require_block_algorithm(ulAlgId);
                        // This choice follows the same type test as the layout above, so the two
                        // have to change together.
                        const uint8_t kind = container.type == 1 ? 0x22 : 0x12;
                        require(import_into_token(call.device(), is_ssf33(ulAlgId), kind, container,
                                                  container.exchange_key_id(), wrapped),
                                SAR_OBJERR);
                        // The key bytes are left empty on purpose: init takes that as the sign of
                        // a key that lives in the token.
                        auto key = std::make_shared<SymmKey>();
                        key->device = call.gm().device();
                        key->algorithm = ulAlgId;
                        *phKey = add_session_key(call.gm(), std::move(key));
                        // Records which handle the unwrapped key belongs to. Init asks for this
                        // record before it uses a key without bytes, so leaving it out would make
                        // the new handle unusable.
                        engine::hold_session_key(call.device().deviceName(), *phKey);
                        return SAR_OK;
                    });
}

namespace {

/// What tells an export of one direction from its twin of the other: its name in the trace, the code it gives for an
/// unexpected failure, and the name of its output length.
struct Direction {
    const char* name;
    bool encrypting;
    // Used by the one-shot and final exports; init and update pass SAR_OBJERR for both directions.
    uint32_t fallback;
    const char* output_length;
};

constexpr Direction kEncrypt{"Encrypt", true, SAR_OBJERR, "pulEncryptedLen"};
constexpr Direction kDecrypt{"Decrypt", false, SAR_MEMORYERR, "pulDataLen"};

/// The bulk lock of the key behind a handle, when it is one; it lives as long as the key.
std::shared_ptr<engine::Holder> holder_of(HANDLE handle) {
    try {
        std::shared_ptr<SymmKey> key = HandleCall::peek(handle, Handle::kSessionKey).key;
        // This pointer addresses the holder but shares ownership of the key around it, so the
        // holder cannot vanish while the pointer exists.
        return std::shared_ptr<engine::Holder>(key, &key->holder);
    } catch (const Failure&) {
        // A handle that is no session key gives null rather than an error, which leaves it to the
        // operation to report the failure with its own code.
        return nullptr;
    }
}

uint32_t init_export(const Direction& direction, HANDLE hKey, const BLOCKCIPHERPARAM& param) {
    return exported(LogString("_SKF_%sInit(0x%zx, [IVLen]:%d, [PaddingType]:%d)", direction.name, address(hKey),
                              param.IVLen, param.PaddingType),
                    SAR_OBJERR, [&](const LogFunc&) { return init(hKey, param, direction.encrypting); });
}

uint32_t whole_export(const Direction& direction, HANDLE hKey, const uint8_t* input, uint32_t input_length,
                      uint8_t* output, uint32_t* output_length) {
    return exported(
        LogString("_SKF_%s(0x%zx, 0x%zx, %d, 0x%zx, 0x%zx)", direction.name, address(hKey), address(input),
                  input_length, address(output), address(output_length)),
        direction.fallback, [&](const LogFunc& scope) {
            // The temporary pointer lives to the end of this full expression and keeps the key
            // alive throughout the operation. Storing only the raw pointer in an earlier statement
            // would lose that.
            const uint32_t result = ending_on_failure(holder_of(hKey).get(), [&] {
                return whole(hKey, {input, input_length}, output, output_length, direction.encrypting, scope);
            });
            scope.message("*%s = %d\n", direction.output_length, output_length ? *output_length : 0);
            return result;
        });
}

uint32_t update_export(const Direction& direction, HANDLE hKey, const uint8_t* input, uint32_t input_length,
                       uint8_t* output, uint32_t* output_length) {
    return exported(
        LogString("_SKF_%sUpdate(0x%zx, 0x%zx, %d, 0x%zx, 0x%zx)", direction.name, address(hKey), address(input),
                  input_length, address(output), address(output_length)),
        SAR_OBJERR, [&](const LogFunc& scope) {
            // Checked outside ending_on_failure, so a null handle or input is rejected before the
            // holder is even looked up.
            require_arguments({hKey, input});
            return ending_on_failure(holder_of(hKey).get(), [&] {
                return update(hKey, {input, input_length}, output, output_length, direction.encrypting, scope);
            });
        });
}

uint32_t final_export(const Direction& direction, HANDLE hKey, uint8_t* output, uint32_t* output_length) {
    return exported(LogString("_SKF_%sFinal(0x%zx, 0x%zx, 0x%zx)", direction.name, address(hKey), address(output),
                              address(output_length)),
                    direction.fallback, [&](const LogFunc&) {
                        return ending_on_failure(holder_of(hKey).get(), [&] {
                            return finish(hKey, output, output_length, direction.encrypting);
                        });
                    });
}

}  // namespace

uint32_t SKF_EncryptInit(HANDLE hKey, BLOCKCIPHERPARAM EncryptParam) {
    return init_export(kEncrypt, hKey, EncryptParam);
}

uint32_t SKF_DecryptInit(HANDLE hKey, BLOCKCIPHERPARAM DecryptParam) {
    return init_export(kDecrypt, hKey, DecryptParam);
}

uint32_t SKF_Encrypt(HANDLE hKey, const uint8_t* pbData, uint32_t ulDataLen, uint8_t* pbEncryptedData,
                     uint32_t* pulEncryptedLen) {
    return whole_export(kEncrypt, hKey, pbData, ulDataLen, pbEncryptedData, pulEncryptedLen);
}

// A successful call may give 0 bytes: the first 10 bytes of a message are only held.
uint32_t SKF_EncryptUpdate(HANDLE hKey, const uint8_t* pbData, uint32_t ulDataLen, uint8_t* pbEncryptedData,
                           uint32_t* pulEncryptedLen) {
    return update_export(kEncrypt, hKey, pbData, ulDataLen, pbEncryptedData, pulEncryptedLen);
}

uint32_t SKF_EncryptFinal(HANDLE hKey, uint8_t* pbEncryptedData, uint32_t* pulEncryptedDataLen) {
    return final_export(kEncrypt, hKey, pbEncryptedData, pulEncryptedDataLen);
}

uint32_t SKF_Decrypt(HANDLE hKey, const uint8_t* pbEncryptedData, uint32_t ulEncryptedLen, uint8_t* pbData,
                     uint32_t* pulDataLen) {
    return whole_export(kDecrypt, hKey, pbEncryptedData, ulEncryptedLen, pbData, pulDataLen);
}

// Even complete ciphertext comes out one block short: 32 bytes give 16, and the last block waits
// for SKF_DecryptFinal, where its padding can be removed.
uint32_t SKF_DecryptUpdate(HANDLE hKey, const uint8_t* pbEncryptedData, uint32_t ulEncryptedLen, uint8_t* pbData,
                           uint32_t* pulDataLen) {
    return update_export(kDecrypt, hKey, pbEncryptedData, ulEncryptedLen, pbData, pulDataLen);
}

uint32_t SKF_DecryptFinal(HANDLE hKey, uint8_t* pbDecryptedData, uint32_t* pulDecryptedDataLen) {
    return final_export(kDecrypt, hKey, pbDecryptedData, pulDecryptedDataLen);
}
