#include "sign/vemo_engine.h"

#include "model/annotations.h"
#include "model/vendor_names.h"
#include "platform/clock.h"
#include "sign/list_writer.h"

namespace pdfseal {
namespace {

constexpr size_t kPkcs1Room = 128;

}  // namespace

void PDFSigVemoEngine::write_objects() {
    const PDFSigTraceScope trace("PDFSigVemoEngine::generateOutputDoc");
    give_pages_own_annots([&](size_t index) { return index == page_index(); });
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
    update().append("/SigTime<", to_hex(time), ">", file_length_entry(), "/SigRange");
    write_range();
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
    if ((sig.dig_alg == DIG_ALG_SHA1) != (sig.sig_alg == SIG_ALG_RSA)) {
        refused("wrong sigalg", "m_sigAlg", sig.sig_alg);
        refused("wrong digalg", "m_digAlg", sig.dig_alg);
        give_up("writePageObject failed!");
    }
    update().append("/DigAlg/", name_of(sig.dig_alg, kDigAlgNames), "/SigAlg/", name_of(sig.sig_alg, kSigAlgNames),
                    "/SigFmt/", name_of(sig.msg_fmt, kMsgFmtNames));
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
