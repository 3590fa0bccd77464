#pragma once

#include <optional>

#include "certlib/zrq_util.h"
#include "common/log.h"
#include "crypto/trust.h"
#include "engine.h"
#include "failure.h"

/// All that a QLInterface remembers. Texts are UTF-8.
struct QLInterface::State {
    /// The frame of every operation: it needs an engine, and turns a Failure into a log line and a code.
    template <typename Body>
    uint32_t run(const char* operation, Body body) noexcept {
        try {
            ql::require(engine != nullptr, ql::kNoEngine, "no engine");
            body();
            return ql::kOk;
        } catch (const ql::Failure& failure) {
            QZ_LOG(kError) << operation << ": " << failure.reason << " (" << num_to_str(failure.code, 8, 16) << ')';
            return failure.code;
        } catch (const std::exception& error) {
            QZ_LOG(kError) << operation << ": " << error.what();
            return ql::kInternalError;
        }
    }

    /// Loaded when it is first needed.
    ZRQUtil& library();
    /// Read when they are first needed, and kept for the life of the QLInterface.
    const crypto::Authorities& authorities();
    ql::Signer& signer();
    /// Throws a Failure when there is none.
    ByteView current_certificate() const;
    /// The start or the end, for the current certificate.
    int64_t validity(zrq::CertItem item);
    /// The evidence JSON in the current certificate; empty when there is none.
    std::string certified_evidence() const;

    /// Runs the capture dialog, records its evidence and gives its picture.
    Bytes capture();

    /// Copies the bytes to the output buffer. Without any, gives `if_empty`, which is an answer and is not logged.
    uint32_t hand_out(ByteView bytes, ql::Code if_empty, char*& data, int& length);

    const ql::QLEngine* engine = nullptr;
    bool hand = false;
    bool pkcs7 = true;

    bool share_media = false;
    bool with_time_stamp = false;
    platform::WindowHandle parent = platform::WindowHandle::kNone;
    std::string pen_colour;
    int pen_width = 0;

    int image_width = 0;
    int image_height = 0;
    std::string photo_array;  ///< in GBK, as the capture gave it
    CertOID evidence;
    Bytes certificate;
    /// Those that came with the current certificate in a PKCS#7: links towards a trusted authority.
    std::vector<Bytes> carried_certificates;
    Bytes sign_value;

    Bytes data_to_verify;
    /// The SHA-1 of the content, given in its place.
    Bytes content_sha1;
    std::string stamp_time;

private:
    std::optional<ZRQUtil> m_library;
    std::optional<crypto::Authorities> m_authorities;
    std::unique_ptr<ql::Signer> m_signer;
    std::string m_output;
};

namespace ql {

/// Empty for a null pointer and for a length that is not positive.
inline ByteView input(const char* data, int length) {
    return data && length > 0 ? std::string_view(data, static_cast<size_t>(length)) : std::string_view();
}

}  // namespace ql
