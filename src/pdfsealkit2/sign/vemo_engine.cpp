#include "sign/vemo_engine.h"

#include <algorithm>

#include "model/annotations.h"
#include "platform/clock.h"
#include "sign/list_writer.h"

namespace pdfseal {
namespace {

constexpr size_t kPkcs1Room = 128;

/// The pairs of algorithms that the format knows.
struct AlgorithmPair {
    DIG_ALG dig_alg;
    SIG_ALG sig_alg;
    std::string_view entries;
};

constexpr AlgorithmPair kAlgorithmPairs[] = {
    {DIG_ALG_SHA1, SIG_ALG_RSA, "/DigAlg/SHA1-160/SigAlg/RSA-1024"},
    {DIG_ALG_SM3, SIG_ALG_SM2, "/DigAlg/SM3/SigAlg/SM2"},
    {DIG_ALG_SM3, SIG_ALG_SM2_PAD, "/DigAlg/SM3/SigAlg/SM2_KAVE"},
};

}  // namespace

PDFSigVemoEngine::PDFSigVemoEngine(const Document& source, SigSettings settings)
    : PDFSigEngine(source, std::move(settings)) {
    const PDFSigTraceScope trace("PDFSigVemoEngine::PDFSigVemoEngine");
}

PDFSigVemoEngine::~PDFSigVemoEngine() {
    const PDFSigTraceScope trace("PDFSigVemoEngine::~PDFSigVemoEngine");
}

void PDFSigVemoEngine::write_objects() {
    const PDFSigTraceScope trace("PDFSigVemoEngine::generateOutputDoc");
    writePageObject();
}

void PDFSigVemoEngine::writePageObject() {
    const PDFSigTraceScope trace("PDFSigVemoEngine::writePageObject");
    give_pages_own_annots([&](size_t index) { return index == page_index(); });
    writeAnnots();
}

void PDFSigVemoEngine::writeAnnots() {
    const PDFSigTraceScope trace("PDFSigVemoEngine::writeAnnots");
    const ListWriter annots = open_annots(update(), source().current(), page());
    const CObjRef annotation = update().new_object();
    annots.write(joined(annotation));
    writeVEMOAnnot(annotation);
}

void PDFSigVemoEngine::writeVEMOAnnot(CObjRef name) {
    const PDFSigTraceScope trace("PDFSigVemoEngine::writeVEMOAnnot");
    const SigSettings& sig = settings();
    const std::string time =
        sig.external_time.empty() ? zoneless_time_text(platform::system_clock().now()) : sig.external_time;

    // Every viewer shows /N. One that has the vendor's plug-in prefers /M.
    const PDFSigStamp& normal_stamp = sig.no_plugin_stamp ? *sig.no_plugin_stamp : *sig.stamp;
    const CObjRef normal = update().new_object();
    const auto for_plugin = &normal_stamp == sig.stamp.get() ? std::nullopt : std::optional(update().new_object());

    update().begin_object(name);
    update().append("<</Type/Annot/Subtype/VEMO:Annot/SigPage ", page_index(), "/Rect", sig.rect);
    write_algorithms();
    update().append(flag_entry(), "/SigAttr ", sig.sig_attr, "/SigValue");
    writeSigValueRoom();
    update().append("/SigTime<", to_hex(time), ">", file_length_entry());
    write_range("/SigRange[0 ");
    update().append(extends_entry(), "/SigRecords");
    writeSigRecords();
    update().append("/VEMOVer 2.0/AP<</N", normal, for_plugin ? joined("/M", *for_plugin) : "", ">>>>");
    update().end_object();

    appearances().writeAPObject(normal, normal_stamp, page());
    if (for_plugin)
        appearances().writeAPObject(*for_plugin, *sig.stamp, page());
}

void PDFSigVemoEngine::write_algorithms() {
    const SigSettings& sig = settings();
    const auto pair = std::find_if(std::begin(kAlgorithmPairs), std::end(kAlgorithmPairs), [&](const AlgorithmPair& p) {
        return p.dig_alg == sig.dig_alg && p.sig_alg == sig.sig_alg;
    });
    if (pair == std::end(kAlgorithmPairs)) {
        refused("wrong sigalg", "m_sigAlg", sig.sig_alg);
        refused("wrong digalg", "m_digAlg", sig.dig_alg);
        give_up("writePageObject failed!");
    }
    update().append(pair->entries, sig.msg_fmt == MSG_FMT_PKCS1 ? "/SigFmt/PKCS1" : "/SigFmt/PKCS7");
    if (sig.msg_fmt == MSG_FMT_PKCS1)
        update().append("/Cert(", escapePDFString(sig.certificate), ")");
}

void PDFSigVemoEngine::writeSigValueRoom() {
    const bool has_event_certificate = settings().sig_attr == 1 || settings().sig_attr == 2;
    write_room(settings().msg_fmt == MSG_FMT_PKCS1 ? kPkcs1Room : pkcs7_room(has_event_certificate));
}

void PDFSigVemoEngine::writeSigRecords() {
    update().append("[");
    for (const CPages& each_page : source().pages()) {
        std::string record;
        for (const CObjRef annotation : ordinary_annotations(source(), each_page))
            record += joined(record.empty() ? "" : " ", annotation.number, " ", annotation.generation);
        update().append("[", record, "]");
    }
    update().append("]");
}

}  // namespace pdfseal
