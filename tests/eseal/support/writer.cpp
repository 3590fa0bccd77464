#include "support/writer.h"

#include "common/base64.h"
#include "platform/text.h"
#include "support/keys.h"

namespace support {

platform::Path short_contract() {
    return write_file("short.fodt", R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
                 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
                 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
  <office:body><office:text><text:p>合同</text:p><text:p>甲方付款</text:p></office:text></office:body>
</office:document>
)");
}

/// The signature text of the document's one seal, read from the saved XML: the first field of the seal's stored
/// properties, behind a length of one byte, or 0xFF and two, or 0xFF 0xFFFF and four.
/// In .odt and .ods files the seal's description is an element's text; in .docx files, an attribute's value.
std::string saved_signature_text(const platform::Path& document) {
    const bool docx = document.extension() == ".docx";
    const std::string xml = saved_part(document, docx ? "word/document.xml" : "content.xml");
    const std::string marker = docx ? "descr=\"VEMOSEAL1:" : "<svg:desc>VEMOSEAL1:";
    const size_t start = xml.find(marker);
    const size_t end = xml.find(docx ? "\"" : "</svg:desc>", start + marker.size());
    if (start == std::string::npos || end == std::string::npos)
        throw std::runtime_error("no seal in the saved document");
    const Bytes stream = base64_decode(xml.substr(start + marker.size(), end - start - marker.size()));
    const auto little_endian = [&](size_t at, size_t bytes) {
        size_t value = 0;
        for (size_t i = 0; i < bytes; ++i)
            value |= size_t{stream.at(at + i)} << (8 * i);
        return value;
    };
    size_t at = 1;
    size_t length = stream.at(0);
    if (length == 0xFF) {
        length = little_endian(at, 2);
        at += 2;
        if (length == 0xFFFF) {
            length = little_endian(at, 4);
            at += 4;
        }
    }
    if (at + length > stream.size())
        throw std::runtime_error("a cut seal stream");
    return {stream.begin() + static_cast<std::ptrdiff_t>(at),
            stream.begin() + static_cast<std::ptrdiff_t>(at + length)};
}

void trust_sealer_of(const platform::Path& document) {
    // The third field of the signature text is the sealer's certificate.
    const std::vector<std::string> fields = platform::split(saved_signature_text(document), "````");
    if (fields.size() < 3)
        throw std::runtime_error("no certificate in the seal");
    const std::string base64 = base64_encode(base64_decode_prefix(fields[2]));
    std::string pem = "-----BEGIN CERTIFICATE-----\n";
    for (size_t at = 0; at < base64.size(); at += 64)
        pem += base64.substr(at, 64) + '\n';
    pem += "-----END CERTIFICATE-----\n";
    const platform::Path anchors = platform::config_folder() / "trust_anchors.pem";
    Bytes all = std::filesystem::exists(anchors) ? read_bytes(anchors) : Bytes();
    const Bytes added = to_bytes(pem);
    all.insert(all.end(), added.begin(), added.end());
    write_file(anchors, all);
}

void replace_saved_signature_text(const platform::Path& document, const std::string& text) {
    rewrite_saved_part(document, "content.xml", [&](std::string& xml) {
        const std::string marker = "VEMOSEAL1:";
        const size_t start = xml.find(marker) + marker.size();
        const size_t end = xml.find('<', start);
        if (start < marker.size() || end == std::string::npos)
            throw std::runtime_error("no seal in the saved document");
        Bytes stream = base64_decode(xml.substr(start, end - start));
        const size_t old_size = saved_signature_text(document).size();
        const size_t old_prefix = old_size < 0xFF ? 1 : old_size < 0xFFFF ? 3 : 7;
        Bytes prefix;
        const auto little_endian = [&](size_t value, size_t bytes) {
            for (size_t i = 0; i < bytes; ++i)
                prefix.push_back(static_cast<uint8_t>(value >> (8 * i)));
        };
        if (text.size() < 0xFF) {
            little_endian(text.size(), 1);
        } else if (text.size() < 0xFFFF) {
            little_endian(0xFF, 1);
            little_endian(text.size(), 2);
        } else {
            little_endian(0xFFFFFF, 3);
            little_endian(text.size(), 4);
        }
        Bytes rest(stream.begin() + static_cast<std::ptrdiff_t>(old_prefix + old_size), stream.end());
        stream = concat({prefix, to_bytes(text), rest});
        xml.replace(start, end - start, base64_encode(stream));
    });
}

std::string saved_part(const platform::Path& document, const std::string& part) {
    const Finished unpacked = run({"unzip", "-p", document, part});
    if (unpacked.status != 0)
        throw std::runtime_error("no " + part + " in the saved document");
    return unpacked.output;
}

void rewrite_saved_part(const platform::Path& document, const std::string& part,
                        const std::function<void(std::string& xml)>& rewrite) {
    const platform::Path folder = home() / "unpacked";
    std::filesystem::remove_all(folder);
    if (run({"unzip", "-q", document, part, "-d", folder}).status != 0)
        throw std::runtime_error("no " + part + " in the saved document");
    std::string xml = to_text(read_bytes(folder / part));
    rewrite(xml);
    write_file(folder / part, xml);
    if (run({"sh", "-c", "cd \"$1\" && zip -q \"$2\" \"$3\"", "zip", folder, document, part}).status != 0)
        throw std::runtime_error("cannot store " + part + " again");
}

void edit_saved(const platform::Path& document, const std::string& part, const std::string& from, const std::string& to,
                const std::string& after) {
    rewrite_saved_part(document, part, [&](std::string& xml) {
        const size_t anchor = xml.find(after);
        const size_t at = anchor == std::string::npos ? anchor : xml.find(from, anchor);
        if (at == std::string::npos)
            throw std::runtime_error("not in the saved " + part + ": " + after + " … " + from);
        xml.replace(at, from.size(), to);
    });
}

std::string report_on_opening(Writer& writer, const SealLog& log, const platform::Path& document, size_t seen) {
    writer.open(document);
    std::string report = log.wait_for(kReport, seen);
    writer.dismiss_report();
    if (!writer.quit())
        throw std::runtime_error("opening the document left something to save");
    return report;
}

void seal_with_pin(Writer& writer, const SealLog& log, size_t sealings, bool asked_first) {
    writer.call("SignESeal", true);
    if (asked_first)
        writer.dismiss_report();
    const std::string pin_dialog = writer.display.wait_for_window("请输入当前用户证书密码");
    writer.display.type(pin_dialog, kKeyPin);
    writer.display.press(pin_dialog, "Return");
    log.wait_for(kSealed, sealings);
}

ScreenPoint seal_on_screen(const Display& display, const std::string& window) {
    // The seal's red, drawn without the white it blends into at its edges; the document's red text is another.
    const auto seal_red = [](int red, int green, int blue) {
        return red >= 200 && red <= 232 && green >= 15 && green <= 50 && blue >= 15 && blue <= 50;
    };
    const ScreenRect area = display.wait_for_colour(display.geometry(window), seal_red, {100, 100});
    return {area.x + area.width / 2, area.y + area.height / 2};
}

void seal_and_close(Writer& writer, const SealLog& log, const platform::Path& document,
                    const std::function<void()>& place, size_t sealings, bool asked_first) {
    place();
    seal_with_pin(writer, log, sealings, asked_first);
    writer.save(document);
    if (!writer.quit())
        throw std::runtime_error("the sealed document asks to be saved");
}

void seal_at_the_end(Writer& writer, const SealLog& log, const platform::Path& document, size_t sealings) {
    writer.open(document);
    seal_and_close(
        writer, log, document,
        [&] {
            writer.press_and_settle({"ctrl+End"});
            writer.call("AddESeal");
        },
        sealings);
}

platform::Path sealed_text_sample(Writer& writer, const SealLog& log, const std::string& name,
                                  const platform::Path& source) {
    platform::Path document = writer.sample(name, "odt", source);
    writer.open(document);
    seal_and_close(writer, log, document, [&] { writer.call("AddESeal"); });
    return document;
}

}  // namespace support
