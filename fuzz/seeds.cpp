// Writes the first inputs of the device targets from the simulators' own reports:
// fuzz_seeds FOLDER, which then holds a folder for each target (what fuzz/inputs holds).

#include <sys/socket.h>

#include <cstdio>

#include "common/pen_points.h"
#include "crypto/certificate.h"
#include "keycore/relay_message.h"
#include "platform/file.h"
#include "sim/key_pad.h"
#include "sim/pen_tablet.h"
#include "sim/synthetic_print.h"
#include "support/programs.h"

namespace {

/// A length byte before each report, as the targets read them.
Bytes framed(const std::vector<Bytes>& reports) {
    Bytes out;
    for (const Bytes& report : reports) {
        out.push_back(static_cast<uint8_t>(report.size()));
        out.insert(out.end(), report.begin(), report.end());
    }
    return out;
}

Bytes stroke() {
    using sim::PenTablet;
    std::vector<Bytes> reports{PenTablet::pen_report(0xB0, 0, 0, 0), PenTablet::pen_report(0xA0, 1000, 2000, 0)};
    for (uint16_t i = 0; i < 12; ++i)
        reports.push_back(PenTablet::pen_report(0xA1, 1000 + 37 * i * i, 2000 + 90 * i, 40 + 30 * i));
    reports.push_back(PenTablet::pen_report(0xA1, 1500, 2500, 10));
    reports.push_back(PenTablet::pen_report(0xA0, 1500, 9000, 0));
    return framed(reports);
}

Bytes answers() {
    using sim::PenTablet;
    return framed({PenTablet::information_report(true), PenTablet::information_report(false),
                   PenTablet::acknowledgement_report(0x11), PenTablet::key_report(0xFF), PenTablet::key_report(0x00)});
}

/// A 50 ms interval; keys held and let go, ticks between.
Bytes keys() {
    Bytes out{50};
    for (const uint8_t held : {2, 6, 6, 0, 1}) {
        const Bytes report = sim::KeyPad::report(held);
        out.push_back(static_cast<uint8_t>(report.size()));
        out.insert(out.end(), report.begin(), report.end());
        out.insert(out.end(), {0x80 | 30, 0x80 | 30});
    }
    return out;
}

/// For each kind of device: one report of its length, one short, one too long.
Bytes hid_reports(uint8_t kind, uint8_t id, uint8_t length) {
    Bytes out{kind};
    for (const size_t size : {size_t{length}, size_t{2}, size_t{length} + 2}) {
        Bytes report(size, 0x5A);
        if (id != 0)
            report[0] = id;
        out.push_back(static_cast<uint8_t>(report.size()));
        out.insert(out.end(), report.begin(), report.end());
    }
    return out;
}

/// Requests to the relay as the pipe carries them, after a byte that says which user sends each.
Bytes relay(uint8_t users) {
    using keycore::PipeRelayMessage;
    const Bytes command{0x80, 0x04, 0, 0, 2, 0, 0x40, 0, 0xAB, 0xCD};
    const PipeRelayMessage requests[] = {
        {.command = keycore::kRelayList},
        {.command = keycore::kRelayConnect},
        {.command = keycore::kRelayExchange, .handle = 1, .data = command},
        {.command = keycore::kRelayDisconnect, .handle = 1},
    };
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return {};
    const platform::Descriptor writer(ends[0]);
    const platform::Descriptor reader(ends[1]);
    for (const PipeRelayMessage& request : requests)
        keycore::write_message(writer, request, std::chrono::seconds(1));
    Bytes out{users};
    platform::read_some(reader.get(), out, 4096, std::chrono::seconds(0));
    return out;
}

/// A key folder that the build provisioned, in the form that the key folder target reads.
Bytes key_folder(const char* sample) {
    Bytes out;
    for (const char* name : {"key.ini", "certificate.pem", "private_key.pem"}) {
        const Bytes file = platform::read_file(support::sim_folder() / "samples" / sample / name).value_or(Bytes());
        append_le<uint16_t>(out, static_cast<uint16_t>(file.size()));
        out.insert(out.end(), file.begin(), file.end());
    }
    const std::string_view tries = "3\n";
    out.insert(out.end(), tries.begin(), tries.end());
    return out;
}

/// Two strokes, as a signature's evidence keeps them.
std::string pen_points() {
    PenPoints points;
    for (uint16_t i = 0; i < 40; ++i)
        points.push_back({static_cast<uint16_t>(100 + 13 * i), static_cast<uint16_t>(900 - 7 * i),
                          static_cast<uint16_t>(i % 20 == 19 ? 0 : 300 + i)});
    return encode_pen_points(points);
}

/// The certificate of a key that the build provisioned, as DER.
Bytes certificate(const char* sample) {
    const auto pem = platform::read_file(support::sim_folder() / "samples" / sample / "certificate.pem");
    const auto certificates = crypto::certificates_from_pem(pem.value_or(Bytes()));
    return certificates.empty() ? Bytes() : crypto::certificate_der(certificates.front().get());
}

constexpr int kSensorWidth = 256;
constexpr int kTileWidth = 64;

/// The minutiae stages' input: a print over every block, and the dark pixels of the image's left 64 columns, one bit
/// a pixel.
Bytes as_ridge_tile(const Bytes& image) {
    Bytes seed = {0, 83, 0, 118};
    for (size_t row = 0; row < image.size() / kSensorWidth; ++row)
        for (int byte = 0; byte < kTileWidth / 8; ++byte) {
            uint8_t bits = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (image[row * kSensorWidth + byte * 8 + bit] < 128)
                    bits |= static_cast<uint8_t>(1 << bit);
            seed.push_back(bits);
        }
    return seed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: fuzz_seeds FOLDER\n", stderr);
        return 2;
    }
    const platform::Path folder = argv[1];
    const struct {
        const char* path;
        Bytes bytes;
    } seeds[] = {
        {"tablet_reports/stroke", stroke()},
        {"tablet_reports/answers", answers()},
        {"key_feed/held", keys()},
        {"hid_reports/unnumbered", hid_reports(1, 0, 64)},
        {"hid_reports/numbered", hid_reports(2, 4, 6)},
        {"relay_requests/one_user", relay(0)},
        {"relay_requests/borrowed_handle", relay(0b0100)},
        {"key_folder/rsa", key_folder("rsa")},
        {"key_folder/sm2", key_folder("sm2")},
        {"pen_points/two_strokes", to_bytes(pen_points())},
        {"certificate_facts/rsa", certificate("rsa")},
        {"certificate_facts/sm2", certificate("sm2")},
        {"fingerprint_image/print", sim::synthetic_print({.minutiae = sim::spaced_minutiae()})},
        {"fingerprint_image/ridges", sim::synthetic_print({})},
        {"fingerprint_minutiae/skeleton", as_ridge_tile(sim::synthetic_print({.minutiae = sim::spaced_minutiae()}))},
    };
    for (const auto& seed : seeds) {
        const platform::Path path = folder / seed.path;
        platform::make_folders(path.parent_path());
        if (!platform::replace_file(path, seed.bytes)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
