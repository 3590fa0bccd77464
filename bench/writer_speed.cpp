// writer-speed: how long sealing and verifying a 100-page text document take in the word processor, each against
// the time the word processor itself takes to open that document in the same run.
//
//   open      from starting the word processor on the document to its window; the base
//   seal      from the typed PIN to the sealing's end in the seal log; at most 1 times the base
//   verify    from the reopened document's window to the open-time report in the seal log; at most 1 times the base
//
// Ends with 1 when a figure misses its mark.

#include <filesystem>
#include <string>

#include "office_timing.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"
#include "support/seals.h"

namespace {

using platform::Path;

constexpr int kPages = 100;
constexpr int kParagraphsPerPage = 16;
constexpr double kMark = 1.0;

/// A flat text document of kPages pages, each opening with a page break, of Chinese paragraphs with a red phrase.
Path hundred_pages() {
    std::string body;
    const std::string line = "本合同由甲乙双方在平等自愿的基础上订立，双方应当按照约定全面履行各自的义务，";
    for (int page = 0; page < kPages; ++page) {
        body += "<text:p text:style-name=\"Page\">第" + std::to_string(page + 1) + "页</text:p>";
        for (int i = 0; i < kParagraphsPerPage; ++i)
            body += "<text:p>" + line + "<text:span text:style-name=\"Red\">不得擅自变更</text:span>。</text:p>";
    }
    return support::write_file("hundred.fodt",
                               R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
                 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
                 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
                 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
                 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
  <office:automatic-styles>
    <style:style style:name="Red" style:family="text"><style:text-properties fo:color="#c00000"/></style:style>
    <style:style style:name="Page" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>
  </office:automatic-styles>
  <office:body><office:text>)" + body +
                                   "</office:text></office:body>\n</office:document>\n");
}

}  // namespace

int main() {
    const support::IsolatedHome home;
    const auto key = support::with_seal(support::plug_in_key());
    support::Writer writer;
    const Path document = writer.sample("百页合同", "odt", hundred_pages());
    return bench::measure_sealing(writer, document, bench::SealClock::kFromPin, kMark,
                                  platform::formatted("document: %d pages", kPages))
               ? 0
               : 1;
}
