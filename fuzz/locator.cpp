#include <cstdlib>

#include "locator/text_locator.h"
#include "support/programs.h"
#include "support/sample_pdf.h"

// The input is the content of a page. However its glyphs are placed, searching them ends, within its limits.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = !create_global_params(support::built_program_folder()) && !init_global_params();
    const std::string pdf = support::SamplePdf{{support::SamplePage().draw(as_text({data, size}))}}.bytes();
    TextLocator locator;
    if (!ready || locator.open_pdf(pdf) != kLocatorOk)
        std::abort();

    TextPosResult hits;
    locator.set_search_text("ab");
    locator.set_search_index(0);
    locator.set_search_page_range(size % 2 == 0 ? 1 : -1, 0);
    locator.get_text_pos(hits);
    if (hits.size() > TextLocator::kMaxHits)
        std::abort();
    return 0;
}
