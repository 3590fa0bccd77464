#include "sign/appearance.h"

#include "platform/text.h"

namespace pdfseal {
namespace {

std::string_view getFormMatrix(const CPages& page) {
    switch (page.rotation) {
        case 90: return "[0 1 -1 0 0 0]";
        case 180: return "[-1 0 0 -1 0 0]";
        case 270: return "[0 -1 1 0 0 0]";
        case 0: return "[1 0 0 1 0 0]";
        default:
            // Viewers turn pages by quarters only. The stamp is then drawn unturned.
            writeValue(LogTag::kWarn, "Compute form matrix error!", "pageR", page.rotation);
            return "[1 0 0 1 0 0]";
    }
}

}  // namespace

AppearanceWriter::AppearanceWriter(IncrementalUpdate& update, unsigned opacity_percent)
    : m_update(update), m_opacity(platform::fixed_point(opacity_percent / 100.0, 6)) {}

std::string AppearanceWriter::graphics_state() const {
    return "/ExtGState<</VEMOATTR<</AIS false/CA " + m_opacity + "/Type/ExtGState/ca " + m_opacity + ">>>>";
}

void AppearanceWriter::writeAPObject(CObjRef name, const PDFSigStamp& stamp, const CPages& page) {
    const PDFSigTraceScope trace("PDFSigEngine::writeAPObject");
    const CObjRef image = m_update.new_object();
    m_update.write_stream(
        name,
        joined("<</BBox[0 0 100 100]/Matrix", getFormMatrix(page), "/Resources<</ExtGState<</VEMOATTR<</AIS false/CA ",
               m_opacity, "/Type/ExtGState/ca ", m_opacity, ">>>>/ProcSet[/PDF/ImageI/ImageC]/XObject<</VEMOImage",
               image, ">>>>/Subtype/Form/Type/XObject"),
        "/VEMOATTR gs q  100  0  0  100  0  0  cm /VEMOImage Do Q");
    writeImageObject(image, stamp);
}

void AppearanceWriter::write_layered(CObjRef name, CObjRef frm, const PDFSigStamp& stamp, const CPages& page) {
    const CObjRef layer = m_update.new_object();
    const CObjRef image = m_update.new_object();
    writeDSInvalidAPN(name, frm, page);
    writeFRMObject(frm, layer, image);
    writeDSInvalidLayer(layer);
    writeImageObject(image, stamp);
}

void AppearanceWriter::writeDSInvalidAPN(CObjRef name, CObjRef frm, const CPages& page) {
    m_update.write_stream(
        name,
        joined("<</BBox[0 0 100 100]/Matrix ", getFormMatrix(page), "/FormType 1/Resources<</XObject<</FRM ", frm,
               ">>>>/Subtype/Form/Type/XObject/ProcSet[/PDF/ImageB/ImageC/ImageI]/Filter/FlateDecode"),
        zipstream("q  1  0  0  1  0  0 cm /FRM Do Q", "zip DSInvalid apn stream!"));
}

void AppearanceWriter::writeFRMObject(CObjRef name, CObjRef layer, CObjRef image) {
    m_update.write_stream(
        name,
        joined("<</BBox[0 0 100 100]/Matrix [1  0  0  1  0  0]/FormType 1/Resources<<", graphics_state(),
               "/XObject<</n4 ", layer, "/n3 ", layer, "/VEMOImage ", image, "/n1 ", layer, "/n0 ", layer,
               ">>>>/Filter/FlateDecode/Subtype/Form/Type/XObject/ProcSet [/PDF/ImageB/ImageC/ImageI]"),
        zipstream("/VEMOATTR gs q  1  0  0  1  0.00  0.00 cm\r\n"
                  "100.00 0 0 100.00 0 0 cm /VEMOImage Do Q\r\n"
                  "q  1  0  0  1  0  0  cm /n3 Do Q",
                  "zip FRM stream!"));
}

void AppearanceWriter::writeDSInvalidLayer(CObjRef name) {
    m_update.write_stream(name,
                          "<</BBox[0 0 1 1]/Matrix [1  0  0  1  0  0]/FormType 1"
                          "/Resources<</ProcSet [/PDF]>>/Subtype/Form/Type/XObject",
                          "%DSInvalid");
}

void AppearanceWriter::writeImageObject(CObjRef name, const PDFSigStamp& stamp) {
    const PDFSigTraceScope trace("PDFSigEngine::writeImageObject");
    const CObjRef palette = m_update.new_object();
    const std::optional<CObjRef> mask = stamp.soft_mask.empty() ? std::nullopt : std::optional(m_update.new_object());

    m_update.write_stream(name,
                          joined("<</BitsPerComponent 8/ColorSpace[/Indexed/DeviceRGB ", stamp.m_nPalette - 1, palette,
                                 "]/Filter/FlateDecode/Height ", stamp.height, "/Subtype/Image/Type/XObject/Width ",
                                 stamp.width, mask ? joined("/SMask", *mask) : ""),
                          stamp.pixels);
    writeColorSpace(palette, stamp);
    if (mask)
        writeSoftMask(*mask, stamp);
}

void AppearanceWriter::writeColorSpace(CObjRef name, const PDFSigStamp& stamp) {
    m_update.write_stream(name, "<</Filter/FlateDecode", stamp.palette);
}

void AppearanceWriter::writeSoftMask(CObjRef name, const PDFSigStamp& stamp) {
    m_update.write_stream(name,
                          joined("<</BitsPerComponent 8/ColorSpace/DeviceGray/Filter/FlateDecode"
                                 "/Subtype/Image/Type/XObject/Height ",
                                 stamp.height, "/Width ", stamp.width),
                          stamp.soft_mask);
}

}  // namespace pdfseal
