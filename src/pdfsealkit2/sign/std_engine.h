#pragma once

#include "sign/sig_engine.h"

namespace pdfseal {

/// Writes a standard PDF signature, which is SHA-1 with RSA only, into a document that is not encrypted.
class PDFSigStdEngine final : public PDFSigEngine {
public:
    PDFSigStdEngine(const Document& source, SigSettings settings) : PDFSigEngine(source, std::move(settings)) {}

private:
    /// One image annotation on one page.
    struct PlacedImage {
        CObjRef name;
        int page;
        const ImageAnnotation* image;
        std::shared_ptr<const PDFSigStamp> stamp;
    };

    void write_objects() override;
    std::string stored_form(std::string_view value) const override;

    /// These three list the widget in the form, and give its name.
    CObjRef writeCatalog();
    CObjRef write_new_form(const IndirectObject& catalog, CObjRef form);
    CObjRef writeAcroForm(const IndirectObject& holder, const CObj& form);

    std::string getWidgetName() const;
    void writeWidget(CObjRef widget);
    void writeSigDict(CObjRef name);
    std::vector<PlacedImage> place_images();
    void writeAnnots(CObjRef widget, const std::vector<PlacedImage>& images);
    void writeImageAnnot(const std::vector<PlacedImage>& images);
};

}  // namespace pdfseal
