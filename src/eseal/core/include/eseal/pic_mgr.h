#pragma once

#include "eseal/seal_ui.h"

namespace eseal {

/// The picture that a seal control shows: the sample until the control is sealed, then the seal's own picture, which is
/// greyed and marked when the seal is not valid. It needs no display and no QApplication, and works on any thread.
class CPicMgr {
public:
    enum State { kInvalid = -1, kSample = 0, kValid = 1 };
    /// How an invalid seal is marked. Any other number leaves it grey and unmarked.
    enum MarkStyle { kBar = 1, kStripes = 2 };

    /// Holds the sample. Assign a new holder to go back to it.
    CPicMgr();

    State GetState() const { return m_state; }
    /// The natural size of the current picture.
    PixelSize size() const { return m_size; }

    /// Whether a verification with this outcome has to load the picture again.
    bool NeedsReload(bool valid) const;

    /// Takes a BMP, GIF, JPEG or PNG file. False for no bytes. Bytes that are no picture change neither the drawing nor
    /// the state, except that a drawing which was shown as valid is marked when `valid` is false.
    bool LoadPicture(ByteView file, bool valid, int mark_style = kBar);

    /// Greys and marks the drawing as it stands: for a seal whose own picture cannot be had.
    void MarkInvalid(int mark_style = kBar);

    /// While the two differ, every outcome needs a reload. While the first is false, a valid picture is labelled
    /// "未验证". Both start as true.
    void SetRedrawFlags(bool first, bool second);

    /// The file that was loaded last.
    const Bytes& picture_file() const { return m_file; }

    /// 0xRRGGBB. White stands for the background.
    uint32_t pixel(int x, int y) const;

    /// The drawing as a PNG file in which white is transparent, for the host to stretch over the document.
    Bytes transparent_png() const;

private:
    PixelSize m_size;
    std::vector<uint32_t> m_pixels;
    Bytes m_file;
    State m_state = kSample;
    bool m_first_redraw_flag = true;
    bool m_second_redraw_flag = true;
};

}  // namespace eseal
