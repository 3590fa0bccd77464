#include "common/log.h"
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
        for (int number = 1; number < pdf_xref_len(context, pdf.get()); ++number) {
            // A number that no table lists is simply not there.
            const pdf_xref_entry* entry = pdf_get_xref_entry(context, pdf.get(), number);
            if (entry && (entry->type == 'n' || entry->type == 'o'))
                pdf_cache_object(context, pdf.get(), number);
        }
        repaired = pdf_was_repaired(context, pdf.get()) != 0;
    });
    if (!read)
        QZ_LOG(kError) << "the rendering library cannot read the document: "
                       << fz_caught_message(pdf_library::context());
    else if (repaired)
        QZ_LOG(kError) << "the rendering library has repaired the document";
    return read && !repaired;
}
