/*
 * Computes, in whole pixels, the canvas and the text box for a signature with its time.
 * `signature_box` first takes the text's share off the target; `lay_out` then adds it back around
 * the fitted signature. A character's width and height are tied by `height_per_width`, and
 * `anchored` keeps the box from starting outside the canvas.
 */
#include "time_layout.h"

#include <algorithm>

namespace {

constexpr int kBottomMargin = 2;

int whole(double number) {
    return static_cast<int>(number);
}

double share(int percent) {
    return percent / 100.0;
}

/// The text is centred on the anchor and stands on it, as far as the canvas allows.
TimeLayout anchored(QSize canvas, int anchor_x, int anchor_y, QSize text) {
    const int left = std::max(0, std::min(anchor_x - text.width() / 2, canvas.width() - text.width()));
    return {canvas, {QPoint(left, std::max(0, anchor_y - text.height())), text}};
}

// For 200 by 100, 10 characters, 80 percent and a ratio of 2.5, a character is 16 by 40 and the
// box 160 by 40 at (20, 30), the middle. Text higher than the signature is cut to its height and
// narrowed to match.
TimeLayout over(int w, int h, int length, const TimeSettings& s) {
    int cw = whole(double(w) * static_cast<float>(share(s.percent_of_signature_width))) / length;
    int ch = whole(cw * s.height_per_width);
    if (ch > h) {
        ch = h;
        cw = whole(h / s.height_per_width);
    }
    return anchored({w, h}, w / 2, h / 2 + ch / 2, {cw * length, ch});
}

// The canvas grows downwards: height 75 at 25 percent gives 75 / 0.75 = 100, so text 25 high and,
// at a ratio of 2.5, characters 10 wide. If the line is wider than the signature, the width
// decides instead.
TimeLayout below(int w, int h, int length, const TimeSettings& s) {
    const double p = share(s.percent_of_total_height);
    const int total = whole(h / (1 - p));
    int ch = whole(p * total);
    int cw = whole(ch / s.height_per_width);
    const bool fits = cw * length <= w;
    if (!fits) {
        cw = w / length;
        ch = whole(cw * s.height_per_width);
    }

    // Type 1 puts the text near the middle and 3 towards the right. Any other type keeps 0, which
    // `anchored` turns into the left edge.
    int x = 0;
    if (s.align_type == 1)
        x = w / 2 - (fits ? cw / 4 : 0);
    else if (s.align_type == 3)
        x = whole(w - cw * length / (fits ? 2 : 1.85));
    return anchored({w, total}, x, total - kBottomMargin, {cw * length, ch});
}

// For 100 by 100, 10 characters, 50 percent and a ratio of 2.5, the band is 100, a character 10 by
// 25 and the canvas 210 by 100, one character spare.
TimeLayout beside(int w, int h, int length, const TimeSettings& s) {
    const double p = share(s.percent_of_total_width);
    const int total = whole(w / (1 - p));
    int band = whole(p * total);
    int cw = band / length;
    int ch = whole(cw * s.height_per_width);
    if (ch <= h)
        return anchored({total + cw, h}, whole(w + band / 1.85), h - kBottomMargin, {cw * length, ch});

    // Text too high for the signature takes 80 percent of its height, and the band shrinks to the
    // text.
    ch = whole(h * 0.8);
    cw = whole(ch / s.height_per_width);
    band = cw * length;
    return anchored({w + band + 2 * cw, h}, whole(w + band / 1.75), h - kBottomMargin, {band, ch});
}

}  // namespace

// 400 by 200 in a box of 100 by 100 gives 100 by 50. A side that rounds to 0 becomes 1.
QSize fitted(QSize picture, QSize box) {
    const double picture_ratio = double(picture.width()) / picture.height();
    const double box_ratio = double(box.width()) / box.height();
    if (picture_ratio > box_ratio)
        box.setHeight(whole(box.width() / picture_ratio));
    else if (picture_ratio < box_ratio)
        box.setWidth(whole(box.height() * picture_ratio));
    return box.expandedTo({1, 1});
}

QSize signature_box(QSize target, const TimeSettings& settings) {
    if (settings.position == TimePosition::kBelow)
        target.setHeight(whole((1 - share(settings.percent_of_total_height)) * target.height()));
    else if (settings.position == TimePosition::kBeside)
        target.setWidth(whole((1 - share(settings.percent_of_total_width)) * target.width()));
    return target.expandedTo({1, 1});
}

TimeLayout lay_out(QSize signature, int text_length, const TimeSettings& settings) {
    const auto place = settings.position == TimePosition::kOver    ? over
                       : settings.position == TimePosition::kBelow ? below
                                                                   : beside;
    // An empty time counts as one character, since the layouts divide by the length.
    return place(signature.width(), signature.height(), std::max(text_length, 1), settings);
}
