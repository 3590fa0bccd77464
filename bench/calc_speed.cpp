// calc-speed: how long sealing and verifying a sheet of 50,000 cells take in the spreadsheet, each against the time
// the spreadsheet itself takes to open that workbook in the same run.
//
//   open      from starting the spreadsheet on the workbook to its window; the base
//   seal      from the script's call to the sealing's end in the seal log, the typing of the PIN included, as the
//             sheet is read before the PIN is asked for; at most 3 times the base
//   verify    from the reopened workbook's window to the open-time report in the seal log; at most 3 times the base
//
// Ends with 1 when a figure misses its mark.

#include <string>

#include "office_timing.h"
#include "platform/text.h"
#include "support/files.h"
#include "support/home.h"
#include "support/seals.h"

namespace {

using platform::Path;

constexpr int kRows = 5000;
constexpr int kColumns = 10;
constexpr double kMark = 3.0;

/// A flat workbook of kRows × kColumns cells: texts, numbers and a red column.
Path fifty_thousand_cells() {
    std::string rows;
    for (int r = 1; r <= kRows; ++r) {
        rows += "<table:table-row>";
        for (int c = 1; c <= kColumns; ++c) {
            if (c % 3 == 0)
                rows += "<table:table-cell office:value-type=\"float\" office:value=\"" + std::to_string(r * c) +
                        "\"><text:p>" + std::to_string(r * c) + "</text:p></table:table-cell>";
            else if (c == kColumns)
                rows += "<table:table-cell table:style-name=\"Red\" office:value-type=\"string\"><text:p>金额" +
                        std::to_string(r) + "</text:p></table:table-cell>";
            else
                rows += "<table:table-cell office:value-type=\"string\"><text:p>货物" + std::to_string(r) + "-" +
                        std::to_string(c) + "</text:p></table:table-cell>";
        }
        rows += "</table:table-row>";
    }
    return support::write_file("cells.fods",
                               R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
                 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
                 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
                 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
                 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
                 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
  <office:automatic-styles>
    <style:style style:name="Red" style:family="table-cell"><style:text-properties fo:color="#c00000"/></style:style>
  </office:automatic-styles>
  <office:body><office:spreadsheet><table:table table:name="清单">)" +
                                   rows + "</table:table></office:spreadsheet></office:body>\n</office:document>\n");
}

}  // namespace

int main() {
    const support::IsolatedHome home;
    const auto key = support::with_seal(support::plug_in_key());
    support::Writer calc("vemo.seal.GridSealer");
    const Path workbook = calc.sample("五万格", "ods", fifty_thousand_cells());
    return bench::measure_sealing(calc, workbook, bench::SealClock::kFromCall, kMark,
                                  platform::formatted("workbook: %d cells", kRows * kColumns))
               ? 0
               : 1;
}
