#include "pdf_library.h"
#include "pdfengine/pdf_engine.h"

using pdf_library::attempt;
using pdf_library::Owned;

bool is_read_without_repair(ByteView content) {
    Owned<fz_stream, fz_drop_stream> stream;
    Owned<pdf_document, pdf_drop_document> pdf;
    bool repaired = true;
    // The library repairs a table that it cannot read when it opens the file, and one whose entry leads to another
    // object when it first loads that object: so every object is loaded.
    const bool read = attempt([&](fz_context* context) {
        stream.reset(fz_open_memory(context, content.data(), content.size()));
        pdf.reset(pdf_open_document_with_stream(context, stream.get()));
        for (int number = 1; number < pdf_xref_len(context, pdf.get()); ++number)
            pdf_cache_object(context, pdf.get(), number);
        repaired = pdf_was_repaired(context, pdf.get()) != 0;
    });
    return read && !repaired;
}
