// The operations of QLInterface that make a signature.

#include <algorithm>

#include "QuillorProgressBar.h"
#include "platform/library.h"
#include "platform/text.h"
#include "server.h"
#include "share_file.h"
#include "state.h"
#include "time_stamp.h"

using namespace ql;

namespace {

// Shared by every QLInterface in the process: a device set through one is used by the captures of
// all.
tagSignDevice process_device;
// Just the pointer is kept, so what it points to has to outlive the captures that use it.
void* process_param = nullptr;

/// How far the bar is when each wait begins and ends.
enum Progress { kAskingForCertificate = 10, kHasCertificate = 45, kSigning = 60, kStamping = 80, kSigned = 95 };

/// The progress window, for one operation: between operations the caller may have something to say itself.
class ProgressWindow {
public:
    // ShowProgressBar returns 0 when the window is up. Otherwise advance does nothing and the
    // operation goes on without a bar.
    ProgressWindow(platform::WindowHandle parent, Progress start)
        : m_shown(m_bar.ShowProgressBar(nullptr, parent) == 0) {
        advance(start);
    }

    void advance(Progress position) {
        if (m_shown)
            m_bar.SetProgressPos(position, nullptr);
    }

private:
    // Must stay declared before m_shown, whose initializer already calls it: members are
    // initialized in the order of declaration.
    CQuillorProgressInterface m_bar;
    bool m_shown;
};

struct Picture {
    Bytes gif;
    int width = 0;
    int height = 0;
};

/// The capture dialog brings the devices, the camera and their libraries: it is loaded when a signature is first
/// captured, so that a process that only verifies loads none of it.
uint32_t show_capture_dialog(MHQAdaptor& adaptor) {
    static const platform::Library library = platform::Library::named("MHQAdaptor");
    const auto show = library.function<decltype(MHQAdaptorShowDialog)>("MHQAdaptorShowDialog");
    require(show != nullptr, kInternalError, "cannot load the capture dialog: " + library.error());
    return show(&adaptor);
}

Picture measured(Bytes gif) {
    constexpr size_t kWidthAt = 6;
    constexpr size_t kHeightAt = 8;
    // The header has six bytes of signature, then width and height of two bytes each, low byte
    // first. The bytes 2C 01 at offset 6 thus give a width of 300. Checking the size first keeps
    // both reads inside the data.
    require(gif.size() > kHeightAt + 2 && as_text(gif).starts_with("GIF8"), kNoImage, "there is no picture");
    const int width = load_le<uint16_t>(ByteView(gif).subspan(kWidthAt));
    const int height = load_le<uint16_t>(ByteView(gif).subspan(kHeightAt));
    return {std::move(gif), width, height};
}

}  // namespace

Bytes QLInterface::State::capture() {
    // Taken before the dialog opens, so that a missing share file ends the operation before the
    // person has drawn anything.
    const MediaDigests shared = share_media ? take_shared_media(evidence.DocID) : MediaDigests();
    signer().warm_up();

    MHQAdaptor adaptor;
    adaptor.set_global_param(process_param);
    adaptor.set_sign_device(process_device);
    adaptor.set_parent_window(parent);
    adaptor.set_pen_attribute(pen_colour, pen_width);
    // The dialog's own code travels in the Failure, and run returns it unchanged to the caller.
    if (const uint32_t code = show_capture_dialog(adaptor); code != 0)
        throw Failure{code, "the capture ended without a signature"};

    record_capture(evidence, adaptor.capture());
    // Added after record_capture, so the shared media stand at the end of the list.
    evidence.Media.insert(evidence.Media.end(), shared.begin(), shared.end());
    photo_array = adaptor.capture().photo_array;
    return adaptor.capture().image;
}

void QLInterface::set_doc_id(const char* doc_id, const int& length) {
    m_state->evidence.DocID = platform::from_gbk(as_text(input(doc_id, length)));
}

void QLInterface::is_share_memory(const bool& share) {
    m_state->share_media = share;
}

void QLInterface::set_sign_device(const tagSignDevice& device) {
    process_device = device;
}

void QLInterface::set_global_param(void* json_param) {
    process_param = json_param;
}

void QLInterface::set_script_wnd_parent(platform::WindowHandle window) {
    m_state->parent = window;
}

void QLInterface::set_pen_attribute(const char* colour, const int& width) {
    // A null colour keeps the earlier one, while the width is replaced in either case.
    if (colour)
        m_state->pen_colour = colour;
    m_state->pen_width = width;
}

uint32_t QLInterface::set_signer_name(const char* name, const int& length) {
    return m_state->run(__func__, [&] {
        require(!input(name, length).empty(), kEmptySignerName, "input signer name is empty");
        m_state->evidence.Signer = platform::from_gbk(as_text(input(name, length)));
    });
}

void QLInterface::set_timestamp_attr(bool with_time_stamp) {
    m_state->with_time_stamp = with_time_stamp;
}

// Without hand signing this checks the USB key against the engine's key type. With it, only
// PAD_KAVE is checked, and only there does the timeout count; for other devices the result is kOk.
uint32_t QLInterface::checkDevice(const int& timeout_seconds) {
    return m_state->run(__func__, [&] {
        if (!m_state->hand)
            check_first_key(m_state->library(), m_state->engine->key_type);
        else if (process_device.script_device == PAD_KAVE)
            check_pad(timeout_seconds);
    });
}

uint32_t QLInterface::get_sign_image(char*& image, int& length) {
    Picture picture;
    const uint32_t code = m_state->run(__func__, [&] {
        // Cleared first, so that photos of an earlier capture do not remain when this one fails or
        // the picture comes from a key.
        m_state->photo_array.clear();
        picture = measured(m_state->hand ? m_state->capture() : picture_of_first_key(m_state->library()));
    });
    // After a failure the picture is still empty, so both sizes go back to 0.
    m_state->image_width = picture.width;
    m_state->image_height = picture.height;
    // On failure there are no bytes, so hand_out returns the code of the failed run. On success
    // measured has made sure that there are some, so kOk never comes with an empty picture.
    return m_state->hand_out(picture.gif, Code{code}, image, length);
}

void QLInterface::get_sign_image_size(int& width, int& height) {
    width = m_state->image_width;
    height = m_state->image_height;
}

uint32_t QLInterface::get_sign_photo_array(char*& json) {
    if (m_state->photo_array.empty())
        QZ_LOG(kError) << "photo array is empty!";
    int length = 0;
    return m_state->hand_out(m_state->photo_array, kNoPhotos, json, length);
}

// Leaves the document's digest in the evidence, where accquire_der_cert requires it for hand
// signing.
uint32_t QLInterface::hash_data(const char* data, const int& length) {
    return m_state->run(__func__, [&] {
        require(!input(data, length).empty(), kHashFailed,
                platform::formatted("hash_data input empty data, data = %p, length = %d", data, length));
        m_state->evidence.DocHash = m_state->engine->document_digest(input(data, length));
    });
}

// Keeps nothing in the state, unlike hash_data. The digest is written as raw bytes, and
// digest_length is only an output, so the buffer must have room for the whole digest: 32 bytes for
// SM3.
bool QLInterface::do_hash(const char* data, const int& length, char* digest, int* digest_length) {
    return kOk == m_state->run(__func__, [&] {
        require(!input(data, length).empty() && digest && digest_length, kHashFailed, "no data");
        const Bytes value = crypto::digest(m_state->engine->hash, input(data, length));
        std::ranges::copy(as_text(value), digest);
        *digest_length = static_cast<int>(value.size());
    });
}

uint32_t QLInterface::accquire_der_cert() {
    State& state = *m_state;
    return state.run("获取签名证书失败！", [&] {
        // A failed attempt leaves no certificate behind, rather than the previous one.
        state.certificate.clear();
        // With hand signing the evidence goes into the certificate request, so hash_data has to
        // come first. A USB key needs no document digest here.
        require(!state.hand || !state.evidence.DocHash.Value.empty(), kHashFailed, "the document has not been hashed");
        ProgressWindow progress(state.parent, kAskingForCertificate);
        state.signer().acquire_certificate(state.evidence);
        state.certificate = crypto::certificate_der(state.signer().certificate());
        progress.advance(kHasCertificate);
    });
}

void QLInterface::get_event_cert_length(int& length) {
    // Set before run, whose code is dropped here: on failure the caller sees 0, the same as for a
    // certificate not made for this signing.
    length = 0;
    m_state->run(__func__, [&] { length = static_cast<int>(m_state->signer().event_certificate_size()); });
}

uint32_t QLInterface::get_server_time(char* time) {
    return m_state->run(__func__, [&] {
        require(time != nullptr, kInternalError, "no buffer");
        // Writes 21 characters, 14 digits and the seven of the UTC+8 offset, for which the buffer
        // must have room.
        std::ranges::copy(server::time() + "+08'00'", time);
    });
}

uint32_t QLInterface::sign_hash(const char* data, const int& length) {
    State& state = *m_state;
    const ByteView bytes = input(data, length);
    return state.run(__func__, [&] {
        state.sign_value.clear();
        require(!bytes.empty(), kNoDataToSign, "no data");
        Signer& signer = state.signer();
        // The pad makes its key and signs in one command, so with it there may be no certificate
        // yet. Other signers need accquire_der_cert first.
        require(signer.certificate() || state.engine->key_in_pad, kNoCertificate, "no certificate has been acquired");

        ProgressWindow progress(state.parent, kSigning);
        // A time stamp covers the signature, so it can be fetched only once that exists; this is
        // why it is passed on as a callback. Without a time stamp it gives empty bytes, which the
        // PKCS#7 leaves out.
        const auto stamp = [&](ByteView signature) {
            progress.advance(kStamping);
            return state.with_time_stamp ? fetch_time_stamp(signature, state.engine->time_stamp_hash) : Bytes();
        };
        // Without PKCS#7 the bytes go to the signer as they are, so the caller must pass a digest,
        // and no time stamp is fetched.
        state.sign_value = state.pkcs7 ? state.engine->sign_content(signer, bytes, stamp) : signer.sign(bytes);
        // Read again after signing, because a pad's certificate may exist only now.
        state.certificate = crypto::certificate_der(signer.certificate());
        progress.advance(kSigned);
    });
}

// Gives the result of the last sign_hash, or kNoValue if that failed, since sign_hash clears the
// value before it starts.
uint32_t QLInterface::get_sign_value(char*& value, int& length) {
    return m_state->hand_out(m_state->sign_value, kNoValue, value, length);
}
