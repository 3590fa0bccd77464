/*
 * Runs mutool's trace on page 1 of a PDF and searches its text output for the sheet size, the
 * picture boxes and one glyph's baseline. All three end up in one space, from the sheet's top left
 * corner, so `misplaced` can compare them directly. A failed run, a missing sheet size or an
 * unreadable picture transform throws, while a glyph that can't be placed only leaves the baseline
 * empty, which `misplaced` then reports.
 */
#include "support/printed_sheet.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

#include "support/programs.h"

namespace support {
namespace {

/// The first transform at or after `from`. The trace gives each in the sheet's own space, from its top left corner.
std::optional<std::array<double, 6>> transform_at(const std::string& trace, size_t from) {
    const size_t at = trace.find("transform=\"", from);
    std::array<double, 6> m{};
    if (at == std::string::npos ||
        std::sscanf(trace.c_str() + at + 11, "%lf %lf %lf %lf %lf %lf", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]) != 6)
        return std::nullopt;
    return m;
}

}  // namespace

PrintedSheet printed_sheet(const platform::Path& pdf, const std::string& character) {
    PrintedSheet printed;
    const auto traced = run({"mutool", "trace", pdf, "1"});
    if (traced.status != 0)
        throw std::runtime_error("mutool trace: " + traced.errors);
    printed.trace = traced.output;
    const std::string& trace = printed.trace;
    double box[4] = {};
    const size_t media = trace.find("mediabox=\"");
    if (media == std::string::npos ||
        std::sscanf(trace.c_str() + media + 10, "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]) != 4)
        throw std::runtime_error("no sheet in the trace");
    // Only the size is kept, so a media box of 10 20 605 862 gives a sheet of 595 by 842 at 0, 0.
    printed.sheet = {0, 0, box[2] - box[0], box[3] - box[1]};
    for (size_t image = trace.find("<fill_image"); image != std::string::npos;
         image = trace.find("<fill_image", image + 1)) {
        const auto m = transform_at(trace, image);
        if (!m)
            throw std::runtime_error("a picture without its place");
        // The picture's unit square, mapped onto the sheet.
        const auto& [a, b, c, d, e, f] = *m;
        // All four corners are needed because a transform may flip or turn the picture: 100 0 0
        // -50 200 400 gives left 200, top 350, right 300, bottom 400.
        const double xs[] = {e, e + a, e + c, e + a + c};
        const double ys[] = {f, f + b, f + d, f + b + d};
        printed.images.push_back({*std::ranges::min_element(xs), *std::ranges::min_element(ys),
                                  *std::ranges::max_element(xs), *std::ranges::max_element(ys)});
    }
    // A glyph's place is given in the space of the text that holds it.
    const size_t glyph = trace.find("unicode=\"" + character + "\"");
    // Without the guard, `rfind` from npos would take the last text on the sheet.
    const size_t text = glyph == std::string::npos ? glyph : trace.rfind("<fill_text", glyph);
    double x = 0;
    double y = 0;
    const size_t place = glyph == std::string::npos ? glyph : trace.find(" x=\"", glyph);
    // With transform 1 0 0 -1 50 700, a glyph at 10, 20 has its baseline at 700 - 20 = 680.
    if (text != std::string::npos && place != std::string::npos &&
        std::sscanf(trace.c_str() + place, " x=\"%lf\" y=\"%lf\"", &x, &y) == 2)
        if (const auto m = transform_at(trace, text))
            printed.baseline = (*m)[1] * x + (*m)[3] * y + (*m)[5];
    return printed;
}

std::string misplaced(const PrintedSheet& printed) {
    if (!printed.baseline)
        return "no line to stand by";
    // Must precede `front()`, which needs a non-empty vector.
    if (printed.images.size() != 1)
        return std::to_string(printed.images.size()) + " pictures on the sheet";
    const SheetBox& sheet = printed.sheet;
    const SheetBox& picture = printed.images.front();
    if (picture.left < sheet.left || picture.right > sheet.right)
        return "beside the sheet";
    if (picture.top < sheet.top)
        return "above the sheet";
    if (picture.bottom > sheet.bottom)
        return "below the sheet";
    // Touching counts as across: a picture from 350 to 400 passes with a baseline at 400.
    if (picture.top > *printed.baseline || picture.bottom < *printed.baseline)
        return "away from its line";
    return {};
}

}  // namespace support
