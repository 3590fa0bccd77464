#pragma once

// Page space is a page's own PDF coordinate space: points, y upwards, before the page's rotation. It is the space in
// which signatures are stored. Layout space is the pixels of a column of pages, y downwards.

struct PagePoint {
    float x = 0;
    float y = 0;
};

struct PageBox {
    float left = 0;
    float bottom = 0;
    float right = 0;
    float top = 0;

    float width() const { return right - left; }
    float height() const { return top - bottom; }
    PagePoint centre() const { return {(left + right) / 2, (bottom + top) / 2}; }
    /// Edges included.
    bool contains(PagePoint p) const { return left <= p.x && p.x <= right && bottom <= p.y && p.y <= top; }
    /// The smallest box of whole points around this one, give or take a rounding error.
    PageBox widened() const;

    bool operator==(const PageBox&) const = default;
};

/// The visible part of a page, unrotated. All zero for a page that cannot be loaded.
struct PdfPageInfo {
    float width = 0;
    float height = 0;
    int rotation = 0;  ///< 0, 90, 180 or 270, clockwise
    PagePoint origin;  ///< the lower left corner in page space

    bool has_size() const { return width > 0 && height > 0; }
    /// Whether width and height change places when the page is shown in a view that is turned so far.
    bool lies_sideways(int view_rotation = 0) const { return (rotation + view_rotation) % 180 != 0; }
    PageBox box() const { return {origin.x, origin.y, origin.x + width, origin.y + height}; }
};

/// A page's place in a layout. Right and bottom are exclusive.
struct PageRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int rotation = 0;  ///< of the view, without the page's own

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const PageRect&) const = default;
};

/// Drops the fraction. Numbers from a file can be anything, so the result is held within a range in which a few of
/// them can still be added.
int truncated(double number);
