#pragma once

#include "sign/incremental_update.h"
#include "stamp/stamp.h"

namespace pdfseal {

/// Writes the objects that show a stamp, which fills its annotation's rectangle and stands upright on a turned page.
class AppearanceWriter {
public:
    AppearanceWriter(IncrementalUpdate& update, unsigned opacity_percent);

    /// A form that draws the stamp.
    void writeAPObject(CObjRef name, const PDFSigStamp& stamp, const CPages& page);

    /// The appearance of a standard signature: `name` draws the form `frm`, which has the layers that viewers expect
    /// and the stamp between them.
    void write_layered(CObjRef name, CObjRef frm, const PDFSigStamp& stamp, const CPages& page);

private:
    std::string graphics_state() const;
    void writeDSInvalidAPN(CObjRef name, CObjRef frm, const CPages& page);
    void writeFRMObject(CObjRef name, CObjRef layer, CObjRef image);
    void writeDSInvalidLayer(CObjRef name);
    void writeImageObject(CObjRef name, const PDFSigStamp& stamp);
    /// The palette, which the image names as the lookup of its indexed colour space.
    void writeColorSpace(CObjRef name, const PDFSigStamp& stamp);
    /// The transparency of each pixel, as a grey image of the same size.
    void writeSoftMask(CObjRef name, const PDFSigStamp& stamp);

    IncrementalUpdate& m_update;
    std::string m_opacity;
};

}  // namespace pdfseal
