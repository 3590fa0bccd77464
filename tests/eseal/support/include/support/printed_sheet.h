#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"

namespace support {

/// A rectangle on a printed sheet, measured from the sheet's top left corner, y growing downwards.
struct SheetBox {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

/// The first sheet of a PDF as a tool of its own reads it: the sheet, the pictures on it, and where the baseline of
/// the first `character` stands. The trace of the whole sheet comes along, to show when a check fails.
struct PrintedSheet {
    SheetBox sheet;
    std::vector<SheetBox> images;
    std::optional<double> baseline;
    std::string trace;
};

PrintedSheet printed_sheet(const platform::Path& pdf, const std::string& character);

/// What keeps the one picture of a printed sheet from standing whole on the sheet and across the baseline; empty when
/// nothing does.
std::string misplaced(const PrintedSheet& printed);

}  // namespace support
